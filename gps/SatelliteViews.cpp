#include "gps/SatelliteViews.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

namespace {

bool Tracked(SatelliteId id)
{
    return id.number > 0 && id.number < SatelliteViews::kMaxNumber;
}

} // namespace

SatelliteViews::Series& SatelliteViews::SeriesFor(Talker talker, int signal)
{
    // A series' messages come one after another: most often it is the one asked for last.
    if (Series* last = m_lastSeries; last && last->bActive && last->talker == talker && last->signal == signal)
        return *last;
    Series* free = nullptr;
    Series* oldest = &m_series[0];
    for (Series& s : m_series) {
        if (s.bActive && s.talker == talker && s.signal == signal)
            return *(m_lastSeries = &s);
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
    return *(m_lastSeries = &s);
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
    const Due due = Complete(s);
    if (due == Due::Values && (m_due == Due::Nothing || (m_due == Due::Values && m_changedSeries == &s))) {
        m_due = Due::Values;
        m_changedSeries = &s;
    } else if (due != Due::Nothing) {
        m_due = Due::All;
    }
    return due != Due::Nothing;
}

void SatelliteViews::Refresh(GnssSatelliteList& list)
{
    if (!(m_due == Due::Values && m_bIndexed && UpdateValues(*m_changedSeries, list))) {
        MergeInto(list, m_listIndex, m_sources);
        std::memcpy(m_usedListed, m_used, sizeof m_used);
        m_bIndexed = true;
    }
    m_due = Due::Nothing;
    m_changedSeries = nullptr;
}

bool SatelliteViews::UpdateValues(const Series& series, GnssSatelliteList& list) const
{
    for (const Block& b : std::span(series.view, static_cast<std::size_t>(series.viewCount)))
        if (Tracked(b.id) && m_sources[static_cast<int>(b.id.system)][b.id.number] != 1)
            return false;
    for (const Block& b : std::span(series.view, static_cast<std::size_t>(series.viewCount))) {
        if (!Tracked(b.id))
            continue;
        GnssSatellite& e = list.entries[m_listIndex[static_cast<int>(b.id.system)][b.id.number]];
        e.dElevation = b.dElevation;
        e.dAzimuth = b.dAzimuth;
        e.dSnr = b.dSnr;
        e.bHasPosition = b.bHasPosition;
    }
    return true;
}

SatelliteViews::Due SatelliteViews::Complete(Series& series)
{
    bool sameSatellites = series.viewCount == series.pendingCount;
    bool sameValues = sameSatellites;
    for (int i = 0; i < series.pendingCount && sameSatellites; ++i) {
        const Block& a = series.view[i];
        const Block& b = series.pending[i];
        sameSatellites = a.id == b.id;
        sameValues = sameValues && a.dElevation == b.dElevation && a.dAzimuth == b.dAzimuth && a.dSnr == b.dSnr &&
                     a.bHasPosition == b.bHasPosition;
    }
    const bool usedChanged = std::memcmp(m_used, m_usedListed, sizeof m_used) != 0;
    Due due = !sameSatellites || usedChanged ? Due::All : sameValues ? Due::Nothing : Due::Values;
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
            if (s.viewCount != 0)
                due = Due::All;
            s.bActive = false;
            s.viewCount = 0;
            s.nextNumber = 0;
        }
    }
    return due;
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
    MergeInto(list, nullptr, nullptr);
}

void SatelliteViews::MergeInto(GnssSatelliteList& list, std::uint8_t (*index)[kMaxNumber],
                               std::uint8_t (*sources)[kMaxNumber]) const
{
    // One bit per system and number marks a satellite seen; beside it the block with its strongest
    // signal and a block with a position (valid where the bit is set). The list is then written
    // in number order by walking the bits.
    constexpr int kWords = kMaxNumber / 64;
    std::uint64_t present[kGnssSystemCount][kWords] = {};
    const Block* strongest[kGnssSystemCount][kMaxNumber];
    const Block* placed[kGnssSystemCount][kMaxNumber];
    for (const Series& s : m_series) {
        for (const Block& b : std::span(s.view, static_cast<std::size_t>(s.viewCount))) {
            if (!Tracked(b.id))
                continue;
            const int system = static_cast<int>(b.id.system), number = b.id.number;
            std::uint64_t& word = present[system][number / 64];
            const std::uint64_t bit = std::uint64_t{1} << (number % 64);
            if (!(word & bit)) {
                word |= bit;
                strongest[system][number] = &b;
                placed[system][number] = b.bHasPosition ? &b : nullptr;
                if (sources)
                    sources[system][number] = 1;
                continue;
            }
            if (sources)
                ++sources[system][number];
            // The same satellite on another signal.
            if (b.dSnr > strongest[system][number]->dSnr)
                strongest[system][number] = &b;
            if (b.bHasPosition && (!placed[system][number] || strongest[system][number] == &b))
                placed[system][number] = &b;
        }
    }

    list.nCount = 0;
    for (int system = 0; system < kGnssSystemCount; ++system) {
        for (int w = 0; w < kWords; ++w) {
            for (std::uint64_t bits = present[system][w]; bits != 0; bits &= bits - 1) {
                const int number = w * 64 + std::countr_zero(bits);
                if (list.nCount == GnssSatelliteList::kCapacity) {
                    if (sources)
                        sources[system][number] = 0; // not listed: never updated in place
                    continue;
                }
                const Block& best = *strongest[system][number];
                const Block* where = placed[system][number];
                if (index)
                    index[system][number] = static_cast<std::uint8_t>(list.nCount);
                GnssSatellite& e = list.entries[list.nCount++];
                e.system = best.id.system;
                e.nNumber = number;
                e.dElevation = where ? where->dElevation : best.dElevation;
                e.dAzimuth = where ? where->dAzimuth : best.dAzimuth;
                e.dSnr = best.dSnr;
                e.bUsed = (m_used[system][w] >> (number % 64) & 1) != 0 ? 1 : 0;
                e.bHasPosition = where != nullptr;
            }
        }
    }
}
