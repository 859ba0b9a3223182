#include "NmeaLines.h"

#include <cstdio>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

template <typename Char> unsigned ChecksumOf(std::basic_string_view<Char> between)
{
    unsigned sum = 0;
    for (const Char c : between)
        sum ^= static_cast<unsigned>(c) & 0xFFu;
    return sum;
}

template <typename Char> std::basic_string<Char> Suffixed(std::basic_string_view<Char> sentence)
{
    const unsigned sum = ChecksumOf(sentence.substr(1));
    std::basic_string<Char> line(sentence);
    line += Char('*');
    line += Char(kHex[sum >> 4]);
    line += Char(kHex[sum & 0xF]);
    return line;
}

} // namespace

std::u16string WithChecksum(std::u16string_view sentence)
{
    return Suffixed(sentence);
}
std::string WithChecksum(std::string_view sentence)
{
    return Suffixed(sentence);
}

bool ChecksumIsRight(std::string_view line)
{
    if (line.size() < 4 || line[0] != '$' || line[line.size() - 3] != '*')
        return false;
    const unsigned sum = ChecksumOf(line.substr(1, line.size() - 4));
    return line[line.size() - 2] == kHex[sum >> 4] && line[line.size() - 1] == kHex[sum & 0xF];
}

std::string Ascii(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

std::string Line(std::string_view sentence)
{
    return std::string(sentence) + "\r\n";
}
std::string Line(std::u16string_view sentence)
{
    return Ascii(sentence) + "\r\n";
}

std::string RmcLine(int n)
{
    char sentence[96];
    std::snprintf(sentence, sizeof sentence, "$GPRMC,%02d%02d%02d,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,",
                  n / 3600 % 24, n / 60 % 60, n % 60);
    return Line(WithChecksum(std::string_view(sentence)));
}
