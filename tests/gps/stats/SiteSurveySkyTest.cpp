// The site survey of a simulated hour with the north-east blocked up to 40 degrees, written
// straight to a file: the map marks that corner obstructed and the rest open, and the score is the
// open share of the sky the satellites crossed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "InterferenceRun.h"
#include "gps/stats/SiteSurvey.h"

namespace {

namespace fs = std::filesystem;

bool Blocked(SkyCellIndex cell)
{
    return cell.azimuth < 9 && cell.elevation < 4; // 0-90 degrees of azimuth, below 40 of elevation
}

TEST(SiteSurveySky, AnHourWithTheNorthEastBlockedMarksItAndScoresTheRestOpen)
{
    const fs::path file = fs::temp_directory_path() / "satlook-site-survey-block.nmea";
    const std::string command = std::string(SATLOOK_SIM) +
                                " --seed 4 --static --systems gps,glonass,galileo,beidou --signals l1,l5"
                                " --block 0,3600,0-90,40 --write " +
                                file.string() + " --duration 3600";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    SiteSurvey survey;
    ForEachEpoch(ReadFile(file.string()), ArrivalClock::EpochPerSecond,
                 [&](const FieldEpoch& epoch, const GnssSatelliteList& sky, int) { survey.Epoch(epoch, sky); });
    fs::remove(file);

    double seen = 0, open = 0;
    int blockedJudged = 0, blockedMarked = 0, openJudged = 0, openMarked = 0;
    for (int row = 0; row < kElevationCells; ++row)
        for (int column = 0; column < kAzimuthCells; ++column) {
            const SkyCellIndex cell{column, row};
            const SkyCellFigures f = survey.Cell(FrequencyBand::L1, cell);
            SCOPED_TRACE(testing::Message() << "cell " << column << "," << row << " listed " << f.listed << " tracked "
                                            << f.tracked << " against curve " << f.againstCurve.value_or(0));
            if (f.listed < SiteSurvey::kJudgedListings)
                continue;
            EXPECT_FALSE(survey.Marked(cell, SkyCellMark::Multipath));
            if (Blocked(cell)) {
                ++blockedJudged;
                blockedMarked += survey.Marked(cell, SkyCellMark::Obstructed);
            } else {
                ++openJudged;
                openMarked += survey.Marked(cell, SkyCellMark::Obstructed);
            }
            if (row >= 1) { // above the score's 10-degree mask
                const double weight =
                    std::sin((row + 1) * 10 * std::numbers::pi / 180) - std::sin(row * 10 * std::numbers::pi / 180);
                seen += weight;
                open += Blocked(cell) ? 0 : weight;
            }
        }
    ASSERT_GT(blockedJudged, 0) << "satellites crossed the blocked corner";
    EXPECT_EQ(blockedMarked, blockedJudged);
    // The simulator keeps one or two satellites of each system weak wherever they stand, and an
    // hour leaves the curve young: a few open cells that such a satellite crossed with another
    // may read low, no more.
    EXPECT_LE(openMarked, openJudged / 20) << openMarked << " of " << openJudged;
    const auto score = survey.OpenSkyScore();
    ASSERT_TRUE(score);
    EXPECT_NEAR(*score, 100 * open / seen, 5.0);
}

} // namespace
