// The simulator's output through satlook-decode: the decoder sees a receiver with a fix.
#include "SimProcess.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool isFixedRmc(const std::string& line)
{
    return line.starts_with("$GPRMC,") && line.size() > 18 && splitFields(line)[2] == "A";
}

bool never(const std::string&)
{
    return false;
}

TEST(SimThroughDecode, RecordHoldsTheFixTheSimulatorSent)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--seed", "21"});
    PortReader port(sim.device(), 115200);
    ASSERT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back()));
    std::vector<std::string> lines = port.readLinesUntil(never, 1s);
    lines.push_back(port.readLinesUntil(isFixedRmc, 2s).back());
    ASSERT_TRUE(isFixedRmc(lines.back()));

    std::string tmpl = (fs::temp_directory_path() / "satlook-sim-decode-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    const fs::path capture = dir / "sim.nmea";
    {
        std::ofstream out(capture, std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
    const ProgramResult decoded = runToEnd(SATLOOK_DECODE_PATH, {capture.string()});
    const ProgramResult summary = runToEnd(SATLOOK_DECODE_PATH, {"--quiet", capture.string()});
    fs::remove_all(dir);
    ASSERT_EQ(decoded.status, 0) << decoded.err;

    // The record after the last line, an RMC with the fix.
    std::string last = decoded.out.substr(0, decoded.out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    const auto rmc = splitFields(lines.back());
    EXPECT_NE(last.find("\"code\":4"), std::string::npos) << last;
    EXPECT_NE(last.find("\"nFixMode\":3"), std::string::npos) << last;
    EXPECT_NE(last.find("\"nDate\":" + std::to_string(std::stoi(rmc[9])) + ","), std::string::npos) << last;
    EXPECT_NE(last.find("\"nTime\":" + std::to_string(std::stoi(rmc[1])) + ","), std::string::npos) << last;
    EXPECT_NE(last.find("\"strLatHemisphere\":\"" + rmc[4] + "\""), std::string::npos) << last;
    EXPECT_EQ(last.find("\"nUsedPrn\":[0,"), std::string::npos) << "no satellites used: " << last;

    // Every sentence type reached the record; only the ignored ones come back as code 0.
    ASSERT_EQ(summary.status, 0) << summary.err;
    for (const char* code : {"\"1\":0,", "\"2\":0,", "\"3\":0,", "\"4\":0}"})
        EXPECT_EQ(summary.out.find(code), std::string::npos) << summary.out;
}

bool isFixedCombinedRmc(const std::string& line)
{
    return line.starts_with("$GNRMC,") && splitFields(line)[2] == "A";
}

TEST(SimThroughDecode, MultiSystemReceiverInTheAllSystemsMode)
{
    SimProcess sim(
        {"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--seed", "8", "--systems", "gps,glonass,galileo,beidou"});
    PortReader port(sim.device(), 115200);
    ASSERT_TRUE(isFixedCombinedRmc(port.readLinesUntil(isFixedCombinedRmc, 5s).back()));
    std::vector<std::string> lines = port.readLinesUntil(isFixedCombinedRmc, 2s);
    ASSERT_TRUE(isFixedCombinedRmc(lines.back()));
    int inView = 0;
    for (const std::string& line : lines) {
        const auto f = splitFields(line);
        if (f[0].ends_with("GSV") && f[2] == "1")
            inView += std::stoi(f[3]);
    }

    std::string tmpl = (fs::temp_directory_path() / "satlook-sim-decode-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    const fs::path capture = dir / "sim.nmea";
    {
        std::ofstream out(capture, std::ios::binary);
        for (const auto& line : lines)
            out << line << "\r\n";
    }
    const ProgramResult decoded = runToEnd(SATLOOK_DECODE_PATH, {"--all-systems", capture.string()});
    const ProgramResult byDefault = runToEnd(SATLOOK_DECODE_PATH, {"--quiet", capture.string()});
    fs::remove_all(dir);
    ASSERT_EQ(decoded.status, 0) << decoded.err;

    std::string last = decoded.out.substr(0, decoded.out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_NE(last.find("\"nFixMode\":3"), std::string::npos) << last;
    std::size_t listed = 0, used = 0;
    for (std::size_t p = last.find("\"system\":"); p != std::string::npos; p = last.find("\"system\":", p + 1))
        ++listed;
    for (std::size_t p = last.find("\"bUsed\":1"); p != std::string::npos; p = last.find("\"bUsed\":1", p + 1))
        ++used;
    EXPECT_EQ(listed, static_cast<std::size_t>(inView)) << last;
    EXPECT_GE(listed, 20u);
    EXPECT_GE(used, 4u);
    for (const char* letter : {"\"G\"", "\"R\"", "\"E\"", "\"C\""})
        EXPECT_NE(last.find(std::string("\"system\":") + letter), std::string::npos) << letter;
    // By default the same stream shows only the GPS talker's satellites: every fix sentence is "$GN".
    EXPECT_NE(byDefault.out.find("\"4\":0}"), std::string::npos) << byDefault.out;
}

} // namespace
