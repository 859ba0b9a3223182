#pragma once

#include "gps/stats/SiteSurvey.h"

#include <string>

// The site survey's cells for the bench report's sky map (the survey itself is written as the
// monitor's summary writes it): C/N0 in dB-Hz to the tenth, a figure without readings null.
//
// "survey_sky":{"cell_deg":10,"judged_listings":60,"cells":{"L1":[cell,...],...}}: per band a
// satellite was listed on, the cells it was listed in, each {"azimuth_deg":[FROM,TO],
// "elevation_deg":[FROM,TO],"passes":N,"listed":N,"tracked":N,"unreported":N,"cn0_mean":..,
// "cn0_median":..,"cn0_p10":..,"cn0_p90":..,"against_curve_db":..,"against_level_db":..,
// "levelled_spread_db":..,"obstructed":false,"multipath":false}: against_curve_db is the cell's
// median less the curve's, against_level_db and levelled_spread_db its readings against the curve
// with each satellite's own level taken out (what the marks judge). A cell is judged once listed
// judged_listings times on a band.
void AppendSurveyCellsJson(std::string& out, const SiteSurvey& survey);
