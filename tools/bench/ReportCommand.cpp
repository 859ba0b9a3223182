#include "tools/bench/ReportCommand.h"

#include "gps/PrintableText.h"
#include "tools/CommandLine.h"
#include "tools/InputFile.h"
#include "tools/ResultFile.h"
#include "tools/bench/ReportBounds.h"
#include "tools/bench/ReportHtml.h"
#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportText.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

constexpr const char* kUsage = "usage: satlook-bench report RESULTS.json... -o REPORT.html";

// Whether the two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code code;
    return std::filesystem::equivalent(a, b, code);
}

} // namespace

bool RenderReport(const std::vector<ReportInput>& inputs, std::string& html, std::string& error)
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
    html = RenderReportHtml(files);
    // What was left out, right under the title.
    std::string said;
    for (const std::string& note : notes)
        said += "<p class=\"note\">" + HtmlEscaped(note) + "</p>\n";
    const std::string title = "</h1>\n";
    if (const std::size_t at = html.find(title); at != std::string::npos)
        html.insert(at + title.size(), said);
    return true;
}

ReportOutcome WriteReport(const std::vector<std::string>& resultsPaths, const std::string& htmlPath, std::string& error)
{
    std::vector<ReportInput> inputs;
    for (const std::string& path : resultsPaths) {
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
    std::string html;
    if (!RenderReport(inputs, html, error))
        return ReportOutcome::BadInput;
    return WriteResultFile(htmlPath, html, error) ? ReportOutcome::Written : ReportOutcome::Unwritten;
}

int RunReportCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> results;
    std::string output;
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
                     "their receivers side by side.\n";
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
    const ReportOutcome outcome = WriteReport(results, output, error);
    if (outcome != ReportOutcome::Written)
        std::cerr << "satlook-bench report: " << PrintableText(error, 1000) << "\n";
    return static_cast<int>(outcome);
}
