// The site survey fed tables of epochs: the cell edges, the marks, the score, the curve and the
// thinned history.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "gps/stats/SiteSurvey.h"

namespace {

// Builds artificial skies second by second, feeds them to a SiteSurvey or a bare SignalHistory and
// compares what is read back with figures worked out by hand. EpochAt supplies the time of an
// epoch and SkyOf the satellites in it, and the two go together into survey.Epoch. The
// SiteSurveyMarks fixture fills one survey with a pattern of good and bad cells, which its tests
// read for marks, sectors, score, curve and restoring; the other tests build their own small
// input. Time runs forward throughout, apart from one reading that steps back on purpose.
constexpr double kStartUtc = 1772878502; // 2026-03-07 10:15:02

// A satellite's place in degrees and its C/N0 in dB. A cn0 of 0 means listed without a signal,
// which the survey counts as unreported and not as tracked.
struct Placed {
    double azimuth, elevation, cn0;
};

// One epoch at second `t`.
FieldEpoch EpochAt(int t)
{
    FieldEpoch e;
    // Tick and UTC both come from t, so the two clocks advance in step: t = 2 gives tick 2000 and
    // kStartUtc + 2.
    e.tickMs = 1000u * static_cast<std::uint32_t>(t);
    e.fix = FixKind::ThreeD;
    e.utc = kStartUtc + t;
    return e;
}

// GPS satellites numbered from `firstNumber` on where `placed` puts them (L1 only).
GnssSatelliteList SkyOf(const std::vector<Placed>& placed, int firstNumber = 1)
{
    GnssSatelliteList sky;
    for (const Placed& p : placed) {
        GnssSatellite& s = sky.entries[sky.nCount];
        // s was bound to the free slot before nCount goes up, so slot and number stay in step:
        // with firstNumber 37 the first satellite is entries[0], number 37, and nCount becomes 1.
        s.nNumber = firstNumber + sky.nCount++;
        s.dAzimuth = p.azimuth;
        s.dElevation = p.elevation;
        s.dSnr = p.cn0;
        s.bHasPosition = true;
    }
    return sky;
}

TEST(SiteSurveyCells, EdgesOfAzimuthAndElevation)
{
    struct Case {
        double azimuth, elevation;
        std::optional<SkyCellIndex> cell;
    };
    // Azimuth wraps by whole turns (725 - 720 = 5, column 0), while an elevation outside 0 to 90
    // has no cell. Adding 360 to -1e-18 rounds to exactly 360, which must land in column 0 and not
    // in a column 36 past the end.
    const Case cases[] = {
        {0, 10, SkyCellIndex{0, 1}},
        {359.9, 10, SkyCellIndex{35, 1}},
        {360, 10, SkyCellIndex{0, 1}},
        {-0.1, 10, SkyCellIndex{35, 1}},
        {-1e-18, 10, SkyCellIndex{0, 1}}, // a turn of a tiny negative azimuth is north
        {725, 10, SkyCellIndex{0, 1}},
        {9.999, 10, SkyCellIndex{0, 1}},
        {10, 10, SkyCellIndex{1, 1}},
        {45, 0, SkyCellIndex{4, 0}},
        {45, 79.99, SkyCellIndex{4, 7}},
        {45, 80, SkyCellIndex{4, 8}},
        {45, 90, SkyCellIndex{4, 8}}, // the zenith is in the top row
        {45, -0.1, std::nullopt},
        {45, 90.1, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), 10, std::nullopt},
        {45, std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "azimuth " << c.azimuth << " elevation " << c.elevation);
        const auto cell = SkyCellOf(c.azimuth, c.elevation);
        // Stops the test on a mismatch, so that both optionals hold a value where they are
        // dereferenced below.
        ASSERT_EQ(cell.has_value(), c.cell.has_value());
        if (cell) {
            EXPECT_EQ(*cell, *c.cell);
        }
    }
}

TEST(SiteSurveyCells, EpochsCountWhereTheSatellitesStandAndLeaveOutTheGround)
{
    SiteSurvey survey;
    // Two satellites stand on either side of north, one at the zenith, one below the horizon and
    // one is listed without a signal.
    const auto sky = SkyOf({{359.9, 20, 40}, {0, 20, 41}, {90, 90, 45}, {180, -3, 30}, {200, 30, 0}});
    for (int t = 0; t < 3; ++t)
        survey.Epoch(EpochAt(t), sky);

    struct Case {
        SkyCellIndex cell;
        std::uint32_t passes, listed, tracked, unreported;
        std::optional<double> mean;
    };
    const Case cases[] = {
        {{35, 2}, 1, 3, 3, 0, 40.0},         {{0, 2}, 1, 3, 3, 0, 41.0},          {{9, 8}, 1, 3, 3, 0, 45.0},
        {{20, 3}, 1, 3, 0, 3, std::nullopt}, {{18, 0}, 0, 0, 0, 0, std::nullopt}, // below the horizon: nowhere
    };
    // Summing over the whole grid shows that the satellite at -3 degrees was not counted in some
    // other cell: four satellites above the horizon times three epochs make 12.
    std::uint32_t listed = 0;
    for (int row = 0; row < kElevationCells; ++row)
        for (int column = 0; column < kAzimuthCells; ++column)
            listed += survey.Counts(FrequencyBand::L1, {column, row}).listed;
    EXPECT_EQ(listed, 12u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell.azimuth << "," << c.cell.elevation);
        const SkyCellFigures f = survey.Cell(FrequencyBand::L1, c.cell);
        EXPECT_EQ(f.passes, c.passes);
        EXPECT_EQ(f.listed, c.listed);
        EXPECT_EQ(f.tracked, c.tracked);
        EXPECT_EQ(f.unreported, c.unreported);
        EXPECT_EQ(f.cn0Mean, c.mean);
        EXPECT_EQ(f.seen, c.listed > 0);
    }
    EXPECT_EQ(survey.BandsSeen(), 1u << static_cast<int>(FrequencyBand::L1));
}

TEST(SiteSurveyCells, ASatelliteComingBackAfterAGapIsANewPass)
{
    SiteSurvey survey;
    const auto sky = SkyOf({{100, 50, 40}});
    survey.Epoch(EpochAt(0), sky);
    survey.Epoch(EpochAt(1), sky);
    // The satellite was last seen at second 1, so this epoch comes kPassGap + 1 seconds later,
    // just past the gap. Seconds 0 and 1 form the first pass, this epoch the second.
    survey.Epoch(EpochAt(1 + static_cast<int>(SiteSurvey::kPassGap) + 1), sky);
    EXPECT_EQ(survey.Cell(FrequencyBand::L1, {10, 5}).passes, 2u);
}

// The sky above 10 degrees with a satellite in every cell, row by row, kJudgedListings epochs each,
// then another (two passes, so each cell's C/N0 is read against the curve):
// C/N0 rising with elevation and spreading by 2 dB across azimuth; three cells in the north-east
// below 40 degrees lose their signals, one cell at 180 degrees reads 12 dB low and one at 270
// degrees swings by +-10 dB.
class SiteSurveyMarks : public testing::Test {
protected:
    // The C/N0 of the satellite in one cell at one epoch of a pass. The normal value in row 5 is
    // 40, 41 or 42 depending on the column, so the low cell at column 18 reads 40 - 12 = 28. In
    // row 6 the swinging cell at column 27 alternates between 52 and 32 around its normal 42.
    static double Cn0(int column, int row, int epoch)
    {
        const double normal = 30 + 2 * row + column % 3;
        if (column >= 3 && column <= 5 && row >= 1 && row <= 3)
            return 0;
        if (column == 18 && row == 5)
            return normal - 12;
        if (column == 27 && row == 6)
            return normal + (epoch % 2 == 0 ? 10 : -10);
        return normal;
    }

    // Fills one row at a time, with t running on across rows and passes so that time never
    // repeats. Row 0 gets no satellites, which the tests rely on for unseen cells and an empty
    // curve bin.
    void SetUp() override
    {
        int t = 0;
        for (int row = 1; row < kElevationCells; ++row)
            for (int pass = 0; pass < 2; ++pass)
                for (int epoch = 0; epoch < static_cast<int>(SiteSurvey::kJudgedListings); ++epoch, ++t) {
                    std::vector<Placed> placed;
                    // The added 5 degrees put each satellite in the middle of its cell, away from
                    // the edges.
                    for (int column = 0; column < kAzimuthCells; ++column)
                        placed.push_back({column * 10.0 + 5, row * 10.0 + 5, Cn0(column, row, epoch)});
                    // The second pass uses numbers 37 to 72 where the first used 1 to 36.
                    // Different satellites start a pass of their own in the cell without a wait of
                    // kPassGap.
                    survey.Epoch(EpochAt(t), SkyOf(placed, 1 + pass * kAzimuthCells));
                }
    }

    // The solid angle of an elevation band is proportional to the difference of the sines of its
    // edges. The factor for a cell's width in azimuth is the same for each cell and cancels in the
    // score's ratio.
    static double Weight(double from, double to)
    {
        return std::sin(to * std::numbers::pi / 180) - std::sin(from * std::numbers::pi / 180);
    }

    SiteSurvey survey;
};

TEST_F(SiteSurveyMarks, CellsAreMarkedWhereSignalsAreLostLowOrSwinging)
{
    for (int row = 0; row < kElevationCells; ++row)
        for (int column = 0; column < kAzimuthCells; ++column) {
            SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
            const SkyCellFigures f = survey.Cell(FrequencyBand::L1, {column, row});
            const bool lost = column >= 3 && column <= 5 && row >= 1 && row <= 3;
            EXPECT_EQ(f.obstructed, lost || (column == 18 && row == 5));
            EXPECT_EQ(f.multipath, column == 27 && row == 6);
            EXPECT_EQ(f.seen, row > 0);
        }
    // The cell reads 28 and the median of row 5 is 41, hence -13. It is not -12 because column 18
    // sits at the low end of the 2 dB spread across azimuth.
    EXPECT_EQ(survey.Cell(FrequencyBand::L1, {18, 5}).againstCurve, -13.0);
}

// The nine lost cells, columns 3 to 5 by rows 1 to 3, merge into one sector of 30 to 60 by 10 to
// 40 degrees. The single low cell is not adjacent and stays a sector of its own.
TEST_F(SiteSurveyMarks, SectorsJoinTheMarkedCells)
{
    const auto obstructed = survey.Sectors(SkyCellMark::Obstructed);
    ASSERT_EQ(obstructed.size(), 2u);
    EXPECT_EQ(obstructed[0].azimuthFrom, 30);
    EXPECT_EQ(obstructed[0].azimuthTo, 60);
    EXPECT_EQ(obstructed[0].elevationFrom, 10);
    EXPECT_EQ(obstructed[0].elevationTo, 40);
    EXPECT_EQ(obstructed[1].azimuthFrom, 180);
    EXPECT_EQ(obstructed[1].azimuthTo, 190);
    EXPECT_EQ(obstructed[1].elevationFrom, 50);
    EXPECT_EQ(obstructed[1].elevationTo, 60);
    const auto multipath = survey.Sectors(SkyCellMark::Multipath);
    ASSERT_EQ(multipath.size(), 1u);
    EXPECT_EQ(multipath[0].azimuthFrom, 270);
    EXPECT_EQ(multipath[0].elevationFrom, 60);
    EXPECT_EQ(multipath[0].bands, 1u << static_cast<int>(FrequencyBand::L1));
}

TEST_F(SiteSurveyMarks, TheScoreWeighsTheNominalSkyByItsSolidAngle)
{
    struct Case {
        double mask;
        double marked; // the marked cells' weight above the mask
        double seen;
    };
    // The mask cuts through cells: at 65 degrees only the upper half of the swinging cell's 60 to
    // 70 counts. For the mask of 10 the marked weight is about 1.581 of 29.749, which gives a
    // score of about 94.7.
    const Case cases[] = {
        {10, 3 * Weight(10, 40) + Weight(50, 60) + Weight(60, 70), 36 * Weight(10, 90)},
        {45, Weight(50, 60) + Weight(60, 70), 36 * Weight(45, 90)},
        {65, Weight(65, 70), 36 * Weight(65, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        const auto score = survey.OpenSkyScore(c.mask);
        ASSERT_TRUE(score);
        EXPECT_NEAR(*score, 100 * (1 - c.marked / c.seen), 1e-9);
        // With L1 the sole band fed, the score of that band and the score over the bands must
        // agree.
        EXPECT_EQ(survey.OpenSkyScore(FrequencyBand::L1, c.mask), score);
    }
    // A band without listings and a fresh survey have no sky to divide by, so they give no score
    // instead of 0 or 100.
    EXPECT_FALSE(survey.OpenSkyScore(FrequencyBand::L5, 10));
    EXPECT_FALSE(SiteSurvey().OpenSkyScore());
}

// Each row holds equal thirds of normal values 30, 31 and 32 plus 2 per row, so the median is the
// middle one and p10 and p90 the outer two. The swinging cell is one of 36 in row 6, too few to
// move any of the three.
TEST_F(SiteSurveyMarks, TheCurveIsTheMedianOfEachElevationBin)
{
    const auto curve = survey.Curve(FrequencyBand::L1);
    EXPECT_EQ(curve[0].readings, 0u);
    EXPECT_FALSE(curve[0].median);
    for (int row = 6; row < kElevationCells; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(curve[row].elevationFrom, row * 10.0);
        EXPECT_EQ(curve[row].median, 31 + 2 * row);
        EXPECT_EQ(curve[row].p10, 30 + 2 * row);
        EXPECT_EQ(curve[row].p90, 32 + 2 * row);
    }
}

// Copies just the run, the counts per cell and the signal histories. Score, sectors and curve are
// not handed over, so the restored survey has to work them out from the counts.
TEST_F(SiteSurveyMarks, ARestoredSurveyReadsTheSame)
{
    SiteSurvey restored;
    restored.RestoreRun(survey.Epochs(), survey.FirstUtc(), survey.LastUtc());
    for (int b = 0; b < kFrequencyBandCount; ++b)
        for (int row = 0; row < kElevationCells; ++row)
            for (int column = 0; column < kAzimuthCells; ++column)
                restored.RestoreCell(static_cast<FrequencyBand>(b), {column, row},
                                     survey.Counts(static_cast<FrequencyBand>(b), {column, row}));
    for (const SurveySignal& signal : survey.Signals()) {
        const auto points = survey.History(signal);
        restored.RestoreHistory(signal, points);
    }
    EXPECT_EQ(restored.Epochs(), survey.Epochs());
    EXPECT_EQ(restored.OpenSkyScore(), survey.OpenSkyScore());
    EXPECT_EQ(restored.Sectors(SkyCellMark::Obstructed).size(), survey.Sectors(SkyCellMark::Obstructed).size());
    EXPECT_EQ(restored.Curve(FrequencyBand::L1)[4].median, survey.Curve(FrequencyBand::L1)[4].median);
    ASSERT_EQ(restored.Signals(), survey.Signals());
    EXPECT_EQ(restored.History({GnssSystem::Gps, 7, 0}), survey.History({GnssSystem::Gps, 7, 0}));
}

// A sector with azimuthFrom greater than azimuthTo runs across north: columns 34, 35 and 0 give
// 340 to 10. One that ends at north without crossing it ends at 360, not 0. The wholly lost row
// must be marked although it has no C/N0 at all to compare with.
TEST(SiteSurveySectors, ARunAcrossNorthStaysWholeAndAWholeRowIsOneSector)
{
    struct Case {
        std::vector<int> lostColumns; // of row 2, the rest of it open
        double from, to;
    };
    std::vector<int> wholeRow(kAzimuthCells);
    std::iota(wholeRow.begin(), wholeRow.end(), 0);
    const Case cases[] = {{{34, 35, 0}, 340, 10}, {{0, 1}, 0, 20}, {{35}, 350, 360}, {wholeRow, 0, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        SiteSurvey survey;
        for (int t = 0; t < static_cast<int>(SiteSurvey::kJudgedListings); ++t) {
            std::vector<Placed> placed;
            for (int column = 0; column < kAzimuthCells; ++column) {
                const bool lost = std::find(c.lostColumns.begin(), c.lostColumns.end(), column) != c.lostColumns.end();
                placed.push_back({column * 10.0 + 5, 25, lost ? 0.0 : 40.0});
            }
            survey.Epoch(EpochAt(t), SkyOf(placed));
        }
        const auto sectors = survey.Sectors(SkyCellMark::Obstructed);
        ASSERT_EQ(sectors.size(), 1u);
        EXPECT_EQ(sectors[0].azimuthFrom, c.from);
        EXPECT_EQ(sectors[0].azimuthTo, c.to);
        EXPECT_EQ(sectors[0].elevationFrom, 20);
        EXPECT_EQ(sectors[0].elevationTo, 30);
    }
}

TEST(SiteSurveyHistory, PointsThinWithAgeAndStayBounded)
{
    struct Case {
        int seconds;
        std::size_t points; // all kept
    };
    // For nine days the minute points span six hours less the five minutes kept by the second,
    // 21300 / 60 = 355. The quarter-hour points span eight days less six hours, 186 * 4 = 744, and
    // the first day has dropped out.
    const Case cases[] = {
        {10, 10},
        {300, 300},
        // The last five minutes by the second, the 55 minutes before by the minute (56 of them, the
        // run starting 2 s into a minute).
        {3600, 300 + 56},
        // Up to six hours back by the minute, up to eight days back by the quarter hour.
        {9 * 86400, 300 + 355 + 744},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s");
        SignalHistory history;
        for (int t = 0; t < c.seconds; ++t)
            history.Add(kStartUtc + t, t % 60);
        const auto points = history.Points();
        EXPECT_EQ(points.size(), c.points);
        EXPECT_LE(points.size(), SignalHistory::kMaxPoints);
        // Times rise strictly, so no two points overlap in start, and the step may only shrink
        // towards the present.
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_LT(points[i - 1].utc, points[i].utc);
            EXPECT_GE(points[i - 1].step, points[i].step);
        }
        EXPECT_EQ(points.back().utc, kStartUtc + c.seconds - 1);
        EXPECT_EQ(points.back().step, 1u);
        // A coarse point carries the time its interval starts, so the oldest may begin up to 900 s
        // before the limit.
        EXPECT_GE(points.front().utc, kStartUtc + c.seconds - SignalHistory::kQuarterSeconds - 900);
    }
}

TEST(SiteSurveyHistory, ACoarsePointIsTheMeanOfItsReadingsAndOlderReadingsAreIgnored)
{
    SignalHistory history;
    // Starting on a whole hour lines the minutes up with t / 60, so the first point gets a full 60
    // readings of 0 to 59, whose mean is 1770 / 60 = 29.5.
    const double start = 1772877600; // a whole hour
    for (int t = 0; t < 3600; ++t)
        history.Add(start + t, t % 60);
    // Had this reading been taken, it would show either as 61 readings in the first point or as 99
    // in the last.
    history.Add(start, 99); // steps back
    const auto points = history.Points();
    ASSERT_EQ(points.front().step, 60u);
    EXPECT_EQ(points.front().utc, start);
    EXPECT_EQ(points.front().readings, 60u);
    EXPECT_DOUBLE_EQ(points.front().cn0, 29.5);
    EXPECT_EQ(points.back().cn0, 59);
}

// Offers more signals in one epoch than the survey keeps; the surplus is dropped and the kept ones
// still get their history.
TEST(SiteSurveyHistory, SignalsAreBounded)
{
    SiteSurvey survey;
    GnssSatelliteList sky;
    for (int system = 0; system < 7; ++system)
        for (int number = 1; number <= 13; ++number) {
            GnssSatellite& s = sky.entries[sky.nCount++];
            s.system = static_cast<GnssSystem>(system);
            s.nNumber = number;
            s.dElevation = 45;
            s.bHasPosition = true;
            s.nSignals = GnssSatellite::kMaxSignals;
            for (int i = 0; i < s.nSignals; ++i)
                s.signalEntries[i] = {i + 1, 40.0};
        }
    survey.Epoch(EpochAt(0), sky); // 7 x 13 x 8 = 728 signals
    EXPECT_EQ(survey.Signals().size(), SiteSurvey::kMaxSignals);
    EXPECT_EQ(survey.History(survey.Signals().front()).size(), 1u);
    EXPECT_EQ(survey.TakeChangedSignals().size(), SiteSurvey::kMaxSignals);
    // Taking the changed signals also clears them, so a second call without a new epoch returns
    // nothing.
    EXPECT_TRUE(survey.TakeChangedSignals().empty());
}

} // namespace
