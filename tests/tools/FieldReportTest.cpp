// The monitor's field figures, fed line by line with the ticks the test chooses.
#include "NmeaLines.h"
#include "ReceivedLines.h"

#include "JsonValue.h"

#include "gps/sky/NmeaDecoder.h"
#include "tools/monitor/FieldReport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// GGA tells a fix by its quality field, 0 or 1 here, and RMC by A or V. The last one has the GN
// talker, which the default mode does not decode although its fix counts.
const std::u16string kGgaNoFix = WithChecksum(u"$GPGGA,120000.00,,,,,0,00,,,M,,M,,");
const std::u16string kGgaFix = WithChecksum(u"$GPGGA,120001.00,4807.038,N,01131.000,E,1,07,1.0,545.4,M,46.9,M,,");
const std::u16string kRmcNoFix = WithChecksum(u"$GPRMC,120000.00,V,,,,,,,150624,,,N");
const std::u16string kGnRmcFix = WithChecksum(u"$GNRMC,120001.00,A,4807.038,N,01131.000,E,0.1,0.0,150624,,,A");

// One step of a run: an event at a tick, or a line that arrived then.
struct Step {
    // ColdStartAsked and ColdStartFailed: a cold start being written, and its write failing.
    enum Kind { Open, Close, ColdStart, ColdStartAsked, ColdStartFailed, Line } kind;
    // Milliseconds in 32 bits that may wrap. The steps are played in the order listed, whatever
    // their ticks, so an event can be reported after lines that bear a later tick.
    std::uint32_t tick;
    std::u16string line = {};
};

// One fix as the report returned it. The defaulted comparison lets a whole run be checked at once,
// so a fix too many, one missing or a wrong order fails.
struct FixLine {
    std::uint32_t ttffMs;
    FieldReport::After after;
    bool operator==(const FixLine&) const = default;
};

// The lines are decoded in the all-systems mode when allSystems.
std::vector<FixLine> Play(FieldReport& report, const std::vector<Step>& steps, bool allSystems = false)
{
    std::vector<FixLine> fixes;
    // One reader serves the whole run, so what it decoded earlier carries over to later lines. The
    // report belongs to the caller, who can ask it for the summary afterwards.
    ReceivedLines lines(allSystems);
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Open: report.PortOpened(step.tick); break;
        case Step::Close: report.PortClosed(step.tick); break;
        case Step::ColdStart: report.ColdStartSent(step.tick); break;
        case Step::ColdStartAsked: report.ColdStartRequested(step.tick); break;
        case Step::ColdStartFailed: report.ColdStartFailed(); break;
        case Step::Line:
            lines.Line(step.line, [&](const ReceivedLine& line) {
                // The fix is set on the line that ends a wait; further lines with a fix add
                // nothing until a cold start begins a new wait.
                if (const auto fix = report.Line(line, step.tick).fix)
                    fixes.push_back({fix->ttffMs, fix->after});
            });
        }
    }
    return fixes;
}

TEST(FieldReport, TimeToFirstFixAfterTheStartAndEachColdStart)
{
    using enum FieldReport::After;
    // The sum of kGgaFix is 61, so the 0 put in last place makes it wrong.
    const std::u16string badChecksum = kGgaFix.substr(0, kGgaFix.size() - 1) + u'0';
    // Its checksum is 6D, so "6d" is the right sum in lower case.
    std::u16string lowerCase = WithChecksum(u"$GPGGA,120002.00,4807.038,N,01131.000,E,1,08,1.0,545.4,M,46.9,M,,");
    // The case needs a sum that ends in a letter. If the sentence were changed and its sum ended
    // in a digit, the next line would make a wrong sum and no longer a lower-case one.
    ASSERT_EQ(lowerCase.back(), u'D');
    lowerCase.back() = u'd';
    // Each expected time is the tick of the fix less the tick the wait counts from. In the first
    // case that is 4000 - 1000 = 3000. With two cold starts, the fix at 5100 is passed over, the
    // loss at 6000 arms the wait and 8000 - 5000 = 3000 follows. Where the write ends late, 3000 -
    // 100 = 2900 counts from the request, and the end reported afterwards for tick 150 starts no
    // second wait; the next one gives 7200 - 4200 = 3000. Over the wrap, 0x1000 + 0x800 = 0x1800.
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<FixLine> expected;
    } cases[] = {
        {"from the opening to the first sentence with a fix, of any talker",
         {{Step::Open, 1000},
          {Step::Line, 1500, kGgaNoFix},
          {Step::Line, 1600, kRmcNoFix},
          {Step::Line, 4000, kGnRmcFix},
          {Step::Line, 5000, kGgaFix}},
         {{3000, Start}}},
        {"a GGA with quality above 0 is a fix; lines without a checksum, with a wrong or a lower-case one are not",
         {{Step::Open, 0},
          {Step::Line, 100, u"$GPGGA,1,2,N,3,E,1,05,1,1,M,,M,,"},
          {Step::Line, 200, badChecksum},
          {Step::Line, 300, lowerCase},
          {Step::Line, 2500, kGgaFix}},
         {{2500, Start}}},
        {"after a cold start, fixes sent before the reset are passed over until the fix is lost",
         {{Step::Open, 0},
          {Step::Line, 2000, kGgaFix},
          {Step::ColdStart, 5000},
          {Step::Line, 5100, kGnRmcFix},
          {Step::Line, 6000, kRmcNoFix},
          {Step::Line, 8000, kGgaFix},
          {Step::ColdStart, 9000},
          {Step::Line, 9200, kGgaNoFix},
          {Step::Line, 12400, kGnRmcFix}},
         {{2000, Start}, {3000, ColdStart}, {3400, ColdStart}}},
        {"a cold start before the first fix takes the place of the start",
         {{Step::Open, 0}, {Step::ColdStart, 500}, {Step::Line, 600, kGgaNoFix}, {Step::Line, 3500, kGgaFix}},
         {{3000, ColdStart}}},
        {"lines handed on before the write is heard to have ended count after the cold start; the wait "
         "then counts from the write's end",
         {{Step::Open, 0},
          {Step::ColdStartAsked, 100},
          {Step::Line, 200, kGgaNoFix},
          {Step::Line, 3000, kGgaFix},
          {Step::ColdStart, 150},
          {Step::ColdStartAsked, 4000},
          {Step::Line, 4100, kGgaNoFix},
          {Step::ColdStart, 4200},
          {Step::Line, 7200, kGgaFix}},
         {{2900, ColdStart}, {3000, ColdStart}}},
        {"a cold start whose write failed gives the wait before it back",
         {{Step::Open, 0},
          {Step::ColdStartAsked, 100},
          {Step::ColdStartFailed, 1200},
          {Step::Line, 1300, kGgaNoFix},
          {Step::Line, 2000, kGgaFix}},
         {{2000, Start}}},
        {"reopening the port keeps the wait of the first opening",
         {{Step::Open, 0},
          {Step::Line, 100, kGgaNoFix},
          {Step::Close, 6000},
          {Step::Open, 7500},
          {Step::Line, 9000, kGgaFix}},
         {{9000, Start}}},
        {"the tick count may wrap during the wait",
         {{Step::Open, 0xFFFFF000u}, {Step::Line, 0x00000800u, kGgaFix}},
         {{0x1800, Start}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new report for each case, since a wait left open would run on into the next.
        FieldReport report;
        EXPECT_EQ(Play(report, c.steps), c.expected);
    }
}

// A GSV of four satellites with the given signals, "" for a satellite without one.
std::u16string Gsv(const char16_t* a, const char16_t* b, const char16_t* c, const char16_t* d)
{
    // The sentence announces four satellites whatever the arguments, so an empty one is in view
    // but has no signal. With fewer than four signals an epoch has no top-four figure.
    return WithChecksum(std::u16string(u"$GPGSV,1,1,04,01,40,010,") + a + u",02,40,020," + b + u",03,40,030," + c +
                        u",04,40,040," + d);
}

TEST(FieldReport, SummaryOfTheRun)
{
    // Quality 0 with 09 satellites: the nine must not count as used, so the maximum stays at the 7
    // of kGgaFix.
    const std::u16string ggaNineNoFix = WithChecksum(u"$GPGGA,120000.00,,,,,0,09,,,M,,M,,");
    FieldReport report;
    Play(report, {{Step::Open, 1000},
                  {Step::Line, 1100, ggaNineNoFix},                  // 9 tracked, none used: no fix
                  {Step::Line, 1200, Gsv(u"40", u"30", u"20", u"")}, // three signals
                  {Step::Line, 1300, kRmcNoFix},                     // epoch without four signals
                  {Step::Line, 3000, kGgaFix},                       // fix from 3000, 7 used
                  {Step::Line, 3100, Gsv(u"40", u"30", u"20", u"10")},
                  {Step::Line, 3200, kGnRmcFix}, // any talker's RMC is an epoch: 25
                  {Step::Line, 3300, WithChecksum(u"$GPRMC,120002,A,4807.038,N,01131.000,E,0.1,0.0,150624,,")}, // 25
                  {Step::Line, 3400, Gsv(u"44", u"42", u"40", u"38")},
                  {Step::Line, 3500, WithChecksum(u"$GPRMC,120003,A,4807.038,N,01131.000,E,0.1,0.0,150624,,")}, // 41
                  {Step::Line, 4000, u"$GPGSA,A,3,01,02,03,04,,,,,,,,,2.0,1.0,1.7*00"}, // wrong sum
                  {Step::Line, 4100, u"$PSRF,noise"},                                   // no sum
                  {Step::Line, 4200, u""},
                  {Step::Line, 4300, u"noise"},
                  {Step::Line, 5000, kRmcNoFix}, // fix lost after 2000 ms; 41 again
                  {Step::Line, 6000, kGgaFix},   // fix again until the port closes: 1000 ms
                  {Step::Close, 7000}});
    // The port closes at 7000, but the run is measured up to the tick given here: 11000 - 1000 is
    // 10 seconds. The fix held from 3000 to 5000 and from 6000 to 7000, which makes 3000 / 10000 =
    // 0.3.
    const auto summary = ParseJson(report.SummaryJson(11000));
    ASSERT_TRUE(summary);
    const JsonValue& s = *summary;
    EXPECT_EQ(s["msg"].string, u"summary");
    EXPECT_EQ(s["seconds"].number, 10.0);
    // Every line counts, the empty one and the noise included. Ten are decoded: the fifteen less
    // the GN sentence, the two that fail the checksum, the empty line and "noise". The last two
    // have no "$" and are not counted as checksum failures.
    EXPECT_EQ(s["lines"].number, 15);
    EXPECT_EQ(s["decoded"].number, 10);
    EXPECT_EQ(s["checksum_failures"].number, 2);
    EXPECT_EQ(s["fix_share"].number, 0.3);
    EXPECT_EQ(s["top4_snr"].number, 33.0); // (25 + 25 + 41 + 41) / 4
    EXPECT_EQ(s.object.count("top4_snr_by_system"), 0u) << "only in the all-systems mode";
    EXPECT_EQ(s["max_used"].number, 7);
}

TEST(FieldReport, SummaryOfARunWithoutSignals)
{
    FieldReport report;
    Play(report, {{Step::Open, 0}, {Step::Line, 100, kRmcNoFix}});
    // Comparing the whole text fixes the order of the members and the form of the numbers, such as
    // 2 and not 2.0. Figures without samples are null, while counts, times and shares are 0. The
    // lone RMC counts as a decoded line but adds no epoch under "fix".
    EXPECT_EQ(report.SummaryJson(2000),
              R"({"msg":"summary","seconds":2,"lines":1,"decoded":1,"checksum_failures":0,)"
              R"("fix_share":0,"top4_snr":null,"max_used":0,)"
              R"("accuracy":{"reference":"mean","samples":0,"cep50_m":null,"cep95_m":null,)"
              R"("drms2_m":null,"sigma_e_m":null,"sigma_n_m":null,"sigma_u_m":null,)"
              R"("mean_lat":null,"mean_lon":null,"vertical_mean_m":null,"vertical_95_m":null},)"
              R"("fix":{"epochs":0,"fix_epochs":0,"epoch_fix_share":0,"seconds_none":0,)"
              R"("seconds_2d":0,"seconds_3d":0},)"
              R"("signals":{"top4_cn0":null,"top4_cn0_by_system":{},"median_used":null,)"
              R"("median_in_view":null,"median_hdop":null,"median_pdop":null},)"
              R"("interference":{"state":"clear","seconds":{"clear":0,"jamming_warning":0,"jamming_critical":0,)"
              R"("spoofing_warning":0,"spoofing_critical":0},"events":[],"receiver_reports":[]}})");
}

TEST(FieldReport, SignalFiguresOfEverySystemInTheAllSystemsMode)
{
    FieldReport report;
    // A satellite counts once, with its strongest signal: G1 rises from 40 to 46, so GPS gives (46
    // + 30 + 20 + 10) / 4 = 26.5. GLONASS gives (30 + 30 + 30 + 34) / 4 = 31. Galileo has three
    // signals at the first epoch and is left out there; the second gives (50 + 50 + 50 + 30) / 4 =
    // 45, and its mean covers that epoch alone. Over all systems the best four are 50, 50, 50 and
    // 46 both times, or 49.
    Play(report,
         {{Step::Open, 0},
          {Step::Line, 100, WithChecksum(u"$GPGSV,1,1,04,01,40,010,40,02,40,020,30,03,40,030,20,04,40,040,10,1")},
          {Step::Line, 110, WithChecksum(u"$GPGSV,1,1,02,01,40,010,46,02,40,020,,8")}, // L5: G1 at 46 now
          {Step::Line, 120, WithChecksum(u"$GLGSV,1,1,04,65,40,010,30,66,40,020,30,67,40,030,30,68,40,040,34")},
          {Step::Line, 130, WithChecksum(u"$GAGSV,1,1,03,01,40,010,50,02,40,020,50,03,40,030,50,7")},
          {Step::Line, 200, kGnRmcFix}, // G 26.5, R 31, E three signals only; all: 50 50 50 46 = 49
          {Step::Line, 300, WithChecksum(u"$GAGSV,1,1,04,01,40,010,50,02,40,020,50,03,40,030,50,04,40,040,30,7")},
          {Step::Line, 400, kGnRmcFix}}, // G 26.5, R 31, E 45; all 49
         true);
    const auto summary = ParseJson(report.SummaryJson(1000));
    ASSERT_TRUE(summary);
    EXPECT_EQ((*summary)["top4_snr"].number, 49.0);
    const std::string json = report.SummaryJson(1000);
    const std::size_t at = json.find(R"("top4_snr_by_system")");
    // The object holds plain numbers, so the first closing brace after its name ends it. Comparing
    // the text also checks the order G, R, E, which parsed members would not show.
    EXPECT_EQ(json.substr(at, json.find('}', at) + 1 - at), R"("top4_snr_by_system":{"G":26.5,"R":31,"E":45})");
}

TEST(FieldReport, FixLineAsPrinted)
{
    // The time is printed as whole milliseconds, and the kind of start as a lower-case word, with
    // a hyphen in "cold-start".
    EXPECT_EQ(FieldReport::FixJson({2811, FieldReport::After::Start}),
              R"({"msg":"fix","ttff_ms":2811,"after":"start"})");
    EXPECT_EQ(FieldReport::FixJson({3212, FieldReport::After::ColdStart}),
              R"({"msg":"fix","ttff_ms":3212,"after":"cold-start"})");
}

} // namespace
