// satlook-bench analyze reads recordings as streams: the figures are the same whatever the size of
// the pieces it reads them in. A simulated spoofer shows in the results and the report, and a
// blocked part of the sky in the site survey.
#include "tools/bench/Analyze.h"
#include "tools/bench/ReportCommand.h"
#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportSvg.h"
#include "tools/bench/ReportText.h"
#include "tools/bench/StepHeader.h"
#include "tools/bench/StepRecording.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadCapture()
{
    std::ifstream in(SATLOOK_MONITOR_CAPTURES "/simulated-noisy.nmea", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// A campaign's step recording of the capture: reads of 97 bytes, 200 ms apart.
// Analyzes what the simulator writes with `simArgs` into a recording in a new `folder`: the results
// as written and as read back.
void AnalyzeSimulation(const fs::path& folder, const std::string& simArgs, std::string& json, ResultsFile& results)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path recording = folder / "simulated.nmea";
    const std::string command = std::string(SATLOOK_SIM_PATH) + " " + simArgs + " --write " + recording.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    CampaignReplay replay;
    std::string error;
    ASSERT_TRUE(replay.Load({recording.string()}, std::nullopt, error)) << error;
    json = ResultsJson(replay.Campaign(), replay.Results());
    ASSERT_TRUE(ParseResults(json, results, error)) << error;
}

void WriteTimedRecording(const fs::path& folder, const std::string& bytes)
{
    fs::create_directories(folder);
    const std::string path = (folder / "run1-cold.nmea").string();
    std::ofstream(path, std::ios::binary) << bytes;
    StepHeader header;
    header.source = "/dev/ttyUSB0";
    header.family = ReceiverFamily::Sirf;
    header.reset = ResetMode::Named;
    header.step = {1, StartKind::Cold, 0, true};
    header.holdMs = 2000;
    header.timeoutMs = 60000;
    header.reference = GeoPoint{48.1173, 11.5167, 545.4};
    std::ofstream times(StepRecording::TimesPath(path), std::ios::binary);
    times << StepHeaderJson(header) << "\nO 0\n";
    for (std::size_t end = 97, ms = 200;; end += 97, ms += 200) {
        times << "B " << std::min(end, bytes.size()) << ' ' << ms << '\n';
        if (end >= bytes.size())
            break;
    }
}

std::string Analysed(const fs::path& path, std::size_t chunkBytes)
{
    CampaignReplay replay;
    std::string error;
    EXPECT_TRUE(replay.Load({path.string()}, std::nullopt, error, chunkBytes)) << error;
    return ResultsJson(replay.Campaign(), replay.Results());
}

} // namespace

TEST(BenchAnalyze, SmallPiecesGiveTheFiguresOfTheWholeFile)
{
    const std::string capture = ReadCapture();
    ASSERT_GT(capture.size(), 1000u);
    const fs::path folder = fs::path(testing::TempDir()) / "bench-analyze-chunks";
    fs::remove_all(folder);
    WriteTimedRecording(folder / "timed", capture);
    fs::create_directories(folder / "untimed");
    std::ofstream((folder / "untimed" / "monitor.nmea").string(), std::ios::binary) << capture;

    for (const char* which : {"timed", "untimed"}) {
        SCOPED_TRACE(which);
        const std::string whole = Analysed(folder / which, capture.size() + 1);
        EXPECT_NE(whole.find("\"deviations_m\":[["), std::string::npos) << "no fix was analysed: " << whole;
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}})
            EXPECT_EQ(Analysed(folder / which, chunk), whole) << "read " << chunk << " bytes at a time";
    }
    fs::remove_all(folder);
}

TEST(BenchAnalyze, ASpoofedRecordingShowsItsEventInTheResultsAndTheReport)
{
    const fs::path folder = fs::path(testing::TempDir()) / "bench-analyze-spoofed";
    // One transmitter takes over every signal from 60 s for 60 s.
    std::string json;
    ResultsFile results;
    ASSERT_NO_FATAL_FAILURE(AnalyzeSimulation(
        folder, "--seed 2 --static --systems gps,galileo --signals l1,l5 --spoof 60,60,flat --duration 150", json,
        results));
    ASSERT_EQ(results.receivers.size(), 1);
    const QJsonObject receiver = results.receivers.at(0).toObject();
    const QJsonArray events = ArrayAt(receiver, {"interference", "events"});
    ASSERT_EQ(events.size(), 1) << json;
    const QJsonObject event = events.at(0).toObject();
    EXPECT_EQ(TextAt(event, {"kind"}), "spoofing");
    EXPECT_EQ(TextAt(event, {"level"}), "critical");
    // In the campaign's seconds, as the plots are: opened within 10 s of the takeover.
    const auto start = NumberAt(event, {"start_s"});
    ASSERT_TRUE(start);
    EXPECT_GE(*start, 59);
    EXPECT_LE(*start, 70);
    EXPECT_GT(NumberAt(receiver, {"interference", "seconds", "spoofing_critical"}).value_or(0), 40);

    std::string html, error;
    ASSERT_TRUE(RenderReport({{"results.json", json}}, html, error)) << error;
    // The band on the C/N0 plot, named when hovered, and its legend.
    const std::size_t band = html.find(std::string("fill=\"") + PlotColour::kInterferenceCritical + "\"");
    ASSERT_NE(band, std::string::npos);
    const std::string title = "<title>spoofing critical, " + Fixed(start, 1) + "\u2013";
    EXPECT_EQ(html.compare(html.find("<title>", band), title.size(), title), 0) << html.substr(band, 200);
    EXPECT_NE(html.find(">critical</text>"), std::string::npos);
    // A row per kind in the summary table.
    EXPECT_NE(html.find(R"(<tr><th scope="row">spoofing</th><td class="text">1 event, critical at worst, )"),
              std::string::npos);
    EXPECT_NE(html.find(R"(<tr><th scope="row">jamming</th><td class="text">none</td></tr>)"), std::string::npos);
    fs::remove_all(folder);
}

TEST(BenchAnalyze, AnHourWithTheNorthEastBlockedMarksItObstructedAndScoresTheRestOpen)
{
    // An hour at 1 Hz of four systems on two bands, every satellite at azimuth 0 to 90 and up to
    // 40 degrees blocked.
    constexpr double kBlockAzimuth = 90, kBlockElevation = 40;
    const fs::path folder = fs::path(testing::TempDir()) / "bench-analyze-blocked";
    std::string json;
    ResultsFile results;
    ASSERT_NO_FATAL_FAILURE(AnalyzeSimulation(folder,
                                              "--seed 3 --static --systems gps,glonass,galileo,beidou --signals l1,l5"
                                              " --block 0,3600,0-90,40 --duration 3600",
                                              json, results));
    const QJsonObject receiver = results.receivers.at(0).toObject();
    const QJsonObject survey = ObjectAt(receiver, {"survey"});
    const double mask = NumberAt(survey, {"mask_deg"}).value_or(-1);
    ASSERT_EQ(mask, SiteSurvey::kDefaultElevationMask);

    // The cells judged (listed often enough on a band) above the mask, and those of them marked.
    struct Judged {
        bool obstructed = false, multipath = false;
    };
    std::map<std::pair<double, double>, Judged> cells;
    for (const QJsonValue band : ObjectAt(receiver, {"plots", "survey_sky", "cells"}))
        for (const QJsonValue entry : band.toArray()) {
            const QJsonObject cell = entry.toObject();
            const double azimuth = cell.value("azimuth_deg").toArray().at(0).toDouble(-1);
            const double elevation = cell.value("elevation_deg").toArray().at(0).toDouble(-1);
            if (elevation < mask || NumberAt(cell, {"listed"}).value_or(0) < SiteSurvey::kJudgedListings)
                continue;
            Judged& judged = cells[{azimuth, elevation}];
            judged.obstructed = judged.obstructed || cell.value("obstructed").toBool();
            judged.multipath = judged.multipath || cell.value("multipath").toBool();
        }
    const auto inBlock = [&](double azimuth, double elevation) {
        return azimuth < kBlockAzimuth && elevation < kBlockElevation;
    };
    // On the block's edges (a cell either side of them), GSV's whole degrees may fall either way.
    const auto onEdge = [&](double azimuth, double elevation) {
        const bool west = azimuth >= 360 - kSkyCellDegrees, east = azimuth >= kBlockAzimuth - kSkyCellDegrees;
        return elevation < kBlockElevation + kSkyCellDegrees && (west || azimuth < kBlockAzimuth + kSkyCellDegrees) &&
               (west || azimuth < kSkyCellDegrees || east || elevation >= kBlockElevation - kSkyCellDegrees);
    };
    // The true open share over the judged cells, each weighted by its solid angle as the score is.
    double all = 0, open = 0;
    int blockedSeen = 0;
    for (const auto& [at, judged] : cells) {
        const auto [azimuth, elevation] = at;
        const double weight = std::sin((elevation + kSkyCellDegrees) * std::numbers::pi / 180) -
                              std::sin(elevation * std::numbers::pi / 180);
        all += weight;
        open += inBlock(azimuth, elevation) ? 0 : weight;
        SCOPED_TRACE("cell at azimuth " + std::to_string(azimuth) + ", elevation " + std::to_string(elevation));
        EXPECT_FALSE(judged.multipath);
        if (onEdge(azimuth, elevation))
            continue;
        EXPECT_EQ(judged.obstructed, inBlock(azimuth, elevation));
        blockedSeen += inBlock(azimuth, elevation) ? 1 : 0;
    }
    // The seed's satellites cross the inside of the block in this hour, and most of the open sky.
    EXPECT_GE(blockedSeen, 4);
    EXPECT_GE(cells.size(), 80u);
    const auto score = NumberAt(survey, {"score"});
    ASSERT_TRUE(score);
    EXPECT_NEAR(*score, 100 * open / all, 5);

    // The sectors: every obstructed one within the block and its edges; none of multipath.
    EXPECT_TRUE(ArrayAt(survey, {"multipath"}).isEmpty());
    const QJsonArray sectors = ArrayAt(survey, {"obstructed"});
    EXPECT_FALSE(sectors.isEmpty());
    for (const QJsonValue entry : sectors) {
        const QJsonObject sector = entry.toObject();
        const double from = sector.value("azimuth_deg").toArray().at(0).toDouble(-1);
        const double to = sector.value("azimuth_deg").toArray().at(1).toDouble(-1);
        const double top = sector.value("elevation_deg").toArray().at(1).toDouble(-1);
        const bool acrossNorth = from > to;
        EXPECT_TRUE((acrossNorth ? from >= 360 - kSkyCellDegrees : from >= 0) &&
                    to <= kBlockAzimuth + kSkyCellDegrees && top <= kBlockElevation + kSkyCellDegrees)
            << from << "-" << to << " up to " << top;
    }

    // The report: the map outlines the obstructed cells and lists the sectors; the score in the table.
    std::string html, error;
    ASSERT_TRUE(RenderReport({{"results.json", json}}, html, error)) << error;
    EXPECT_NE(html.find("class=\"obstructed\"/>"), std::string::npos);
    EXPECT_NE(html.find("<tr><th scope=\"row\">open-sky score, %</th><td>" + Fixed(score, 1) + "</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<ul class=\"problems obstructed\">\n<li>azimuth "), std::string::npos);
    fs::remove_all(folder);
}
