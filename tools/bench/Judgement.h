#pragma once

#include "ResultsJson.h"

#include <string>
#include <vector>

// The results of a campaign once checked: each receiver's sanity problems (SanityChecks) added
// to its problems, and its verdict against the campaign's limits.
struct JudgedResults {
    std::string json;                // results.json
    std::vector<std::string> doubts; // the problems found and limits missed, a line each, for the user
};

JudgedResults JudgeResults(const CampaignSettings& campaign, std::vector<ReceiverResult>& receivers);
