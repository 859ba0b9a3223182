#pragma once

#include "gps/stats/FieldStatistics.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

// The strength of the four strongest used signals over the last minutes, one entry an epoch
// (StrongestSignals). Bounded both in time and in entries, whatever the epoch rate.
class SignalLineHistory {
public:
    static constexpr std::uint32_t kSpanMs = 5 * 60 * 1000;
    static constexpr std::size_t kMaxEntries = 3000; // 10 epochs a second over the whole span

    struct Entry {
        std::uint32_t tickMs = 0;
        EpochSignals strength;
    };

    void Add(std::uint32_t tickMs, std::span<const SignalReading> usedSignals);
    void Clear() { m_entries.clear(); }
    // Oldest first; none older than kSpanMs before the newest.
    const std::deque<Entry>& Entries() const { return m_entries; }

private:
    std::deque<Entry> m_entries;
};
