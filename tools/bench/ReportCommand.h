#pragma once

#include <string>
#include <vector>

// `satlook-bench report`: the HTML report of one or more results files.
//
// The campaign writes its report right after results.json with
//     std::string error;
//     if (!WriteReport({resultsPath}, htmlPath, error)) ... tell the user the error ...
// or, holding the results text already, RenderReport() and then WriteReportFile().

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

// Writes the text to a temporary file next to htmlPath and renames it over htmlPath, so a reader
// never sees half a report. False with the path and the reason in error.
bool WriteReportFile(const std::string& html, const std::string& htmlPath, std::string& error);

// Reads the results files, renders them and writes the report. The files are labelled by their
// names, or by their paths as given where two share a name.
// With csvPath, the CSV goes there too.
bool WriteReport(const std::vector<std::string>& resultsPaths, const std::string& htmlPath, std::string& error,
                 std::vector<std::string>* problems = nullptr, const std::string& csvPath = {});

// The command line after "report": RESULTS.json... -o REPORT.html [--csv FILE]. Returns the exit
// status: 0 when written, 1 when written with problems or when a file cannot be read or written or
// is no results file, 2 for a bad command line. Messages and problems go to standard error.
int RunReportCommand(const std::vector<std::string>& args);
