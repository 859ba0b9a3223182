#pragma once

#include "tools/bench/ReportResults.h"

#include <string>
#include <vector>

// The figures of the report as CSV for a spreadsheet: a header line, then one row per receiver,
// run and start kind (receivers listed once, as the report lists them). Every text cell is
// quoted, and one that begins with = + - @, a tab or a carriage return gets a leading ' so a
// spreadsheet shows it as text instead of running it as a formula.
std::string ResultsCsv(const std::vector<ResultsFile>& files);

// One text cell, quoted and made safe as told above.
std::string CsvText(std::string_view text);
