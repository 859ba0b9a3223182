#include "gps/stats/Geodesy.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kSemiMajor = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kEccentricity2 = kFlattening * (2.0 - kFlattening);
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The radius of curvature in the prime vertical at a latitude with the given sine.
double PrimeVerticalRadius(double sinLat)
{
    return kSemiMajor / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
}

} // namespace

Ecef ToEcef(const Geodetic& point)
{
    const double lat = point.latitude * kRadiansPerDegree, lon = point.longitude * kRadiansPerDegree;
    const double sinLat = std::sin(lat), cosLat = std::cos(lat);
    const double n = PrimeVerticalRadius(sinLat);
    return {(n + point.height) * cosLat * std::cos(lon), (n + point.height) * cosLat * std::sin(lon),
            (n * (1.0 - kEccentricity2) + point.height) * sinLat};
}

Geodetic ToGeodetic(const Ecef& point)
{
    const double p = std::hypot(point.x, point.y);
    // Fixed-point iteration on the latitude; five rounds settle it to far below a millimetre for
    // heights within a few hundred kilometres of the ellipsoid.
    double lat = std::atan2(point.z, p * (1.0 - kEccentricity2));
    double height = 0.0;
    for (int i = 0; i < 5; ++i) {
        const double sinLat = std::sin(lat);
        const double n = PrimeVerticalRadius(sinLat);
        // This form of the height holds at the poles too, where p / cos(lat) does not.
        height = p * std::cos(lat) + point.z * sinLat - kSemiMajor * kSemiMajor / n;
        // Deep inside the earth (a mean of fixes from opposite sides) the iteration has no
        // meaning; the latitude stays that of the direction, within -90..90.
        const double factor = 1.0 - kEccentricity2 * n / (n + height);
        if (!(factor > 0.0))
            break;
        lat = std::atan2(point.z, p * factor);
    }
    return {lat / kRadiansPerDegree, std::atan2(point.y, point.x) / kRadiansPerDegree, height};
}

LocalTangentPlane::LocalTangentPlane(const Geodetic& origin)
    : m_origin(ToEcef(origin)), m_sinLat(std::sin(origin.latitude * kRadiansPerDegree)),
      m_cosLat(std::cos(origin.latitude * kRadiansPerDegree)), m_sinLon(std::sin(origin.longitude * kRadiansPerDegree)),
      m_cosLon(std::cos(origin.longitude * kRadiansPerDegree))
{}

Enu LocalTangentPlane::ToEnu(const Geodetic& point) const
{
    const Ecef p = ToEcef(point);
    const double dx = p.x - m_origin.x, dy = p.y - m_origin.y, dz = p.z - m_origin.z;
    const double along = m_cosLon * dx + m_sinLon * dy; // towards the origin's meridian plane
    return {-m_sinLon * dx + m_cosLon * dy, -m_sinLat * along + m_cosLat * dz, m_cosLat * along + m_sinLat * dz};
}
