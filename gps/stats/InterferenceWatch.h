#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gps/sky/SatelliteList.h"
#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceEvent.h"
#include "gps/stats/InterferenceThresholds.h"
#include "gps/stats/MotionCues.h"
#include "gps/stats/SignalJudge.h"

// Watches a receiver for jamming and spoofing, one epoch at a time (the field statistics' epochs
// with the satellites in view of every talker at their close). Each epoch is judged clear, warning
// or critical per band and kind (SignalJudge, MotionCues); events open once suspicion holds for
// openSeconds and close after clearSeconds without it, so one bad epoch is no event. Memory is
// bounded: the baselines are fixed tables and at most kMaxEvents events are kept (the oldest go).
//
// A sky that changes wholesale between two epochs (most satellites gone or moved by degrees) is
// another receiver or a recording joined to another one: the baselines and references start again.
// A spoofer that brings a sky of its own is still seen by its C/N0. Likewise ticks that step back
// (a replay of joined recordings, timed by their own sentences) end the position and time
// references.
class InterferenceWatch {
public:
    static constexpr std::size_t kMaxEvents = 1000;

    explicit InterferenceWatch(const InterferenceThresholds& thresholds = {});
    InterferenceWatch(const InterferenceWatch&) = delete;
    InterferenceWatch& operator=(const InterferenceWatch&) = delete;

    enum class Change : std::uint8_t { Opened, LevelChanged, Closed };
    struct EventChange {
        Change change;
        InterferenceEvent event; // as it stands after the change
    };
    // Judges one epoch; returns the events it opened, raised or closed (valid until the next call).
    std::span<const EventChange> Epoch(const FieldEpoch& epoch, const GnssSatelliteList& sky);
    // The receiver was cold-started: its next fix and clock are an acquisition, not a jump.
    void Restart();

    const InterferenceThresholds& Thresholds() const { return m_t; }
    // The events, oldest first, open ones with no end.
    const std::vector<InterferenceEvent>& Events() const { return m_events; }
    std::size_t EventsDropped() const { return m_dropped; }
    // The open event's level of a kind; Clear when none is open.
    InterferenceLevel Level(InterferenceKind kind) const;
    // The latest epoch's levels of each band, by kind.
    const std::array<std::array<InterferenceLevel, kInterferenceKindCount>, kFrequencyBandCount>& BandLevels() const
    {
        return m_bandLevels;
    }
    // The latest epoch's median C/N0 change against the baselines of each band, in dB-Hz; none for
    // a band with too few signals judged.
    const std::array<std::optional<double>, kFrequencyBandCount>& BandChanges() const { return m_bandChanges; }
    // Seconds of the run: without an open event, then in each kind's open event by its level
    // (index 0 clear, 1 jamming warning, 2 jamming critical, 3 spoofing warning, 4 spoofing critical).
    const std::array<double, 5>& Seconds() const { return m_seconds; }
    double RunSeconds() const { return m_runSeconds; }

private:
    struct KindState {
        int suspectEpochs = 0, criticalEpochs = 0, clearEpochs = 0;
        double suspectSince = 0, criticalSince = 0, clearSince = 0;
        std::optional<double> suspectUtc, clearUtc;
        KindJudgement pending;           // what the suspect stretch showed before its event opened
        std::optional<std::size_t> open; // index in m_events
        InterferenceLevel evidenceLevel = InterferenceLevel::Clear;
        std::optional<std::size_t> lastClosed;
    };
    struct SkyEntry {
        GnssSystem system;
        int number;
        double elevation;
    };

    void Step(InterferenceKind kind, const KindJudgement& judged, const FieldEpoch& epoch);
    void Open(InterferenceKind kind, KindState& s);
    void Close(KindState& s, double endSeconds, std::optional<double> endUtc);
    void FixState(bool fix);
    bool SkyChanged(const GnssSatelliteList& sky);
    bool JammedBandsSilent(const SignalJudge::Result& judged) const;
    void CountSeconds(double elapsed);
    void Drop();

    InterferenceThresholds m_t;
    SignalJudge m_judge;
    MotionCues m_motion;
    std::array<KindState, kInterferenceKindCount> m_kinds;
    std::vector<InterferenceEvent> m_events;
    std::size_t m_dropped = 0;
    std::vector<EventChange> m_changes;
    std::array<std::array<InterferenceLevel, kInterferenceKindCount>, kFrequencyBandCount> m_bandLevels{};
    std::array<std::optional<double>, kFrequencyBandCount> m_bandChanges{};
    std::array<double, 5> m_seconds{};

    std::optional<std::uint32_t> m_lastTick;
    std::optional<double> m_lastUtc; // of the last epoch
    double m_runSeconds = 0;         // never steps back
    double m_clock = 0;              // follows the ticks, back too
    bool m_hadFix = false;
    std::optional<double> m_fixLostAt;
    std::vector<SkyEntry> m_sky, m_nextSky;
};
