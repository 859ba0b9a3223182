#include "tools/InterferenceOption.h"

#include "gps/stats/InterferenceSettings.h"

std::string ReadInterferenceOption(const std::string& value, InterferenceThresholds& thresholds)
{
    const std::string error = SetInterferenceSetting(thresholds, value);
    return error.empty() ? error : "--interference: " + error;
}
