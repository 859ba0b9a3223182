// The interference object as the tools write it, read back as JSON and held to its layout.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "JsonValue.h"
#include "tools/InterferenceJson.h"

namespace {

std::set<std::string> Keys(const JsonValue& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.object)
        keys.insert(key);
    return keys;
}

const std::set<std::string> kEventKeys = {"kind",
                                          "level",
                                          "start_s",
                                          "end_s",
                                          "start_utc",
                                          "end_utc",
                                          "bands",
                                          "evidence",
                                          "fix_lost_after_s",
                                          "fix_regained_after_s"};

JsonValue Parsed(const std::string& text)
{
    const auto json = ParseJson(text);
    EXPECT_TRUE(json) << text;
    return json.value_or(JsonValue{});
}

InterferenceEvent ClosedJamming()
{
    InterferenceEvent e;
    e.kind = InterferenceKind::Jamming;
    e.level = InterferenceLevel::Critical;
    e.startSeconds = 61.5;
    e.endSeconds = 95.25;
    e.startUtc = 1772878502.4; // 2026-03-07 10:15:02
    e.endUtc = 1772878536.1;
    e.bands = BandBit(FrequencyBand::L1) | BandBit(FrequencyBand::L5);
    e.evidence.cues = kCueCn0Drop;
    e.evidence.medianCn0Change = -12.345;
    e.evidence.signalsAffected = 18;
    e.evidence.signalsJudged = 20;
    e.evidence.highestElevation = 74;
    e.fixLostAfter = 1;
    e.fixRegainedAfter = 31;
    return e;
}

TEST(InterferenceJson, AnEventHasEveryMemberOfTheLayout)
{
    std::string text;
    AppendInterferenceEventJson(text, ClosedJamming());
    const JsonValue e = Parsed(text);
    EXPECT_EQ(Keys(e), kEventKeys);
    EXPECT_EQ(e["kind"].string, u"jamming");
    EXPECT_EQ(e["level"].string, u"critical");
    EXPECT_EQ(e["start_s"].numberText, "61.5");
    EXPECT_EQ(e["end_s"].numberText, "95.25");
    EXPECT_EQ(e["start_utc"].string, u"2026-03-07T10:15:02Z");
    EXPECT_EQ(e["end_utc"].string, u"2026-03-07T10:15:36Z");
    ASSERT_EQ(e["bands"].array.size(), 2u);
    EXPECT_EQ(e["bands"][0].string, u"L1");
    EXPECT_EQ(e["bands"][1].string, u"L5");
    const JsonValue& evidence = e["evidence"];
    ASSERT_EQ(evidence["cues"].array.size(), 1u);
    EXPECT_EQ(evidence["cues"][0].string, u"cn0_drop");
    EXPECT_EQ(evidence["median_cn0_change_db"].numberText, "-12.35");
    EXPECT_EQ(evidence["signals_affected"].number, 18);
    EXPECT_EQ(evidence["signals_judged"].number, 20);
    EXPECT_EQ(evidence["highest_elevation_deg"].number, 74);
    EXPECT_EQ(evidence["position_jump_m"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(e["fix_lost_after_s"].number, 1);
    EXPECT_EQ(e["fix_regained_after_s"].number, 31);
}

TEST(InterferenceJson, TheStartAndEndReadInTheToolsSecondsFromTheWatchsFirstEpoch)
{
    std::string text;
    AppendInterferenceEventJson(text, ClosedJamming(), 2.25);
    const JsonValue e = Parsed(text);
    EXPECT_EQ(e["start_s"].numberText, "63.75");
    EXPECT_EQ(e["end_s"].numberText, "97.5");
    EXPECT_EQ(e["fix_lost_after_s"].number, 1) << "seconds from the event's start stay so";
    EXPECT_EQ(e["fix_regained_after_s"].number, 31);
}

TEST(InterferenceJson, AnOpenEventWithoutTheReceiversTimeHasNulls)
{
    InterferenceEvent event;
    event.kind = InterferenceKind::Spoofing;
    event.evidence.cues = kCuePositionJump | kCueTimeJump;
    event.evidence.positionJump = 447.004;
    event.evidence.timeJump = 3;
    std::string text;
    AppendInterferenceEventJson(text, event);
    const JsonValue e = Parsed(text);
    EXPECT_EQ(Keys(e), kEventKeys);
    EXPECT_EQ(e["kind"].string, u"spoofing");
    EXPECT_EQ(e["level"].string, u"warning");
    for (const char* key : {"end_s", "start_utc", "end_utc", "fix_lost_after_s", "fix_regained_after_s"})
        EXPECT_EQ(e[key].kind, JsonValue::Kind::Null) << key;
    EXPECT_TRUE(e["bands"].array.empty());
    ASSERT_EQ(e["evidence"]["cues"].array.size(), 2u);
    EXPECT_EQ(e["evidence"]["cues"][0].string, u"position_jump");
    EXPECT_EQ(e["evidence"]["cues"][1].string, u"time_jump");
    EXPECT_EQ(e["evidence"]["position_jump_m"].numberText, "447");
    EXPECT_EQ(e["evidence"]["time_jump_s"].number, 3);
}

// Twelve satellites in every quarter of the sky at 15, 40 and 70 degrees, a fix standing still.
void FeedEpoch(InterferenceWatch& watch, int second, double fall)
{
    FieldEpoch fix;
    fix.tickMs = 1000u * static_cast<std::uint32_t>(second);
    fix.fix = FixKind::ThreeD;
    fix.position = GeoPoint{48, 11, std::nullopt};
    fix.utc = 1772878502.0 + second;
    GnssSatelliteList sky;
    sky.nCount = 12;
    for (int i = 0; i < 12; ++i) {
        GnssSatellite& s = sky.entries[i];
        s.nNumber = i + 1;
        s.dElevation = 15 + 25 * (i % 3);
        s.dAzimuth = 30 * i;
        s.bHasPosition = true;
        s.bUsed = 1;
        s.dSnr = 38 + s.dElevation / 6 + i % 4 - fall;
    }
    watch.Epoch(fix, sky);
}

TEST(InterferenceJson, TheSummaryHoldsTheStateTheSecondsAndTheEvents)
{
    InterferenceWatch watch;
    std::string text;
    AppendInterferenceJson(text, watch);
    EXPECT_EQ(text, R"("interference":{"state":"clear","seconds":{"clear":0,"jamming_warning":0,)"
                    R"("jamming_critical":0,"spoofing_warning":0,"spoofing_critical":0},"events":[],)"
                    R"("receiver_reports":[]})");

    for (int second = 0; second < 40; ++second)
        FeedEpoch(watch, second, second >= 30 ? 12 : 0);
    text = "{";
    AppendInterferenceJson(text, watch);
    text += '}';
    const JsonValue summary = Parsed(text)["interference"];
    EXPECT_EQ(Keys(summary), (std::set<std::string>{"state", "seconds", "events", "receiver_reports"}));
    EXPECT_EQ(summary["state"].string, u"jamming");
    EXPECT_EQ(Keys(summary["seconds"]), (std::set<std::string>{"clear", "jamming_warning", "jamming_critical",
                                                               "spoofing_warning", "spoofing_critical"}));
    EXPECT_EQ(summary["seconds"]["clear"].number, 32);
    EXPECT_EQ(summary["seconds"]["jamming_critical"].number, 7);
    ASSERT_EQ(summary["events"].array.size(), 1u);
    EXPECT_EQ(Keys(summary["events"][0]), kEventKeys);
    EXPECT_EQ(summary["events"][0]["start_utc"].string, u"2026-03-07T10:15:32Z");
    EXPECT_EQ(summary["receiver_reports"].kind, JsonValue::Kind::Array);
    EXPECT_TRUE(summary["receiver_reports"].array.empty());
}

TEST(InterferenceJson, AChangeIsOneObjectNamingTheChangeAndTheEvent)
{
    const struct {
        InterferenceWatch::Change change;
        const char16_t* name;
    } kChanges[] = {
        {InterferenceWatch::Change::Opened, u"opened"},
        {InterferenceWatch::Change::LevelChanged, u"level"},
        {InterferenceWatch::Change::Closed, u"closed"},
    };
    for (const auto& c : kChanges) {
        std::string text;
        AppendInterferenceChangeJson(text, {c.change, ClosedJamming()});
        const JsonValue line = Parsed(text);
        EXPECT_EQ(Keys(line), std::set<std::string>{"interference"});
        EXPECT_EQ(line["interference"]["change"].string, c.name);
        EXPECT_EQ(Keys(line["interference"]["event"]), kEventKeys);
    }
}

} // namespace
