#pragma once

#include <string_view>

#include "gps/nmea/GnssSystems.h"

// The signals a satellite is tracked on, by the GSV signal id of NMEA 4.11 (one hexadecimal digit,
// its meaning depending on the satellite's system), and the band names people know them by.

// The signal a GSV without a signal id speaks of: the system's civil signal on its first band
// (GPS, SBAS and QZSS L1 C/A, GLONASS L1OF, Galileo E1, BeiDou B1I, NavIC L5).
inline int PrimarySignal(GnssSystem system)
{
    return system == GnssSystem::Galileo ? 7 : 1;
}

// A signal the receiver sent without an id while its other series carry ids: a signal of its own,
// on a band it did not say. Beyond the one hexadecimal digit of real ids.
inline constexpr int kUnknownSignal = 16;

// "L1 C/A", "L2C", "L5", "E5a", "B1I" and the like; "all" for id 0 (all signals together); "unknown"
// for kUnknownSignal; empty for an id NMEA 4.11 leaves unassigned in that system.
std::string_view BandName(GnssSystem system, int signalId);
