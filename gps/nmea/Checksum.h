#pragma once

#include <string_view>

// True when the line is "$GP...*hh" with hh the upper-case hex XOR of the characters
// between "$" and "*".
bool IsValidSentence(std::u16string_view line);

// The checksum test of IsValidSentence for any identifier: "$...*hh", at least 9 characters.
bool HasValidChecksum(std::u16string_view line);
