#pragma once

#include <cstdint>

#include "gps/GnssSystems.h"
#include "gps/SatelliteList.h"

// The satellites in view as a multi-GNSS receiver reports them, and the satellites it uses.
//
// In view: every talker sends its own GSV series ("$GPGSV", "$GLGSV", ...), and from NMEA 4.11 on
// one series per signal. Each series (talker and signal) is followed apart from the others: a
// series replaces its view only once all its messages arrived in order; a series cut short (a
// lost message) keeps the view of its last complete round. A series that stops completing while
// the others go on (kDropRounds rounds, where a round ends when some series completes a second
// time) drops out. Merge joins the views into one list, one entry per satellite.
//
// Used: the union of the satellites listed by one epoch's GSA sentences, one GSA per system
// ("$GNGSA" repeated, or "$GPGSA" then "$GLGSA"), each satellite with its system.
class SatelliteViews {
public:
    static constexpr int kMaxSeries = 16;    // talker and signal pairs followed at once
    static constexpr int kMaxMessages = 9;   // a series' message count is one digit
    static constexpr int kMaxPerSeries = 4 * kMaxMessages;
    static constexpr int kDropRounds = 3;
    static constexpr int kMaxNumber = 128;   // numbers within a system kept track of: 1 to 127
    static constexpr int kNoSignal = -1;

    // One satellite of a GSV message.
    struct Block {
        SatelliteId id;
        double dElevation = 0.0;
        double dAzimuth = 0.0;
        double dSnr = 0.0;
        bool bHasPosition = false;
    };

    // One GSV message: its series (talker, signal id or kNoSignal), the series' message count,
    // this message's number and its satellites (blocks with no satellite number left out).
    struct GsvMessage {
        Talker talker = Talker::GP;
        int signal = kNoSignal;
        int count = 0;
        int number = 0;
        int blockCount = 0;
        Block blocks[4] = {};
    };

    // Takes one GSV message. True when it completed its series: the series' view was replaced
    // (and others may have dropped out), so the merged list is due.
    bool AddGsv(const GsvMessage& message);

    // Starts the used satellites of a new epoch: the union is emptied.
    void BeginUsedEpoch();
    // Adds a satellite to the epoch's union; no satellite (number 0) is ignored.
    void AddUsed(SatelliteId id);
    bool IsUsed(SatelliteId id) const;

    // The merged list: every satellite of every view once, sorted by system and number, with its
    // strongest signal (and a position from another signal when the strongest came without one),
    // used as the epoch's union says. Numbers from kMaxNumber on are left out.
    void Merge(GnssSatelliteList& list) const;

private:
    struct Series {
        bool bActive = false;
        Talker talker = Talker::GP;
        int signal = kNoSignal;
        int viewCount = 0;                // the last complete view
        Block view[kMaxPerSeries] = {};
        int pendingCount = 0;             // the series being gathered
        Block pending[kMaxPerSeries] = {};
        int expectedCount = 0;            // its message count
        int nextNumber = 0;               // the message it needs next; 0 when none is gathered
        std::uint32_t lastRound = 0;      // the round of its last completion
    };

    Series& SeriesFor(Talker talker, int signal);
    void Complete(Series& series);

    Series m_series[kMaxSeries];
    std::uint32_t m_round = 0;
    std::uint32_t m_completedThisRound = 0; // one bit per series
    std::uint64_t m_used[kGnssSystemCount][kMaxNumber / 64] = {};
};
