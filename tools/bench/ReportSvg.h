#pragma once

#include "tools/bench/ReportResults.h"

#include <string>
#include <vector>

// The plots of the bench report as inline SVG. Plots of one kind share their scales across all
// receivers, so that columns side by side compare at a glance.

struct PlotScales {
    double ttffMaxS = 1;         // top of the time-to-first-fix axes
    double deviationExtentM = 1; // half the width of the deviation plots
    double timeMaxS = 1;         // right end of the C/N0 time axes
    double cn0MinDbHz = 20;
    double cn0MaxDbHz = 50;
};

PlotScales CommonScales(const std::vector<ResultsFile>& files);

// Every run of every start kind as a dot over a box from the fastest run to the 90th percentile
// with a line at the median; a failed run is a cross at the campaign's timeout.
std::string TtffPlot(const QJsonObject& receiver, const std::vector<std::string>& kinds, std::optional<double> timeoutS,
                     const PlotScales& scales);

// The hold fixes in metres east and north of the reference, with the CEP50 and CEP95 circles, on
// equal scales.
std::string DeviationPlot(const QJsonObject& receiver, const PlotScales& scales);

// The top-4 C/N0 over the campaign's seconds, the resets as vertical lines and the interference
// events as bands behind them, coloured by level (an event still open runs to the axis' end).
std::string Cn0Plot(const QJsonObject& receiver, const PlotScales& scales);

// C/N0 by azimuth and elevation cell: north up, azimuth clockwise, the zenith at the centre.
// Cells without data stay empty.
std::string SkyMap(const QJsonObject& receiver);

// The colours the plots draw with, for the legends and for tests that look at a rendering.
namespace PlotColour {
inline constexpr const char* kRun = "#1f77b4";
inline constexpr const char* kFailure = "#d62728";
inline constexpr const char* kCep50 = "#2ca02c";
inline constexpr const char* kCep95 = "#ff7f0e";
inline constexpr const char* kCn0 = "#9467bd";
inline constexpr const char* kReset = "#d62728";
inline constexpr const char* kInterferenceWarning = "#f6c343";
inline constexpr const char* kInterferenceCritical = "#e0533d";
inline constexpr const char* kSkyEmpty = "#e6e6e6";
} // namespace PlotColour
