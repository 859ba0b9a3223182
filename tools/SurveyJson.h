#pragma once

#include <string>

#include "gps/stats/SiteSurvey.h"

// The site survey as satlook-monitor's summary writes it: degrees and dB-Hz to the tenth, the score
// in percent to the tenth; a figure without readings is null.
//
// "survey":{"epochs":N,"mask_deg":10,"score":S|null,"curve":{"L1":[{"elevation_deg":[0,10],
// "readings":N,"median":..,"p10":..,"p90":..},...],...},"obstructed":[sector,...],
// "multipath":[sector,...]}, the curve of each band a satellite was listed on; a sector is
// {"azimuth_deg":[FROM,TO],"elevation_deg":[FROM,TO],"bands":["L1",...]}, FROM > TO across north.
void AppendSurveyJson(std::string& out, const SiteSurvey& survey);
