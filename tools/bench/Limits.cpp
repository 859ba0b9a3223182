#include "tools/bench/Limits.h"

#include "tools/RecordJson.h"
#include "tools/bench/ReportResults.h"

#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

constexpr const char* kKinds[] = {"cold", "warm", "hot", "connection"};

struct Figure {
    std::string name;
    std::function<std::optional<double>(const QJsonObject&)> value;
};

std::optional<double> Scaled(std::optional<double> value, double factor)
{
    if (value)
        *value *= factor;
    return value;
}

std::vector<Figure> Figures()
{
    std::vector<Figure> figures;
    for (const char* kind : kKinds) {
        for (const char* quantile : {"median", "p90", "max"}) {
            const std::string k = kind, q = quantile;
            figures.push_back({"ttff_" + k + "_" + q + "_s", [k, q](const QJsonObject& r) {
                                   return Scaled(NumberAt(r, {"ttff_ms", k, q}), 0.001);
                               }});
        }
    }
    figures.push_back({"failed_starts", [](const QJsonObject& r) -> std::optional<double> {
                           double failures = 0;
                           for (const QJsonValue kind : ObjectAt(r, {"ttff_ms"}))
                               failures += NumberAt(kind.toObject(), {"failures"}).value_or(0);
                           return failures;
                       }});
    const auto at = [](std::string group, std::string key, double factor = 1) {
        return [group, key, factor](const QJsonObject& r) { return Scaled(NumberAt(r, {group, key}), factor); };
    };
    figures.push_back({"cep50_m", at("accuracy", "cep50_m")});
    figures.push_back({"cep95_m", at("accuracy", "cep95_m")});
    figures.push_back({"drms2_m", at("accuracy", "drms2_m")});
    figures.push_back({"sigma_u_m", at("accuracy", "sigma_u_m")});
    figures.push_back({"vertical_95_m", at("accuracy", "vertical_95_m")});
    figures.push_back({"top4_cn0_dbhz", at("signals", "top4_cn0")});
    figures.push_back({"fix_share_pct", at("fix", "epoch_fix_share", 100)});
    figures.push_back({"used_median", at("signals", "median_used")});
    figures.push_back({"hdop_median", at("signals", "median_hdop")});
    return figures;
}

const std::vector<Figure>& AllFigures()
{
    static const std::vector<Figure> figures = Figures();
    return figures;
}

// The shortest text that reads back as the value.
std::string Number(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

std::string Limit::Text() const
{
    return name + (atMost ? "<=" : ">=") + Number(value);
}

std::vector<std::string> LimitNames()
{
    std::vector<std::string> names;
    for (const Figure& figure : AllFigures())
        names.push_back(figure.name);
    return names;
}

std::optional<Limit> ParseLimit(std::string_view text, std::string& error)
{
    std::size_t op = text.find("<=");
    if (op == std::string_view::npos)
        op = text.find(">=");
    if (op == std::string_view::npos) {
        error = "--limit takes NAME<=VALUE or NAME>=VALUE";
        return std::nullopt;
    }
    Limit limit;
    limit.name = std::string(text.substr(0, op));
    limit.atMost = text[op] == '<';
    const std::string_view value = text.substr(op + 2);
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), limit.value);
    if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(limit.value)) {
        error = "--limit " + std::string(text) + ": the value is no number";
        return std::nullopt;
    }
    const auto names = LimitNames();
    if (std::find(names.begin(), names.end(), limit.name) == names.end()) {
        error = "--limit " + std::string(text) + ": unknown figure " + limit.name +
                " (satlook-bench(1) lists the names)";
        return std::nullopt;
    }
    return limit;
}

std::optional<double> LimitFigure(const QJsonObject& receiver, std::string_view name)
{
    for (const Figure& figure : AllFigures())
        if (figure.name == name)
            return figure.value(receiver);
    return std::nullopt;
}

Verdict Judge(const QJsonObject& receiver, const std::vector<Limit>& limits)
{
    Verdict verdict;
    for (const Limit& limit : limits) {
        const std::optional<double> figure = LimitFigure(receiver, limit.name);
        const bool met = figure && (limit.atMost ? *figure <= limit.value : *figure >= limit.value);
        if (!met)
            verdict.missed.push_back({limit, figure});
    }
    return verdict;
}

void AppendVerdictJson(std::string& out, const Verdict& verdict)
{
    out += R"({"pass":)" + std::string(verdict.Pass() ? "true" : "false") + R"(,"missed":[)";
    bool first = true;
    for (const Verdict::Miss& miss : verdict.missed) {
        out += first ? R"({"limit":")" : R"(,{"limit":")";
        first = false;
        out += miss.limit.Text() + R"(","figure":)";
        if (miss.figure)
            AppendJsonNumber(out, *miss.figure);
        else
            out += "null";
        out += '}';
    }
    out += "]}";
}

std::string VerdictText(const Verdict& verdict)
{
    if (verdict.Pass())
        return "pass";
    std::string text = "fail:";
    bool first = true;
    for (const Verdict::Miss& miss : verdict.missed) {
        text += first ? " " : ", ";
        first = false;
        text += miss.limit.name + " " + (miss.figure ? Number(*miss.figure) : "none") + " (limit " +
                (miss.limit.atMost ? "<=" : ">=") + Number(miss.limit.value) + ")";
    }
    return text;
}
