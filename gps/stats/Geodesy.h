#pragma once

// WGS-84 positions: geodetic latitude, longitude and height, earth-centred coordinates, and the
// local east/north/up plane around a point.

struct Geodetic {
    double latitude = 0.0;  // degrees, north positive
    double longitude = 0.0; // degrees, east positive
    double height = 0.0;    // metres
};

struct Ecef {
    double x = 0.0, y = 0.0, z = 0.0; // metres
};

struct Enu {
    double east = 0.0, north = 0.0, up = 0.0; // metres
};

Ecef ToEcef(const Geodetic& point);
// Exact to well below a millimetre anywhere on or near the ellipsoid, the poles included.
Geodetic ToGeodetic(const Ecef& point);

// The east/north/up plane tangent to the ellipsoid at `origin`.
class LocalTangentPlane {
public:
    explicit LocalTangentPlane(const Geodetic& origin);

    Enu ToEnu(const Geodetic& point) const;

private:
    Ecef m_origin;
    double m_sinLat, m_cosLat, m_sinLon, m_cosLon;
};
