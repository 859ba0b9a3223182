#include "ui/field/SignalLineHistory.h"

void SignalLineHistory::Add(std::uint32_t tickMs, std::span<const SignalReading> usedSignals)
{
    m_entries.push_back({tickMs, StrongestSignals(usedSignals)});
    // Ticks wrap: an entry's age is the unsigned difference.
    while (m_entries.size() > kMaxEntries || tickMs - m_entries.front().tickMs > kSpanMs)
        m_entries.pop_front();
}
