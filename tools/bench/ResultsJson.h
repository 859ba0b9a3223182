#pragma once

#include "BenchReceiver.h"
#include "ReceiverTrack.h"
#include "StepHeader.h"

#include "tools/bench/Limits.h"

#include "gps/receiver/ReceiverFamilies.h"
#include "gps/stats/FieldStatistics.h"

#include <optional>
#include <string>
#include <vector>

// results.json: the campaign's settings and, per receiver, its times to first fix, its accuracy,
// fix and signal figures, and the points of its plots (the README tells the layout).

struct CampaignSettings {
    std::vector<StartKind> starts;
    int runs = 0;
    // Steps begun, in campaign order (run 1's starts, then run 2's, ...): a step begun that a
    // receiver has no outcome for is a failed run; a step not begun is left out.
    int stepsBegun = 0;
    std::int64_t holdMs = 0;
    std::int64_t timeoutMs = 0;
    bool allSystems = false;
    std::optional<GeoPoint> reference;
    std::string started; // UTC, ISO 8601; empty for figures replayed from recordings
    bool interrupted = false;
    std::vector<Limit> limits; // every receiver gets a verdict when there are any
};

struct ReceiverResult {
    std::string source;
    std::string name; // given with NAME=SOURCE; empty for none
    std::string note; // given with --note NAME=TEXT
    std::optional<ReceiverFamily> family;
    std::string identity;
    ResetMode reset = ResetMode::None;
    std::vector<BenchProblem> problems;
    const ReceiverTrack* track = nullptr;
    std::optional<Verdict> verdict; // against the campaign's limits
};

std::string ResultsJson(const CampaignSettings& campaign, const std::vector<ReceiverResult>& receivers);

// Whether the receiver had its first fix in every step of the campaign.
bool FixedEveryStep(const CampaignSettings& campaign, const ReceiverResult& receiver);
