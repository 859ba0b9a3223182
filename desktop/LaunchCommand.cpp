#include "desktop/LaunchCommand.h"

#include <algorithm>

namespace desktop {

std::string InstallerPathFromValue(const char* value, std::size_t bytesRead)
{
    const std::size_t size = std::min(bytesRead, kInstallerValueBytes);
    const char* end = std::find(value, value + size, '\0');
    return std::string(value, end);
}

std::string IniPathBeside(std::string_view launcherPath)
{
    constexpr std::string_view iniName = "setup.ini";
    if (launcherPath.starts_with("\\\\"))
        return std::string(".\\") + std::string(iniName);

    const std::size_t lastSlash = launcherPath.rfind('\\');
    if (lastSlash == std::string_view::npos)
        return std::string(iniName);
    return std::string(launcherPath.substr(0, lastSlash + 1)) + std::string(iniName);
}

std::string InstallerCommandLine(std::string_view installerPath, std::string_view iniPath)
{
    std::string line;
    line.reserve(installerPath.size() + iniPath.size() + 5);
    line += '"';
    line += installerPath;
    line += "\" \"";
    line += iniPath;
    line += '"';
    return line;
}

} // namespace desktop
