#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Turns a port name such as "COM1:" into a device path. The program installs the port map here;
// without one, a name is taken as a device path as it stands.
using PortResolver = std::function<std::string(std::u16string_view portName)>;

void InstallPortResolver(PortResolver resolver);
std::string ResolvePortPath(std::u16string_view portName);

} // namespace platform
