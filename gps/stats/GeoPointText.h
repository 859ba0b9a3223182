#pragma once

#include "gps/stats/FieldStatistics.h"

#include <optional>
#include <string>
#include <string_view>

// A place written as text: "LAT,LON" or "LAT,LON,ALT" in decimal degrees (north and east
// positive) and metres, with a point as decimal separator whatever the locale. Spaces around
// each number are allowed.

// The place, or nothing unless it is in range (IsPlaceInRange).
std::optional<GeoPoint> ParseGeoPoint(std::string_view text);

// The text ParseGeoPoint reads back: degrees to 9 decimals (well below a millimetre), the
// altitude, when known, to 3.
std::string FormatGeoPoint(const GeoPoint& point);
