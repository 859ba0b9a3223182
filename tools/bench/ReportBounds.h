#pragma once

#include "tools/bench/ReportResults.h"

#include <cstddef>
#include <string>
#include <vector>

// What the report shows of its results files at most, so that its size follows what a campaign
// writes and not what a file holds: a file with more (merged, edited or hostile) is cut to these
// before rendering, plots thinned evenly, and the report says what it left out.
namespace ReportBounds {
inline constexpr std::size_t kReceivers = 64;
inline constexpr std::size_t kStartKinds = 8;
inline constexpr std::size_t kRunsPerKind = 1000; // as --runs
inline constexpr std::size_t kDeviationPoints = 2000;
inline constexpr std::size_t kCn0Points = 4000;
inline constexpr std::size_t kResets = 4000;
inline constexpr std::size_t kSkyCells = 1000;
inline constexpr std::size_t kProblems = 100;
inline constexpr std::size_t kTextBytes = 200;
} // namespace ReportBounds

// Cuts the files to the bounds; one sentence for each thing left out.
std::vector<std::string> BoundForReport(std::vector<ResultsFile>& files);
