// The interference watch on runs of the simulator written straight to files, and on real
// recordings: each decoded through the line path the tools use.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CaptureFolder.h"
#include "InterferenceRun.h"

namespace {

namespace fs = std::filesystem;

// The simulator's run with these options, as written by --write.
std::string SimulatedRun(const std::string& name, const std::string& options, double seconds)
{
    const fs::path file = fs::temp_directory_path() / ("satlook-interference-" + name + ".nmea");
    const std::string command = std::string(SATLOOK_SIM) + " --seed 2 --static --systems gps,galileo --signals l1,l5 " +
                                options + " --write " + file.string() + " --duration " + std::to_string(seconds);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes = ReadFile(file.string());
    fs::remove(file);
    return bytes;
}

std::string Describe(const std::vector<InterferenceEvent>& events)
{
    std::string text;
    for (const InterferenceEvent& e : events)
        text += std::string(e.kind == InterferenceKind::Jamming ? "jamming" : "spoofing") +
                (e.level == InterferenceLevel::Critical ? " critical" : " warning") + " from " +
                std::to_string(e.startSeconds) + " to " + (e.endSeconds ? std::to_string(*e.endSeconds) : "open") +
                " bands " + std::to_string(e.bands) + " cues " + std::to_string(e.evidence.cues) + "\n";
    return text;
}

struct Scenario {
    const char* name;
    const char* options;
    bool jamming, spoofing;
    InterferenceLevel level; // the least the first event reaches
    double onset;            // seconds of run
};

class InterferenceScenario : public testing::TestWithParam<Scenario> {};

TEST_P(InterferenceScenario, GivesTheExpectedEvents)
{
    const Scenario& s = GetParam();
    const InterferenceRun run = WatchBytes(SimulatedRun(s.name, s.options, 150), ArrivalClock::EpochPerSecond);
    SCOPED_TRACE(Describe(run.events));
    bool jamming = false, spoofing = false;
    for (const InterferenceEvent& e : run.events) {
        (e.kind == InterferenceKind::Jamming ? jamming : spoofing) = true;
        EXPECT_GE(e.startSeconds, s.onset - 1);
    }
    EXPECT_EQ(jamming, s.jamming);
    EXPECT_EQ(spoofing, s.spoofing);
    if (run.events.empty())
        return;
    const InterferenceEvent& first = run.events.front();
    EXPECT_GE(first.level, s.level);
    // Opened within 5 s of the onset for jamming, 10 s for spoofing.
    ASSERT_FALSE(run.changes.empty());
    EXPECT_LE(first.startSeconds + 1, s.onset + (s.jamming ? 5 : 10));
}

const Scenario kScenarios[] = {
    {"jam7", "--jam 60,30,7", true, false, InterferenceLevel::Warning, 60},
    {"block-half", "--block 60,30,90-270", false, false, InterferenceLevel::Warning, 60},
    {"block-low", "--block 60,30,0-360,25", false, false, InterferenceLevel::Warning, 60},
    {"flat", "--spoof 60,60,flat", false, true, InterferenceLevel::Warning, 60},
    {"shift", "--spoof 60,60,shift,500", false, true, InterferenceLevel::Warning, 60},
    {"drift", "--spoof 60,60,drift,5", false, true, InterferenceLevel::Warning, 60},
    {"time", "--spoof 60,60,time,3", false, true, InterferenceLevel::Warning, 60},
    {"l1only", "--spoof 60,60,l1only", false, true, InterferenceLevel::Warning, 60},
};
INSTANTIATE_TEST_SUITE_P(Simulator, InterferenceScenario, testing::ValuesIn(kScenarios), [](const auto& info) {
    std::string name = info.param.name;
    std::erase(name, '-');
    return name;
});

TEST(InterferenceSimulator, JammingOnL1AloneOpensOnL1WithTheFixLostAndRegained)
{
    const InterferenceRun run =
        WatchBytes(SimulatedRun("jam12", "--jam 60,30,12,l1", 150), ArrivalClock::EpochPerSecond);
    SCOPED_TRACE(Describe(run.events));
    ASSERT_EQ(run.events.size(), 1u);
    const InterferenceEvent& e = run.events[0];
    EXPECT_EQ(e.kind, InterferenceKind::Jamming);
    EXPECT_EQ(e.level, InterferenceLevel::Critical);
    EXPECT_EQ(e.bands, BandBit(FrequencyBand::L1));
    EXPECT_LE(e.startSeconds, 60 + 5);
    ASSERT_TRUE(e.endSeconds);
    EXPECT_GE(*e.endSeconds, 90);
    EXPECT_LE(*e.endSeconds, 90 + 15);
    ASSERT_TRUE(e.fixLostAfter && e.fixRegainedAfter);
    EXPECT_LE(*e.fixLostAfter, 2);
    EXPECT_NEAR(*e.fixRegainedAfter, 30, 2);
}

TEST(InterferenceSimulator, AnHourOfThePlainRunHasNoEvent)
{
    const InterferenceRun run = WatchBytes(SimulatedRun("plain", "", 3600), ArrivalClock::EpochPerSecond);
    EXPECT_TRUE(run.events.empty()) << Describe(run.events);
}

// The real recordings.
TEST(InterferenceRecordings, TheLaboratorySpooferIsSeenOnceItTakesOverAndNotBefore)
{
    SKIP_WITHOUT_CAPTURES();
    const InterferenceRun run =
        WatchBytes(ReadFile((CaptureFolder() / "interference" / "lab-spoofer-genuine-then-spoofed.nmea").string()),
                   ArrivalClock::SentenceTime);
    SCOPED_TRACE(Describe(run.events));
    ASSERT_FALSE(run.changes.empty());
    EXPECT_EQ(run.changes.front().change, InterferenceWatch::Change::Opened);
    EXPECT_EQ(run.changes.front().event.kind, InterferenceKind::Spoofing);
    EXPECT_GT(run.changeLines.front(), 246);
    for (const InterferenceEvent& e : run.events)
        EXPECT_EQ(e.kind, InterferenceKind::Spoofing);
}

TEST(InterferenceRecordings, ThePhoneWalkHasNoEvent)
{
    SKIP_WITHOUT_CAPTURES();
    const InterferenceRun run =
        WatchBytes(ReadFile((CaptureFolder() / "interference" / "phone-walk-48min-clean.nmea").string()),
                   ArrivalClock::SentenceTime);
    EXPECT_TRUE(run.events.empty()) << Describe(run.events);
}

// What the captures show that looks like interference, by file and the receiver's UTC at the start.
struct CaptureEvent {
    const char* file;
    InterferenceKind kind;
    double startUtc;
};
const CaptureEvent kCaptureEvents[] = {
    // A dual-band receiver standing still (2024-06-09 00:07:03 UTC): C/N0 falls from 35 to 13
    // dB-Hz within four seconds on every band, system and quarter of the sky, the satellites at
    // 70 to 80 degrees too, and the fix goes for four seconds; meanwhile the receiver starts moving
    // at walking pace. Carried under a roof or covered by a hand, or a jammer passing by: NMEA alone
    // cannot tell them apart, and jamming is what such a fall is called.
    {"corpus.nmea", InterferenceKind::Jamming, 1717891623},
};

TEST(InterferenceRecordings, CapturesOfReceiversAndTheCorpusHaveOnlyTheEventsTheyShow)
{
    SKIP_WITHOUT_CAPTURES();
    std::vector<fs::path> files{CaptureFolder() / "corpus.nmea"};
    for (const auto& entry : fs::directory_iterator(CaptureFolder() / "receivers"))
        if (entry.path().extension() == ".nmea")
            files.push_back(entry.path());
    for (const fs::path& file : files) {
        const InterferenceRun run = WatchBytes(ReadFile(file.string()), ArrivalClock::SentenceTime);
        std::vector<CaptureEvent> expected;
        for (const CaptureEvent& e : kCaptureEvents)
            if (file.filename() == e.file)
                expected.push_back(e);
        ASSERT_EQ(run.events.size(), expected.size()) << file.filename().string() << ":\n" << Describe(run.events);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(run.events[i].kind, expected[i].kind);
            ASSERT_TRUE(run.events[i].startUtc);
            EXPECT_NEAR(*run.events[i].startUtc, expected[i].startUtc, 2);
            EXPECT_TRUE(run.events[i].endSeconds);
        }
    }
}

} // namespace
