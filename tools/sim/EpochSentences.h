#pragma once

#include "SkyModel.h"

#include <chrono>
#include <string>
#include <vector>

namespace sim {

// The sentences one epoch sends, each a full line with checksum and CR LF: GGA, GSA, up to three
// GSV, RMC, VTG and every fifth epoch a proprietary status line. With proprietaryOnly, only the
// status line. The time and date come from utc; everything else from the model. With bands, a
// multi-system receiver's sentences with one GSV series per system and band, each ending with its
// NMEA 4.11 signal id.
std::vector<std::string> EpochSentences(const SkyModel& sky, std::chrono::system_clock::time_point utc, int epoch,
                                        bool proprietaryOnly, const std::vector<Band>& bands = {});

// "ddmm.mmmm" or "dddmm.mmmm" for an absolute angle in degrees.
std::string NmeaAngle(double degrees, int degreeDigits);

} // namespace sim
