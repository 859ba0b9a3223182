#pragma once

#include "platform/ports/PortMap.h"

#include <memory>

namespace platform {

// Makes serial ports resolve their names through this map; each lookup rescans the devices first
// so that a device plugged in a moment ago is found.
void InstallPortMapResolver(std::shared_ptr<PortMap> map);

} // namespace platform
