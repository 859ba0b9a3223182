#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock folded to 32 bits; it wraps after about 49.7 days.
std::uint32_t GetTickCount32();

} // namespace platform
