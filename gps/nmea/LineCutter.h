#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cuts received bytes into lines at CR LF, across reads. Bytes without a line end yet stay
// pending for the next read, a CR ending one read and the LF starting the next are one line
// end, and zero bytes are noise that is skipped. A completed line is converted from the
// locale's encoding to UTF-16 and handed on without its CR LF; empty lines are lines too.
//
// Pending bytes are bounded: when maxPendingBytes bytes gather without a line end, they are
// handed on as a line of their own (a trailing CR stays pending so a following LF still ends
// the next line). No received sentence is that long, so only noise is cut this way.
class LineCutter {
public:
    static constexpr std::size_t kDefaultMaxPending = 4096;

    explicit LineCutter(std::size_t maxPendingBytes = kDefaultMaxPending);

    // From now on an LF alone ends a line too (a CR before it is dropped), as some network
    // gateways end their lines.
    void EndLinesAtLineFeed() { m_lineFeedEndsLine = true; }

    // Calls onLine(std::u16string_view) for every line completed by this chunk. The view is
    // valid only during the call.
    template <class OnLine> void Feed(std::string_view chunk, OnLine&& onLine)
    {
        // Most often nothing is pending and a whole line starts the chunk: that case is tried first.
        while ((m_pending.empty() && TakeWholeLine(chunk)) || TakeLine(chunk))
            onLine(std::u16string_view(m_line.data(), m_lineLength));
    }

private:
    // Consumes bytes from the front of chunk up to the next completed line; true when one
    // was completed (it is then at the start of m_line).
    bool TakeLine(std::string_view& chunk);
    // The common case, with nothing pending: a whole line and its CR LF at the front of chunk,
    // without zero bytes, converted straight from the chunk. False leaves chunk as it was.
    bool TakeWholeLine(std::string_view& chunk);
    void CompleteLine(std::size_t lineBytes);

    std::size_t m_maxPending;
    bool m_lineFeedEndsLine = false;
    std::string m_pending;
    std::u16string m_line;        // reused: its size only grows
    std::size_t m_lineLength = 0; // the completed line's units at its start
};
