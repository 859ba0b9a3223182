#pragma once

#include <cstdint>
#include <optional>

#include "gps/nmea/FrequencyBands.h"
#include "gps/nmea/GnssSystems.h"
#include "gps/stats/ElevationCurve.h"

// The values a site survey is read in (SiteSurvey). Angles in degrees, C/N0 in dB-Hz, times in
// seconds since 1970-01-01 UTC.

// The sky is cut into cells of kSkyCellDegrees in azimuth (0 to 360 from true north) and
// elevation (0 to 90); the zenith belongs to the top row, azimuth 360 is azimuth 0.
inline constexpr double kSkyCellDegrees = 10.0;
inline constexpr int kAzimuthCells = 36;
inline constexpr int kElevationCells = 9; // the rows of ElevationCurve's bins

struct SkyCellIndex {
    int azimuth = 0;   // 0 .. kAzimuthCells-1, from north clockwise
    int elevation = 0; // 0 .. kElevationCells-1, from the horizon up
    bool operator==(const SkyCellIndex&) const = default;
};
// The cell of a place in the sky; nothing for an elevation below 0 or above 90, or an azimuth that
// is not finite. Azimuths outside 0..360 are taken modulo 360.
std::optional<SkyCellIndex> SkyCellOf(double azimuth, double elevation);

// What one band of one cell counted: the raw figures a store keeps.
struct SkyCellCounts {
    std::uint32_t passes = 0;     // satellites that came into the cell (each visit once)
    std::uint32_t listed = 0;     // epochs x satellites listed in the cell on the band
    std::uint32_t tracked = 0;    // of them with a C/N0
    std::uint32_t unreported = 0; // of them listed without a C/N0
    Cn0Histogram cn0;             // the tracked readings
    // The tracked readings against the curve with each satellite's own level taken out (how far it
    // reads above or below the curve elsewhere): their count, sum and sum of squares, in dB.
    std::uint32_t levelled = 0;
    double levelledSum = 0, levelledSquares = 0;
    bool operator==(const SkyCellCounts& other) const;
};

// One band of one cell, read against the band's curve.
struct SkyCellFigures {
    SkyCellIndex index;
    double azimuthFrom = 0, azimuthTo = 0, elevationFrom = 0, elevationTo = 0;
    std::uint32_t passes = 0, listed = 0, tracked = 0, unreported = 0;
    std::optional<double> cn0Mean, cn0P10, cn0P90, cn0Median;
    // The cell's median less the curve's median at its elevation: how it fares against the sky.
    std::optional<double> againstCurve;
    // The mean of its readings against the curve, each satellite's own level taken out, and their
    // spread (2.56 standard deviations: p10 to p90 of a normal spread): what the marks judge, so
    // that a satellite weak everywhere does not mark the cells it crosses.
    std::optional<double> againstLevel, levelledSpread;
    bool seen = false; // a satellite was ever listed here on the band
    bool obstructed = false;
    bool multipath = false;
};

// One elevation bin of a band's C/N0 against elevation.
struct CurvePoint {
    double elevationFrom = 0, elevationTo = 0;
    std::uint64_t readings = 0;
    std::optional<double> median, p10, p90; // p90 - p10 is the curve's spread
};

enum class SkyCellMark : std::uint8_t { Obstructed, Multipath };

// Neighbouring marked cells joined into a rectangle of the sky. azimuthFrom is clockwise before
// azimuthTo; a sector across north has azimuthFrom > azimuthTo (350 to 20).
struct SkySector {
    SkyCellMark mark = SkyCellMark::Obstructed;
    double azimuthFrom = 0, azimuthTo = 0, elevationFrom = 0, elevationTo = 0;
    std::uint8_t bands = 0; // bit (1 << band) for each FrequencyBand marking a cell of it
};

// One signal of one satellite: its GSV signal id (0 for a series without one, the system's
// primary signal).
struct SurveySignal {
    GnssSystem system = GnssSystem::Gps;
    int number = 0;
    int signalId = 0;
    bool operator==(const SurveySignal&) const = default;
    bool operator<(const SurveySignal& other) const;
};

// A point of a signal's history: the mean C/N0 over `step` seconds from `utc`.
struct SurveyHistoryPoint {
    double utc = 0;
    double cn0 = 0;
    std::uint32_t step = 1;     // 1, 60 or 900 seconds, coarser with age
    std::uint32_t readings = 1; // the readings averaged
    bool operator==(const SurveyHistoryPoint&) const = default;
};
