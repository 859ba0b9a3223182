#include "StepHeader.h"

#include "platform/core/CodePage.h"
#include "tools/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>

std::string_view ResetModeName(ResetMode mode)
{
    switch (mode) {
    case ResetMode::Named: return "named";
    case ResetMode::Recognised: return "recognised";
    case ResetMode::None: break;
    }
    return "none";
}

void AppendGeoPointJson(std::string& out, const std::optional<GeoPoint>& point)
{
    if (!point) {
        out += "null";
        return;
    }
    out += R"({"lat":)";
    AppendJsonNumber(out, point->latitude);
    out += R"(,"lon":)";
    AppendJsonNumber(out, point->longitude);
    out += R"(,"alt":)";
    if (point->altitude)
        AppendJsonNumber(out, *point->altitude);
    else
        out += "null";
    out += '}';
}

std::string StepHeaderJson(const StepHeader& h)
{
    std::string json = R"({"satlook_bench_times":1,"source":)";
    AppendJsonString(json, platform::Utf8ToWide(h.source));
    json += R"(,"family":)";
    json += h.family ? "\"" + std::string(FamilyName(*h.family)) + "\"" : "null";
    json += R"(,"reset":")" + std::string(ResetModeName(h.reset)) + "\"";
    json += R"(,"network":)" + std::string(h.network ? "true" : "false");
    json += R"(,"all_systems":)" + std::string(h.allSystems ? "true" : "false");
    json += R"(,"run":)" + std::to_string(h.step.run);
    json += R"(,"start":)";
    json += h.step.start ? "\"" + std::string(StartKindName(*h.step.start)) + "\"" : "null";
    json += R"(,"at_ms":)" + std::to_string(h.step.atMs);
    json += R"(,"reset_sent":)" + std::string(h.step.resetSent ? "true" : "false");
    json += R"(,"hold_ms":)" + std::to_string(h.holdMs);
    json += R"(,"timeout_ms":)" + std::to_string(h.timeoutMs);
    json += R"(,"reference":)";
    AppendGeoPointJson(json, h.reference);
    return json + "}";
}

std::optional<StepHeader> ParseStepHeader(std::string_view line, std::string& error)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    const QJsonObject o = document.object();
    if (o.value("satlook_bench_times").toInt() != 1) {
        error = "its first line is no satlook-bench times header";
        return std::nullopt;
    }
    StepHeader h;
    h.source = o.value("source").toString().toStdString();
    if (o.value("family").isString()) {
        h.family = FamilyFromName(o.value("family").toString().toStdString());
        if (!h.family) {
            error = "it names an unknown receiver family";
            return std::nullopt;
        }
    }
    const QString reset = o.value("reset").toString();
    h.reset = reset == "named" ? ResetMode::Named : reset == "recognised" ? ResetMode::Recognised : ResetMode::None;
    h.network = o.value("network").toBool();
    h.allSystems = o.value("all_systems").toBool();
    h.step.run = o.value("run").toInt();
    if (o.value("start").isString()) {
        h.step.start = StartKindFromName(o.value("start").toString().toStdString());
        if (!h.step.start) {
            error = "it names an unknown start kind";
            return std::nullopt;
        }
    }
    h.step.atMs = o.value("at_ms").toInteger();
    h.step.resetSent = o.value("reset_sent").toBool();
    h.holdMs = o.value("hold_ms").toInteger();
    h.timeoutMs = o.value("timeout_ms").toInteger();
    if (o.value("reference").isObject()) {
        const QJsonObject r = o.value("reference").toObject();
        GeoPoint point{r.value("lat").toDouble(), r.value("lon").toDouble(), std::nullopt};
        if (r.value("alt").isDouble())
            point.altitude = r.value("alt").toDouble();
        h.reference = point;
    }
    return h;
}
