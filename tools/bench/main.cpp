// satlook-bench: start campaigns over several receivers at once, their results and report, and
// the same figures again from recordings.
#include "Analyze.h"
#include "BenchOptions.h"
#include "Campaign.h"
#include "Judgement.h"
#include "ReportCommand.h"
#include "ResultsFolder.h"
#include "ResultsJson.h"

#include "gps/source/PrintableText.h"
#include "tools/PortPins.h"
#include "tools/ResultFile.h"
#include "tools/StopSignals.h"

#include <filesystem>
#include <iostream>

namespace {

int Analyze(const std::vector<std::string>& args)
{
    std::string error;
    const auto options = ParseAnalyzeOptions(args, error);
    if (!options) {
        std::cerr << "satlook-bench analyze: " << error << " (satlook-bench --help lists the options)\n";
        return 2;
    }
    if (options->help) {
        std::cout << kBenchUsage;
        return 0;
    }
    CampaignReplay replay(options->interference);
    if (!replay.Load(options->recordings, options->reference, error)) {
        std::cerr << "satlook-bench analyze: " << PrintableText(error, 1000) << '\n';
        return 1;
    }
    CampaignSettings campaign = replay.Campaign();
    campaign.limits = options->limits;
    std::vector<ReceiverResult> results = replay.Results();
    const JudgedResults judged = JudgeResults(campaign, results);
    for (const std::string& doubt : judged.doubts)
        std::cerr << "satlook-bench analyze: " << PrintableText(doubt, 1000) << '\n';
    const int status = judged.doubts.empty() ? 0 : 1;
    const std::string& json = judged.json;
    if (options->out.empty()) {
        std::cout << json;
        return std::cout.flush() ? status : 3;
    }
    ResultsFolder folder;
    if (!folder.Claim(options->out, error)) {
        std::cerr << "satlook-bench analyze: " << PrintableText(error, 1000) << '\n';
        return 1;
    }
    const std::string resultsPath = (std::filesystem::path(options->out) / "results.json").string();
    const std::string reportPath = (std::filesystem::path(options->out) / "report.html").string();
    std::string html;
    if (!RenderReport({{"results.json", json}}, html, error)) {
        std::cerr << "satlook-bench analyze: " << PrintableText(error, 1000) << '\n';
        return 1;
    }
    if (!WriteResultFile(resultsPath, json, error) || !WriteResultFile(reportPath, html, error)) {
        std::cerr << "satlook-bench analyze: " << PrintableText(error, 1000) << '\n';
        return 3;
    }
    std::cerr << "satlook-bench analyze: results in " << resultsPath << ", the report in " << reportPath << '\n';
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "report")
        return RunReportCommand({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "analyze")
        return Analyze({args.begin() + 1, args.end()});

    std::string error;
    const auto options = ParseBenchOptions(args, error);
    if (!options) {
        std::cerr << "satlook-bench: " << error << " (satlook-bench --help lists the options)\n";
        return 2;
    }
    if (options->help || options->version) {
        std::cout << (options->help ? kBenchUsage : "satlook-bench " SATLOOK_VERSION "\n");
        return 0;
    }
    InstallPortPins(options->pins);
    InstallStopSignals();
    return RunCampaign(*options);
}
