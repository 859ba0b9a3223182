#include "ResultsJson.h"

#include "tools/bench/PerSatellite.h"
#include "tools/bench/SurveyCellsJson.h"

#include "gps/stats/Geodesy.h"
#include "platform/core/CodePage.h"
#include "tools/InterferenceJson.h"
#include "tools/RecordJson.h"
#include "tools/StatisticsJson.h"
#include "tools/SurveyJson.h"

#include <algorithm>
#include <cmath>

namespace {

// The outcome of each run of one start kind that the campaign began, in run order; null for a
// run the receiver has no outcome of.
std::vector<const BenchStepOutcome*> RunsOf(const CampaignSettings& campaign, const ReceiverTrack& track,
                                            std::optional<StartKind> start)
{
    const auto find = [&](int run) -> const BenchStepOutcome* {
        for (const BenchStepOutcome& s : track.Steps())
            if (s.step.run == run && s.step.start == start)
                return &s;
        return nullptr;
    };
    if (!start)
        return {find(0)};
    const auto position = std::find(campaign.starts.begin(), campaign.starts.end(), *start) - campaign.starts.begin();
    std::vector<const BenchStepOutcome*> runs;
    for (int run = 1; run <= campaign.runs; ++run) {
        const auto index = (run - 1) * static_cast<int>(campaign.starts.size()) + position;
        if (index < campaign.stepsBegun)
            runs.push_back(find(run));
    }
    return runs;
}

double Rounded(double value, double perUnit)
{
    return std::round(value * perUnit) / perUnit;
}

void AppendNumberOrNull(std::string& out, std::optional<double> value)
{
    if (value)
        AppendJsonNumber(out, *value);
    else
        out += "null";
}

// {"runs":[...],"min":..,"median":..,"p90":..,"max":..,"failures":N}; a run the campaign did not
// reach is left out, a run without a fix is null and a failure.
void AppendTtff(std::string& out, const std::vector<const BenchStepOutcome*>& runs)
{
    std::vector<double> times;
    int failures = 0;
    out += R"({"runs":[)";
    bool first = true;
    for (const BenchStepOutcome* run : runs) {
        out += first ? "" : ",";
        first = false;
        if (const auto ttff = run ? run->TtffMs() : std::nullopt) {
            out += std::to_string(*ttff);
            times.push_back(static_cast<double>(*ttff));
        } else {
            out += "null";
            ++failures;
        }
    }
    std::sort(times.begin(), times.end());
    const auto figure = [&](double p) {
        const auto q = Quantile(times, p);
        return q ? std::optional(Rounded(*q, 10)) : std::nullopt;
    };
    out += R"(],"min":)";
    AppendNumberOrNull(out, figure(0));
    out += R"(,"median":)";
    AppendNumberOrNull(out, figure(0.5));
    out += R"(,"p90":)";
    AppendNumberOrNull(out, figure(0.9));
    out += R"(,"max":)";
    AppendNumberOrNull(out, figure(1));
    out += R"(,"failures":)" + std::to_string(failures) + "}";
}

void AppendFigures(std::string& out, const FieldStatistics& statistics, std::int64_t endMs)
{
    AppendAccuracyJson(out, statistics);
    out += ',';
    AppendFixJson(out, statistics, static_cast<std::uint32_t>(std::max<std::int64_t>(endMs, 0)));
    out += ',';
    AppendSignalsJson(out, statistics);
}

void AppendPlots(std::string& out, const ReceiverTrack& track)
{
    out += R"("plots":{"deviations_m":[)";
    const FieldStatistics& all = track.AllHolds();
    if (const auto accuracy = all.Accuracy()) {
        const GeoPoint centre = all.Reference() ? *all.Reference() : accuracy->mean;
        const LocalTangentPlane plane({centre.latitude, centre.longitude, 0.0});
        bool first = true;
        for (const GeoPoint& fix : track.HoldFixes()) {
            const Enu offset = plane.ToEnu({fix.latitude, fix.longitude, 0.0});
            out += first ? "[" : ",[";
            first = false;
            AppendJsonNumber(out, Rounded(offset.east, 1000));
            out += ',';
            AppendJsonNumber(out, Rounded(offset.north, 1000));
            out += ']';
        }
    }
    out += R"(],"cn0":[)";
    bool first = true;
    for (const auto& [seconds, cn0] : track.Cn0()) {
        out += first ? "[" : ",[";
        first = false;
        AppendJsonNumber(out, seconds);
        out += ',';
        AppendJsonNumber(out, Rounded(cn0, 100));
        out += ']';
    }
    out += R"(],"resets_s":[)";
    first = true;
    for (const BenchStepOutcome& s : track.Steps()) {
        if (!s.step.resetSent)
            continue;
        out += first ? "" : ",";
        first = false;
        AppendJsonNumber(out, static_cast<double>(s.step.atMs) / 1000.0);
    }
    out += R"(],"sky":{"az_step":)" + std::to_string(ReceiverTrack::kSkyStep) + R"(,"el_step":)" +
           std::to_string(ReceiverTrack::kSkyStep) + R"(,"cells":[)";
    first = true;
    for (int az = 0; az < ReceiverTrack::kAzimuthCells; ++az) {
        for (int el = 0; el < ReceiverTrack::kElevationCells; ++el) {
            const ReceiverTrack::SkyCell& cell = track.Sky()[az][el];
            if (cell.count == 0)
                continue;
            out += first ? "[" : ",[";
            first = false;
            out +=
                std::to_string(az * ReceiverTrack::kSkyStep) + "," + std::to_string(el * ReceiverTrack::kSkyStep) + ",";
            AppendJsonNumber(out, Rounded(cell.sum / static_cast<double>(cell.count), 10));
            out += "," + std::to_string(cell.count) + "]";
        }
    }
    out += "]},";
    AppendSurveyCellsJson(out, track.Survey());
    out += '}';
}

std::int64_t LastHoldEnd(const ReceiverTrack& track, std::optional<StartKind> start)
{
    std::int64_t end = 0;
    for (const BenchStepOutcome& s : track.Steps())
        if (s.firstFixMs && s.step.run > 0 && (!start || s.step.start == start))
            end = std::max(end, *s.firstFixMs + track.HoldMs());
    return end;
}

void AppendTextOrNull(std::string& out, const std::string& text)
{
    if (text.empty())
        out += "null";
    else
        AppendJsonString(out, platform::Utf8ToWide(text));
}

std::vector<SatelliteMean> SatelliteMeans(const ReceiverTrack& track)
{
    std::vector<SatelliteMean> means;
    for (const auto& [key, cell] : track.SatelliteCn0())
        means.push_back({key.first, key.second, Rounded(cell.sum / static_cast<double>(cell.count), 100)});
    return means;
}

// [{"id":"G12","band":"L1 C/A","cn0":43.21,"epochs":N},...]
void AppendSatellites(std::string& out, const ReceiverTrack& track)
{
    out += R"("satellites":[)";
    bool first = true;
    for (const auto& [key, cell] : track.SatelliteCn0()) {
        out += first ? R"({"id":")" : R"(,{"id":")";
        first = false;
        out += key.first + R"(","band":")" + key.second + R"(","cn0":)";
        AppendJsonNumber(out, Rounded(cell.sum / static_cast<double>(cell.count), 100));
        out += R"(,"epochs":)" + std::to_string(cell.count) + "}";
    }
    out += ']';
}

void AppendOptionalList(std::string& out, const std::vector<std::optional<double>>& values)
{
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += i ? "," : "";
        AppendNumberOrNull(out, values[i] ? std::optional(Rounded(*values[i], 100)) : std::nullopt);
    }
    out += ']';
}

void AppendPerSatellite(std::string& out, const std::vector<ReceiverResult>& receivers)
{
    std::vector<std::vector<SatelliteMean>> means;
    for (const ReceiverResult& receiver : receivers)
        means.push_back(SatelliteMeans(*receiver.track));
    const SatelliteComparison comparison = CompareSatellites(means);
    out += R"("per_satellite":{"satellites":[)";
    bool first = true;
    for (const SatelliteComparison::Row& row : comparison.rows) {
        out += first ? R"({"id":")" : R"(,{"id":")";
        first = false;
        out += row.id + R"(","band":")" + row.band + R"(","cn0":)";
        AppendOptionalList(out, row.cn0);
        out += R"(,"behind_best_db":)";
        AppendOptionalList(out, row.behindBest);
        out += '}';
    }
    out += R"(],"seen_by_one":[)";
    first = true;
    for (const SatelliteComparison::Lone& lone : comparison.seenByOne) {
        out += first ? R"({"id":")" : R"(,{"id":")";
        first = false;
        out += lone.id + R"(","band":")" + lone.band + R"(","receiver":)" + std::to_string(lone.receiver) + "}";
    }
    out += "]}";
}

void AppendReceiver(std::string& out, const CampaignSettings& campaign, const ReceiverResult& r)
{
    out += R"({"source":)";
    AppendJsonString(out, platform::Utf8ToWide(r.source));
    out += R"(,"name":)";
    AppendTextOrNull(out, r.name);
    out += R"(,"note":)";
    AppendTextOrNull(out, r.note);
    out += R"(,"family":)";
    out += r.family ? "\"" + std::string(FamilyName(*r.family)) + "\"" : "null";
    out += R"(,"identity":)";
    AppendJsonString(out, platform::Utf8ToWide(r.identity));
    out += R"(,"reset":")" + std::string(ResetModeName(r.reset)) + "\"";
    const ReceiverTrack& track = *r.track;
    out += R"(,"ttff_ms":{)";
    if (r.reset == ResetMode::None) {
        out += R"("connection":)";
        AppendTtff(out, RunsOf(campaign, track, std::nullopt));
    } else {
        bool first = true;
        for (const StartKind start : campaign.starts) {
            out += first ? "\"" : ",\"";
            first = false;
            out += std::string(StartKindName(start)) + "\":";
            AppendTtff(out, RunsOf(campaign, track, start));
        }
    }
    out += "},";
    AppendFigures(out, track.AllHolds(), LastHoldEnd(track, std::nullopt));
    out += R"(,"by_start":{)";
    bool first = true;
    for (const StartKind start : campaign.starts) {
        out += first ? "\"" : ",\"";
        first = false;
        out += std::string(StartKindName(start)) + "\":{";
        AppendFigures(out, track.Holds(start), LastHoldEnd(track, start));
        out += '}';
    }
    out += "},";
    AppendSatellites(out, track);
    out += ',';
    AppendInterferenceJson(out, track.Interference(), track.InterferenceStartS());
    out += ',';
    AppendSurveyJson(out, track.Survey());
    out += R"(,"problems":[)";
    first = true;
    for (const BenchProblem& problem : r.problems) {
        out += first ? R"({"at_s":)" : R"(,{"at_s":)";
        first = false;
        AppendJsonNumber(out, Rounded(problem.atS, 10));
        out += R"(,"text":)";
        AppendJsonString(out, platform::Utf8ToWide(problem.text));
        out += '}';
    }
    out += "],";
    if (!campaign.limits.empty() && r.verdict) {
        out += R"("verdict":)";
        AppendVerdictJson(out, *r.verdict);
        out += ',';
    }
    AppendPlots(out, track);
    out += '}';
}

} // namespace

bool FixedEveryStep(const CampaignSettings& campaign, const ReceiverResult& receiver)
{
    for (const StartKind start : campaign.starts) {
        const auto runs = RunsOf(campaign, *receiver.track, start);
        if (static_cast<int>(runs.size()) < campaign.runs)
            return false;
        for (const BenchStepOutcome* run : runs) {
            if (!run || (receiver.reset == ResetMode::None ? !run->firstFixMs : !run->TtffMs()))
                return false;
        }
    }
    return true;
}

std::string ResultsJson(const CampaignSettings& campaign, const std::vector<ReceiverResult>& receivers)
{
    std::string out = R"({"campaign":{"program":"satlook-bench )" SATLOOK_VERSION R"(","starts":[)";
    bool first = true;
    for (const StartKind start : campaign.starts) {
        out += first ? "\"" : ",\"";
        first = false;
        out += std::string(StartKindName(start)) + "\"";
    }
    out += R"(],"runs":)" + std::to_string(campaign.runs);
    out += R"(,"hold_s":)";
    AppendJsonNumber(out, static_cast<double>(campaign.holdMs) / 1000.0);
    out += R"(,"timeout_s":)";
    AppendJsonNumber(out, static_cast<double>(campaign.timeoutMs) / 1000.0);
    out += R"(,"all_systems":)" + std::string(campaign.allSystems ? "true" : "false");
    out += R"(,"reference":)";
    AppendGeoPointJson(out, campaign.reference);
    out += R"(,"started":)";
    if (campaign.started.empty())
        out += "null";
    else
        out += "\"" + campaign.started + "\"";
    out += R"(,"interrupted":)" + std::string(campaign.interrupted ? "true" : "false");
    out += R"(,"limits":[)";
    for (std::size_t i = 0; i < campaign.limits.size(); ++i)
        out += (i ? ",\"" : "\"") + campaign.limits[i].Text() + "\"";
    out += R"(]},"receivers":[)";
    first = true;
    for (const ReceiverResult& receiver : receivers) {
        out += first ? "" : ",";
        first = false;
        AppendReceiver(out, campaign, receiver);
    }
    out += "],";
    AppendPerSatellite(out, receivers);
    return out + "}\n";
}
