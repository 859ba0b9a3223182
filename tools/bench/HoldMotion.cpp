#include "HoldMotion.h"

#include "gps/stats/Geodesy.h"

#include <cmath>
#include <limits>

void HoldMotion::Add(std::int64_t ms, const GeoPoint& fix)
{
    if (!m_origin) {
        m_origin = fix;
        m_firstMs = ms;
    }
    const LocalTangentPlane plane({m_origin->latitude, m_origin->longitude, 0.0});
    const Enu offset = plane.ToEnu({fix.latitude, fix.longitude, 0.0});
    const double t = static_cast<double>(ms - m_firstMs) / 1000.0;
    ++m_count;
    m_sumT += t;
    m_sumTT += t * t;
    m_lastT = t;
    for (auto [axis, value] : {std::pair{&m_east, offset.east}, std::pair{&m_north, offset.north}}) {
        axis->sum += value;
        axis->sumSquares += value * value;
        axis->sumTimes += value * t;
    }
}

std::optional<double> HoldMotion::MovedMetres() const
{
    if (m_count < 3)
        return std::nullopt;
    const double n = m_count;
    const double sxx = m_sumTT - m_sumT * m_sumT / n;
    if (!(sxx > 0))
        return std::nullopt;
    // The scatter about the line, pooled over both axes.
    double speedSquared = 0, residual = 0;
    for (const Axis* axis : {&m_east, &m_north}) {
        const double sxy = axis->sumTimes - m_sumT * axis->sum / n;
        const double syy = axis->sumSquares - axis->sum * axis->sum / n;
        const double slope = sxy / sxx;
        speedSquared += slope * slope;
        residual += std::max(0.0, syy - slope * sxy);
    }
    const double variance = residual / (2 * (n - 2)) / sxx; // of each axis's speed
    // A line without scatter: any speed stands clear of zero.
    const double zSquared = variance > 1e-18 ? speedSquared / variance
                                             : (speedSquared > 1e-18 ? std::numeric_limits<double>::infinity() : 0);
    const double travel = std::sqrt(speedSquared) * m_lastT;
    if (travel > kMovingMetres && zSquared >= kMovingStandardErrors * kMovingStandardErrors)
        return travel;
    return std::nullopt;
}
