// satlook-bench's judgement of figures: limits, the CSV, the per-satellite comparison, receivers
// merged across files, held receivers that move, and the status line's fit.
#include "tools/bench/HoldMotion.h"
#include "tools/bench/Limits.h"
#include "tools/bench/PerSatellite.h"
#include "tools/bench/ReportCsv.h"
#include "tools/bench/ReportMerge.h"
#include "tools/bench/StatusLine.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Checks the bench's judging and comparing code against hand-written JSON, literal satellite lists
// and seeded noise, mostly down to the exact string or figure. Object gives a bare receiver object
// for Judge. File sends its JSON through ParseResults and adds a label, which the CSV and merge
// tests then expect back in rows and messages. Each test builds its own input, so no state passes
// between them and their order does not matter.
QJsonObject Object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

// ParseResults is given only the text, so the label is set here afterwards. A parse failure is
// recorded without ending the test, which goes on with whatever was left in file.
ResultsFile File(const std::string& label, const char* json)
{
    ResultsFile file;
    std::string error;
    EXPECT_TRUE(ParseResults(json, file, error)) << error;
    file.label = label;
    return file;
}

} // namespace

TEST(BenchLimits, ParseTable)
{
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"ttff_cold_median_s<=35", true}, {"cep50_m<=2.5", true},        {"failed_starts<=0", true},
        {"top4_cn0_dbhz>=38", true},      {"ttff_connection_p90_s<=1e1", true},
        {"cep50_m<2.5", false},           {"cep50_m=2.5", false},        {"cep50_m<=", false},
        {"cep50_m<=2.5m", false},         {"cep50_m<=nan", false},       {"speed_m_s<=2", false},
        {"<=2", false},                   {"ttff_lukewarm_median_s<=2", false},
    };
    // Accepted limits have a known figure name, <= or >=, and a number that runs to the end of the
    // text, so "2.5m" is refused. "nan" needs refusing because every comparison with NaN is false,
    // so such a limit could not be met by any figure.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseLimit(c.text, error).has_value(), c.ok) << c.text << ": " << error;
    }
    std::string error;
    EXPECT_EQ(ParseLimit("top4_cn0_dbhz>=38.5", error)->Text(), "top4_cn0_dbhz>=38.5");
}

TEST(BenchLimits, JudgeMissesWhatFailsOrIsMissing)
{
    const QJsonObject receiver = Object(R"({"ttff_ms":{"cold":{"median":31000,"failures":1},
        "hot":{"median":900,"failures":2}},"accuracy":{"cep50_m":2.5},"signals":{"top4_cn0":37.9}})");
    std::string error;
    // Dereferences the result unchecked, so each text passed in this test has to be one that
    // ParseLimit accepts.
    const auto limit = [&](const char* text) { return *ParseLimit(text, error); };
    // Results hold milliseconds and limits seconds: 31000 ms is judged as 31 s. Both figures sit
    // exactly on their limits, so this pins that a limit includes its own value.
    EXPECT_TRUE(Judge(receiver, {limit("ttff_cold_median_s<=31"), limit("cep50_m<=2.5")}).Pass());
    // Four misses: 31 is over 30.9, 1 + 2 failures are over 2, 37.9 is under 38, and the receiver
    // has no vertical_95_m. The indexes below rely on missed keeping the order of the limits.
    const Verdict verdict = Judge(receiver, {limit("ttff_cold_median_s<=30.9"), limit("failed_starts<=2"),
                                             limit("top4_cn0_dbhz>=38"), limit("vertical_95_m<=5")});
    ASSERT_EQ(verdict.missed.size(), 4u);
    EXPECT_EQ(verdict.missed[0].figure, 31.0);
    EXPECT_EQ(verdict.missed[1].figure, 3.0); // failures of every start kind together
    EXPECT_EQ(verdict.missed[2].figure, 37.9);
    EXPECT_FALSE(verdict.missed[3].figure); // no figure misses the limit too
    std::string json;
    AppendVerdictJson(json, verdict);
    // rfind from position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(json.rfind(R"({"pass":false,"missed":[{"limit":"ttff_cold_median_s<=30.9","figure":31})", 0), 0u)
        << json;
    EXPECT_NE(json.find(R"({"limit":"vertical_95_m<=5","figure":null})"), std::string::npos) << json;
}

TEST(BenchCsv, CellsAreQuotedAndFormulasDisarmed)
{
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\", then", "\"say \"\"hi\"\", then\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2+3", "\"'-2+3\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"a=b", "\"a=b\""},
        {"", "\"\""},
    };
    // Every cell is quoted and inner quotes are doubled. A leading =, +, -, @ or tab gets an
    // apostrophe, because spreadsheet programs may run such a cell as a formula. Only the first
    // character counts, so "a=b" stays as it is.
    for (const auto& c : cases)
        EXPECT_EQ(CsvText(c.text), c.cell) << c.text;
}

TEST(BenchCsv, ARowPerReceiverRunAndStartKind)
{
    const std::vector<ResultsFile> files{File("a.json", R"({"campaign":{"starts":["cold","hot"]},"receivers":[
        {"source":"/dev/ttyACM0","name":"=left","note":"roof","ttff_ms":{"cold":{"runs":[30500,null]},
         "hot":{"runs":[1000,900]}},"by_start":{"cold":{"accuracy":{"cep50_m":1.25}},"hot":{"accuracy":{"cep50_m":2}}},
         "verdict":{"pass":false,"missed":[{"limit":"cep50_m<=1.5","figure":1.6}]}}]})")};
    const std::string csv = ResultsCsv(files);
    // The cells that all rows of this receiver share. The title starts with "#1" and needs no
    // apostrophe, while the bare name "=left" does. The verdict cell names the missed limit but
    // not its figure, 1.6.
    const std::string lead = "\"a.json\",\"#1 =left\",\"'=left\",\"/dev/ttyACM0\",\"roof\",\"fail: cep50_m<=1.5\",";
    EXPECT_NE(csv.find(lead + "1,\"cold\",30.5,1.25,"), std::string::npos) << csv;
    // The second cold run is null: its time cell stays empty, yet the CEP50 of the cold starts,
    // 1.25, still stands in the row.
    EXPECT_NE(csv.find(lead + "2,\"cold\",,1.25,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(lead + "2,\"hot\",0.9,2,"), std::string::npos) << csv;
    // Two runs of two start kinds make four rows; the fifth line end belongs to the header.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
}

TEST(BenchPerSatellite, SharedSatellitesComparedLoneOnesNamed)
{
    const SatelliteComparison c = CompareSatellites({
        {{"G12", "L1 C/A", 45}, {"G2", "L1 C/A", 40}, {"G7", "L1 C/A", 30}},
        {{"G2", "L1 C/A", 37}, {"G12", "L1 C/A", 45.5}, {"E5", "E1", 33}},
        {{"G2", "L1 C/A", 41}},
    });
    // G2 and G12 are seen by at least two receivers and get a row; E5 and G7 are seen by one each.
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].id, "G2"); // by number, not by text
    // One entry per receiver, in input order: the best C/N0 for G2 is 41, so 40, 37 and 41 lie 1,
    // 4 and 0 behind.
    EXPECT_EQ(c.rows[0].behindBest, (std::vector<std::optional<double>>{1.0, 4.0, 0.0}));
    EXPECT_EQ(c.rows[1].id, "G12");
    // The third receiver does not see G12, so it has no value rather than a 0, which would read as
    // the best.
    EXPECT_EQ(c.rows[1].behindBest, (std::vector<std::optional<double>>{0.5, 0.0, std::nullopt}));
    ASSERT_EQ(c.seenByOne.size(), 2u);
    EXPECT_EQ(c.seenByOne[0].id, "E5");
    EXPECT_EQ(c.seenByOne[0].receiver, 1u);
    EXPECT_EQ(c.seenByOne[1].id, "G7");
}

TEST(BenchMerge, OneCampaignsReceiverListedOnceAndDifferencesAreProblems)
{
    const char* a = R"({"campaign":{"started":"2026-01-01T10:00:00Z","reference":null},
        "receivers":[{"source":"/dev/a"},{"source":"/dev/b"}]})";
    const char* moved = R"({"campaign":{"started":"2026-01-02T10:00:00Z","reference":{"lat":1,"lon":2}},
        "receivers":[{"source":"/dev/a"}]})";
    const char* replayed = R"({"campaign":{"reference":null},"receivers":[{"source":"/dev/a"},{"source":"/dev/a"}]})";
    const std::vector<ResultsFile> files{File("a.json", a), File("copy.json", a), File("moved.json", moved),
                                         File("r1.json", replayed), File("r2.json", replayed)};
    const MergedReceivers merged = MergeReceivers(files);
    // The copy's two are the same; another campaign's, and campaigns without a start time, are not.
    EXPECT_EQ(merged.columns.size(), 7u);
    // The files list 2 + 2 + 1 + 2 + 2 = 9 receivers; the two from copy.json are left out and 7
    // columns remain.
    EXPECT_EQ(merged.leftOut.size(), 2u);
    // The start times differ as well, but only the reference counts as a problem.
    ASSERT_EQ(merged.Problems().size(), 1u);
    EXPECT_EQ(merged.Problems()[0].rfind("the campaigns differ in reference: the mean position in a.json and copy.json and "
                                         "r1.json and r2.json, 1.0000000, 2.0000000 in moved.json",
                                         0),
              0u)
        << merged.Problems()[0];
    // The index counts from 0 and the title from 1; without a name, the last part of the source
    // path is used.
    EXPECT_EQ(ReceiverTitle(1, merged.columns[1].receiver), "#2 b");
}

TEST(BenchHoldMotion, NoiseStandsStillWalkingMoves)
{
    const GeoPoint origin{48.5, 11.25, std::nullopt};
    // A degree of longitude is shorter by the cosine of the latitude, about 0.66 here, hence the
    // division below that keeps the noise at 6 m in both directions.
    const double metresPerDegree = 111195.0;
    // The fixed seed repeats the same noise on every run with a given standard library.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 6.0);
    for (int trial = 0; trial < 1000; ++trial) {
        HoldMotion still;
        for (int i = 0; i < 7; ++i)
            still.Add(i * 200, {origin.latitude + noise(random) / metresPerDegree,
                                origin.longitude + noise(random) / (metresPerDegree * std::cos(48.5 * std::numbers::pi / 180)),
                                std::nullopt});
        EXPECT_FALSE(still.MovedMetres()) << trial;
    }
    HoldMotion walking, slow;
    for (int i = 0; i < 10; ++i) {
        // Nine steps of 2 m end 18 m from the start; the noise is cut to 0.6 m so that it stays
        // within the 1 m tolerance below.
        walking.Add(i * 200, {origin.latitude + (i * 2.0 + noise(random) * 0.1) / metresPerDegree, origin.longitude});
        slow.Add(i * 200, {origin.latitude + i * 0.5 / metresPerDegree, origin.longitude});
    }
    ASSERT_TRUE(walking.MovedMetres());
    EXPECT_NEAR(*walking.MovedMetres(), 18.0, 1.0);
    EXPECT_FALSE(slow.MovedMetres()) << "4.5 m is within kMovingMetres";
    EXPECT_EQ(walking.Fixes(), 10);
}

TEST(BenchStatusLine, FitsTheColumnsGiven)
{
    const std::string line = "run 1/3 cold 12.3 s | left: fix 3.1 s | right: waiting \u2013 | third: holding";
    EXPECT_EQ(FitToColumns(line, 200), line);
    // The result is 19 columns wide, ellipsis included: one column of the 20 stays free.
    const std::string cut = FitToColumns(line, 20);
    EXPECT_EQ(cut, "run 1/3 cold 12.3 \u2026");
    // The dash takes three bytes in UTF-8 but one column, so counting bytes would cut too early or
    // split it.
    const std::string dash = FitToColumns(line, 58); // cut right after the dash: a whole character
    EXPECT_EQ(dash, "run 1/3 cold 12.3 s | left: fix 3.1 s | right: waiting \u2013\u2026");
    EXPECT_EQ(FitToColumns(line, 1), "");
    EXPECT_EQ(TerminalColumns(-1), 80);
}
