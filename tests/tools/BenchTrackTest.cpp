// One receiver's campaign figures, fed line by line at the campaign times the test chooses.
#include "NmeaLines.h"
#include "ReceivedLines.h"

#include "tools/bench/ReceiverTrack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// A GGA at the given second of the day, with or without a fix.
std::u16string Gga(int second, bool fix)
{
    // The second fills two digits of a time that starts at 12:00, so it has to stay below 60; the
    // callers here reach 20 at most. A fix shows as quality 1 with a position, its absence as
    // quality 0 with empty fields.
    char text[128];
    if (fix)
        std::snprintf(text, sizeof text, "$GPGGA,1200%02d.00,4807.038,N,01131.000,E,1,07,1.0,545.4,M,46.9,M,,", second);
    else
        std::snprintf(text, sizeof text, "$GPGGA,1200%02d.00,,,,,0,00,,,M,,M,,", second);
    return WithChecksum(std::u16string(text, text + std::char_traits<char>::length(text)));
}

struct TimedLine {
    std::int64_t ms;
    std::u16string line;
};

TEST(BenchTrack, TimeToFirstFixOfAStep)
{
    const BenchStep cold{1, StartKind::Cold, 10000, true};
    // Times are on the campaign clock and the result counts from the step's start: 13500 - 10000 =
    // 3500 in the first case, 900 - 500 = 400 from the connection. With a timeout of 10000 the
    // last moment that counts is 10000 + 10000 = 20000, so a fix at 20001 gives no time.
    const struct {
        const char* what;
        BenchStep step;
        std::vector<TimedLine> lines;
        std::optional<std::int64_t> ttff;
    } cases[] = {
        {"a fix sent before the receiver restarted does not count; the first after a fixless one does",
         cold,
         {{10100, Gga(1, true)}, {11000, Gga(2, false)}, {13500, Gga(3, true)}},
         3500},
        {"a fix after the timeout is a failure", cold, {{10100, Gga(1, false)}, {20001, Gga(2, true)}}, std::nullopt},
        {"a fix at the timeout counts", cold, {{10100, Gga(1, false)}, {20000, Gga(2, true)}}, 10000},
        {"a start whose reset did not go out has no time",
         {1, StartKind::Warm, 10000, false},
         {{10100, Gga(1, false)}, {12000, Gga(2, true)}},
         std::nullopt},
        {"from the connection, the first fix counts at once",
         {0, std::nullopt, 500, false},
         {{900, Gga(1, true)}},
         400},
        {"a line with a wrong checksum is no fix",
         cold,
         {{10100, Gga(1, false)}, {11000, Gga(2, true).substr(0, Gga(2, true).size() - 1) + u'0'}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh track and line reader for each case keep one case's fix state out of the next.
        // The hold is 2000 ms and the timeout 10000 ms.
        ReceiverTrack track(std::nullopt, 2000, 10000);
        ReceivedLines lines;
        track.BeginStep(c.step);
        for (const TimedLine& l : c.lines)
            lines.Line(l.line, [&](const ReceivedLine& line) { track.Line(line, l.ms); });
        track.Finish();
        EXPECT_EQ(track.Steps().back().TtffMs(), c.ttff);
    }
}

TEST(BenchTrack, HoldsGatherFiguresPerStartKindAndNothingBetween)
{
    ReceiverTrack track(std::nullopt, 3000, 10000);
    ReceivedLines lines;
    track.BeginStep({0, std::nullopt, 0, false});
    int second = 0;
    std::int64_t ms = 0;
    // Fixes from the connection on (not held), then a cold start at 5 s: two seconds without a fix,
    // then fixes once a second for eight seconds, of which the hold takes three.
    auto epoch = [&](bool fix) {
        lines.Line(Gga(second++, fix), [&](const ReceivedLine& line) { track.Line(line, ms); });
        ms += 1000;
    };
    for (int i = 0; i < 5; ++i)
        epoch(true);
    // The epochs at 5000 and 6000 have no fix and the one at 7000 has, so the hold runs from 7000
    // up to, but not including, 10000 and takes the epochs at 7000, 8000 and 9000.
    track.BeginStep({1, StartKind::Cold, 5000, true});
    epoch(false);
    epoch(false);
    EXPECT_FALSE(track.Steps().back().firstFixMs);
    for (int i = 0; i < 8; ++i)
        epoch(true);
    // firstFixMs is a time on the campaign clock, while TtffMs counts from the step's start: 7000
    // here, 7000 - 5000 = 2000 there.
    EXPECT_EQ(track.Steps().back().firstFixMs, 7000);
    EXPECT_FALSE(track.StepDone(9999));
    EXPECT_TRUE(track.StepDone(10000));
    // By now ms is 15000, the step's own start. The fixless epoch lets the fix at 16000 count, and
    // the hold takes 16000, 17000 and 18000.
    track.BeginStep({1, StartKind::Hot, 15000, true});
    epoch(false);
    for (int i = 0; i < 5; ++i)
        epoch(true);
    track.Finish();

    EXPECT_EQ(track.Steps()[1].TtffMs(), 2000);
    EXPECT_EQ(track.Steps()[2].TtffMs(), 1000);
    const FixFigures cold = track.Holds(StartKind::Cold).Fix(0);
    EXPECT_EQ(cold.epochs, 3u);
    EXPECT_DOUBLE_EQ(cold.seconds[static_cast<int>(FixKind::ThreeD)], 3.0);
    EXPECT_DOUBLE_EQ(cold.seconds[static_cast<int>(FixKind::None)], 0.0);
    const FixFigures hot = track.Holds(StartKind::Hot).Fix(0);
    EXPECT_EQ(hot.epochs, 3u);
    EXPECT_EQ(track.Holds(StartKind::Warm).Fix(0).epochs, 0u);
    const FixFigures all = track.AllHolds().Fix(0);
    EXPECT_EQ(all.epochs, 6u);
    EXPECT_DOUBLE_EQ(all.seconds[static_cast<int>(FixKind::ThreeD)], 6.0);
    EXPECT_EQ(track.HoldFixes().size(), 6u);
}

TEST(BenchTrack, PlotsStayBoundedAndEven)
{
    ReceiverTrack track(std::nullopt, 1000000000, 10000);
    ReceivedLines lines;
    track.BeginStep({1, StartKind::Cold, 0, false});
    // More than three times the cap forces thinning. The size must end between half the cap and
    // just below it, so neither stopping at the cap nor thinning to a handful passes.
    const std::size_t epochs = 3 * ReceiverTrack::kMaxDeviationPoints + 17;
    for (std::size_t i = 0; i < epochs; ++i)
        lines.Line(Gga(static_cast<int>(i % 2), true),
                   [&](const ReceivedLine& line) { track.Line(line, static_cast<std::int64_t>(i) * 100); });
    track.Finish();
    EXPECT_LT(track.HoldFixes().size(), ReceiverTrack::kMaxDeviationPoints);
    EXPECT_GE(track.HoldFixes().size(), ReceiverTrack::kMaxDeviationPoints / 2);
}

} // namespace
