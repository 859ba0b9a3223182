#pragma once

#include "gps/stats/FieldStatistics.h"

#include <cstdint>
#include <optional>

// The fixes of one hold, and whether they move: a straight line fitted through east and north
// over time, in metres from the hold's first fix.
class HoldMotion {
public:
    // A receiver moves when the fitted line travels more than this over the hold...
    static constexpr double kMovingMetres = 10.0;
    // ...and its speed stands this many standard errors clear of zero (the scatter about the line
    // pooled over east and north), so noise alone does not count.
    static constexpr double kMovingStandardErrors = 8.0;

    void Add(std::int64_t ms, const GeoPoint& fix);

    int Fixes() const { return m_count; }
    // The distance the fitted line travels from the hold's first fix to its last, when it is
    // a movement as told above; nothing for a receiver standing still or too few fixes to tell.
    std::optional<double> MovedMetres() const;

private:
    struct Axis {
        double sum = 0, sumSquares = 0, sumTimes = 0; // of the offset, its square, offset times time
    };
    std::optional<GeoPoint> m_origin;
    std::int64_t m_firstMs = 0;
    int m_count = 0;
    double m_sumT = 0, m_sumTT = 0, m_lastT = 0;
    Axis m_east, m_north;
};
