#pragma once

#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportSvg.h"

#include <string>
#include <vector>

// The site survey in the bench report: the sky against the curve, C/N0 against elevation, the
// open-sky score and the marked sectors. Results of versions without a survey have none of it.

// Whether the receiver's results carry a survey.
bool HasSurvey(const QJsonObject& receiver);

// The C/N0 range of every receiver's C/N0 against elevation, so that they compare at a glance.
struct SurveyScale {
    double cn0MinDbHz = 20;
    double cn0MaxDbHz = 50;
};
SurveyScale CommonSurveyScale(const std::vector<ResultsFile>& files);

// Each cell a satellite was listed in, coloured by its median C/N0 against the curve at its
// elevation (over its bands, weighted by their readings); listed without any C/N0 dark; never
// seen grey. Obstructed cells are outlined solid, multipath ones dashed; the score's elevation mask
// is a dotted ring.
std::string SurveySkyMap(const QJsonObject& receiver);

// Per band the curve's median over elevation with its 10th to 90th percentile band, and each
// cell's median as a dot, spread across its elevation row by azimuth; dots of obstructed cells are
// ringed.
std::string ElevationPlot(const QJsonObject& receiver, const SurveyScale& scale);

// The score and the obstructed and multipath sectors, as HTML.
std::string SurveySectors(const QJsonObject& receiver);

namespace PlotColour {
inline constexpr const char* kSkyLost = "#3a3a3a";
inline constexpr const char* kObstructed = "#d62728";
inline constexpr const char* kMultipath = "#1f3fbf";
// L1, L2, L5, L6 and S, in the order of FrequencyBand.
inline constexpr const char* kBands[] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#8c564b", "#e377c2"};
} // namespace PlotColour
