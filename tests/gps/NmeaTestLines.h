#pragma once

#include <string>
#include <string_view>

// Appends "*hh", the checksum suffix a receiver would send, to a sentence body "$GP...".
inline std::u16string WithChecksum(std::u16string_view body)
{
    unsigned x = 0;
    for (char16_t c : body.substr(1))
        x ^= c & 0xFFu;
    constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string line(body);
    line += u'*';
    line += kHex[x >> 4];
    line += kHex[x & 0xF];
    return line;
}
