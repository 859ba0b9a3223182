#include "Nmea.h"

namespace sim {

std::uint8_t NmeaChecksum(std::string_view body)
{
    std::uint8_t sum = 0;
    for (char c : body)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

std::string NmeaSentence(std::string_view body)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const std::uint8_t sum = NmeaChecksum(body);
    std::string s;
    s.reserve(body.size() + 6);
    s += '$';
    s += body;
    s += '*';
    s += hex[sum >> 4];
    s += hex[sum & 0xF];
    s += "\r\n";
    return s;
}

bool HasValidChecksum(std::string_view line)
{
    if (line.size() < 4 || line.front() != '$')
        return false;
    const std::size_t star = line.size() - 3;
    if (line[star] != '*')
        return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const int hi = digit(line[star + 1]);
    const int lo = digit(line[star + 2]);
    if (hi < 0 || lo < 0)
        return false;
    return NmeaChecksum(line.substr(1, star - 1)) == hi * 16 + lo;
}

} // namespace sim
