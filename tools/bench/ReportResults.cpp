/*
 * Reads results files and picks values out of their JSON without failing on unexpected shapes.
 * ParseResults checks the outer form only. After that the accessors go through ValueAt and turn a
 * missing member, or one of another type, into nullopt or an empty value.
 */
#include "tools/bench/ReportResults.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

namespace {

// A step through something that is not an object ends in null and a missing key in undefined; the
// accessors treat both as absent. The key's length is passed along because a string_view need not
// end in a zero byte.
QJsonValue ValueAt(const QJsonObject& object, std::initializer_list<std::string_view> path)
{
    QJsonValue value = object;
    for (const std::string_view key : path) {
        if (!value.isObject())
            return {};
        value = value.toObject().value(QLatin1String(key.data(), static_cast<qsizetype>(key.size())));
    }
    return value;
}

// The first mention fixes a kind's place; repeats and empty names are dropped.
void AddKind(std::vector<std::string>& kinds, const std::string& kind)
{
    if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        kinds.push_back(kind);
}

} // namespace

// results is filled before the receivers are checked one by one, so it may be used only after
// true. The label is left to the caller.
bool ParseResults(std::string_view json, ResultsFile& results, std::string& error)
{
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = "not JSON (" + parseError.errorString().toStdString() + " at byte " +
                std::to_string(parseError.offset) + ")";
        return false;
    }
    if (!document.isObject() || !document.object().value("receivers").isArray()) {
        error = "not a results file (no \"receivers\" list)";
        return false;
    }
    results.campaign = document.object().value("campaign").toObject();
    results.receivers = document.object().value("receivers").toArray();
    for (qsizetype i = 0; i < results.receivers.size(); ++i)
        if (!results.receivers.at(i).isObject()) {
            error = "receiver " + std::to_string(i + 1) + " is not an object";
            return false;
        }
    return true;
}

std::optional<double> NumberAt(const QJsonObject& object, std::initializer_list<std::string_view> path)
{
    const QJsonValue value = ValueAt(object, path);
    // A null or a number written as a string gives nullopt; nothing is converted.
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::string TextAt(const QJsonObject& object, std::initializer_list<std::string_view> path)
{
    return ValueAt(object, path).toString().toStdString();
}

QJsonObject ObjectAt(const QJsonObject& object, std::initializer_list<std::string_view> path)
{
    return ValueAt(object, path).toObject();
}

QJsonArray ArrayAt(const QJsonObject& object, std::initializer_list<std::string_view> path)
{
    return ValueAt(object, path).toArray();
}

std::vector<std::string> StartKinds(const std::vector<ResultsFile>& files)
{
    std::vector<std::string> kinds;
    for (const ResultsFile& file : files)
        for (const QJsonValue start : file.campaign.value("starts").toArray())
            AddKind(kinds, start.toString().toStdString());
    // keys() comes sorted, so kinds new here follow in alphabetical order within a receiver.
    // Campaign starts of cold and hot and a receiver with cold and connection give cold, hot,
    // connection.
    for (const ResultsFile& file : files)
        for (const QJsonValue receiver : file.receivers)
            for (const QString& kind : receiver.toObject().value("ttff_ms").toObject().keys())
                AddKind(kinds, kind.toStdString());
    return kinds;
}
