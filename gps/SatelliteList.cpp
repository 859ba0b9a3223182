#include "gps/SatelliteList.h"

std::u16string SatelliteLabel(const GnssSatellite& satellite)
{
    std::u16string label(1, static_cast<char16_t>(SystemLetter(satellite.system)));
    const std::string digits = std::to_string(satellite.nNumber);
    label.append(digits.begin(), digits.end());
    return label;
}
