#include "tools/bench/ReportBounds.h"

#include "gps/source/PrintableText.h"

#include <QJsonValue>

#include <set>

namespace {

using namespace ReportBounds;

// At most `count` of the values, spread evenly from the first on.
QJsonArray Thinned(const QJsonArray& values, std::size_t count)
{
    const auto n = static_cast<std::size_t>(values.size());
    if (n <= count)
        return values;
    QJsonArray kept;
    for (std::size_t i = 0; i < count; ++i)
        kept.append(values.at(static_cast<qsizetype>(i * n / count)));
    return kept;
}

QJsonValue ShortText(const QJsonValue& value)
{
    if (!value.isString())
        return value;
    const std::string text = value.toString().toStdString();
    return text.size() <= kTextBytes ? value : QJsonValue(QString::fromStdString(PrintableText(text, kTextBytes)));
}

void ShortenTexts(QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (object.contains(key))
            object.insert(key, ShortText(object.value(key)));
}

// Keeps the start kinds in `kinds` of an object keyed by them.
QJsonObject OnlyKinds(const QJsonObject& byKind, const std::set<QString>& kinds, bool cutRuns)
{
    QJsonObject kept;
    for (auto it = byKind.begin(); it != byKind.end(); ++it) {
        if (!kinds.count(it.key()))
            continue;
        QJsonValue value = it.value();
        if (cutRuns && value.isObject()) {
            QJsonObject figures = value.toObject();
            if (figures.value("runs").isArray())
                figures.insert("runs", Thinned(figures.value("runs").toArray(), kRunsPerKind));
            value = figures;
        }
        kept.insert(it.key(), value);
    }
    return kept;
}

// Each plot's points thinned to what a campaign draws at most.
QJsonObject BoundPlots(QJsonObject receiver)
{
    if (!receiver.value("plots").isObject())
        return receiver;
    QJsonObject plots = receiver.value("plots").toObject();
    const auto thin = [](QJsonObject& object, const char* key, std::size_t count) {
        if (object.value(key).isArray())
            object.insert(key, Thinned(object.value(key).toArray(), count));
    };
    thin(plots, "deviations_m", kDeviationPoints);
    thin(plots, "cn0", kCn0Points);
    thin(plots, "resets_s", kResets);
    if (plots.value("sky").isObject()) {
        QJsonObject sky = plots.value("sky").toObject();
        thin(sky, "cells", kSkyCells);
        plots.insert("sky", sky);
    }
    receiver.insert("plots", plots);
    return receiver;
}

QJsonObject BoundReceiver(QJsonObject receiver, const std::set<QString>& kinds, bool& problemsCut)
{
    ShortenTexts(receiver, {"source", "family", "identity", "reset"});
    if (receiver.value("ttff_ms").isObject())
        receiver.insert("ttff_ms", OnlyKinds(receiver.value("ttff_ms").toObject(), kinds, true));
    if (receiver.value("by_start").isObject())
        receiver.insert("by_start", OnlyKinds(receiver.value("by_start").toObject(), kinds, false));
    if (!receiver.value("problems").isArray())
        return BoundPlots(receiver);
    QJsonArray problems;
    for (const QJsonValue problem : receiver.value("problems").toArray()) {
        if (static_cast<std::size_t>(problems.size()) == kProblems) {
            problemsCut = true;
            break;
        }
        if (problem.isObject()) {
            QJsonObject shortened = problem.toObject();
            ShortenTexts(shortened, {"text"});
            problems.append(shortened);
        } else {
            problems.append(ShortText(problem));
        }
    }
    receiver.insert("problems", problems);
    return BoundPlots(receiver);
}

} // namespace

std::vector<std::string> BoundForReport(std::vector<ResultsFile>& files)
{
    std::vector<std::string> notes;
    // The start kinds in the order the report lists them, the first kStartKinds kept.
    const std::vector<std::string> allKinds = StartKinds(files);
    std::set<QString> kinds;
    for (std::size_t i = 0; i < allKinds.size() && i < kStartKinds; ++i)
        kinds.insert(QString::fromStdString(allKinds[i]));
    if (allKinds.size() > kStartKinds)
        notes.push_back("The results have " + std::to_string(allKinds.size()) +
                        " start kinds; the report shows the first " + std::to_string(kStartKinds) + ".");

    std::size_t receivers = 0, shown = 0;
    bool problemsCut = false;
    for (ResultsFile& file : files) {
        file.label = PrintableText(file.label, kTextBytes);
        ShortenTexts(file.campaign, {"program", "started"});
        QJsonArray starts;
        for (const QJsonValue start : file.campaign.value("starts").toArray())
            if (kinds.count(start.toString()))
                starts.append(start);
        if (file.campaign.contains("starts"))
            file.campaign.insert("starts", starts);
        QJsonArray kept;
        for (const QJsonValue receiver : file.receivers) {
            ++receivers;
            if (shown < kReceivers) {
                kept.append(BoundReceiver(receiver.toObject(), kinds, problemsCut));
                ++shown;
            }
        }
        file.receivers = kept;
    }
    if (receivers > shown)
        notes.push_back("The results have " + std::to_string(receivers) + " receivers; the report shows the first " +
                        std::to_string(shown) + ".");
    if (problemsCut)
        notes.push_back("Receivers with more than " + std::to_string(kProblems) + " problems show their first " +
                        std::to_string(kProblems) + ".");
    return notes;
}
