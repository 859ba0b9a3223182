// The interference watch fed tables of epochs: a steady open sky of twelve GPS satellites on L1 and
// L5 in every quarter of the sky, with one disturbance laid over a stretch of it.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gps/stats/InterferenceReading.h"
#include "gps/stats/InterferenceWatch.h"

namespace {

constexpr int kSatellites = 12;
constexpr double kStartUtc = 1772878502; // 2026-03-07 10:15:02
constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;
const GeoPoint kHome{48.0, 11.0, 500.0};
const auto kL1AndL5 = static_cast<std::uint8_t>(BandBit(FrequencyBand::L1) | BandBit(FrequencyBand::L5));

struct Epoch {
    FieldEpoch fix;
    GnssSatelliteList sky;
};

// Second `t` of the undisturbed run: satellites at 15, 40 and 70 degrees (one of each in every
// quarter of the sky), C/N0 rising with elevation from about 37 to 50 dB-Hz on L1 and 3 less on
// L5, a 3D fix standing still at HDOP 1.
Epoch Steady(int t)
{
    Epoch e;
    e.fix.tickMs = 1000u * static_cast<std::uint32_t>(t);
    e.fix.fix = FixKind::ThreeD;
    e.fix.position = kHome;
    e.fix.hdop = 1.0;
    e.fix.utc = kStartUtc + t;
    e.fix.speed = 0.0;
    e.fix.course = 0.0;
    e.sky.nCount = kSatellites;
    for (int i = 0; i < kSatellites; ++i) {
        GnssSatellite& s = e.sky.entries[i];
        s.nNumber = i + 1;
        s.dElevation = std::array{15, 40, 70}[i % 3];
        s.dAzimuth = 30 * i;
        s.bHasPosition = true;
        s.bUsed = 1;
        s.nSignals = 2;
        s.dSnr = 35 + s.dElevation / 6 + i % 4;
        s.signalEntries[0] = {1, s.dSnr};
        s.signalEntries[1] = {7, s.dSnr - 3};
    }
    return e;
}

void ShiftCn0(GnssSatellite& s, double db, int signals = 2)
{
    for (int i = 0; i < signals; ++i)
        s.signalEntries[i].dSnr += db;
    s.dSnr = s.signalEntries[0].dSnr;
}

// Listed at its place without C/N0, out of the fix: as receivers list what they lost.
void Lose(GnssSatellite& s)
{
    s.signalEntries[0].dSnr = s.signalEntries[1].dSnr = s.dSnr = 0;
    s.bUsed = 0;
}

void MoveNorth(Epoch& e, double metres)
{
    e.fix.position->latitude += metres / kMetresPerDegree;
}

// What happens at second `t` of the disturbance.
using Disturbance = std::function<void(int t, Epoch& e)>;

struct WatchedRun {
    std::vector<InterferenceEvent> events;
    std::vector<InterferenceWatch::EventChange> changes;
    std::vector<int> changeSeconds;
};

// Disturbed from second 60 for `seconds`, then a minute undisturbed.
WatchedRun Watch(const Disturbance& disturb, int seconds = 30)
{
    InterferenceWatch watch;
    WatchedRun run;
    for (int t = 0; t < 120 + seconds; ++t) {
        Epoch e = Steady(t);
        if (t >= 60 && t < 60 + seconds)
            disturb(t - 60, e);
        for (const auto& change : watch.Epoch(e.fix, e.sky)) {
            run.changes.push_back(change);
            run.changeSeconds.push_back(t);
        }
    }
    run.events = watch.Events();
    return run;
}

struct CueCase {
    const char* name;
    Disturbance disturb;
    std::optional<InterferenceKind> kind; // of every event; none for no event
    InterferenceLevel level;              // the least the first event reaches
    std::uint16_t cue;
    std::uint8_t bands; // the first event's bands; 0 when the cue has none
};

const CueCase kCues[] = {
    {"Undisturbed", [](int, Epoch&) {}, std::nullopt, InterferenceLevel::Clear, 0, 0},
    {"Cn0Drop12",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, -12);
     },
     InterferenceKind::Jamming, InterferenceLevel::Critical, kCueCn0Drop, kL1AndL5},
    {"Cn0Drop7",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, -7);
     },
     InterferenceKind::Jamming, InterferenceLevel::Warning, kCueCn0Drop, kL1AndL5},
    {"Cn0DropOnL1Alone",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, -12, 1);
     },
     InterferenceKind::Jamming, InterferenceLevel::Critical, kCueCn0Drop, BandBit(FrequencyBand::L1)},
    {"Cn0Rise",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, 12);
     },
     InterferenceKind::Spoofing, InterferenceLevel::Critical, kCueCn0Rise, 0},
    {"FlatCn0",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, 45 - s.signalEntries[0].dSnr, 1);
     },
     InterferenceKind::Spoofing, InterferenceLevel::Critical, kCueFlatCn0, 0},
    {"L5LostWhileL1Rises",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries) {
             ShiftCn0(s, 5, 1);
             s.signalEntries[1].dSnr = 0;
         }
     },
     InterferenceKind::Spoofing, InterferenceLevel::Critical, kCueBandLost, kL1AndL5},
    {"PositionShift500m", [](int, Epoch& e) { MoveNorth(e, 500); }, InterferenceKind::Spoofing,
     InterferenceLevel::Critical, kCuePositionJump, 0},
    {"DriftAt5MetresASecond", [](int t, Epoch& e) { MoveNorth(e, 5.0 * t); }, InterferenceKind::Spoofing,
     InterferenceLevel::Warning, kCuePositionDrift, 0},
    {"UtcStep3s", [](int, Epoch& e) { *e.fix.utc += 3; }, InterferenceKind::Spoofing, InterferenceLevel::Warning,
     kCueTimeJump, 0},
};

class EachCueAlone : public testing::TestWithParam<CueCase> {};

TEST_P(EachCueAlone, OpensItsEventWithinTenSeconds)
{
    const CueCase& c = GetParam();
    const WatchedRun run = Watch(c.disturb);
    if (!c.kind) {
        EXPECT_TRUE(run.events.empty());
        return;
    }
    ASSERT_FALSE(run.events.empty());
    for (const InterferenceEvent& e : run.events)
        EXPECT_EQ(e.kind, *c.kind);
    const InterferenceEvent& first = run.events.front();
    EXPECT_GE(first.level, c.level);
    EXPECT_NE(first.evidence.cues & c.cue, 0) << first.evidence.cues;
    if (c.bands) {
        EXPECT_EQ(first.bands, c.bands);
    }
    EXPECT_GE(first.startSeconds, 60);
    EXPECT_LE(run.changeSeconds.front(), 70);
    ASSERT_TRUE(first.startUtc);
    EXPECT_NEAR(*first.startUtc - first.startSeconds, kStartUtc, c.cue == kCueTimeJump ? 3 : 0);
}

// What a page is handed of each epoch: the median change of each band and the event open then.
TEST(InterferenceReading, HoldsEachBandsChangeAndTheOpenEvent)
{
    InterferenceWatch watch;
    const auto read = [&](int t, bool jammed) {
        Epoch e = Steady(t);
        if (jammed)
            for (GnssSatellite& s : e.sky.entries)
                ShiftCn0(s, -12, 1);
        const auto changes = watch.Epoch(e.fix, e.sky);
        return ReadInterference(watch, changes);
    };
    constexpr int kL1 = static_cast<int>(FrequencyBand::L1), kL5 = static_cast<int>(FrequencyBand::L5);
    const InterferenceReading first = read(0, false);
    EXPECT_FALSE(first.bandChanges[kL1]) << "no baselines yet";
    EXPECT_TRUE(first.open.empty());
    int t = 1;
    for (; t < 60; ++t)
        read(t, false);
    const InterferenceReading steady = read(t++, false);
    ASSERT_TRUE(steady.bandChanges[kL1] && steady.bandChanges[kL5]);
    EXPECT_NEAR(*steady.bandChanges[kL1], 0, 1);

    InterferenceReading jammed;
    for (const int end = t + 10; t < end; ++t)
        jammed = read(t, true);
    ASSERT_TRUE(jammed.bandChanges[kL1] && jammed.bandChanges[kL5]);
    EXPECT_NEAR(*jammed.bandChanges[kL1], -12, 1);
    EXPECT_NEAR(*jammed.bandChanges[kL5], 0, 1);
    EXPECT_EQ(jammed.bandLevels[kL1][0], InterferenceLevel::Critical);
    EXPECT_EQ(jammed.bandLevels[kL5][0], InterferenceLevel::Clear);
    EXPECT_EQ(jammed.runSeconds, watch.RunSeconds());
    ASSERT_EQ(jammed.open.size(), 1u);
    EXPECT_EQ(jammed.open[0].kind, InterferenceKind::Jamming);
    EXPECT_FALSE(jammed.open[0].endSeconds);

    std::vector<InterferenceWatch::EventChange> changes;
    InterferenceReading after;
    for (const int end = t + 20; t < end; ++t) {
        after = read(t, false);
        changes.insert(changes.end(), after.changes.begin(), after.changes.end());
    }
    EXPECT_TRUE(after.open.empty());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().change, InterferenceWatch::Change::Closed);
}

INSTANTIATE_TEST_SUITE_P(Watch, EachCueAlone, testing::ValuesIn(kCues),
                         [](const auto& info) { return std::string(info.param.name); });

// Hysteresis: seconds 60 to 89 fall by 12 dB-Hz where the pattern has an x, from second 60 on.
struct HysteresisCase {
    const char* name;
    const char* pattern;
    int events;
    int openedAt, closedAt; // seconds of the run the first event's changes came at (-1 for none)
    double start, end;      // of the first event
};

const HysteresisCase kHysteresis[] = {
    {"TwoBadEpochsAreNoEvent", "xx", 0, -1, -1, 0, 0},
    {"ThreeBadEpochsOverTwoSecondsOpen", "xxx", 1, 62, 71, 60, 63},
    {"OneClearEpochDoesNotClose", "xxxxxxxxxx.xxxxx", 1, 62, 84, 60, 76},
    {"SevenClearSecondsDoNotClose", "xxxxxxxxxx........xxxxx", 1, 62, 91, 60, 83},
    {"EightClearSecondsClose", "xxxxxxxxxx.........xxxxx", 2, 62, 78, 60, 70},
};

class Hysteresis : public testing::TestWithParam<HysteresisCase> {};

TEST_P(Hysteresis, OpensAndClosesAtTheEdges)
{
    const HysteresisCase& c = GetParam();
    const std::string pattern = c.pattern;
    const WatchedRun run = Watch([&](int t, Epoch& e) {
        if (t < static_cast<int>(pattern.size()) && pattern[static_cast<std::size_t>(t)] == 'x')
            for (GnssSatellite& s : e.sky.entries)
                ShiftCn0(s, -12);
    });
    ASSERT_EQ(static_cast<int>(run.events.size()), c.events);
    if (c.events == 0)
        return;
    const InterferenceEvent& first = run.events.front();
    EXPECT_EQ(first.startSeconds, c.start);
    ASSERT_TRUE(first.endSeconds);
    EXPECT_EQ(*first.endSeconds, c.end);
    ASSERT_GE(run.changes.size(), 2u);
    EXPECT_EQ(run.changes[0].change, InterferenceWatch::Change::Opened);
    EXPECT_EQ(run.changeSeconds[0], c.openedAt);
    std::size_t closed = 1;
    while (run.changes[closed].change != InterferenceWatch::Change::Closed)
        ++closed;
    EXPECT_EQ(run.changeSeconds[closed], c.closedAt);
}

INSTANTIATE_TEST_SUITE_P(Watch, Hysteresis, testing::ValuesIn(kHysteresis),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterferenceWatchLevels, AWarningBecomesCriticalWhenTheFallDeepens)
{
    const WatchedRun run = Watch([](int t, Epoch& e) {
        for (GnssSatellite& s : e.sky.entries)
            ShiftCn0(s, t < 10 ? -7 : -12);
    });
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0].level, InterferenceLevel::Critical);
    ASSERT_GE(run.changes.size(), 3u);
    EXPECT_EQ(run.changes[0].event.level, InterferenceLevel::Warning);
    EXPECT_EQ(run.changes[1].change, InterferenceWatch::Change::LevelChanged);
    EXPECT_EQ(run.changeSeconds[1], 72);
}

// Blockage against jamming: where in the sky the signals go, and whether the high ones go too.
struct SkyCase {
    const char* name;
    Disturbance disturb;
    bool jamming;
};

const SkyCase kSkyCases[] = {
    // Three quarters of the signals and of the high satellites, in all but the north.
    {"AllButTheNorthBlocked",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             if (s.dAzimuth >= 60 && s.dAzimuth <= 300)
                 Lose(s);
     },
     false},
    // Two thirds of the signals, in every quarter.
    {"LowSatellitesBlockedAllAround",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             if (s.dElevation < 45)
                 Lose(s);
     },
     false},
    {"AllButTheHighOnesFall",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             if (s.dElevation < 45)
                 ShiftCn0(s, -12);
     },
     false},
    {"EverySignalLost",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             Lose(s);
         e.fix.fix = FixKind::None;
         e.fix.position.reset();
     },
     true},
    {"EverySignalFalls",
     [](int, Epoch& e) {
         for (GnssSatellite& s : e.sky.entries)
             ShiftCn0(s, -12);
     },
     true},
};

class BlockageOrJamming : public testing::TestWithParam<SkyCase> {};

TEST_P(BlockageOrJamming, IsToldApart)
{
    const WatchedRun run = Watch(GetParam().disturb);
    bool jamming = false;
    for (const InterferenceEvent& e : run.events) {
        jamming = jamming || e.kind == InterferenceKind::Jamming;
        EXPECT_EQ(e.kind, InterferenceKind::Jamming);
    }
    EXPECT_EQ(jamming, GetParam().jamming);
}

INSTANTIATE_TEST_SUITE_P(Watch, BlockageOrJamming, testing::ValuesIn(kSkyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterferenceWatchFix, ALostFixAndItsReturnBelongToTheEvent)
{
    const WatchedRun run = Watch(kSkyCases[3].disturb);
    ASSERT_EQ(run.events.size(), 1u);
    const InterferenceEvent& e = run.events[0];
    ASSERT_TRUE(e.fixLostAfter && e.fixRegainedAfter);
    EXPECT_EQ(e.startSeconds + *e.fixLostAfter, 60);
    EXPECT_EQ(e.startSeconds + *e.fixRegainedAfter, 90);
}

// Jamming that lasts: signals lost longer than the watch remembers them, or dropped from the list
// altogether, still hold the event open until they come back.
TEST(InterferenceWatchFix, JammingLongerThanLostSignalsAreRememberedStaysOneEvent)
{
    const Disturbance listedWithoutCn0 = kSkyCases[3].disturb;
    const Disturbance thenDroppedFromTheList = [&](int t, Epoch& e) {
        listedWithoutCn0(t, e);
        if (t >= 40)
            e.sky.nCount = 0;
    };
    for (const Disturbance& disturb : {listedWithoutCn0, thenDroppedFromTheList}) {
        const WatchedRun run = Watch(disturb, 180);
        ASSERT_EQ(run.events.size(), 1u);
        const InterferenceEvent& e = run.events[0];
        EXPECT_EQ(e.kind, InterferenceKind::Jamming);
        EXPECT_LE(e.startSeconds, 65);
        ASSERT_TRUE(e.endSeconds);
        EXPECT_GE(*e.endSeconds, 240);
        EXPECT_LE(*e.endSeconds, 255);
    }
}

// Acquisition against spoofing: the run starts without a fix (seconds 0 to 59 of each case are
// replaced by what the case says), or the fix goes for a while.
struct AcquisitionCase {
    const char* name;
    Disturbance before; // seconds 0 to 59
    bool restart;       // the receiver is cold-started at second 59
    Disturbance after;  // seconds 60 to 149
    bool spoofing;
};

void NoFix(Epoch& e)
{
    e.fix.fix = FixKind::None;
    e.fix.position.reset();
    e.fix.speed.reset();
    e.fix.course.reset();
}

const AcquisitionCase kAcquisition[] = {
    {"FirstFixAndClockSetAfterAColdStart",
     [](int, Epoch& e) {
         NoFix(e);
         e.fix.utc = 315964800.0 + e.fix.tickMs / 1000.0; // 1980-01-06, the receiver's clock unset
     },
     false, [](int, Epoch&) {}, false},
    {"ANewPlaceAndTimeAfterARestart", [](int, Epoch&) {}, true,
     [](int, Epoch& e) {
         MoveNorth(e, 2000);
         *e.fix.utc += 3600;
     },
     false},
    {"AFixBack250mAfter100sWithout",
     [](int t, Epoch& e) {
         if (t >= 10)
             NoFix(e);
     },
     false,
     [](int t, Epoch& e) {
         if (t < 50)
             NoFix(e);
         else
             MoveNorth(e, 250);
     },
     false},
    {"AFixBack500mAfter10sWithout",
     [](int t, Epoch& e) {
         if (t >= 50)
             NoFix(e);
     },
     false, [](int, Epoch& e) { MoveNorth(e, 500); }, true},
    {"APlace2kmAwayWithoutARestart", [](int, Epoch&) {}, false, [](int, Epoch& e) { MoveNorth(e, 2000); }, true},
};

class AcquisitionOrSpoofing : public testing::TestWithParam<AcquisitionCase> {};

TEST_P(AcquisitionOrSpoofing, IsToldApart)
{
    const AcquisitionCase& c = GetParam();
    InterferenceWatch watch;
    std::vector<InterferenceEvent> events;
    for (int t = 0; t < 150; ++t) {
        Epoch e = Steady(t);
        (t < 60 ? c.before : c.after)(t < 60 ? t : t - 60, e);
        if (c.restart && t == 60)
            watch.Restart();
        watch.Epoch(e.fix, e.sky);
    }
    bool spoofing = false;
    for (const InterferenceEvent& e : watch.Events()) {
        spoofing = spoofing || e.kind == InterferenceKind::Spoofing;
        EXPECT_EQ(e.kind, InterferenceKind::Spoofing);
    }
    EXPECT_EQ(spoofing, c.spoofing);
}

INSTANTIATE_TEST_SUITE_P(Watch, AcquisitionOrSpoofing, testing::ValuesIn(kAcquisition),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
