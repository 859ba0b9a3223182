#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "gps/sky/SatelliteList.h"
#include "gps/stats/ElevationCurve.h"
#include "gps/stats/FieldStatistics.h"
#include "gps/stats/SignalHistory.h"
#include "gps/stats/SurveyTypes.h"

// How an antenna's sky fares over hours, fed one epoch at a time with the satellites in view at its
// close (like the interference watch): per sky cell and band how often satellites passed, were
// tracked or listed without C/N0 and what they read; per band the C/N0 against elevation curve;
// the cells marked obstructed or multipath, the open-sky score, and each signal's C/N0 history
// thinned with age. Memory is bounded whatever the run: fixed tables, and at most kMaxSignals
// histories of at most SignalHistory::kMaxPoints points.
class SiteSurvey {
public:
    // Thresholds.
    // A cell is judged after this many readings listed on the band: a satellite crosses a 10-degree
    // cell in tens of minutes, so a few minutes of one pass say something, a single epoch nothing.
    static constexpr std::uint32_t kJudgedListings = 60;
    // A cell's C/N0 is read against the curve after this many passes: one satellite alone may be
    // weak wherever it stands (a weak transmitter, a level learnt against a young curve).
    static constexpr std::uint32_t kReadPasses = 2;
    // Obstructed when fewer than this share of the listings carried a C/N0: an open cell tracks
    // nearly all it lists, a blocked one loses most.
    static constexpr double kTrackedShare = 0.5;
    // Obstructed too when the cell's readings sit this far below the curve (each satellite's own
    // level taken out): foliage and walls take 6 to 20 dB, while open cells scatter about +-3 dB.
    static constexpr double kObstructedDrop = 8.0;
    // Multipath when the cell's levelled spread exceeds the curve's (p90 - p10) by this factor and
    // by at least kMultipathExcess dB: reflections make C/N0 swing by several dB within minutes.
    static constexpr double kMultipathFactor = 2.0;
    static constexpr double kMultipathExcess = 6.0;
    // The score's default mask: below 10 degrees every site loses signals to the ground and the
    // horizon, so it says nothing about the antenna's place.
    static constexpr double kDefaultElevationMask = 10.0;
    // A satellite away from a cell this long comes back on a new pass.
    static constexpr double kPassGap = 600.0;
    // A satellite's own level follows its last readings over about this many (an hour at 1 Hz):
    // long enough that a passing obstruction hardly moves it.
    static constexpr int kLevelMemory = 3600;
    // Signals with a history: every satellite of seven systems on two or three bands fits.
    static constexpr std::size_t kMaxSignals = 512;

    SiteSurvey();
    SiteSurvey(const SiteSurvey&) = delete;
    SiteSurvey& operator=(const SiteSurvey&) = delete;

    // Takes one epoch: the cells leave out satellites without a place in the sky or below the
    // horizon; the histories take every signal with a C/N0 when the epoch has its UTC.
    void Epoch(const FieldEpoch& epoch, const GnssSatelliteList& sky);

    // The run.
    std::uint64_t Epochs() const { return m_epochs; }
    std::optional<double> FirstUtc() const { return m_firstUtc; }
    std::optional<double> LastUtc() const { return m_lastUtc; }
    // Bit (1 << band) for each band a satellite was ever listed on.
    std::uint8_t BandsSeen() const;

    // The cells.
    const SkyCellCounts& Counts(FrequencyBand band, SkyCellIndex cell) const;
    SkyCellFigures Cell(FrequencyBand band, SkyCellIndex cell) const;
    // Whether any band marks the cell.
    bool Marked(SkyCellIndex cell, SkyCellMark mark) const;

    // C/N0 against elevation of a band, one point per ElevationCurve bin.
    std::array<CurvePoint, kElevationCells> Curve(FrequencyBand band) const;

    // The share, in percent, of the seen sky above `mask` degrees where signals are nominal (marked
    // neither obstructed nor multipath), each cell weighted by its solid angle above the mask; on one
    // band or on all together (a cell counts as seen when a band listed it kJudgedListings times, and
    // nominal when no band marks it). Nothing before a cell above the mask was seen so.
    std::optional<double> OpenSkyScore(double mask = kDefaultElevationMask) const;
    std::optional<double> OpenSkyScore(FrequencyBand band, double mask = kDefaultElevationMask) const;

    // The marked cells of every band joined into sectors: runs of neighbouring cells in a row (across
    // north too), then rows above each other with the same run. Sorted by elevation, then azimuth.
    std::vector<SkySector> Sectors(SkyCellMark mark) const;

    // The signals with a history, sorted; and one signal's history, oldest first (empty when none).
    std::vector<SurveySignal> Signals() const;
    std::vector<SurveyHistoryPoint> History(const SurveySignal& signal) const;
    // Signals whose history changed since the last call (for a store), sorted.
    std::vector<SurveySignal> TakeChangedSignals();

    // Bytes the survey holds (tables and histories), for measuring.
    std::size_t MemoryBytes() const;

    // Going on from a stored survey: its run, cells (each once) and histories, before the first epoch.
    void RestoreRun(std::uint64_t epochs, std::optional<double> firstUtc, std::optional<double> lastUtc);
    void RestoreCell(FrequencyBand band, SkyCellIndex cell, const SkyCellCounts& counts);
    void RestoreHistory(const SurveySignal& signal, std::span<const SurveyHistoryPoint> points);

private:
    struct Visit {
        std::int16_t cell = -1; // the last cell it was listed in
        float seconds = 0;      // the run's clock then
        FollowingMean level;    // its readings against the curve
    };
    struct Signal {
        SignalHistory history;
        bool changed = false;
    };

    void Read(const GnssSatellite& s, SkyCellIndex cell, double seconds);
    SkyCellCounts& CountsOf(FrequencyBand band, SkyCellIndex cell);
    Visit* VisitOf(GnssSystem system, int number, FrequencyBand band);
    void Record(const SurveySignal& signal, double utc, double cn0);
    bool Marks(FrequencyBand band, SkyCellIndex cell, SkyCellMark mark) const;

    ElevationCurve m_curve;
    std::vector<SkyCellCounts> m_cells; // band x elevation x azimuth
    std::vector<Visit> m_visits;        // system x number x band
    std::map<SurveySignal, Signal> m_signals;
    std::uint64_t m_epochs = 0;
    std::optional<double> m_firstUtc, m_lastUtc;
    std::optional<std::uint32_t> m_lastTick;
    double m_seconds = 0; // the run's clock, from the ticks
};
