// satlook-bench analyze reads recordings as streams: the figures are the same whatever the size of
// the pieces it reads them in.
#include "tools/bench/Analyze.h"
#include "tools/bench/StepHeader.h"
#include "tools/bench/StepRecording.h"

#include <gtest/gtest.h>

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
