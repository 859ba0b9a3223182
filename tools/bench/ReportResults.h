#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One results file of satlook-bench as the report reads it. Keys the report does not know are
// ignored, and a missing or null figure is simply absent, so older and newer files render too.
struct ResultsFile {
    std::string label; // names the file in the report
    QJsonObject campaign;
    QJsonArray receivers; // objects only
};

// Reads the text of a results file; false with what is wrong (not JSON, no "receivers" list, a
// receiver that is not an object).
bool ParseResults(std::string_view json, ResultsFile& results, std::string& error);

// The member at the path of keys, when every step is an object and the last a number.
std::optional<double> NumberAt(const QJsonObject& object, std::initializer_list<std::string_view> path);

// The member at the path of keys when it is a string; empty otherwise.
std::string TextAt(const QJsonObject& object, std::initializer_list<std::string_view> path);

// The member at the path of keys when it is an object (empty otherwise) or an array (likewise).
QJsonObject ObjectAt(const QJsonObject& object, std::initializer_list<std::string_view> path);
QJsonArray ArrayAt(const QJsonObject& object, std::initializer_list<std::string_view> path);

// The start kinds the receivers have times for: the campaign's order first, then any others
// (such as "connection" for receivers timed from the connection) as they come.
std::vector<std::string> StartKinds(const std::vector<ResultsFile>& files);
