#include "tools/bench/ReportCommand.h"

#include "gps/source/PrintableText.h"
#include "tools/CommandLine.h"
#include "tools/InputFile.h"
#include "tools/ResultFile.h"
#include "tools/bench/ReportBounds.h"
#include "tools/bench/ReportCsv.h"
#include "tools/bench/ReportHtml.h"
#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportText.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

constexpr const char* kUsage = "usage: satlook-bench report RESULTS.json... -o REPORT.html [--csv FILE]";

// Whether the two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code code;
    return std::filesystem::equivalent(a, b, code);
}

} // namespace

bool RenderReport(const std::vector<ReportInput>& inputs, std::string& html, std::string& error,
                  std::vector<std::string>* problems, std::string* csv)
{
    std::vector<ResultsFile> files(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        files[i].label = inputs[i].label;
        if (!ParseResults(inputs[i].resultsJson, files[i], error)) {
            error = inputs[i].label + ": " + error;
            return false;
        }
    }
    const std::vector<std::string> notes = BoundForReport(files);
    html = RenderReportHtml(files, problems);
    if (csv)
        *csv = ResultsCsv(files);
    // What was left out, right under the title.
    std::string said;
    for (const std::string& note : notes)
        said += "<p class=\"note\">" + HtmlEscaped(note) + "</p>\n";
    const std::string title = "</h1>\n";
    if (const std::size_t at = html.find(title); at != std::string::npos)
        html.insert(at + title.size(), said);
    return true;
}

ReportOutcome WriteReport(const std::vector<std::string>& resultsPaths, const std::string& htmlPath, std::string& error,
                          std::vector<std::string>* problems, const std::string& csvPath)
{
    std::vector<ReportInput> inputs;
    for (const std::string& path : resultsPaths) {
        if (!csvPath.empty() && SameFile(path, csvPath)) {
            error = csvPath + ": is one of the results files; the CSV would overwrite it";
            return ReportOutcome::BadInput;
        }
        if (SameFile(path, htmlPath)) {
            error = htmlPath + ": is one of the results files; the report would overwrite it";
            return ReportOutcome::BadInput;
        }
        ReportInput input;
        input.label = std::filesystem::path(path).filename().string();
        if (!ReadSmallFile(path, kMaxResultsBytes, input.resultsJson, error))
            return ReportOutcome::BadInput;
        inputs.push_back(std::move(input));
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto sameName = [&](std::size_t j) {
            return std::filesystem::path(resultsPaths[j]).filename() ==
                   std::filesystem::path(resultsPaths[i]).filename();
        };
        for (std::size_t j = 0; j < inputs.size(); ++j)
            if (j != i && sameName(j))
                inputs[i].label = resultsPaths[i];
    }
    std::string html, csv;
    if (!RenderReport(inputs, html, error, problems, csvPath.empty() ? nullptr : &csv))
        return ReportOutcome::BadInput;
    const bool written =
        WriteResultFile(htmlPath, html, error) && (csvPath.empty() || WriteResultFile(csvPath, csv, error));
    return written ? ReportOutcome::Written : ReportOutcome::Unwritten;
}

int RunReportCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> results;
    std::string output, csvPath;
    bool help = false;
    const CommandLineOption options[] = {
        {"-o",
         [&](const std::string& value) {
             if (!output.empty())
                 return std::string("-o is given twice");
             if (value.empty())
                 return std::string("-o needs a file name");
             output = value;
             return std::string();
         },
         "-o needs the report's file name"},
        {"--csv",
         [&](const std::string& value) {
             if (value.empty())
                 return std::string("--csv needs a file name");
             csvPath = value;
             return std::string();
         },
         "--csv needs a file name"},
        {"--help", &help},
    };
    CommandLine line{options, [&](const std::string& operand) {
                         results.push_back(operand);
                         return std::string();
                     }};
    line.dashDashEndsOptions = true;
    std::string error = ReadCommandLine(args, line);
    if (error.empty() && help) {
        std::cout << kUsage
                  << "\nRenders the results files of one or more campaigns as one HTML report, "
                     "their receivers side by side;\nwith --csv, their figures too, one row per receiver, run "
                     "and start kind.\n";
        return 0;
    }
    if (error.empty() && results.empty())
        error = "no results file given";
    if (error.empty() && output.empty())
        error = "the report's file name is missing (-o REPORT.html)";
    if (!error.empty()) {
        std::cerr << "satlook-bench report: " << error << "\n" << kUsage << "\n";
        return 2;
    }
    std::vector<std::string> problems;
    const ReportOutcome outcome = WriteReport(results, output, error, &problems, csvPath);
    if (outcome != ReportOutcome::Written) {
        std::cerr << "satlook-bench report: " << PrintableText(error, 1000) << "\n";
        return static_cast<int>(outcome);
    }
    for (const std::string& problem : problems)
        std::cerr << "satlook-bench report: " << PrintableText(problem, 1000) << "\n";
    return problems.empty() ? 0 : 1;
}
