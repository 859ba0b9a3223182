#include "tools/InterferenceJson.h"

#include <cmath>
#include <ctime>
#include <optional>

#include "gps/stats/InterferenceText.h"
#include "tools/JsonMembers.h"
#include "tools/RecordJson.h"

namespace {

constexpr double kThousandths = 1000, kHundredths = 100;

// "2026-03-07T10:15:02Z" (whole seconds), or null.
void UtcMember(std::string& out, const char* key, std::optional<double> utc)
{
    AppendJsonKey(out, key, false);
    std::tm tm{};
    const auto seconds = static_cast<std::time_t>(utc ? std::floor(*utc) : 0);
    char text[32];
    if (!utc || !gmtime_r(&seconds, &tm) || std::strftime(text, sizeof text, "\"%Y-%m-%dT%H:%M:%SZ\"", &tm) == 0) {
        out += "null";
        return;
    }
    out += text;
}

void AppendEvidence(std::string& out, const InterferenceEvidence& e)
{
    static constexpr struct {
        InterferenceCue cue;
        const char* name;
    } kCueNames[] = {
        {kCueCn0Drop, "cn0_drop"},
        {kCueCn0Rise, "cn0_rise"},
        {kCueFlatCn0, "flat_cn0"},
        {kCueBandLost, "band_lost"},
        {kCuePositionJump, "position_jump"},
        {kCueTimeJump, "time_jump"},
        {kCuePositionDrift, "position_drift"},
    };
    out += R"("evidence":{"cues":[)";
    bool first = true;
    for (const auto& c : kCueNames) {
        if (!(e.cues & c.cue))
            continue;
        if (!first)
            out += ',';
        out += '"';
        out += c.name;
        out += '"';
        first = false;
    }
    out += ']';
    AppendJsonMember(out, "median_cn0_change_db", e.medianCn0Change, kHundredths);
    out += R"(,"signals_affected":)" + std::to_string(e.signalsAffected);
    out += R"(,"signals_judged":)" + std::to_string(e.signalsJudged);
    AppendJsonMember(out, "highest_elevation_deg", e.highestElevation, kHundredths);
    AppendJsonMember(out, "flatness_db", e.flatness, kHundredths);
    AppendJsonMember(out, "position_jump_m", e.positionJump, kHundredths);
    AppendJsonMember(out, "time_jump_s", e.timeJump, kThousandths);
    AppendJsonMember(out, "drift_m_s", e.drift, kHundredths);
    out += '}';
}

} // namespace

void AppendInterferenceEventJson(std::string& out, const InterferenceEvent& event, double firstEpochS)
{
    out += R"({"kind":")";
    out += InterferenceKindName(event.kind);
    out += R"(","level":")";
    out += InterferenceLevelName(event.level);
    out += '"';
    AppendJsonMember(out, "start_s", event.startSeconds + firstEpochS, kThousandths);
    AppendJsonMember(out, "end_s", event.endSeconds ? std::optional(*event.endSeconds + firstEpochS) : std::nullopt,
                     kThousandths);
    UtcMember(out, "start_utc", event.startUtc);
    UtcMember(out, "end_utc", event.endUtc);
    out += R"(,"bands":[)";
    bool first = true;
    for (int b = 0; b < kFrequencyBandCount; ++b) {
        const auto band = static_cast<FrequencyBand>(b);
        if (!(event.bands & BandBit(band)))
            continue;
        if (!first)
            out += ',';
        out += '"';
        out += FrequencyBandName(band);
        out += '"';
        first = false;
    }
    out += "],";
    AppendEvidence(out, event.evidence);
    AppendJsonMember(out, "fix_lost_after_s", event.fixLostAfter, kThousandths);
    AppendJsonMember(out, "fix_regained_after_s", event.fixRegainedAfter, kThousandths);
    out += '}';
}

void AppendInterferenceJson(std::string& out, const InterferenceWatch& watch, double firstEpochS)
{
    const InterferenceLevel jamming = watch.Level(InterferenceKind::Jamming);
    const InterferenceLevel spoofing = watch.Level(InterferenceKind::Spoofing);
    const char* state = spoofing != InterferenceLevel::Clear && spoofing >= jamming ? "spoofing"
                        : jamming != InterferenceLevel::Clear                       ? "jamming"
                                                                                    : "clear";
    out += R"("interference":{"state":")";
    out += state;
    out += R"(","seconds":{)";
    static constexpr const char* kSecondsNames[] = {"clear", "jamming_warning", "jamming_critical", "spoofing_warning",
                                                    "spoofing_critical"};
    for (std::size_t i = 0; i < watch.Seconds().size(); ++i)
        AppendJsonMember(out, kSecondsNames[i], watch.Seconds()[i], kThousandths, i == 0);
    out += R"(},"events":[)";
    bool first = true;
    for (const InterferenceEvent& event : watch.Events()) {
        if (!first)
            out += ',';
        AppendInterferenceEventJson(out, event, firstEpochS);
        first = false;
    }
    out += R"(],"receiver_reports":[]})";
}

void AppendInterferenceChangeJson(std::string& out, const InterferenceWatch::EventChange& change, double firstEpochS)
{
    out += R"({"interference":{"change":")";
    out += change.change == InterferenceWatch::Change::Opened   ? "opened"
           : change.change == InterferenceWatch::Change::Closed ? "closed"
                                                                : "level";
    out += R"(","event":)";
    AppendInterferenceEventJson(out, change.event, firstEpochS);
    out += "}}";
}
