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

// The list index of a satellite the full list had no room for.
constexpr std::uint8_t kNotListed = 0xFF;
static_assert(GnssSatelliteList::kCapacity < kNotListed);

// One signal into a satellite's signals, kept in signal id order; a signal it has already keeps
// the stronger SNR, and one beyond the room is left out.
void AddSignal(GnssSatellite& satellite, int signal, double snr)
{
    int at = satellite.nSignals;
    while (at > 0 && satellite.signalEntries[at - 1].nSignalId > signal)
        --at;
    if (at > 0 && satellite.signalEntries[at - 1].nSignalId == signal) {
        satellite.signalEntries[at - 1].dSnr = std::max(satellite.signalEntries[at - 1].dSnr, snr);
        return;
    }
    if (satellite.nSignals == GnssSatellite::kMaxSignals)
        return;
    for (int i = satellite.nSignals; i > at; --i)
        satellite.signalEntries[i] = satellite.signalEntries[i - 1];
    satellite.signalEntries[at] = {signal, snr};
    ++satellite.nSignals;
}

} // namespace

SatelliteViews::Series* SatelliteViews::SeriesFor(Talker talker, int signal, bool create)
{
    auto matches = [&](const Series& s) { return s.bActive && s.talker == talker && s.signal == signal; };
    // A series' messages come one after another: most often it is the one asked for last.
    if (m_lastSeries < m_series.size() && matches(m_series[m_lastSeries]))
        return &m_series[m_lastSeries];
    std::size_t free = m_series.size();
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        if (matches(m_series[i])) {
            m_lastSeries = i;
            return &m_series[i];
        }
        if (!m_series[i].bActive && free == m_series.size())
            free = i;
    }
    if (!create)
        return nullptr;
    // A new series takes the place of one that dropped out, or a new place.
    if (free == m_series.size())
        m_series.emplace_back();
    Series& s = m_series[free];
    s.bActive = true;
    s.talker = talker;
    s.signal = signal;
    s.viewCount = 0;
    s.pendingCount = 0;
    s.nextNumber = 0;
    s.lastRound = m_round;
    s.bCompletedThisRound = false;
    m_lastSeries = free;
    return &s;
}

SatelliteViews::Series* SatelliteViews::SeriesContinuedBy(const GsvMessage& message)
{
    auto waits = [&](const Series& s) {
        return s.bActive && s.talker == message.talker && s.nextNumber == message.number &&
               s.expectedCount == message.count;
    };
    Series* own = SeriesFor(message.talker, message.signal, false);
    if (own && waits(*own))
        return own;
    for (Series& s : m_series)
        if (waits(s))
            return &s;
    if (own)
        own->nextNumber = 0; // a message was lost: the view stays as the last complete series left it
    return nullptr;
}

bool SatelliteViews::AddGsv(const GsvMessage& message)
{
    if (message.count < 1 || message.count > kMaxMessages || message.number < 1 || message.number > message.count) {
        if (Series* s = SeriesFor(message.talker, message.signal, false))
            s->nextNumber = 0;
        return false;
    }
    Series* found = message.number == 1 ? SeriesFor(message.talker, message.signal, true) : SeriesContinuedBy(message);
    if (!found)
        return false;
    Series& s = *found;
    if (message.number == 1) {
        s.pendingCount = 0;
        s.expectedCount = message.count;
        s.nextNumber = 1;
    }
    for (int i = 0; i < message.blockCount && s.pendingCount < kMaxPerSeries; ++i)
        s.pending[s.pendingCount++] = message.blocks[i];
    if (message.number < message.count) {
        ++s.nextNumber;
        return false;
    }
    const std::size_t index = static_cast<std::size_t>(&s - m_series.data());
    const Due due = Complete(s);
    if (due == Due::Values && (m_due == Due::Nothing || (m_due == Due::Values && m_changedSeries == index))) {
        m_due = Due::Values;
        m_changedSeries = index;
    } else if (due != Due::Nothing) {
        m_due = Due::All;
    }
    return due != Due::Nothing;
}

void SatelliteViews::Refresh(GnssSatelliteList& list)
{
    if (!(m_due == Due::Values && m_bIndexed && UpdateValues(m_series[m_changedSeries], list))) {
        MergeInto(list, m_listIndex, m_sources);
        std::memcpy(m_usedListed, m_used, sizeof m_used);
        m_bIndexed = true;
    }
    m_due = Due::Nothing;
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
        e.signalEntries[0] = {b.signal, b.dSnr};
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
                     a.bHasPosition == b.bHasPosition && a.signal == b.signal;
    }
    const bool usedChanged = std::memcmp(m_used, m_usedListed, sizeof m_used) != 0;
    Due due = !sameSatellites || usedChanged ? Due::All : sameValues ? Due::Nothing : Due::Values;
    std::copy_n(series.pending, series.pendingCount, series.view);
    series.viewCount = series.pendingCount;
    series.nextNumber = 0;

    if (series.bCompletedThisRound) {
        ++m_round;
        for (Series& s : m_series)
            s.bCompletedThisRound = false;
    }
    series.bCompletedThisRound = true;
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
    std::uint8_t ownIndex[kGnssSystemCount][kMaxNumber];
    if (!index)
        index = ownIndex;
    // One bit per system and number marks a satellite seen; beside it the block with its strongest
    // signal and a block with a position (valid where the bit is set). The list is then written
    // in number order by walking the bits.
    constexpr int kWords = kMaxNumber / 64;
    std::uint64_t present[kGnssSystemCount][kWords] = {};
    std::uint64_t shared[kGnssSystemCount][kWords] = {}; // seen in more than one block
    bool anyShared = false;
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
            shared[system][number / 64] |= bit;
            anyShared = true;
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
                    index[system][number] = kNotListed;
                    if (sources)
                        sources[system][number] = 0; // not listed: never updated in place
                    continue;
                }
                const Block& best = *strongest[system][number];
                const Block* where = placed[system][number];
                index[system][number] = static_cast<std::uint8_t>(list.nCount);
                GnssSatellite& e = list.entries[list.nCount++];
                e.system = best.id.system;
                e.nNumber = number;
                e.dElevation = where ? where->dElevation : best.dElevation;
                e.dAzimuth = where ? where->dAzimuth : best.dAzimuth;
                e.dSnr = best.dSnr;
                e.bUsed = (m_used[system][w] >> (number % 64) & 1) != 0 ? 1 : 0;
                e.bHasPosition = where != nullptr;
                // A satellite of one block has that block's signal; the others get theirs below.
                const bool several = (shared[system][w] >> (number % 64) & 1) != 0;
                e.nSignals = several ? 0 : 1;
                e.signalEntries[0] = {best.signal, best.dSnr};
            }
        }
    }
    if (!anyShared)
        return;
    for (const Series& s : m_series) {
        for (const Block& b : std::span(s.view, static_cast<std::size_t>(s.viewCount))) {
            if (!Tracked(b.id))
                continue;
            const int system = static_cast<int>(b.id.system), number = b.id.number;
            if ((shared[system][number / 64] >> (number % 64) & 1) != 0 && index[system][number] != kNotListed)
                AddSignal(list.entries[index[system][number]], b.signal, b.dSnr);
        }
    }
}
