#pragma once

#include <chrono>
#include <cstddef>

namespace sim {

// Paces output like a UART at a baud rate with 8N1 framing: 10 bit times a byte. The line is busy
// until the last byte handed over would have left the wire. While there is something to send,
// credit from late ticks carries over, so the average rate stays exact however the loop is
// scheduled; an idle line saves up no credit.
class LinePacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit LinePacer(unsigned baud);

    // How many bytes may go out now.
    std::size_t Due(Clock::time_point now);
    // Record that count bytes went out (or were dropped) at the line's pace.
    void Sent(std::size_t count);
    // Nothing waits to be sent at this moment.
    void Idle(Clock::time_point now);

    Clock::duration ByteTime() const { return m_byteTime; }

private:
    Clock::duration m_byteTime;
    Clock::time_point m_lineFreeAt{};
};

} // namespace sim
