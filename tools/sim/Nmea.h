#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// XOR of every character between the leading '$' and the '*' (or the end).
std::uint8_t NmeaChecksum(std::string_view body);

// "$" + body + "*" + two upper-case hex digits + CR LF.
std::string NmeaSentence(std::string_view body);

// True when the line (without CR LF) is "$...*HH" with upper-case hex digits matching its body.
bool HasValidChecksum(std::string_view line);

} // namespace sim
