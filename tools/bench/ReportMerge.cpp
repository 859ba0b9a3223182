/*
 * Lines up the receivers of several results files and finds where their campaigns disagree.
 * MergeReceivers walks the files in order and gives each new receiver a column and each repeat a
 * sentence in leftOut. With two files or more it then turns every campaign into a list of named
 * texts and compares the lists position by position. The comparison uses the text as displayed, so
 * values that read alike count as equal.
 */
#include "tools/bench/ReportMerge.h"

#include "tools/bench/ReportText.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

std::string Setting(std::optional<double> value, std::string_view unit = {})
{
    if (!value || !std::isfinite(*value))
        return std::string(kNoFigure);
    return Fixed(value, std::floor(*value) == *value ? 0 : 1) + (unit.empty() ? "" : " " + std::string(unit));
}

std::string Reference(const QJsonObject& campaign)
{
    const QJsonValue reference = campaign.value("reference");
    // An explicit null stands for the mean position. A missing key is undefined in Qt, not null,
    // and so gives the no-figure sign.
    if (!reference.isObject())
        return reference.isNull() ? "the mean position" : std::string(kNoFigure);
    const QJsonObject place = reference.toObject();
    std::string text = Fixed(NumberAt(place, {"lat"}), 7) + ", " + Fixed(NumberAt(place, {"lon"}), 7);
    if (const auto alt = NumberAt(place, {"alt"}))
        text += ", " + Fixed(alt, 1) + " m";
    return text;
}

// Joins the strings in the order of the file, so the same entries in another order count as a
// different setting. none is the text for an empty or missing list.
std::string List(const QJsonObject& campaign, const char* key, std::string_view none)
{
    std::string text;
    for (const QJsonValue item : campaign.value(key).toArray())
        text += (text.empty() ? "" : ",") + item.toString().toStdString();
    return text.empty() ? std::string(none) : text;
}

std::string AllSystems(const QJsonObject& campaign)
{
    const QJsonValue value = campaign.value("all_systems");
    return value.isBool() ? (value.toBool() ? "on" : "off") : std::string(kNoFigure);
}

// Gives the same names in the same order for any campaign. MergeReceivers matches settings by
// position, so leaving an entry out for some campaigns would pair the wrong ones.
std::vector<std::pair<std::string, std::string>> Settings(const QJsonObject& campaign)
{
    return {{"starts", List(campaign, "starts", kNoFigure)},
            {"runs", Setting(NumberAt(campaign, {"runs"}))},
            {"hold", Setting(NumberAt(campaign, {"hold_s"}), "s")},
            {"timeout", Setting(NumberAt(campaign, {"timeout_s"}), "s")},
            {"reference", Reference(campaign)},
            {"all systems", AllSystems(campaign)},
            {"limits", List(campaign, "limits", "none")}};
}

} // namespace

std::vector<std::pair<std::string, std::string>> CampaignSettingsText(const QJsonObject& campaign)
{
    return Settings(campaign);
}

std::string ReceiverTitle(std::size_t index, const QJsonObject& receiver)
{
    const std::string name = TextAt(receiver, {"name"});
    return "#" + std::to_string(index + 1) + " " +
           (name.empty() ? ShortSourceName(TextAt(receiver, {"source"})) : name);
}

MergedReceivers MergeReceivers(const std::vector<ResultsFile>& files)
{
    MergedReceivers merged;
    for (const ResultsFile& file : files) {
        for (const QJsonValue value : file.receivers) {
            const QJsonObject receiver = value.toObject();
            // Searches the columns of other files only, so two receivers with one source in the
            // same file both stay. A campaign without a start time is not matched, because equal
            // settings alone do not show that it is the same campaign.
            const auto same = std::find_if(merged.columns.begin(), merged.columns.end(), [&](const ReportColumn& c) {
                return c.file != &file && !TextAt(file.campaign, {"started"}).empty() &&
                       c.file->campaign == file.campaign &&
                       TextAt(c.receiver, {"source"}) == TextAt(receiver, {"source"});
            });
            if (same != merged.columns.end()) {
                // The number is that of the column kept, so the reader can find it: a repeat of
                // the second column is called #2.
                merged.leftOut.push_back(TextAt(receiver, {"source"}) + " of " + file.label + " is " +
                                         ReceiverTitle(static_cast<std::size_t>(same - merged.columns.begin()),
                                                       same->receiver) +
                                         " of " + same->file->label + ", the same campaign: listed once");
                continue;
            }
            merged.columns.push_back({&file, receiver});
        }
    }
    if (files.size() < 2)
        return merged;
    std::vector<std::vector<std::pair<std::string, std::string>>> settings;
    for (const ResultsFile& file : files)
        settings.push_back(Settings(file.campaign));
    // Groups the files by value, one setting at a time. With 5, 3 and 5 runs in a, b and c, values
    // holds 5 with "a and c" and 3 with "b", and the text reads "5 in a and c, 3 in b".
    for (std::size_t s = 0; s < settings.front().size(); ++s) {
        // The distinct values in the order met, each with the files that have it.
        std::vector<std::pair<std::string, std::string>> values;
        for (std::size_t f = 0; f < files.size(); ++f) {
            const std::string& value = settings[f][s].second;
            auto match = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == value; });
            if (match == values.end())
                values.push_back({value, files[f].label});
            else
                match->second += " and " + files[f].label;
        }
        if (values.size() < 2)
            continue;
        std::string text;
        for (std::size_t v = 0; v < values.size(); ++v)
            text += (v ? ", " : "") + values[v].first + " in " + values[v].second;
        merged.differences.emplace_back(settings.front()[s].first, text);
    }
    return merged;
}

// Covers the differences alone; a receiver listed once instead of twice is not a problem.
std::vector<std::string> MergedReceivers::Problems() const
{
    std::vector<std::string> lines;
    for (const auto& [name, values] : differences)
        lines.push_back("the campaigns differ in " + name + ": " + values);
    return lines;
}
