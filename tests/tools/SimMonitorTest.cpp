// The simulator watched by satlook-monitor, which opens a port by name as the Setup page does:
// a fix arrives, a cold start is heard, and silence and unplugging look as they do with hardware.
#include "ExclusiveMode.h"
#include "JsonValue.h"
#include "SimProcess.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A link for the simulator and an empty settings folder, so only this run's --map pins count.
class SimMonitor : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "satlook-sim-monitor-XXXXXX").string();
        m_dir = mkdtemp(tmpl.data());
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string link() const { return (m_dir / "gps0").string(); }

    ProgramResult monitor(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--baud", "115200", "--map", "COM3:=" + link()});
        args.push_back("COM3:");
        return runToEnd(SATLOOK_MONITOR_PATH, args);
    }

    fs::path m_dir;
};

std::vector<JsonValue> jsonLines(const std::string& out)
{
    std::vector<JsonValue> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        auto value = ParseJson(std::string_view(out).substr(start, nl - start));
        EXPECT_TRUE(value) << out.substr(start, nl - start);
        if (value)
            lines.push_back(std::move(*value));
    }
    return lines;
}

std::u16string msgOf(const JsonValue& line)
{
    return line["msg"].string;
}

TEST_F(SimMonitor, SeesTheFixAndSendsAColdStart)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--link", link()});
    ASSERT_EQ(sim.device(), link());
    const ProgramResult r = monitor({"--seconds", "2.5", "--cold-start"});
    ASSERT_EQ(r.status, 0) << r.err;

    bool fix = false;
    std::set<double> codes;
    for (const JsonValue& line : jsonLines(r.out)) {
        EXPECT_EQ(msgOf(line), u"notify");
        codes.insert(line["code"].number);
        if (line["code"].number == 2 && line["record"]["nFixMode"].number == 3)
            fix = true;
    }
    EXPECT_TRUE(fix) << r.out;
    EXPECT_EQ(codes, (std::set<double>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(sim.waitForStderr("received: $PSRF104,0,0,0,96000,237759,1946,12,4*1D\n", 1s)) << sim.stderrText();
}

// Run after run on the same device, as a user checking a receiver does; the simulator keeps the
// device open between them and leaves its modes alone.
TEST_F(SimMonitor, RunsOneAfterAnotherEachOpenTheDevice)
{
    SimProcess sim({"--baud", "4800", "--ttff", "0"});
    for (int run = 0; run < 2; ++run) {
        const ProgramResult r = runToEnd(SATLOOK_MONITOR_PATH, {"--seconds", "1", sim.device()});
        EXPECT_EQ(r.status, 0) << run << ": " << r.err;
        EXPECT_FALSE(IsLeftExclusive(sim.device())) << run;
    }
}

TEST_F(SimMonitor, AllSystemsModeSeesTheCombinedFixAndEverySystem)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--link", link(), "--systems",
                    "gps,glonass,galileo,beidou"});
    ASSERT_EQ(sim.device(), link());
    const ProgramResult r = monitor({"--seconds", "2.5", "--all-systems"});
    ASSERT_EQ(r.status, 0) << r.err;
    bool fix = false;
    std::set<std::u16string> systems;
    for (const JsonValue& line : jsonLines(r.out)) {
        if (line["code"].number == 4)
            fix = fix || line["record"]["nDate"].number != 0;
        if (line["code"].number == 3)
            for (const JsonValue& s : line["record"]["gnssSatellites"].array)
                systems.insert(s["system"].string);
    }
    EXPECT_TRUE(fix) << r.out;
    EXPECT_EQ(systems, (std::set<std::u16string>{u"G", u"R", u"E", u"C"})) << r.out;

    const ProgramResult plain = monitor({"--seconds", "1.5"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const JsonValue& line : jsonLines(plain.out)) {
        EXPECT_NE(line["code"].number, 4) << "no GPS talker RMC by default";
        EXPECT_EQ(line["record"].object.count("gnssSatellites"), 0u);
    }
}

TEST_F(SimMonitor, SilenceIsReportedAndTheReopenWorks)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--link", link(), "--silent-after", "0.5"});
    const ProgramResult r = monitor({"--seconds", "10"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::u16string> msgs;
    for (const JsonValue& line : jsonLines(r.out))
        if (msgs.empty() || msgOf(line) != msgs.back())
            msgs.push_back(msgOf(line));
    EXPECT_EQ(msgs, (std::vector<std::u16string>{u"notify", u"silent", u"restart"})) << r.out;
}

TEST_F(SimMonitor, UnpluggedDeviceIsNamedAndTriedAgain)
{
    SimProcess sim({"--baud", "115200", "--rate", "5", "--link", link(), "--unplug-after", "0.5"});
    const ProgramResult r = monitor({"--seconds", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(link() + ": Input/output error"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory; connecting again in 1 s"), std::string::npos) << r.err;
    const auto lines = jsonLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(msgOf(lines.back()), u"silent") << r.out;
    EXPECT_EQ(sim.waitExit(1s), 0);
}

} // namespace
