#include "LinePacer.h"

namespace sim {

LinePacer::LinePacer(unsigned baud)
    : m_byteTime(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL / baud)))
{}

std::size_t LinePacer::Due(Clock::time_point now)
{
    if (m_lineFreeAt >= now)
        return 0;
    return static_cast<std::size_t>((now - m_lineFreeAt) / m_byteTime);
}

void LinePacer::Sent(std::size_t count)
{
    m_lineFreeAt += m_byteTime * static_cast<long long>(count);
}

void LinePacer::Idle(Clock::time_point now)
{
    if (m_lineFreeAt < now)
        m_lineFreeAt = now;
}

} // namespace sim
