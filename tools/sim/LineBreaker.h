#pragma once

#include "RandomSource.h"

#include <string>

namespace sim {

// Turns a good sentence ("$...*HH\r\n") into a broken one of a kind picked at random: a wrong
// checksum, lower-case checksum digits, zero bytes inside, an overlong line or a truncated one.
// The result always ends with CR LF. It fails a checksum test, except a line with zero bytes,
// which is whole again once the zero bytes are skipped as line noise.
std::string BreakSentence(const std::string& sentence, RandomSource& random);

} // namespace sim
