#pragma once

#include "HoldMotion.h"

#include "gps/receiver/FirstFixTracker.h"
#include "gps/receiver/ReceiverFamilies.h"
#include "gps/stats/FieldEpochSource.h"
#include "gps/stats/FieldStatistics.h"
#include "gps/stats/InterferenceWatch.h"
#include "gps/stats/SiteSurvey.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One step of a campaign for one receiver: a start of some kind (its reset sent at atMs), or the
// connection, from which a receiver that gets no reset is timed. Times are campaign milliseconds.
struct BenchStep {
    int run = 0;                    // 1 to N; 0 for the connection
    std::optional<StartKind> start; // nothing for the connection
    std::int64_t atMs = 0;          // when the reset went out, or the connection opened
    bool resetSent = false;         // a start whose reset did not go out has no time to first fix
};

// What one step came to: the first fix after the reset (or the connection), and the hold that
// followed it.
struct BenchStepOutcome {
    BenchStep step;
    bool receivedLines = false;
    std::optional<std::int64_t> firstFixMs; // campaign time of the first fix that counts
    HoldMotion hold;                        // the fixes of the hold after it
    // The time to first fix: for the connection, or for a start whose reset went out.
    std::optional<std::int64_t> TtffMs() const;
};

// One receiver's figures over a campaign, from its lines and the campaign times they arrived.
// The same lines at the same times give the same figures, so a campaign's recordings replay to
// its results.
//
// After a reset, a fix counts once a sentence without one has come (sentences sent before the
// receiver restarted may still arrive), within the timeout. The hold of `holdMs` from the first
// fix gathers the accuracy, fix and signal figures, per start kind and over all holds. The C/N0
// over time, the sky map and the interference watch take every epoch of the campaign; a cold
// start that went out tells the watch that the next fix and clock are an acquisition. The site
// survey takes the epochs from each step's first fix on: before it, a receiver still acquiring
// lists satellites it has not tracked yet, which says nothing about the sky.
class ReceiverTrack {
public:
    // Sky map cells, degrees.
    static constexpr int kSkyStep = 15;
    // Points kept for each plot: every epoch up to this many, then every second, fourth, ...
    static constexpr std::size_t kMaxDeviationPoints = 2000;
    static constexpr std::size_t kMaxCn0Points = 4000;

    // With connectionHolds, the connection's first fix begins a hold as a start's does (for a
    // recording that is one long run).
    ReceiverTrack(std::optional<GeoPoint> reference, std::int64_t holdMs, std::int64_t timeoutMs,
                  const InterferenceThresholds& interference = {}, bool connectionHolds = false);

    void BeginStep(const BenchStep& step);
    // One line as the reader (or a replay through the same pipeline) left it.
    void Line(const ReceivedLine& line, std::int64_t ms);
    // The lines ended: the open epoch counts and the hold still running ends.
    void Finish();

    const std::vector<BenchStepOutcome>& Steps() const { return m_steps; }
    // The current step's hold is over (or the step failed): nothing more is waited for.
    bool StepDone(std::int64_t nowMs) const;

    const FieldStatistics& AllHolds() const { return m_all.statistics; }
    const FieldStatistics& Holds(StartKind kind) const { return m_byStart[static_cast<int>(kind)].statistics; }
    std::int64_t HoldMs() const { return m_holdMs; }
    std::int64_t TimeoutMs() const { return m_timeoutMs; }

    // Positions of the fixes in the holds, and (campaign seconds, C/N0 of the four strongest used
    // signals) of every epoch with four.
    const std::vector<GeoPoint>& HoldFixes() const { return m_fixes.points; }
    const std::vector<std::pair<double, double>>& Cn0() const { return m_cn0.points; }

    struct SkyCell {
        double sum = 0;
        std::uint64_t count = 0;
    };
    static constexpr int kAzimuthCells = 360 / kSkyStep;
    static constexpr int kElevationCells = 90 / kSkyStep;
    const std::array<std::array<SkyCell, kElevationCells>, kAzimuthCells>& Sky() const { return m_sky; }

    // The C/N0 of each satellite and band over the epochs of the holds, by ("G12", "L1 C/A").
    using SatelliteBand = std::pair<std::string, std::string>;
    const std::map<SatelliteBand, SkyCell>& SatelliteCn0() const { return m_satelliteCn0; }

    const InterferenceWatch& Interference() const { return m_watch; }
    // The campaign seconds of the watch's first epoch, from which it counts its own.
    double InterferenceStartS() const { return static_cast<double>(m_firstEpochMs.value_or(0)) / 1000.0; }

    const SiteSurvey& Survey() const { return m_survey; }

private:
    // A plot's points, thinned evenly once it is full.
    template <class Point> struct Thinned {
        std::vector<Point> points;
        std::size_t stride = 1;
        std::uint64_t seen = 0;
        void Add(const Point& point, std::size_t limit);
    };
    // Statistics over holds: the time between two holds counts for nothing.
    struct HoldStatistics {
        explicit HoldStatistics(const std::optional<GeoPoint>& reference) : statistics(reference) {}
        FieldStatistics statistics;
        std::optional<std::int64_t> holdEnd; // of the hold its latest epoch belonged to
    };

    void Epoch(const FieldEpoch& epoch);
    void AddToHold(HoldStatistics& holds, const FieldEpoch& epoch, std::int64_t holdEnd);
    void PauseAfter(HoldStatistics& holds, std::int64_t ms);
    // The end of the hold this campaign time falls in, if any.
    std::optional<std::int64_t> HoldEndAt(std::int64_t ms, std::optional<StartKind>& start,
                                          std::size_t* step = nullptr) const;
    void AddSatellites();

    const std::int64_t m_holdMs;
    const std::int64_t m_timeoutMs;
    const bool m_connectionHolds;
    std::vector<BenchStepOutcome> m_steps;
    FirstFixTracker m_firstFix; // the current step's
    std::int64_t m_lastMs = 0;
    FieldEpochSource m_epochs;
    HoldStatistics m_all;
    std::array<HoldStatistics, 3> m_byStart;
    Thinned<GeoPoint> m_fixes;
    Thinned<std::pair<double, double>> m_cn0;
    std::array<std::array<SkyCell, kElevationCells>, kAzimuthCells> m_sky{};
    std::map<SatelliteBand, SkyCell> m_satelliteCn0;
    InterferenceWatch m_watch;
    std::optional<std::uint32_t> m_firstEpochMs;
    SiteSurvey m_survey;
};
