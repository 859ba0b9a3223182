#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace desktop {

// Size of the buffer the installer's registry value is read into.
inline constexpr std::size_t kInstallerValueBytes = 260;

// The installer's full path from the bytes read out of its registry value: the bytes up to
// the first zero, never beyond the buffer, so a value that fills it without a terminator
// still gives a bounded path.
std::string InstallerPathFromValue(const char* value, std::size_t bytesRead);

// The package description beside the launcher, from the launcher's own full file path:
// its folder (up to and including the last backslash) followed by "setup.ini". A network
// path (starting with two backslashes) gives ".\setup.ini", resolved against the current
// folder; a path with no backslash gives "setup.ini".
std::string IniPathBeside(std::string_view launcherPath);

// The installer's command line: both paths, each in double quotes, one space apart.
std::string InstallerCommandLine(std::string_view installerPath, std::string_view iniPath);

} // namespace desktop
