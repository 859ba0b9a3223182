#pragma once
// NMEA sentences as tests and benchmarks write them: a sentence "$GP..." gains the checksum suffix
// "*hh" a receiver would send and the line end CR LF.

#include <string>
#include <string_view>

// Appends "*hh" to a sentence "$...": the upper-case hex of the XOR of the characters after "$"
// (of a wide character, its low 8 bits).
std::u16string WithChecksum(std::u16string_view sentence);
std::string WithChecksum(std::string_view sentence);

// Whether a line "$...*hh" ends in the two upper-case hex digits of its checksum.
bool ChecksumIsRight(std::string_view line);

// The bytes of an ASCII text, one per character.
std::string Ascii(std::u16string_view text);

// The text with CR LF, as it goes over the line.
std::string Line(std::string_view sentence);
std::string Line(std::u16string_view sentence);

// An RMC sentence with its checksum and CR LF for the second `n` of the day (UTC), with a fix.
std::string RmcLine(int n);
