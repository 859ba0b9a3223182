#pragma once

#include <cstdint>
#include <string_view>

#include "gps/nmea/GnssSystems.h"

// The frequency bands a jammer or spoofer acts on: signals of every system grouped by the carrier
// they share or stand next to, since interference on one carrier reaches its neighbours too.
//   L1  1559-1606 MHz: GPS L1, GLONASS G1, Galileo E1, BeiDou B1, QZSS L1, SBAS L1, NavIC L1
//   L2  1202-1249 MHz: GPS L2, GLONASS G2, Galileo E5b, BeiDou B2I/B2b, QZSS L2
//   L5  1164-1192 MHz: GPS L5, Galileo E5a and E5, BeiDou B2a and B2, QZSS L5, NavIC L5
//   L6  1268-1279 MHz: Galileo E6, BeiDou B3, QZSS L6
//   S   2492 MHz: NavIC S
enum class FrequencyBand : std::uint8_t { L1, L2, L5, L6, S };
inline constexpr int kFrequencyBandCount = 5;

// The band of a GSV signal id (NMEA 4.11) of that system; id 0 (all signals together) counts as
// the system's primary signal. L1 for an id NMEA 4.11 leaves unassigned.
FrequencyBand FrequencyBandOf(GnssSystem system, int signalId);

// "L1", "L2", "L5", "L6", "S".
std::string_view FrequencyBandName(FrequencyBand band);
