#include "gps/SatelliteViews.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <span>

namespace {

bool Tracked(SatelliteId id)
{
    return id.number > 0 && id.number < SatelliteViews::kMaxNumber;
}

} // namespace

SatelliteViews::Series& SatelliteViews::SeriesFor(Talker talker, int signal)
{
    Series* free = nullptr;
    Series* oldest = &m_series[0];
    for (Series& s : m_series) {
        if (s.bActive && s.talker == talker && s.signal == signal)
            return s;
        if (!s.bActive && !free)
            free = &s;
        if (s.bActive && s.lastRound < oldest->lastRound)
            oldest = &s;
    }
    // A new series takes a free place, or the one that completed longest ago.
    Series& s = free ? *free : *oldest;
    m_completedThisRound &= ~(1u << (&s - m_series));
    s.bActive = true;
    s.talker = talker;
    s.signal = signal;
    s.viewCount = 0;
    s.pendingCount = 0;
    s.nextNumber = 0;
    s.lastRound = m_round;
    return s;
}

bool SatelliteViews::AddGsv(const GsvMessage& message)
{
    Series& s = SeriesFor(message.talker, message.signal);
    if (message.count < 1 || message.count > kMaxMessages || message.number < 1 || message.number > message.count) {
        s.nextNumber = 0;
        return false;
    }
    if (message.number == 1) {
        s.pendingCount = 0;
        s.expectedCount = message.count;
        s.nextNumber = 1;
    } else if (message.number != s.nextNumber || message.count != s.expectedCount) {
        // A message was lost: the view stays as the last complete series left it.
        s.nextNumber = 0;
        return false;
    }
    for (int i = 0; i < message.blockCount && s.pendingCount < kMaxPerSeries; ++i)
        s.pending[s.pendingCount++] = message.blocks[i];
    if (message.number < message.count) {
        ++s.nextNumber;
        return false;
    }
    Complete(s);
    return true;
}

void SatelliteViews::Complete(Series& series)
{
    std::copy_n(series.pending, series.pendingCount, series.view);
    series.viewCount = series.pendingCount;
    series.nextNumber = 0;

    const std::uint32_t bit = 1u << (&series - m_series);
    if (m_completedThisRound & bit) {
        ++m_round;
        m_completedThisRound = 0;
    }
    m_completedThisRound |= bit;
    series.lastRound = m_round;

    for (Series& s : m_series) {
        if (s.bActive && m_round - s.lastRound >= kDropRounds) {
            s.bActive = false;
            s.viewCount = 0;
            s.nextNumber = 0;
        }
    }
}

void SatelliteViews::BeginUsedEpoch()
{
    for (auto& words : m_used)
        std::fill(std::begin(words), std::end(words), 0);
}

void SatelliteViews::AddUsed(SatelliteId id)
{
    if (Tracked(id))
        m_used[static_cast<int>(id.system)][id.number / 64] |= std::uint64_t{1} << (id.number % 64);
}

bool SatelliteViews::IsUsed(SatelliteId id) const
{
    return Tracked(id) && (m_used[static_cast<int>(id.system)][id.number / 64] >> (id.number % 64) & 1) != 0;
}

void SatelliteViews::Merge(GnssSatelliteList& list) const
{
    // Satellites are gathered in arrival order, found again through a bit and an index per
    // system and number, then written out in number order by walking the bits.
    std::uint64_t present[kGnssSystemCount][kMaxNumber / 64] = {};
    std::uint8_t at[kGnssSystemCount][kMaxNumber]; // valid where the present bit is set
    GnssSatellite gathered[GnssSatelliteList::kCapacity];
    int count = 0;
    for (const Series& s : m_series) {
        for (const Block& b : std::span(s.view, static_cast<std::size_t>(s.viewCount))) {
            if (!Tracked(b.id))
                continue;
            const int system = static_cast<int>(b.id.system);
            std::uint64_t& word = present[system][b.id.number / 64];
            const std::uint64_t bit = std::uint64_t{1} << (b.id.number % 64);
            if (!(word & bit)) {
                if (count == GnssSatelliteList::kCapacity)
                    continue;
                word |= bit;
                at[system][b.id.number] = static_cast<std::uint8_t>(count);
                gathered[count++] = {b.id.system, b.id.number, b.dElevation, b.dAzimuth, b.dSnr, 0, b.bHasPosition};
                continue;
            }
            // The same satellite on another signal: keep the strongest, and a position if any.
            GnssSatellite& g = gathered[at[system][b.id.number]];
            const bool stronger = b.dSnr > g.dSnr;
            if (stronger)
                g.dSnr = b.dSnr;
            if (b.bHasPosition && (stronger || !g.bHasPosition)) {
                g.dElevation = b.dElevation;
                g.dAzimuth = b.dAzimuth;
                g.bHasPosition = true;
            }
        }
    }

    list.nCount = 0;
    for (int system = 0; system < kGnssSystemCount; ++system) {
        for (int w = 0; w < kMaxNumber / 64; ++w) {
            for (std::uint64_t bits = present[system][w]; bits != 0; bits &= bits - 1) {
                const int number = w * 64 + std::countr_zero(bits);
                GnssSatellite& e = list.entries[list.nCount++];
                e = gathered[at[system][number]];
                e.bUsed = IsUsed({e.system, e.nNumber}) ? 1 : 0;
            }
        }
    }
}
