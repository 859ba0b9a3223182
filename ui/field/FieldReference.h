#pragma once

#include "gps/stats/FieldStatistics.h"

#include <optional>

// The Field page's reference point in the user's settings: `[Field] Reference=lat,lon[,alt]`
// (ParseGeoPoint's text) in platform::UserSettings().

// The reference kept, or nothing when none is kept, the store does not read cleanly or the value
// is not a place. A value written by hand without quotes reads the same.
std::optional<GeoPoint> LoadFieldReference();
// Keeps the point as the reference, on disk at once; false when the store could not write it.
bool SaveFieldReference(const GeoPoint& point);
