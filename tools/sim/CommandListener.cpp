#include "CommandListener.h"

#include "Nmea.h"

namespace sim {

std::vector<std::string> CommandListener::Feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (char c : bytes) {
        if (c == '\n') {
            if (!m_pending.empty() && m_pending.back() == '\r')
                m_pending.pop_back();
            if (!m_overlong)
                lines.push_back(m_pending);
            m_pending.clear();
            m_overlong = false;
        } else if (m_pending.size() < kMaxLine) {
            m_pending += c;
        } else {
            m_overlong = true;
        }
    }
    return lines;
}

std::string Printable(std::string_view line)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

bool IsColdStart(std::string_view line)
{
    // $PSRF104,lat,lon,alt,clock offset,time of week,week,channels,reset configuration*HH
    constexpr std::string_view prefix = "$PSRF104,";
    if (!line.starts_with(prefix) || !HasValidChecksum(line))
        return false;
    std::string_view rest = line.substr(0, line.size() - 3);
    for (int field = 0; field < 8; ++field) {
        const std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos)
            return false;
        rest.remove_prefix(comma + 1);
    }
    return rest == "4";
}

} // namespace sim
