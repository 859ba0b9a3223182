#pragma once

#include <string>

#include "gps/stats/InterferenceThresholds.h"

// Takes the value of one --interference NAME=VALUE option into the watch's thresholds; returns
// what is wrong with it, or nothing.
std::string ReadInterferenceOption(const std::string& value, InterferenceThresholds& thresholds);
