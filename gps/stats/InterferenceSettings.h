#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gps/stats/InterferenceThresholds.h"

// The interference watch's thresholds by name, as the window's settings and the tools' command
// lines give them ("drop_warning=8"). Names are the members' in snake case.

// The names, in the order the thresholds are declared.
std::vector<std::string_view> InterferenceSettingNames();

// The value of a named threshold as text ("6", "0.6"); empty for an unknown name.
std::string InterferenceSettingText(const InterferenceThresholds& thresholds, std::string_view name);

// Sets one threshold from its name and the value's text. A whole number is wanted for a count, and
// every value must be finite and not negative. Returns an error text naming what is wrong, or an
// empty one when set.
std::string SetInterferenceSetting(InterferenceThresholds& thresholds, std::string_view name, std::string_view value);

// Sets one threshold from "NAME=VALUE"; the error as above.
std::string SetInterferenceSetting(InterferenceThresholds& thresholds, std::string_view assignment);
