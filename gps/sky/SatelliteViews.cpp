#include "gps/sky/SatelliteViews.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

#include "gps/nmea/GnssSignals.h"

namespace {

// Values are compared as stored, so that a change from 0 to -0 counts too: a block that is not
// changed is then the very block the list was last written from, and is left as it is.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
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

// Which of a satellite's blocks, taken in merge order, make its entry: the one with the strongest
// signal (the first of equals), and for the position the first block that has one, unless a later
// block with a position is the strongest when it comes.
struct BlockChoice {
    const SatelliteViews::Block* strongest;
    const SatelliteViews::Block* placed;

    void Start(const SatelliteViews::Block& b)
    {
        strongest = &b;
        placed = b.bHasPosition ? &b : nullptr;
    }
    void Take(const SatelliteViews::Block& b)
    {
        if (b.dSnr > strongest->dSnr)
            strongest = &b;
        if (b.bHasPosition && (!placed || strongest == &b))
            placed = &b;
    }
    // The entry's position and strength.
    void Fill(GnssSatellite& e) const
    {
        e.dElevation = placed ? placed->dElevation : strongest->dElevation;
        e.dAzimuth = placed ? placed->dAzimuth : strongest->dAzimuth;
        e.dSnr = strongest->dSnr;
        e.bHasPosition = placed != nullptr;
    }
};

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
        s.bPendingHasId = false;
        s.expectedCount = message.count;
        s.nextNumber = 1;
    }
    for (int i = 0; i < message.blockCount && s.pendingCount < kMaxPerSeries; ++i)
        s.pending[s.pendingCount++] = message.blocks[i];
    const std::uint32_t talkerBit = std::uint32_t{1} << static_cast<int>(message.talker);
    if (message.signal != kNoSignal) {
        s.bPendingHasId = true;
        m_talkersWithIds |= talkerBit;
    }
    if (message.number < message.count) {
        ++s.nextNumber;
        return false;
    }
    if (!s.bPendingHasId && (m_talkersWithIds & talkerBit) != 0)
        for (Block& b : std::span(s.pending, static_cast<std::size_t>(s.pendingCount)))
            b.signal = kUnknownSignal;
    const std::size_t index = static_cast<std::size_t>(&s - m_series.data());
    const Due due = Complete(s);
    const bool usedChanged = std::memcmp(m_used, m_usedListed, sizeof m_used) != 0;
    if (due == Due::Values && (m_due == Due::Nothing || (m_due == Due::Values && m_changedSeries == index))) {
        m_changedBlocks = (m_due == Due::Values ? m_changedBlocks : 0) | s.changedBlocks;
        m_due = Due::Values;
        m_changedSeries = index;
    } else if (due != Due::Nothing) {
        m_due = Due::All;
    }
    return due != Due::Nothing || usedChanged;
}

void SatelliteViews::Refresh(GnssSatelliteList& list)
{
    const bool inPlace = m_bIndexed && (m_due == Due::Nothing ||
                                        (m_due == Due::Values && UpdateValues(m_series[m_changedSeries], list)));
    if (!inPlace) {
        MergeInto(list, m_listIndex, m_sources, m_linked);
        m_bIndexed = true;
    } else if (std::memcmp(m_used, m_usedListed, sizeof m_used) != 0) {
        for (GnssSatellite& e : std::span(list.entries, static_cast<std::size_t>(list.nCount)))
            e.bUsed = IsUsed({e.system, e.nNumber}) ? 1 : 0;
    }
    std::memcpy(m_usedListed, m_used, sizeof m_used);
    m_due = Due::Nothing;
}

bool SatelliteViews::UpdateValues(const Series& series, GnssSatelliteList& list) const
{
    // The other satellites' blocks are as they were when their entries were last written.
    for (std::uint64_t bits = m_changedBlocks; bits != 0; bits &= bits - 1) {
        const Block& b = series.view[std::countr_zero(bits)];
        if (!Tracked(b.id))
            continue;
        const int sources = m_sources[static_cast<int>(b.id.system)][b.id.number];
        if (sources == 0 || sources > kMaxLinked)
            return false;
    }
    // Since the last merge every series kept its satellites in their places: only values changed.
    auto blockAt = [&](BlockPlace place) -> const Block& { return m_series[place.series].view[place.block]; };
    for (std::uint64_t bits = m_changedBlocks; bits != 0; bits &= bits - 1) {
        const Block& b = series.view[std::countr_zero(bits)];
        if (!Tracked(b.id))
            continue;
        const int system = static_cast<int>(b.id.system);
        const std::span places(m_linked[system][b.id.number], m_sources[system][b.id.number]);
        BlockChoice choice;
        choice.Start(blockAt(places[0]));
        for (BlockPlace place : places.subspan(1))
            choice.Take(blockAt(place));
        GnssSatellite& e = list.entries[m_listIndex[system][b.id.number]];
        choice.Fill(e);
        // As in a merge: a satellite of one block has that block's signal.
        if (places.size() == 1) {
            e.nSignals = 1;
            e.signalEntries[0] = {b.signal, b.dSnr};
            continue;
        }
        e.nSignals = 0;
        for (BlockPlace place : places)
            AddSignal(e, blockAt(place).signal, blockAt(place).dSnr);
    }
    return true;
}

SatelliteViews::Due SatelliteViews::Complete(Series& series)
{
    static_assert(kMaxPerSeries <= 64, "one bit for each block of a series");
    bool sameSatellites = series.viewCount == series.pendingCount;
    series.changedBlocks = 0;
    for (int i = 0; i < series.pendingCount && sameSatellites; ++i) {
        const Block& a = series.view[i];
        const Block& b = series.pending[i];
        sameSatellites = a.id == b.id;
        if (!(SameBits(a.dElevation, b.dElevation) && SameBits(a.dAzimuth, b.dAzimuth) && SameBits(a.dSnr, b.dSnr) &&
              a.bHasPosition == b.bHasPosition && a.signal == b.signal))
            series.changedBlocks |= std::uint64_t{1} << i;
    }
    Due due = !sameSatellites ? Due::All : series.changedBlocks == 0 ? Due::Nothing : Due::Values;
    if (sameSatellites) {
        for (std::uint64_t bits = series.changedBlocks; bits != 0; bits &= bits - 1)
            series.view[std::countr_zero(bits)] = series.pending[std::countr_zero(bits)];
    } else {
        std::copy_n(series.pending, series.pendingCount, series.view);
    }
    series.viewCount = series.pendingCount;
    series.nextNumber = 0;

    // A series drops out only when a round ends: the others are looked at then, and only then.
    if (series.bCompletedThisRound) {
        ++m_round;
        for (Series& s : m_series) {
            s.bCompletedThisRound = false;
            if (s.bActive && &s != &series && m_round - s.lastRound >= kDropRounds) {
                if (s.viewCount != 0)
                    due = Due::All;
                s.bActive = false;
                s.viewCount = 0;
                s.nextNumber = 0;
            }
        }
    }
    series.bCompletedThisRound = true;
    series.lastRound = m_round;
    return due;
}

void SatelliteViews::BeginUsedEpoch()
{
    for (auto& words : m_used)
        std::fill(std::begin(words), std::end(words), 0);
}

void SatelliteViews::Merge(GnssSatelliteList& list) const
{
    MergeInto(list, nullptr, nullptr, nullptr);
}

void SatelliteViews::MergeInto(GnssSatelliteList& list, std::uint8_t (*index)[kMaxNumber],
                               std::uint8_t (*sources)[kMaxNumber], BlockPlace (*linked)[kMaxNumber][kMaxLinked]) const
{
    std::uint8_t ownIndex[kGnssSystemCount][kMaxNumber];
    if (!index)
        index = ownIndex;
    // One bit per system and number marks a satellite seen; beside it the choice among its blocks
    // (valid where the bit is set). The list is then written in number order by walking the bits.
    constexpr int kWords = kMaxNumber / 64;
    std::uint64_t present[kGnssSystemCount][kWords] = {};
    std::uint64_t shared[kGnssSystemCount][kWords] = {}; // seen in more than one block
    bool anyShared = false;
    BlockChoice choice[kGnssSystemCount][kMaxNumber];
    for (std::size_t si = 0; si < m_series.size(); ++si) {
        const Series& s = m_series[si];
        for (int bi = 0; bi < s.viewCount; ++bi) {
            const Block& b = s.view[bi];
            if (!Tracked(b.id))
                continue;
            const int system = static_cast<int>(b.id.system), number = b.id.number;
            std::uint64_t& word = present[system][number / 64];
            const std::uint64_t bit = std::uint64_t{1} << (number % 64);
            const bool first = !(word & bit);
            if (sources) {
                const int seen = first ? 0 : sources[system][number];
                if (seen < kMaxLinked)
                    linked[system][number][seen] = {static_cast<std::uint16_t>(si), static_cast<std::uint16_t>(bi)};
                sources[system][number] = static_cast<std::uint8_t>(seen + 1);
            }
            if (first) {
                word |= bit;
                choice[system][number].Start(b);
                continue;
            }
            shared[system][number / 64] |= bit;
            anyShared = true;
            choice[system][number].Take(b); // the same satellite on another signal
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
                const BlockChoice& chosen = choice[system][number];
                const Block& best = *chosen.strongest;
                index[system][number] = static_cast<std::uint8_t>(list.nCount);
                GnssSatellite& e = list.entries[list.nCount++];
                e.system = best.id.system;
                e.nNumber = number;
                chosen.Fill(e);
                e.bUsed = (m_used[system][w] >> (number % 64) & 1) != 0 ? 1 : 0;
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
