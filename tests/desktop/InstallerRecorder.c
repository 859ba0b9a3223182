/* Stands in for the desktop's application installer in the launcher's tests.
 *
 * It writes the command line it was started with to "<own path>.cmdline" and how it was asked
 * to show itself to "<own path>.show" ("show-window <n>", or "show-window unset"). Then it
 * waits for the test to create "<own path>.release" (which the test does only once the
 * launcher has ended) and writes "released" or "not released" to "<own path>.result". A launcher that waited for
 * its installer would never see the release, so the result tells the order apart without
 * timing anything. */
#include <windows.h>

#include <string.h>

enum { kReleaseWaitSteps = 600, kReleaseWaitStepMs = 100 };

static void WriteFileAtomically(const char* path, const char* text)
{
    char tempPath[MAX_PATH + 8];
    lstrcpynA(tempPath, path, MAX_PATH);
    lstrcatA(tempPath, ".tmp");
    HANDLE file = CreateFileA(tempPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
    CloseHandle(file);
    MoveFileExA(tempPath, path, MOVEFILE_REPLACE_EXISTING);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR args, int show)
{
    (void)instance;
    (void)previous;
    (void)args;
    (void)show;

    char ownPath[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 16)
        return 2;

    char path[MAX_PATH];
    lstrcpyA(path, ownPath);
    lstrcatA(path, ".cmdline");
    WriteFileAtomically(path, GetCommandLineA());

    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    char showText[32] = "show-window unset";
    if (startup.dwFlags & STARTF_USESHOWWINDOW)
        wsprintfA(showText, "show-window %u", (unsigned)startup.wShowWindow);
    lstrcpyA(path, ownPath);
    lstrcatA(path, ".show");
    WriteFileAtomically(path, showText);

    char releasePath[MAX_PATH];
    lstrcpyA(releasePath, ownPath);
    lstrcatA(releasePath, ".release");
    int released = 0;
    for (int step = 0; step < kReleaseWaitSteps && !released; ++step) {
        released = GetFileAttributesA(releasePath) != INVALID_FILE_ATTRIBUTES;
        if (!released)
            Sleep(kReleaseWaitStepMs);
    }

    lstrcpyA(path, ownPath);
    lstrcatA(path, ".result");
    WriteFileAtomically(path, released ? "released" : "not released");
    return 0;
}
