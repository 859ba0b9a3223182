#include "desktop/SetupApp.h"

#include "desktop/LaunchCommand.h"

#include <commctrl.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace {

constexpr const char* kInstallerKey = "software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";

// Big5 (code page 950): "Please install Microsoft ActiveSync first !!"
constexpr const char* kMissingInstallerText = "\xbd\xd0\xa5\xfd\xa6\x77\xb8\xcb Microsoft ActiveSync !!";
// Big5 (code page 950): "Error"
constexpr const char* kMissingInstallerCaption = "\xbf\xf9\xbb\x7e";

// Reads the installer key's default value; false when the key or the value cannot be read
// (missing, or longer than the buffer). The key is closed whatever the outcome.
bool ReadInstallerPath(std::string& installerPath)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallerKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;

    char value[desktop::kInstallerValueBytes] = {};
    DWORD type = REG_SZ;
    DWORD size = sizeof(value);
    const LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;

    installerPath = desktop::InstallerPathFromValue(value, size);
    return true;
}

// The launcher's own full file path; the buffer grows until the path fits (up to the longest
// path the system knows), so a long path is not cut short.
std::string LauncherPath()
{
    constexpr std::size_t kLongestPath = 32768;
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size() || path.size() >= kLongestPath) {
            path.resize(std::min<std::size_t>(length, path.size()));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Starts the installer detached and shown, without waiting for it. A failure to start
// (a stale registry path) is deliberately not reported: the installer is the one that talks
// to the user.
void StartInstaller(std::string commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

} // namespace

BOOL CsetupApp::InitInstance()
{
    InitCommonControls();

    std::string installerPath;
    if (!ReadInstallerPath(installerPath)) {
        MessageBoxA(nullptr, kMissingInstallerText, kMissingInstallerCaption, MB_ICONERROR | MB_OK);
        return TRUE;
    }

    const std::string iniPath = desktop::IniPathBeside(LauncherPath());
    StartInstaller(desktop::InstallerCommandLine(installerPath, iniPath));
    return FALSE;
}
