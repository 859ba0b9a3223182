#pragma once

#include "tools/bench/ReportResults.h"

#include <string>
#include <vector>

// The bench report as one self-contained HTML page: inline CSS and SVG, no script, nothing
// fetched. The receivers of all files stand side by side in the order given; with several files,
// each receiver names its file and a note lists the campaign settings the files differ in.
// Receivers listed twice are listed once; settings the campaigns differ in are problems, shown on
// the page and given in problems.
std::string RenderReportHtml(const std::vector<ResultsFile>& files, std::vector<std::string>* problems = nullptr);
