// satlook-bench analyze reads recordings as streams: the figures are the same whatever the size of
// the pieces it reads them in. A simulated spoofer shows in the results and the report.
#include "tools/bench/Analyze.h"
#include "tools/bench/ReportCommand.h"
#include "tools/bench/ReportResults.h"
#include "tools/bench/ReportSvg.h"
#include "tools/bench/ReportText.h"
#include "tools/bench/StepHeader.h"
#include "tools/bench/StepRecording.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path recording = folder / "spoofed.nmea";
    // One transmitter takes over every signal from 60 s for 60 s.
    const std::string command = std::string(SATLOOK_SIM_PATH) +
                                " --seed 2 --static --systems gps,galileo --signals l1,l5 --spoof 60,60,flat --write " +
                                recording.string() + " --duration 150";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    CampaignReplay replay;
    std::string error;
    ASSERT_TRUE(replay.Load({recording.string()}, std::nullopt, error)) << error;
    const std::string json = ResultsJson(replay.Campaign(), replay.Results());
    ResultsFile results;
    ASSERT_TRUE(ParseResults(json, results, error)) << error;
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

    std::string html;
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
