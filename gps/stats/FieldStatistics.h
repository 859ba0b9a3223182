#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gps/nmea/GnssSystems.h"
#include "gps/stats/Geodesy.h"

// The figures of a field test over one run: how accurate the receiver is, how often and in which
// kind it holds its fix, and how strong its signals are. Fed one epoch at a time; its memory stays
// bounded however long the run (see Reservoir and the histograms below).

enum class FixKind : std::uint8_t { None, TwoD, ThreeD };

// A place as a receiver reports it or a user gives it: decimal degrees, altitude in metres as the
// receiver's GGA sends it (above mean sea level), absent when unknown.
struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<double> altitude;
};

// Altitudes a place on or above the earth can have, in metres.
constexpr double kLowestAltitude = -15000.0;
constexpr double kHighestAltitude = 100000.0;

// Whether the altitude is one a place can have (kLowestAltitude..kHighestAltitude).
bool IsAltitudeInRange(double altitude);
// Whether the place is one: finite degrees with the latitude within -90..90 and the longitude
// within -180..180, and the altitude, when known, in range.
bool IsPlaceInRange(const GeoPoint& point);

// The C/N0 of one used satellite.
struct SignalReading {
    GnssSystem system = GnssSystem::Gps;
    double cn0 = 0.0; // dB-Hz
};

// What one epoch of the receiver's output says.
struct FieldEpoch {
    std::uint32_t tickMs = 0; // when its first sentence arrived
    FixKind fix = FixKind::None;
    std::optional<GeoPoint> position; // set with a fix only
    std::optional<double> hdop, pdop;
    std::optional<int> used, inView;
    std::span<const SignalReading> usedSignals; // the used satellites that reported a C/N0
    // From its RMC: date and time as seconds since 1970-01-01 UTC (with both sent), speed over
    // ground in metres per second and course in degrees true (each when sent).
    std::optional<double> utc;
    std::optional<double> speed, course;
    bool allSystems = false; // the mode the reader decoded its lines in
};

struct AccuracyFigures {
    bool referenceGiven = false;
    std::size_t samples = 0;
    GeoPoint mean;      // of every fix of the run
    double cep50 = 0.0; // median horizontal distance to the reference, metres
    double cep95 = 0.0; // its 95th percentile
    double drms2 = 0.0; // twice the root mean square horizontal distance
    double sigmaEast = 0.0, sigmaNorth = 0.0;
    std::optional<double> sigmaUp, verticalMean, vertical95; // with altitudes only
};

// Above a walking pace: people carrying a receiver on foot move at 1.1 to 1.5 m/s, so a reported
// speed under this is a tester walking about or a standing receiver's speed noise.
inline constexpr double kWalkingPaceLimit = 2.0; // m/s
// Whether a run moved: more than half of its accuracy samples that came with a speed reported
// more than kWalkingPaceLimit, that is their median speed is above it. A few fast epochs (a jump,
// a burst of noise) do not make a standing receiver move; without speeds nothing moved.
bool IsMovingTrack(std::uint64_t samplesWithSpeed, std::uint64_t samplesAboveWalkingPace);

struct FixFigures {
    std::size_t epochs = 0;
    std::size_t fixEpochs = 0;
    double fixShare = 0.0;           // fixEpochs / epochs, 0 without epochs
    std::array<double, 3> seconds{}; // time spent in each FixKind
};

struct SignalFigures {
    // Mean over the epochs of the mean of the four strongest C/N0 among used satellites (epochs
    // with at least four); per system, of up to four of that system's (epochs with at least one).
    std::optional<double> top4Cn0;
    std::array<std::optional<double>, kGnssSystemCount> top4Cn0BySystem;
    std::optional<double> medianUsed, medianInView, medianHdop, medianPdop;
};

// One epoch's signal strength: the mean of the four strongest C/N0 among its used signals (with at
// least four), and per system of up to four of that system's (with at least one).
struct EpochSignals {
    std::optional<double> top4;
    std::array<std::optional<double>, kGnssSystemCount> top4BySystem;
};
EpochSignals StrongestSignals(std::span<const SignalReading> usedSignals);

class FieldStatistics {
public:
    // Fixes kept for the position percentiles: exact up to this many, a uniform sample beyond.
    static constexpr std::size_t kReservoirSize = 65536;

    // Distances are taken to `reference` when given, else to the mean of the run's fixes.
    explicit FieldStatistics(std::optional<GeoPoint> reference = std::nullopt);

    // A position out of range (IsPlaceInRange) is dropped, an altitude alone out of range too;
    // each counts in ValuesOutOfRange().
    void AddEpoch(const FieldEpoch& epoch);
    // The source went away at `tickMs`: the time until the next epoch counts as without a fix.
    void Interrupt(std::uint32_t tickMs);
    // The run pauses at `tickMs`: the time until the next epoch counts for nothing.
    void Pause(std::uint32_t tickMs);
    // Starts the run again with the same reference.
    void Reset();

    const std::optional<GeoPoint>& Reference() const { return m_reference; }
    // Measures the run so far and from now on against another reference (or the mean).
    void SetReference(std::optional<GeoPoint> reference) { m_reference = std::move(reference); }
    // Nothing when the run has no fix yet.
    std::optional<AccuracyFigures> Accuracy() const;
    FixFigures Fix(std::uint32_t nowMs) const;
    SignalFigures Signals() const;
    // The receiver moved while the accuracy samples were taken (IsMovingTrack): the accuracy
    // figures describe the spread of its track, not how accurate it is.
    bool Moving() const { return IsMovingTrack(m_samplesWithSpeed, m_samplesAboveWalkingPace); }
    // Positions and altitudes dropped as out of range.
    std::uint64_t ValuesOutOfRange() const { return m_valuesOutOfRange; }
    // The east/north offsets of the latest fixes (at most `count`, oldest first) from the reference.
    std::vector<Enu> RecentOffsets(std::size_t count) const;

private:
    // Counts of values on a fixed grid from 0 (resolution `step`); values past the last cell count
    // in it. Medians are exact to the grid.
    class Histogram {
    public:
        Histogram(double step, std::size_t cells) : m_step(step), m_counts(cells) {}
        void Add(double value);
        std::optional<double> Median() const;
        void Clear();

    private:
        double ValueAtRank(std::uint64_t rank) const;

        double m_step;
        std::vector<std::uint32_t> m_counts;
        std::uint64_t m_total = 0;
    };

    struct Mean {
        double sum = 0.0;
        std::uint64_t count = 0;
        std::optional<double> Value() const;
        void Add(double value);
    };

    void AddPosition(const GeoPoint& fix);
    GeoPoint ReferenceOrMean() const;
    GeoPoint MeanPosition() const;

    std::optional<GeoPoint> m_reference;

    // Position: the mean from sums of earth-centred offsets from the run's first fix (kept small for
    // precision), altitudes apart; the percentiles from a reservoir of fixes; the latest fixes.
    std::optional<Ecef> m_origin;
    Ecef m_offsetSum;
    std::uint64_t m_fixes = 0;
    std::uint64_t m_valuesOutOfRange = 0;
    Mean m_altitude;
    // Of the fixes taken as samples: how many reported a speed, and how many one above a walk.
    std::uint64_t m_samplesWithSpeed = 0;
    std::uint64_t m_samplesAboveWalkingPace = 0;
    std::vector<GeoPoint> m_reservoir;
    std::uint64_t m_randomState = 0;
    static constexpr std::size_t kRecentSize = 600;
    std::vector<GeoPoint> m_recent; // a ring of the latest fixes
    std::size_t m_recentNext = 0;

    // Fix.
    std::uint64_t m_epochs = 0;
    std::uint64_t m_fixEpochs = 0;
    std::array<std::uint64_t, 3> m_fixMs{};
    std::optional<std::uint32_t> m_openSince; // the epoch whose time is still running
    FixKind m_openKind = FixKind::None;

    // Signals.
    Mean m_top4;
    std::array<Mean, kGnssSystemCount> m_top4BySystem;
    Histogram m_used{1.0, 256}, m_inView{1.0, 256}, m_hdop{0.01, 10000}, m_pdop{0.01, 10000};
};

// The p-th quantile (0 to 1) of sorted values, interpolated linearly between the two values around
// rank p * (n - 1); nothing for no values.
std::optional<double> Quantile(std::span<const double> sorted, double p);
