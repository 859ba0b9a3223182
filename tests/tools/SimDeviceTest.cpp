// The simulator as a consumer meets it: a real pseudo-terminal read at a chosen line speed.
#include "CaptureFolder.h"
#include "FamilyFeed.h"
#include "Nmea.h"
#include "SimProcess.h"

#include "gps/receiver/ReceiverFamilies.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr unsigned kBaud = 115200;
const std::string kColdStart = "$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n";

bool isFixedRmc(const std::string& line)
{
    return line.starts_with("$GPRMC,") && splitFields(line).size() > 2 && splitFields(line)[2] == "A";
}

bool isLostRmc(const std::string& line)
{
    return line.starts_with("$GPRMC,") && splitFields(line).size() > 2 && splitFields(line)[2] == "V";
}

bool never(const std::string&)
{
    return false;
}

std::vector<std::string> fastArgs(std::vector<std::string> more)
{
    std::vector<std::string> args{"--baud", std::to_string(kBaud), "--rate", "5", "--ttff", "1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A fresh folder for links, removed afterwards.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "satlook-sim-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(SimDevice, SendsAcquisitionThenAFixWithValidSentences)
{
    SimProcess sim(fastArgs({"--seed", "3"}));
    ASSERT_TRUE(sim.device().starts_with("/dev/pts/")) << sim.device();
    PortReader port(sim.device(), kBaud);
    ASSERT_TRUE(port.isOpen());

    auto lines = port.readLinesUntil(isFixedRmc, 5s);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(isFixedRmc(lines.back())) << "no fix within 5 s";
    bool sawNoFix = false;
    for (const auto& line : lines)
        sawNoFix = sawNoFix || isLostRmc(line);
    EXPECT_TRUE(sawNoFix) << "no RMC without a fix before the first fix";

    // One whole epoch with the fix: every sentence checks out and the values agree.
    const auto epoch = port.readLinesUntil(isFixedRmc, 2s);
    lines.insert(lines.end(), epoch.begin(), epoch.end());
    std::set<std::string> types;
    for (const auto& line : lines) {
        EXPECT_TRUE(sim::HasValidChecksum(line)) << line;
        types.insert(line.substr(0, 6));
    }
    for (const char* type : {"$GPGGA", "$GPGSA", "$GPGSV", "$GPRMC", "$GPVTG"})
        EXPECT_TRUE(types.count(type)) << type;

    int inView = -1, used = 0, gsvMessages = 0;
    for (const auto& line : epoch) {
        const auto f = splitFields(line);
        if (line.starts_with("$GPGSV,")) {
            inView = std::stoi(f[3]);
            ++gsvMessages;
        } else if (line.starts_with("$GPGSA,")) {
            EXPECT_EQ(f[2], "3");
            for (int i = 3; i <= 14; ++i)
                used += !f[static_cast<std::size_t>(i)].empty();
        } else if (line.starts_with("$GPRMC,")) {
            ASSERT_EQ(f.size(), 13u) << line;
            EXPECT_EQ(f[9].size(), 6u) << "date ddmmyy: " << line;
            EXPECT_EQ(f[3].size(), 9u) << line;
            EXPECT_EQ(f[5].size(), 10u) << line;
        } else if (line.starts_with("$GPGGA,")) {
            EXPECT_EQ(f[6], "1");
            EXPECT_FALSE(f[9].empty()) << "altitude: " << line;
        }
    }
    EXPECT_GE(inView, 8);
    EXPECT_LE(inView, 12);
    EXPECT_EQ(gsvMessages, (inView + 3) / 4);
    EXPECT_GE(used, 4);
    EXPECT_LT(used, inView);
    EXPECT_EQ(sim.terminate(), 0);
}

TEST(SimDevice, ReadAtAnotherRateIsNoise)
{
    SimProcess sim(fastArgs({}));
    PortReader port(sim.device(), 9600);
    ASSERT_TRUE(port.isOpen());
    const std::string bytes = port.readFor(1s);
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.find("$GP"), std::string::npos);
    EXPECT_EQ(bytes.find("$PS"), std::string::npos);

    // Commands sent at the wrong rate are not understood.
    port.write(kColdStart);
    port.readFor(300ms);
    EXPECT_EQ(sim.stderrText().find("received:"), std::string::npos);
}

TEST(SimDevice, ProbeLikeTheReceiverSearch)
{
    // Open at a rate, let the bytes gather for two seconds, take them in one read of at most
    // 14400 bytes and look for a receiver's signature.
    struct Case {
        unsigned probeBaud;
        bool found;
    } cases[] = {{4800, true}, {57600, false}};
    SimProcess sim({"--baud", "4800", "--proprietary-only"});
    for (const Case& c : cases) {
        PortReader port(sim.device(), c.probeBaud);
        ASSERT_TRUE(port.isOpen());
        std::this_thread::sleep_for(2s);
        const std::string bytes = port.readFor(0ms).substr(0, 14400);
        EXPECT_FALSE(bytes.empty()) << c.probeBaud;
        const bool signature = bytes.find("$GP") != std::string::npos || bytes.find("$PS") != std::string::npos;
        EXPECT_EQ(signature, c.found) << c.probeBaud;
    }
}

TEST(SimDevice, ColdStartLosesTheFixAndFindsItAgain)
{
    SimProcess sim(fastArgs({}));
    PortReader port(sim.device(), kBaud);
    ASSERT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back()));

    port.write(kColdStart);
    ASSERT_TRUE(sim.waitForStderr("received: $PSRF104,0,0,0,96000,237759,1946,12,4*1D\n", 2s)) << sim.stderrText();
    const auto lost = port.readLinesUntil(isLostRmc, 2s);
    ASSERT_TRUE(isLostRmc(lost.back())) << "fix not lost after the cold start";
    const auto nextGsa = port.readLinesUntil([](const std::string& l) { return l.starts_with("$GPGSA,"); }, 2s);
    EXPECT_EQ(splitFields(nextGsa.back())[2], "1") << nextGsa.back();
    EXPECT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back())) << "fix not found again";
}

TEST(SimDevice, OtherCommandsAreReportedButChangeNothing)
{
    SimProcess sim(fastArgs({}));
    PortReader port(sim.device(), kBaud);
    ASSERT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back()));
    port.write("$PSRF104,0,0,0,96000,237759,1946,12,1*1A\r\n");
    ASSERT_TRUE(sim.waitForStderr("received: $PSRF104,0,0,0,96000,237759,1946,12,1*1A\n", 2s));
    const auto after = port.readLinesUntil(never, 1s);
    for (const auto& line : after)
        EXPECT_FALSE(isLostRmc(line)) << line;
}

// The sentences with the clock's fields and the checksum blanked.
std::vector<std::string> withoutClock(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines) {
        auto f = splitFields(line);
        if (line.starts_with("$GPGGA,") || line.starts_with("$GPRMC,"))
            f[1].clear();
        if (line.starts_with("$GPRMC,") && f.size() > 9)
            f[9].clear();
        std::string joined;
        for (const auto& field : f)
            joined += field + ',';
        out.push_back(joined);
    }
    return out;
}

TEST(SimDevice, SameSeedSameSentences)
{
    // Each run is read from its first fixed RMC on; the model advances one epoch per step,
    // so the epochs after it line up from run to run.
    const auto run = [](const std::string& seed) {
        SimProcess sim(fastArgs({"--seed", seed, "--ttff", "0.4"}));
        PortReader port(sim.device(), kBaud);
        port.readLinesUntil(isFixedRmc, 5s);
        return withoutClock(port.readLinesUntil(never, 1s));
    };
    const auto a = run("77"), b = run("77"), other = run("78");
    ASSERT_GT(a.size(), 20u);
    ASSERT_GT(b.size(), 20u);
    // The first fix may come one epoch apart in time; compare a window of b inside a.
    const std::vector<std::string> window(b.begin() + 8, b.begin() + 16);
    EXPECT_NE(std::search(a.begin(), a.end(), window.begin(), window.end()), a.end());
    EXPECT_EQ(std::search(other.begin(), other.end(), window.begin(), window.end()), other.end());
}

TEST(SimDevice, GarbageMixesBrokenLinesAmongValidOnes)
{
    SimProcess sim(fastArgs({"--garbage", "0.3", "--seed", "5"}));
    PortReader port(sim.device(), kBaud);
    const auto lines = port.readLinesUntil(never, 1500ms);
    int valid = 0, broken = 0;
    for (const auto& line : lines) {
        if (sim::HasValidChecksum(line) && line.find('\0') == std::string::npos) {
            ++valid;
            // A line that checks out is a whole sentence of the expected shape.
            const std::size_t fields = splitFields(line).size();
            if (line.starts_with("$GPGGA,"))
                EXPECT_EQ(fields, 15u) << line;
            else if (line.starts_with("$GPGSA,"))
                EXPECT_EQ(fields, 18u) << line;
            else if (line.starts_with("$GPRMC,"))
                EXPECT_EQ(fields, 13u) << line;
            else if (line.starts_with("$GPVTG,"))
                EXPECT_EQ(fields, 10u) << line;
            else
                EXPECT_TRUE(line.starts_with("$GPGSV,") || line.starts_with("$PS")) << line;
        } else {
            ++broken;
        }
    }
    EXPECT_GT(valid, 20);
    EXPECT_GT(broken, 5);
}

TEST(SimDevice, LinkIsCreatedAndRemoved)
{
    TempDir dir;
    const fs::path link = dir.path / "gps0";
    SimProcess sim(fastArgs({"--link", link.string()}));
    ASSERT_EQ(sim.device(), link.string());
    ASSERT_TRUE(fs::is_symlink(link));
    const fs::path target = fs::read_symlink(link);
    EXPECT_TRUE(target.string().starts_with("/dev/pts/"));
    {
        PortReader port(link.string(), kBaud);
        ASSERT_TRUE(port.isOpen());
        EXPECT_NE(port.readFor(500ms).find("$GP"), std::string::npos);
    }
    EXPECT_EQ(sim.terminate(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SimDevice, LinkNeverReplacesAFile)
{
    TempDir dir;
    const fs::path file = dir.path / "gps0";
    std::ofstream(file) << "keep me";
    const ProgramResult r = runSimToEnd({"--link", file.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not a symbolic link"), std::string::npos) << r.err;
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST(SimDevice, ConsumersCanOpenAndCloseRepeatedly)
{
    SimProcess sim(fastArgs({}));
    for (int i = 0; i < 3; ++i) {
        PortReader port(sim.device(), kBaud);
        ASSERT_TRUE(port.isOpen()) << i;
        EXPECT_NE(port.readFor(400ms).find("$GP"), std::string::npos) << i;
    }
}

TEST(SimDevice, KeepsPlayingWhenNobodyReads)
{
    // At this rate the device's buffer is full well before anyone opens it.
    SimProcess sim({"--baud", "115200", "--rate", "20", "--ttff", "0"});
    std::this_thread::sleep_for(1500ms);
    PortReader port(sim.device(), kBaud);
    ASSERT_TRUE(port.isOpen());
    const auto lines = port.readLinesUntil(never, 500ms);
    ASSERT_GT(lines.size(), 20u);
    for (const auto& line : lines)
        EXPECT_TRUE(sim::HasValidChecksum(line)) << line;
    port.write(kColdStart);
    EXPECT_TRUE(sim.waitForStderr("received: $PSRF104", 2s));
}

TEST(SimDevice, UnplugMakesTheDeviceDisappear)
{
    TempDir dir;
    const fs::path link = dir.path / "gps0";
    SimProcess sim(fastArgs({"--unplug-after", "0.5", "--link", link.string()}));
    const fs::path device = fs::read_symlink(link);
    PortReader port(link.string(), kBaud);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(sim.waitExit(3s), 0);
    EXPECT_FALSE(fs::exists(device));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(PortReader(device.string(), kBaud).isOpen());
}

TEST(SimDevice, SilentAfterStopsSendingButKeepsTheDevice)
{
    SimProcess sim(fastArgs({"--silent-after", "0.5"}));
    PortReader port(sim.device(), kBaud);
    EXPECT_NE(port.readFor(400ms).find("$GP"), std::string::npos);
    port.readFor(500ms);
    EXPECT_EQ(port.readFor(800ms), "");
    EXPECT_TRUE(fs::exists(sim.device()));
    port.write(kColdStart);
    EXPECT_TRUE(sim.waitForStderr("received: $PSRF104", 2s)) << "commands still heard while silent";
}

TEST(SimDevice, ProprietaryOnly)
{
    SimProcess sim(fastArgs({"--proprietary-only"}));
    PortReader port(sim.device(), kBaud);
    const auto lines = port.readLinesUntil(never, 1s);
    ASSERT_GE(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.starts_with("$PS")) << line;
        EXPECT_TRUE(sim::HasValidChecksum(line)) << line;
    }
}

TEST(SimDevice, ReplaysACapture)
{
    SKIP_WITHOUT_CAPTURES();
    const std::string capture = CaptureFolder() / "receivers/bt451.nmea";
    std::set<std::string> captured;
    std::ifstream in(capture);
    for (std::string line; std::getline(in, line);)
        captured.insert(line.substr(0, line.find('\r')));

    SimProcess sim({"--baud", std::to_string(kBaud), "--rate", "10", "--replay", capture});
    PortReader port(sim.device(), kBaud);
    const auto lines = port.readLinesUntil(never, 1s);
    ASSERT_GT(lines.size(), 20u);
    for (const auto& line : lines)
        EXPECT_TRUE(captured.count(line)) << line;
}

TEST(SimDevice, BadInvocationsExitWithStatus2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--baud", "fast"}, "--baud"},          {{"--garbage", "2"}, "--garbage"},
        {{"--nonsense"}, "unknown option"},      {{"--replay", "/nonexistent/x.nmea"}, "/nonexistent/x.nmea"},
        {{"--replay", "/dev/null"}, "no lines"}, {{"--link", "/nonexistent-dir/gps0"}, "cannot create the link"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = runSimToEnd(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    const ProgramResult help = runSimToEnd({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--baud", "--rate", "--ttff", "--seed", "--link", "--silent-after", "--unplug-after",
                               "--garbage", "--proprietary-only", "--replay"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace

namespace {

TEST(SimDevice, FamilyAnswersItsQueryAndRestartsOnItsResetOnly)
{
    SimProcess sim(fastArgs({"--family", "ubx", "--warm-ttff", "0.6"}));
    PortReader port(sim.device(), kBaud);
    ASSERT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back()));

    // Another family's cold start does nothing.
    port.write(kColdStart);
    port.write(ResetCommand(ReceiverFamily::Mtk, StartKind::Cold));
    ASSERT_TRUE(sim.waitForStderr("received: $PMTK103*30\n", 2s)) << sim.stderrText();
    EXPECT_EQ(sim.stderrText().find("restart:"), std::string::npos);

    // The version query is answered with a UBX-MON-VER frame the recogniser reads.
    port.write(VersionQuery(ReceiverFamily::Ubx));
    FamilyRecogniser recogniser;
    FamilyFeed feed(recogniser);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (recogniser.Identity().find("simulated") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        feed.Feed(port.readFor(100ms));
    EXPECT_EQ(recogniser.Family(), ReceiverFamily::Ubx);
    EXPECT_NE(recogniser.Identity().find("simulated"), std::string::npos) << recogniser.Identity();

    // Its own warm start loses the fix and finds it again.
    port.write(ResetCommand(ReceiverFamily::Ubx, StartKind::Warm));
    ASSERT_TRUE(sim.waitForStderr("restart: warm\n", 2s)) << sim.stderrText();
    ASSERT_TRUE(isLostRmc(port.readLinesUntil(isLostRmc, 2s).back())) << "fix not lost after the warm start";
    EXPECT_TRUE(isFixedRmc(port.readLinesUntil(isFixedRmc, 5s).back())) << "fix not found again";
}

} // namespace
