// satlook-monitor on a receiver behind Debian's gpsd: the simulator's sentences arrive through
// the daemon, a pinned name and the address itself both work, and the cold start reaches the
// simulator through the daemon's control socket.
#include "GpsdDaemon.h"
#include "JsonValue.h"
#include "SimProcess.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class GpsdMonitor : public testing::Test {
protected:
    void SetUp() override
    {
        if (!GpsdDaemon::Installed())
            GTEST_SKIP() << "gpsd is not installed (scripts/install-deps installs it)";
        std::string tmpl = (fs::temp_directory_path() / "satlook-gpsd-monitor-XXXXXX").string();
        m_dir = mkdtemp(tmpl.data());
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("GPSD_SOCKET");
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    fs::path m_dir;
};

// The records' codes of the monitor's output, and whether a fix came.
std::set<double> Codes(const std::string& out, bool& fix)
{
    std::set<double> codes;
    std::size_t start = 0;
    for (std::size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        const auto line = ParseJson(std::string_view(out).substr(start, nl - start));
        EXPECT_TRUE(line) << out.substr(start, nl - start);
        if (!line)
            continue;
        codes.insert((*line)["code"].number);
        fix = fix || ((*line)["code"].number == 2 && (*line)["record"]["nFixMode"].number == 3);
    }
    return codes;
}

TEST_F(GpsdMonitor, SeesTheSimulatorThroughTheDaemonAndSendsAColdStart)
{
    SimProcess sim({"--baud", "4800", "--rate", "2", "--ttff", "0"});
    ASSERT_FALSE(sim.device().empty());
    GpsdDaemon daemon(sim.device(), m_dir.string());
    ASSERT_GT(daemon.Port(), 0) << daemon.Log();
    setenv("GPSD_SOCKET", daemon.ControlSocket().c_str(), 1);
    const std::string address = "gpsd://localhost:" + std::to_string(daemon.Port());

    const struct {
        std::vector<std::string> args;
    } runs[] = {
        {{"--map", "COM5:=" + address + sim.device(), "--cold-start", "COM5:"}},
        {{address}},
    };
    for (const auto& run : runs) {
        std::vector<std::string> args{"--seconds", "3.5"};
        args.insert(args.end(), run.args.begin(), run.args.end());
        const ProgramResult r = runToEnd(SATLOOK_MONITOR_PATH, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        bool fix = false;
        EXPECT_EQ(Codes(r.out, fix), (std::set<double>{0, 1, 2, 3, 4})) << r.out;
        EXPECT_TRUE(fix) << r.out;
    }
    // The daemon's identification probes may go before it on the line the simulator reports.
    EXPECT_TRUE(sim.waitForStderr("$PSRF104,0,0,0,96000,237759,1946,12,4*1D\n", 2s)) << sim.stderrText();
}

TEST_F(GpsdMonitor, ColdStartWithoutTheDeviceSaysWhyAndRefusedSourcesFail)
{
    SimProcess sim({"--baud", "4800", "--rate", "2", "--ttff", "0"});
    GpsdDaemon daemon(sim.device(), m_dir.string());
    setenv("GPSD_SOCKET", daemon.ControlSocket().c_str(), 1);
    const ProgramResult r = runToEnd(SATLOOK_MONITOR_PATH, {"--seconds", "4", "--report", "--cold-start",
                                                            "gpsd://127.0.0.1:" + std::to_string(daemon.Port())});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The cold-start command could not be sent.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("only when the pin names its device"), std::string::npos) << r.err;
    // A command that did not go out leaves the first-fix clock running from the start.
    EXPECT_NE(r.out.find(R"({"msg":"fix","ttff_ms":)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("after":"start"})"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(R"("after":"cold-start")"), std::string::npos) << r.out;

    daemon.Stop();
    const std::string refused = "gpsd://127.0.0.1:" + std::to_string(daemon.Port());
    const ProgramResult stopped = runToEnd(SATLOOK_MONITOR_PATH, {"--seconds", "1", refused});
    EXPECT_NE(stopped.status, 0);
    EXPECT_EQ(stopped.err, "Can not open port.\n" + refused + ": Connection refused\n");
}

} // namespace
