#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gps/nmea/GnssSystems.h"
#include "gps/sky/SatelliteList.h"

// The satellites in view as a multi-GNSS receiver reports them, and the satellites it uses.
//
// In view: every talker sends its own GSV series ("$GPGSV", "$GLGSV", ...), and from NMEA 4.11 on
// one series per signal. Each series (talker and the signal of its first message) is followed
// apart from the others: a series replaces its view only once all its messages arrived in order; a
// series cut short (a lost message) keeps the view of its last complete round. A later message
// whose signal id differs from its first message's (some receivers give the id in the last message
// only) continues the talker's series that waits for it; each block keeps its own message's signal.
// Once a talker's series carried signal ids, its series with none in any message is a signal of its
// own (kUnknownSignal), not its system's primary one: a further signal of the satellites whose band
// the receiver did not say. A talker that never sends ids keeps the primary signal.
// A series that stops completing while the others go on (kDropRounds rounds, where a round ends
// when some series completes a second time) drops out; no live series is ever pushed out, and as
// series are told apart by talker and signal, their number stays bounded. A malformed message
// takes no place. Merge joins the views into one list, one entry per satellite with its signals.
//
// Used: the union of the satellites listed by one epoch's GSA sentences, one GSA per system
// ("$GNGSA" repeated, or "$GPGSA" then "$GLGSA"), each satellite with its system.
class SatelliteViews {
public:
    static constexpr int kMaxMessages = 9; // a series' message count is one digit
    static constexpr int kMaxPerSeries = 4 * kMaxMessages;
    static constexpr int kDropRounds = 3;
    static constexpr int kMaxNumber = 128; // numbers within a system kept track of: 1 to 127
    static constexpr int kNoSignal = -1;

    // One satellite of a GSV message on one signal. Plain data: a message sets each block it counts.
    struct Block {
        SatelliteId id;
        double dElevation;
        double dAzimuth;
        double dSnr;
        bool bHasPosition;
        int signal; // the GSV signal id, or the system's primary signal when the message has none
    };

    // One GSV message: its series (talker, signal id or kNoSignal), the series' message count,
    // this message's number and its satellites (blocks with no satellite number left out).
    struct GsvMessage {
        Talker talker = Talker::GP;
        int signal = kNoSignal;
        int count = 0;
        int number = 0;
        int blockCount = 0;
        Block blocks[4]; // the first blockCount are set
    };

    // Takes one GSV message. True when it completed its series and the merged list is due: the
    // series' view changed, another series dropped out, or the used satellites changed.
    bool AddGsv(const GsvMessage& message);
    // Brings a list that only this object writes up to date after AddGsv said so: when just one
    // series' signals and positions changed, or only the used satellites, in place; otherwise by
    // Merge.
    void Refresh(GnssSatelliteList& list);

    // Starts the used satellites of a new epoch: the union is emptied.
    void BeginUsedEpoch();
    // Adds a satellite to the epoch's union; no satellite (number 0) is ignored.
    void AddUsed(SatelliteId id)
    {
        if (Tracked(id))
            m_used[static_cast<int>(id.system)][id.number / 64] |= std::uint64_t{1} << (id.number % 64);
    }
    bool IsUsed(SatelliteId id) const
    {
        return Tracked(id) && (m_used[static_cast<int>(id.system)][id.number / 64] >> (id.number % 64) & 1) != 0;
    }

    // The merged list: every satellite of every view once, sorted by system and number, with its
    // signals by id (the stronger when two series report the same one), its strongest signal as
    // dSnr (and a position from another signal when the strongest came without one), used as the
    // epoch's union says. Numbers from kMaxNumber on are left out.
    void Merge(GnssSatelliteList& list) const;

private:
    // Whether the numbers kept track of include the satellite's.
    static bool Tracked(SatelliteId id) { return id.number > 0 && id.number < kMaxNumber; }

    struct Series {
        bool bActive = false;
        Talker talker = Talker::GP;
        int signal = kNoSignal;
        int viewCount = 0; // the last complete view
        Block view[kMaxPerSeries] = {};
        int pendingCount = 0; // the series being gathered
        Block pending[kMaxPerSeries] = {};
        bool bPendingHasId = false;  // one of its messages carried a signal id
        int expectedCount = 0;       // its message count
        int nextNumber = 0;          // the message it needs next; 0 when none is gathered
        std::uint32_t lastRound = 0; // the round of its last completion
        bool bCompletedThisRound = false;
        std::uint64_t changedBlocks = 0; // one bit for each block of the view its last completion changed
    };

    enum class Due { Nothing, Values, All };

    // The active series of that talker and first signal; with create, a new one when there is none.
    Series* SeriesFor(Talker talker, int signal, bool create);
    // The series a message after the first continues: its own, or another of its talker's that
    // waits for exactly this message (the signal id changed within the series); null when none.
    Series* SeriesContinuedBy(const GsvMessage& message);
    // What the list needs after the series completed: nothing when its view is the one it had,
    // values when only its signals or positions changed, all when satellites came, went or dropped
    // out. A change of the used satellites is told apart from it (m_usedListed).
    Due Complete(Series& series);
    // Where a block is: its series' place in m_series and its place in that series' view.
    struct BlockPlace {
        std::uint16_t series; // series are told apart by talker and signal: far fewer than 65536
        std::uint16_t block;
    };
    static constexpr int kMaxLinked = 4; // blocks a satellite's entry is refreshed from in place

    // Merge; with index, sources and linked, also each listed satellite's place in the list, how
    // many blocks hold it and where the first kMaxLinked of them are.
    void MergeInto(GnssSatelliteList& list, std::uint8_t (*index)[kMaxNumber], std::uint8_t (*sources)[kMaxNumber],
                   BlockPlace (*linked)[kMaxNumber][kMaxLinked]) const;
    // The one series' new values into the entries of its satellites whose blocks changed, each
    // chosen again from its blocks where the last merge found them; false when one of them is not
    // listed or in too many blocks.
    bool UpdateValues(const Series& series, GnssSatelliteList& list) const;

    // Grows only when every series is live; a dropped series' place is taken again.
    std::vector<Series> m_series;
    std::size_t m_lastSeries = 0; // the series SeriesFor found last
    std::uint32_t m_round = 0;
    std::uint32_t m_talkersWithIds = 0; // one bit per Talker: some message of it carried a signal id
    std::uint64_t m_used[kGnssSystemCount][kMaxNumber / 64] = {};
    std::uint64_t m_usedListed[kGnssSystemCount][kMaxNumber / 64] = {}; // the union the list shows
    Due m_due = Due::Nothing;                                           // what the list needs since the last Refresh
    std::size_t m_changedSeries = 0;   // with Due::Values, the series whose values changed
    std::uint64_t m_changedBlocks = 0; // with Due::Values, its blocks that changed
    bool m_bIndexed = false;           // the tables below describe the list last refreshed
    std::uint8_t m_listIndex[kGnssSystemCount][kMaxNumber] = {};
    std::uint8_t m_sources[kGnssSystemCount][kMaxNumber] = {};
    BlockPlace m_linked[kGnssSystemCount][kMaxNumber][kMaxLinked] = {};
};
