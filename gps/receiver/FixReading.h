#pragma once

#include <optional>

class ParsedLine;

// What one sentence says about the fix, for timing a first fix: a GGA with a quality above 0 or an
// RMC with status "A" has one. A GGA with a fix also tells how many satellites it used.
struct FixReading {
    bool fix = false;
    int used = 0;
};

// The reading of a GGA or RMC with a valid checksum; nothing for other lines.
std::optional<FixReading> ReadFix(const ParsedLine& line);
