#include "Judgement.h"

#include "SanityChecks.h"

#include "tools/bench/ReportResults.h"

JudgedResults JudgeResults(const CampaignSettings& campaign, std::vector<ReceiverResult>& receivers)
{
    JudgedResults judged;
    for (ReceiverResult& receiver : receivers) {
        const std::string who = receiver.name.empty() ? receiver.source : receiver.name;
        for (BenchProblem& problem : SanityProblems(campaign, *receiver.track)) {
            judged.doubts.push_back(who + ": " + problem.text);
            receiver.problems.push_back(std::move(problem));
        }
    }
    judged.json = ResultsJson(campaign, receivers);
    if (campaign.limits.empty())
        return judged;
    // The limits are judged on the figures as results.json gives them.
    ResultsFile file;
    std::string error;
    if (!ParseResults(judged.json, file, error))
        return judged;
    for (std::size_t i = 0; i < receivers.size() && i < static_cast<std::size_t>(file.receivers.size()); ++i) {
        receivers[i].verdict = Judge(file.receivers.at(static_cast<qsizetype>(i)).toObject(), campaign.limits);
        const std::string who = receivers[i].name.empty() ? receivers[i].source : receivers[i].name;
        if (!receivers[i].verdict->Pass())
            judged.doubts.push_back(who + ": " + VerdictText(*receivers[i].verdict));
    }
    judged.json = ResultsJson(campaign, receivers);
    return judged;
}
