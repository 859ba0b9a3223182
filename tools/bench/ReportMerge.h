#pragma once

#include "tools/bench/ReportResults.h"

#include <string>
#include <vector>

// The receivers of one or more results files as the report lists them, side by side.
struct ReportColumn {
    const ResultsFile* file;
    QJsonObject receiver;
};

struct MergedReceivers {
    std::vector<ReportColumn> columns;
    std::vector<std::string> leftOut; // receivers listed already, a sentence each
    // The settings the campaigns differ in: the setting's name and its values with their files
    // ("10 s in a.json and c.json, 20 s in b.json").
    std::vector<std::pair<std::string, std::string>> differences;
    // The differences as problems, a line each.
    std::vector<std::string> Problems() const;
};

// Every receiver of every file in the order given, but a receiver once only: two of different
// files are the same when both files hold the same campaign (equal "campaign" objects with a
// start time: the same start and settings) and they have the same source. Campaigns that differ in a setting (references, start
// kinds, runs, hold, timeout, systems, limits) do not compare plainly: each such setting is a
// problem.
MergedReceivers MergeReceivers(const std::vector<ResultsFile>& files);

// The settings two campaigns can differ in, each as (name, value): starts, runs, hold, timeout,
// reference, all systems, limits.
std::vector<std::pair<std::string, std::string>> CampaignSettingsText(const QJsonObject& campaign);

// The receiver's heading: "#N NAME", or "#N" and the last part of its source without a name.
std::string ReceiverTitle(std::size_t index, const QJsonObject& receiver);
