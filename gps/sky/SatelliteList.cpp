#include "gps/sky/SatelliteList.h"

#include <algorithm>

bool GnssSatellite::operator==(const GnssSatellite& other) const
{
    return system == other.system && nNumber == other.nNumber && dElevation == other.dElevation &&
           dAzimuth == other.dAzimuth && dSnr == other.dSnr && bUsed == other.bUsed &&
           bHasPosition == other.bHasPosition && nSignals == other.nSignals &&
           std::equal(signalEntries, signalEntries + nSignals, other.signalEntries);
}

std::u16string SatelliteLabel(const GnssSatellite& satellite)
{
    std::u16string label(1, static_cast<char16_t>(SystemLetter(satellite.system)));
    const std::string digits = std::to_string(satellite.nNumber);
    label.append(digits.begin(), digits.end());
    return label;
}
