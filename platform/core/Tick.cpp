#include "platform/core/Tick.h"

#include <chrono>

namespace platform {

std::uint32_t GetTickCount32()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

} // namespace platform
