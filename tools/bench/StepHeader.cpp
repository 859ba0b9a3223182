#include "StepHeader.h"

#include "platform/core/CodePage.h"
#include "tools/RecordJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// A whole number within min..max in the header, absent meaning 0; false with the error naming it.
bool ReadWhole(const QJsonObject& o, const char* name, std::int64_t min, std::int64_t max, std::int64_t& to,
               std::string& error)
{
    const QJsonValue value = o.value(name);
    const double number = value.isUndefined() ? 0.0 : value.toDouble(std::nan(""));
    if (!(number >= static_cast<double>(min) && number <= static_cast<double>(max)) || std::floor(number) != number) {
        error = std::string("its \"") + name + "\" is not a whole number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    to = static_cast<std::int64_t>(number);
    return true;
}

} // namespace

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
    std::int64_t run = 0;
    if (!ReadWhole(o, "run", 0, kMaxStepHeaderRun, run, error))
        return std::nullopt;
    h.step.run = static_cast<int>(run);
    if (o.value("start").isString()) {
        h.step.start = StartKindFromName(o.value("start").toString().toStdString());
        if (!h.step.start) {
            error = "it names an unknown start kind";
            return std::nullopt;
        }
    }
    if (!ReadWhole(o, "at_ms", 0, kMaxStepHeaderMs, h.step.atMs, error) ||
        !ReadWhole(o, "hold_ms", 0, kMaxStepHeaderMs, h.holdMs, error) ||
        !ReadWhole(o, "timeout_ms", 0, kMaxStepHeaderMs, h.timeoutMs, error))
        return std::nullopt;
    h.step.resetSent = o.value("reset_sent").toBool();
    if (o.value("reference").isObject()) {
        const QJsonObject r = o.value("reference").toObject();
        const double nan = std::nan("");
        GeoPoint point{r.value("lat").toDouble(nan), r.value("lon").toDouble(nan), std::nullopt};
        if (!r.value("alt").isNull() && !r.value("alt").isUndefined())
            point.altitude = r.value("alt").toDouble(nan);
        if (!IsPlaceInRange(point)) {
            error = "its \"reference\" is no place (degrees -90 to 90 and -180 to 180, an altitude from " +
                    std::to_string(static_cast<int>(kLowestAltitude)) + " to " +
                    std::to_string(static_cast<int>(kHighestAltitude)) + " m)";
            return std::nullopt;
        }
        h.reference = point;
    } else if (!o.value("reference").isNull() && !o.value("reference").isUndefined()) {
        error = "its \"reference\" is no place";
        return std::nullopt;
    }
    return h;
}
