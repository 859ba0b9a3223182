#pragma once

#include <array>

#include "gps/nmea/FrequencyBands.h"
#include "gps/sky/SatelliteList.h"

// Each band's strongest C/N0 of a satellite (two codes on one band are one signal here); 0 for a
// band it is listed on without one, -1 for a band it is not listed on. A satellite listed without
// signal ids has its system's primary signal; a signal of unknown band (kUnknownSignal) counts on
// none.
std::array<double, kFrequencyBandCount> BandCn0Of(const GnssSatellite& s);
