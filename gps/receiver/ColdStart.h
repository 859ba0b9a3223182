#pragma once

#include <string_view>

// Navigation initialisation for the receiver: position, clock and time all zero or defaults,
// 12 channels, reset mode 4 (cold start). The receiver restarts its acquisition from scratch.
inline constexpr std::string_view ColdStartSentence = "$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n";
static_assert(ColdStartSentence.size() == 42);
