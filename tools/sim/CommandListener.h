#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Collects the bytes a consumer writes to the receiver into lines (ended by LF, a CR before it
// dropped). A line longer than the limit is dropped rather than kept growing.
class CommandListener {
public:
    static constexpr std::size_t kMaxLine = 1024;

    std::vector<std::string> Feed(std::string_view bytes);

private:
    std::string m_pending;
    bool m_overlong = false;
};

// The line as text fit for a log: bytes outside printable ASCII (and the backslash) become \xHH.
std::string Printable(std::string_view line);

// True for a navigation initialisation command with a valid checksum and reset configuration 4.
bool IsColdStart(std::string_view line);

} // namespace sim
