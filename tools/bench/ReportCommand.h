#pragma once

#include <cstddef>
#include <string>
#include <vector>

// `satlook-bench report`: the HTML report of one or more results files.
//
// The campaign, holding the results text already, renders its report with RenderReport() and
// writes it with WriteResultFile() (tools/ResultFile.h).

// A results file's text and the name the report gives it (usually the file's name).
struct ReportInput {
    std::string label;
    std::string resultsJson;
};

// The report of the inputs, side by side in the order given. False, with the input's label and
// what is wrong in error, when one is not a results file.
// problems, when given, gets what makes the inputs doubtful side by side (such as campaigns with
// different references), a line each; csv, when given, the figures as CSV (ResultsCsv).
bool RenderReport(const std::vector<ReportInput>& inputs, std::string& html, std::string& error,
                  std::vector<std::string>* problems = nullptr, std::string* csv = nullptr);

// Results files larger than this are refused.
constexpr std::size_t kMaxResultsBytes = 256 * 1024 * 1024;

// What became of a report; the values are the exit status of `satlook-bench report`.
enum class ReportOutcome { Written = 0, BadInput = 1, Unwritten = 3 };

// Reads the results files, renders them and writes the report. The files are labelled by their
// names, or by their paths as given where two share a name.
// With csvPath, the CSV goes there too; problems as with RenderReport.
ReportOutcome WriteReport(const std::vector<std::string>& resultsPaths, const std::string& htmlPath,
                          std::string& error, std::vector<std::string>* problems = nullptr,
                          const std::string& csvPath = {});

// The command line after "report": RESULTS.json... -o REPORT.html [--csv FILE]. Returns the exit
// status: 0 when written, 1 when written with problems (campaigns that differ) or when a file
// cannot be read or is no results file, 2 for a bad command line, 3 when the report or the CSV
// cannot be written. Messages and problems go to standard error.
int RunReportCommand(const std::vector<std::string>& args);
