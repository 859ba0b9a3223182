// The simulator's pieces on their own: checksums, commands, capture epochs, pacing, damage, options,
// and the receiver model with the sentences it sends.
#include "CaptureFolder.h"
#include "CommandListener.h"
#include "EpochSentences.h"
#include "FamilyCommands.h"
#include "FamilyFeed.h"
#include "LineBreaker.h"
#include "LinePacer.h"
#include "Nmea.h"
#include "Options.h"
#include "Replay.h"
#include "SimProcess.h"
#include "SkyModel.h"

#include "gps/receiver/ReceiverFamilies.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

namespace {

TEST(SimNmea, ChecksumTable)
{
    struct Case {
        std::string line;
        bool valid;
    } cases[] = {
        {"$GPGGA,013345,2411.1630,N,12036.6100,E,1,07,2.0,0.0,M,,,,0000*17", true},
        {"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D", true},
        {"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3d", false},
        {"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3C", false},
        {"$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4", false},
        {"$PSRF104,0,0,0,96000,237759,1946,12,4*1D", true},
        {"GPGGA,1*00", false},
        {"$*00", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::HasValidChecksum(c.line), c.valid) << c.line;
}

TEST(SimNmea, SentenceIsFramedWithUpperCaseChecksumAndCrLf)
{
    EXPECT_EQ(sim::NmeaSentence("PSRF104,0,0,0,96000,237759,1946,12,4"),
              "$PSRF104,0,0,0,96000,237759,1946,12,4*1D\r\n");
    EXPECT_EQ(sim::NmeaSentence("GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4"),
              "$GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4*3D\r\n");
}

TEST(SimNmea, AngleTable)
{
    struct Case {
        double degrees;
        int digits;
        const char* text;
    } cases[] = {
        {24.186050, 2, "2411.1630"},     {120.610167, 3, "12036.6100"}, {-8.5, 3, "00830.0000"},
        {47.9999999999, 2, "4800.0000"}, // rounds up into the next degree, never 60 minutes
        {0.0, 2, "0000.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::NmeaAngle(c.degrees, c.digits), c.text) << c.degrees;
}

TEST(SimCommands, ColdStartTable)
{
    struct Case {
        const char* line;
        bool coldStart;
    } cases[] = {
        {"$PSRF104,0,0,0,96000,237759,1946,12,4*1D", true},
        {"$PSRF104,0,0,0,96000,237759,1946,12,1*1A", false}, // hot start
        {"$PSRF104,0,0,0,96000,237759,1946,12,4*1E", false}, // bad checksum
        {"$PSRF104,0,0,0,96000,237759,1946,12,4*1d", false}, // lower-case checksum
        {"$PSRF104,0,0,0,96000,237759,1946,12,4", false},
        {"$PSRF100,1,4800,8,1,0*0E", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::IsColdStart(c.line), c.coldStart) << c.line;
}

TEST(SimCommands, LinesAreCutAcrossFeedsAndOverlongOnesDropped)
{
    sim::CommandListener listener;
    EXPECT_TRUE(listener.Feed("$PSRF104,0,0,0,96000,").empty());
    auto lines = listener.Feed("237759,1946,12,4*1D\r");
    EXPECT_TRUE(lines.empty());
    lines = listener.Feed("\n$A\r\n$B\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "$PSRF104,0,0,0,96000,237759,1946,12,4*1D");
    EXPECT_EQ(lines[1], "$A");
    EXPECT_EQ(lines[2], "$B");

    EXPECT_TRUE(listener.Feed(std::string(sim::CommandListener::kMaxLine + 10, 'x') + "\r\n").empty());
    lines = listener.Feed("$C\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "$C");
}

TEST(SimCommands, PrintableTable)
{
    struct Case {
        std::string line;
        const char* shown;
    } cases[] = {
        {"$PSRF104,0,0,0,96000,237759,1946,12,4*1D", "$PSRF104,0,0,0,96000,237759,1946,12,4*1D"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there", "tab\\x09here"},
        {"\xFF\x7F", "\\xFF\\x7F"},
        {"back\\slash", "back\\x5Cslash"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim::Printable(c.line), c.shown);
}

TEST(SimReplay, EpochSplitTable)
{
    struct Case {
        const char* name;
        std::string capture;
        std::vector<std::size_t> epochSizes;
    } cases[] = {
        {"time changes",
         "$GPGGA,120000.00,x*00\r\n$GPRMC,120000.00,A*00\r\n$GPGSV,1,1,00*00\r\n"
         "$GPGGA,120001.00,x*00\r\n$GPRMC,120001.00,A*00\r\n",
         {3, 2}},
        {"RMC first, any talker",
         "$GNRMC,120000,A*00\n$GNGGA,120000,x*00\n$GNRMC,120001,A*00\n$GNGGA,120001,x*00\n",
         {2, 2}},
        {"empty times split on a repeated type",
         "$GPRMC,,V*00\r\n$GPGGA,,,*00\r\n$GPGSV,1,1,00*00\r\n$GPRMC,,V*00\r\n$GPGGA,,,*00\r\n",
         {3, 2}},
        {"lines before the first fix sentence stay in the first epoch",
         "$GPTXT,hello*00\r\n\r\n$GPRMC,1,V*00\r\n$GPRMC,2,V*00\r\n",
         {2, 1}},
        {"no fix sentences at all", "$PSXX,1*00\r\n$PSXX,2*00\r\n", {2}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        const auto epochs = sim::SplitEpochs(c.capture);
        std::vector<std::size_t> sizes;
        for (const auto& e : epochs) {
            sizes.push_back(e.size());
            for (const auto& line : e)
                EXPECT_TRUE(line.ends_with("\r\n") && line.find('\r') == line.size() - 2) << c.name;
        }
        EXPECT_EQ(sizes, c.epochSizes) << c.name;
    }
}

TEST(SimReplay, RealCaptureHasOneRmcPerEpoch)
{
    SKIP_WITHOUT_CAPTURES();
    std::string error;
    const auto epochs = sim::LoadCapture(CaptureFolder() / "receivers/bt451.nmea", error);
    ASSERT_TRUE(epochs) << error;
    EXPECT_GT(epochs->size(), 5u);
    for (const auto& epoch : *epochs) {
        int rmc = 0;
        for (const auto& line : epoch)
            rmc += line.starts_with("$GPRMC,");
        EXPECT_LE(rmc, 1);
    }
}

TEST(SimReplay, UnreadableOrEmptyFilesAreErrors)
{
    std::string error;
    EXPECT_FALSE(sim::LoadCapture("/nonexistent/capture.nmea", error));
    EXPECT_NE(error.find("/nonexistent/capture.nmea"), std::string::npos);
    error.clear();
    EXPECT_FALSE(sim::LoadCapture("/dev/null", error));
    EXPECT_FALSE(error.empty());
}

TEST(SimPacer, KeepsTheByteRateOfTheBaudRate)
{
    using namespace std::chrono;
    struct Case {
        unsigned baud;
        std::size_t bytesPerSecond;
    } cases[] = {{1200, 120}, {4800, 480}, {14400, 1440}, {115200, 11520}};
    for (const Case& c : cases) {
        sim::LinePacer pacer(c.baud);
        const auto t0 = steady_clock::time_point{} + hours(1);
        pacer.Idle(t0);
        std::size_t total = 0;
        // Uneven ticks, as a loaded machine schedules them: credit carries over while busy.
        int step = 0;
        for (auto t = t0; t <= t0 + seconds(1); t += milliseconds(++step % 3 ? 7 : 23)) {
            const std::size_t n = pacer.Due(t);
            pacer.Sent(n);
            total += n;
        }
        total += pacer.Due(t0 + seconds(1));
        EXPECT_NEAR(static_cast<double>(total), static_cast<double>(c.bytesPerSecond), 1.0) << c.baud;
    }
}

TEST(SimPacer, AnIdleLineSavesNoCredit)
{
    using namespace std::chrono;
    sim::LinePacer pacer(4800);
    const auto t0 = steady_clock::time_point{} + hours(1);
    pacer.Idle(t0);
    pacer.Idle(t0 + seconds(10));
    EXPECT_EQ(pacer.Due(t0 + seconds(10)), 0u);
    EXPECT_EQ(pacer.Due(t0 + seconds(10) + milliseconds(100)), 48u);
}

TEST(SimDamage, BrokenLinesFailTheChecksumAndCoverEveryKind)
{
    sim::RandomSource random(7);
    const std::string good = sim::NmeaSentence("GPGSA,A,3,01,03,05,07,09,11,13,15,17,19,21,23,7.5,6.9,5.4"); // *3D
    std::set<std::string> kinds;
    for (int i = 0; i < 300; ++i) {
        const std::string bad = sim::BreakSentence(good, random);
        ASSERT_TRUE(bad.ends_with("\r\n"));
        const std::string line = bad.substr(0, bad.size() - 2);
        ASSERT_EQ(line.find("\r\n"), std::string::npos);
        if (line.find('\0') != std::string::npos)
            kinds.insert("zero bytes");
        else if (line.size() > 120)
            kinds.insert("overlong");
        else if (line.find('*') == std::string::npos)
            kinds.insert("truncated");
        else if (line.ends_with("*3d"))
            kinds.insert("lower case");
        else
            kinds.insert("wrong checksum");
        if (line.find('\0') == std::string::npos) {
            EXPECT_FALSE(sim::HasValidChecksum(line)) << line;
        }
    }
    EXPECT_EQ(kinds.size(), 5u);
}

TEST(SimOptions, Table)
{
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{}, true},
        {{"--baud", "14400", "--rate", "5", "--ttff", "0.5", "--seed", "42"}, true},
        {{"--link", "/tmp/gps", "--silent-after", "3", "--unplug-after", "4.5"}, true},
        {{"--garbage", "0.25", "--proprietary-only", "--replay", "x.nmea"}, true},
        {{"--baud"}, false},
        {{"--baud", "0"}, false},
        {{"--baud", "4800x"}, false},
        {{"--rate", "0"}, false},
        {{"--rate", "nan"}, false},
        {{"--garbage", "1.5"}, false},
        {{"--ttff", "-1"}, false},
        {{"--seed", "-3"}, false},
        {{"--silent-after", "soon"}, false},
        {{"--link", ""}, false},
        {{"--frobnicate"}, false},
        {{"--systems", "gps,glonass,galileo,beidou"}, true},
        {{"--systems", "beidou,glonass"}, true},
        {{"--systems", ""}, false},
        {{"--systems", "gps,,glonass"}, false},
        {{"--systems", "gps,sbas"}, false},
        {{"--systems", "GPS"}, false},
        {{"--static", "--noise-m", "3", "--cn0-offset", "-6.5"}, true},
        {{"--noise-m", "-1"}, false},
        {{"--noise-m", "inf"}, false},
        {{"--cn0-offset", "51"}, false},
        {{"--static", "1"}, false},
        {{"--family", "mtk", "--warm-ttff", "2", "--hot-ttff", "0.5"}, true},
        {{"--family", "garmin"}, false},
        {{"--hot-ttff", "-1"}, false},
        {{"--signals", "l1,l5"}, true},
        {{"--signals", "l5,l2,l1"}, true},
        {{"--signals", "l3"}, false},
        {{"--signals", ""}, false},
        {{"--position", "48.5,-11.25"}, true},
        {{"--position", "-48.5,179.5,312.5", "--walk", "1.5"}, true},
        {{"--position", "91,0"}, false},
        {{"--position", "0,181"}, false},
        {{"--position", "48.5"}, false},
        {{"--position", "1,2,3,4"}, false},
        {{"--position", "1,,2"}, false},
        {{"--walk", "-1"}, false},
        {{"--walk", "101"}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = sim::ParseOptions(c.args, error);
        EXPECT_EQ(o.has_value(), c.ok) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
    std::string error;
    const auto o = sim::ParseOptions({"--baud", "14400", "--unplug-after", "2", "--seed", "9"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->baud, 14400u);
    EXPECT_EQ(o->rate, 1.0);
    EXPECT_EQ(o->ttff, 8.0);
    EXPECT_EQ(o->unplugAfter, 2.0);
    EXPECT_FALSE(o->silentAfter);
    EXPECT_TRUE(o->seedGiven);
    EXPECT_EQ(o->seed, 9u);
    EXPECT_EQ(o->systems, std::vector{sim::Constellation::Gps});
    const auto chosen = sim::ParseOptions({"--systems", "beidou,gps,beidou"}, error);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->systems, (std::vector{sim::Constellation::Gps, sim::Constellation::BeiDou}));
    EXPECT_TRUE(chosen->signals.empty());
    const auto bands = sim::ParseOptions({"--signals", "l5,l1"}, error);
    ASSERT_TRUE(bands);
    EXPECT_EQ(bands->signals, (std::vector{sim::Band::L1, sim::Band::L5}));
}

double bearing(double lat1, double lon1, double lat2, double lon2)
{
    const double r = std::numbers::pi / 180;
    const double y = std::sin((lon2 - lon1) * r) * std::cos(lat2 * r);
    const double x =
        std::cos(lat1 * r) * std::sin(lat2 * r) - std::sin(lat1 * r) * std::cos(lat2 * r) * std::cos((lon2 - lon1) * r);
    return std::fmod(std::atan2(y, x) / r + 360, 360);
}

TEST(SimSky, AcquiresThenFixesAndLosesItAtColdStart)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 99u, 12345u}) {
        sim::SkyModel sky(seed, 8, 1.0);
        std::size_t seenBefore = 0;
        for (int epoch = 0; epoch < 8; ++epoch) {
            EXPECT_FALSE(sky.HasFix()) << seed << " epoch " << epoch;
            EXPECT_GE(sky.Satellites().size(), seenBefore);
            seenBefore = sky.Satellites().size();
            sky.Step();
        }
        ASSERT_TRUE(sky.HasFix()) << seed;
        const auto sats = sky.Satellites();
        EXPECT_GE(sats.size(), 8u);
        EXPECT_LE(sats.size(), 12u);
        EXPECT_GE(sky.UsedCount(), 4);
        EXPECT_LT(sky.UsedCount(), static_cast<int>(sats.size())) << "some in view but not used";
        for (const auto& s : sats) {
            EXPECT_GT(s.snr, 0);
            EXPECT_TRUE(s.elevation >= 0 && s.elevation <= 90 && s.azimuth >= 0 && s.azimuth < 360);
        }
        sky.ColdStart();
        EXPECT_FALSE(sky.HasFix());
        EXPECT_LT(sky.Satellites().size(), sats.size());
        for (int epoch = 0; epoch < 8; ++epoch)
            sky.Step();
        EXPECT_TRUE(sky.HasFix());
    }
}

TEST(SimSky, CourseAndSpeedMatchTheTrack)
{
    for (std::uint64_t seed : {4u, 5u, 6u, 7u}) {
        sim::SkyModel sky(seed, 0, 1.0);
        for (int i = 0; i < 20; ++i) {
            const double lat = sky.Latitude(), lon = sky.Longitude(), knots = sky.SpeedKnots();
            sky.Step();
            const double metres =
                std::hypot((sky.Latitude() - lat) * 111195.0,
                           (sky.Longitude() - lon) * 111195.0 * std::cos(lat * std::numbers::pi / 180));
            EXPECT_NEAR(metres, knots / 1.943844, 0.05 * knots / 1.943844) << seed;
            const double diff =
                std::fabs(std::remainder(bearing(lat, lon, sky.Latitude(), sky.Longitude()) - sky.Course(), 360));
            EXPECT_LT(diff, 5.0) << seed; // the course turns a few degrees an epoch at most
            EXPECT_GT(knots, 1.5);
            EXPECT_LT(knots, 50.0);
        }
    }
}

TEST(SimSky, PlacedAndWalkingAtTheSpeedGiven)
{
    // One seed, one place: the same sky from the same spot; --walk moves it even when static.
    sim::SkyModel a(7, 0, 1.0), b(7, 0, 1.0);
    a.SetStatic();
    b.SetStatic();
    a.SetPosition(48.5, 11.25, 500);
    b.SetPosition(48.5, 11.25, 500);
    b.SetSpeed(2.0);
    for (int i = 0; i < 10; ++i) {
        a.Step();
        b.Step();
    }
    EXPECT_EQ(a.Latitude(), 48.5);
    EXPECT_EQ(a.Longitude(), 11.25);
    EXPECT_EQ(a.Altitude(), 500);
    ASSERT_EQ(a.Satellites().size(), b.Satellites().size());
    for (std::size_t i = 0; i < a.Satellites().size(); ++i)
        EXPECT_EQ(a.Satellites()[i].prn, b.Satellites()[i].prn);
    const double metres = std::hypot((b.Latitude() - 48.5) * 111195.0,
                                     (b.Longitude() - 11.25) * 111195.0 * std::cos(48.5 * std::numbers::pi / 180));
    EXPECT_GT(metres, 10.0);
    EXPECT_LE(metres, 20.0 + 0.01);
    EXPECT_NEAR(b.SpeedKnots() / 1.943844, 2.0, 1e-9);
}

TEST(SimSentences, EveryEpochIsWellFormed)
{
    sim::SkyModel sky(11, 3, 1.0);
    const auto utc = std::chrono::system_clock::time_point{} + std::chrono::seconds(1'700'000'000);
    for (int epoch = 0; epoch < 10; ++epoch) {
        const auto lines = sim::EpochSentences(sky, utc, epoch, false);
        int gsv = 0, gsvTotal = -1;
        std::set<std::string> types;
        for (const std::string& s : lines) {
            ASSERT_TRUE(s.ends_with("\r\n"));
            const std::string line = s.substr(0, s.size() - 2);
            EXPECT_TRUE(sim::HasValidChecksum(line)) << line;
            types.insert(line.substr(0, 6));
            if (line.starts_with("$GPGSV,")) {
                ++gsv;
                gsvTotal = std::stoi(line.substr(7, 1));
            }
            if (line.starts_with("$GPRMC,")) {
                EXPECT_NE(line.find(",141123,"), std::string::npos) << line; // 2023-11-14 22:13:20 UTC
                EXPECT_TRUE(line.starts_with("$GPRMC,221320.000,")) << line;
                EXPECT_EQ(line[18], sky.HasFix() ? 'A' : 'V');
            }
            if (line.starts_with("$GPGSA,")) {
                EXPECT_EQ(line[9], sky.HasFix() ? '3' : '1');
            }
        }
        EXPECT_EQ(gsv, gsvTotal);
        EXPECT_LE(gsv, 3);
        for (const char* type : {"$GPGGA", "$GPGSA", "$GPGSV", "$GPRMC", "$GPVTG"})
            EXPECT_TRUE(types.count(type)) << type;
        EXPECT_EQ(types.count("$PSLKS") == 1, epoch % 5 == 0);
        sky.Step();
    }
    for (const std::string& s : sim::EpochSentences(sky, utc, 1, true))
        EXPECT_TRUE(s.starts_with("$PS"));
}

TEST(SimSentences, GpsAloneIsTheSameReceiverAsWithoutSystems)
{
    const auto utc = std::chrono::system_clock::time_point{} + std::chrono::seconds(1'700'000'000);
    sim::SkyModel plain(77, 3, 1.0);
    sim::SkyModel gps(77, 3, 1.0, {sim::Constellation::Gps});
    for (int epoch = 0; epoch < 6; ++epoch) {
        EXPECT_EQ(sim::EpochSentences(plain, utc, epoch, false), sim::EpochSentences(gps, utc, epoch, false));
        plain.Step();
        gps.Step();
    }
}

TEST(SimSentences, MultiSystemReceiverSpeaksNmea410)
{
    const std::vector<sim::Constellation> all = {sim::Constellation::Gps, sim::Constellation::Glonass,
                                                 sim::Constellation::Galileo, sim::Constellation::BeiDou};
    const auto utc = std::chrono::system_clock::time_point{} + std::chrono::seconds(1'700'000'000);
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        sim::SkyModel sky(seed, 3, 1.0, all);
        for (int epoch = 0; epoch < 4; ++epoch)
            sky.Step();
        ASSERT_TRUE(sky.HasFix()) << seed;
        const auto lines = sim::EpochSentences(sky, utc, 1, false);
        std::vector<std::string> gsaIds, gsvTalkers;
        int inView = 0;
        for (const std::string& s : lines) {
            const std::string line = s.substr(0, s.size() - 2);
            ASSERT_TRUE(sim::HasValidChecksum(line)) << line;
            const auto f = splitFields(line.substr(0, line.size() - 3));
            if (f[0] == "$GNGSA") {
                gsaIds.push_back(f.back());
                EXPECT_EQ(f.size(), 19u) << line;
            } else if (f[0].ends_with("GSV")) {
                if (f[2] == "1") {
                    gsvTalkers.push_back(f[0].substr(1, 2));
                    inView += std::stoi(f[3]);
                }
                for (std::size_t i = 4; i + 3 < f.size(); i += 4) {
                    const int n = std::stoi(f[i]);
                    if (f[0] == "$GLGSV")
                        EXPECT_TRUE(n >= 65 && n <= 88) << line;
                    else
                        EXPECT_TRUE(n >= 1 && n <= 37) << line;
                }
            } else {
                EXPECT_TRUE(f[0] == "$GNGGA" || f[0] == "$GNRMC" || f[0] == "$GNVTG" || f[0] == "$PSLKST") << line;
            }
        }
        EXPECT_EQ(gsaIds, (std::vector<std::string>{"1", "2", "3", "4"})) << seed;
        EXPECT_EQ(gsvTalkers, (std::vector<std::string>{"GP", "GL", "GA", "GB"})) << seed;
        EXPECT_EQ(inView, static_cast<int>(sky.Satellites().size())) << seed;
        EXPECT_GE(inView, 20) << seed;
        EXPECT_LE(inView, 35) << seed;
    }
}

TEST(SimSentences, DualBandReceiverSendsASeriesPerSignal)
{
    const std::vector<sim::Constellation> all = {sim::Constellation::Gps, sim::Constellation::Glonass,
                                                 sim::Constellation::Galileo, sim::Constellation::BeiDou};
    const auto utc = std::chrono::system_clock::time_point{} + std::chrono::seconds(1'700'000'000);
    sim::SkyModel sky(5, 3, 1.0, all);
    for (int epoch = 0; epoch < 4; ++epoch)
        sky.Step();
    // Each series' satellites with their SNR, by talker and signal id.
    std::map<std::string, std::map<int, int>> series;
    for (const std::string& s : sim::EpochSentences(sky, utc, 1, false, {sim::Band::L1, sim::Band::L5})) {
        const std::string line = s.substr(0, s.size() - 2);
        ASSERT_TRUE(sim::HasValidChecksum(line)) << line;
        const auto f = splitFields(line.substr(0, line.size() - 3));
        if (!f[0].ends_with("GSV"))
            continue;
        ASSERT_EQ((f.size() - 4) % 4, 1u) << "a signal id after the blocks: " << line;
        for (std::size_t i = 4; i + 3 < f.size(); i += 4)
            series[f[0].substr(1, 2) + "/" + f.back()][std::stoi(f[i])] = f[i + 3].empty() ? 0 : std::stoi(f[i + 3]);
    }
    // L1 C/A and L5-Q, L1OF only, E1 and E5a, B1I and B2a; the second band 3 dB weaker.
    const std::pair<const char*, const char*> pairs[] = {{"GP/1", "GP/8"}, {"GA/7", "GA/1"}, {"GB/1", "GB/5"}};
    EXPECT_EQ(series.size(), 7u);
    EXPECT_EQ(series.count("GL/1"), 1u);
    for (const auto& [first, second] : pairs) {
        ASSERT_EQ(series[first].size(), series[second].size()) << first;
        ASSERT_FALSE(series[first].empty()) << first;
        for (const auto& [number, snr] : series[first])
            EXPECT_EQ(series[second][number], snr > 0 ? std::max(snr - 3, 1) : 0) << first << " " << number;
    }
}

} // namespace

namespace {

// The reported positions of `epochs` epochs as metres east, north and up of the place the model
// reports when called (a static receiver's true place before noise is switched on).
struct Spread {
    double sigmaEast, sigmaNorth, sigmaUp, meanEast, meanNorth;
};
Spread PositionSpread(sim::SkyModel& sky, int epochs, double noiseMetres = 0)
{
    const double lat0 = sky.Latitude(), lon0 = sky.Longitude(), alt0 = sky.Altitude();
    if (noiseMetres > 0)
        sky.SetPositionNoise(noiseMetres, 11);
    const double metresPerDegree = 6371000.0 * std::numbers::pi / 180;
    double se = 0, sn = 0, su = 0, se2 = 0, sn2 = 0, su2 = 0;
    for (int i = 0; i < epochs; ++i) {
        sky.Step();
        const double e =
            std::remainder(sky.Longitude() - lon0, 360) * metresPerDegree * std::cos(lat0 * std::numbers::pi / 180);
        const double n = (sky.Latitude() - lat0) * metresPerDegree, u = sky.Altitude() - alt0;
        se += e, sn += n, su += u, se2 += e * e, sn2 += n * n, su2 += u * u;
    }
    const auto sigma = [&](double s, double s2) { return std::sqrt(s2 / epochs - (s / epochs) * (s / epochs)); };
    return {sigma(se, se2), sigma(sn, sn2), sigma(su, su2), se / epochs, sn / epochs};
}

TEST(SimSky, StaticReceiverStandsStill)
{
    sim::SkyModel sky(7, 0, 1.0);
    sky.SetStatic();
    const Spread s = PositionSpread(sky, 100);
    EXPECT_EQ(s.sigmaEast, 0);
    EXPECT_EQ(s.sigmaNorth, 0);
    EXPECT_EQ(s.sigmaUp, 0);
    EXPECT_EQ(sky.SpeedKnots(), 0);
}

TEST(SimSky, PositionNoiseHasTheGivenSpreadAndRepeatsWithTheSeed)
{
    for (const double sigma : {1.0, 3.0}) {
        sim::SkyModel sky(11, 0, 1.0);
        sky.SetStatic();
        const Spread s = PositionSpread(sky, 4000, sigma);
        EXPECT_NEAR(s.sigmaEast, sigma, 0.05 * sigma);
        EXPECT_NEAR(s.sigmaNorth, sigma, 0.05 * sigma);
        EXPECT_NEAR(s.sigmaUp, 1.5 * sigma, 0.05 * 1.5 * sigma);
        EXPECT_NEAR(s.meanEast, 0, 0.1 * sigma);
        EXPECT_NEAR(s.meanNorth, 0, 0.1 * sigma);
    }
    sim::SkyModel a(5, 0, 1.0), b(5, 0, 1.0), quiet(5, 0, 1.0);
    a.SetPositionNoise(3, 42);
    b.SetPositionNoise(3, 42);
    for (int i = 0; i < 20; ++i) {
        a.Step(), b.Step(), quiet.Step();
        EXPECT_EQ(a.Latitude(), b.Latitude());
        EXPECT_EQ(a.Longitude(), b.Longitude());
        // The noise has its own generator: the sky is the one the seed draws without it.
        EXPECT_EQ(a.Satellites().size(), quiet.Satellites().size());
        EXPECT_EQ(a.Course(), quiet.Course());
    }
}

TEST(SimSky, Cn0OffsetShiftsEverySignal)
{
    sim::SkyModel plain(3, 4, 1.0), weaker(3, 4, 1.0);
    weaker.SetCn0Offset(-6);
    for (int i = 0; i < 10; ++i) {
        plain.Step(), weaker.Step();
        const auto p = plain.Satellites(), w = weaker.Satellites();
        ASSERT_EQ(p.size(), w.size());
        for (std::size_t k = 0; k < p.size(); ++k)
            EXPECT_EQ(w[k].snr, std::max(0, p[k].snr - 6)) << "epoch " << i << " satellite " << p[k].prn;
    }
}

} // namespace

namespace {

TEST(SimFamily, UnderstandsItsOwnFamilysCommandsOnly)
{
    using Command = sim::FamilyCommands::Command;
    struct Case {
        ReceiverFamily family;
        std::vector<std::string> reads;
        std::vector<std::pair<Command::Kind, StartKind>> expected;
    };
    const std::string mtkWarm = ResetCommand(ReceiverFamily::Mtk, StartKind::Warm);
    const std::string ubxHot = ResetCommand(ReceiverFamily::Ubx, StartKind::Hot);
    const std::string ubxQuery = VersionQuery(ReceiverFamily::Ubx);
    const Case cases[] = {
        {ReceiverFamily::Mtk,
         {mtkWarm, VersionQuery(ReceiverFamily::Mtk), ResetCommand(ReceiverFamily::Mtk, StartKind::Cold)},
         {{Command::Reset, StartKind::Warm},
          {Command::VersionQuery, StartKind::Cold},
          {Command::Reset, StartKind::Cold}}},
        // A frame split across reads, between NMEA lines.
        {ReceiverFamily::Ubx,
         {"$GPGGA,x\r\n" + ubxHot.substr(0, 5), ubxHot.substr(5) + "junk" + ubxQuery},
         {{Command::Reset, StartKind::Hot}, {Command::VersionQuery, StartKind::Cold}}},
        {ReceiverFamily::Sirf,
         {ResetCommand(ReceiverFamily::Sirf, StartKind::Hot),
          "$PSRF101,-2686727,-4304282,3851642,96000,497260,921,12,3*20\r\n"},
         {{Command::Reset, StartKind::Hot}, {Command::Reset, StartKind::Warm}}},
        // Another family's commands, and a SiRF command with a wrong checksum, do nothing.
        {ReceiverFamily::Mtk, {ResetCommand(ReceiverFamily::Sirf, StartKind::Cold), ubxHot, ubxQuery}, {}},
        {ReceiverFamily::Ubx, {mtkWarm, ResetCommand(ReceiverFamily::Sirf, StartKind::Warm)}, {}},
        {ReceiverFamily::Sirf, {mtkWarm, "$PSRF104,0,0,0,96000,237759,1946,12,4*1E\r\n"}, {}},
    };
    for (const Case& c : cases) {
        sim::FamilyCommands family(c.family);
        std::vector<std::pair<Command::Kind, StartKind>> got;
        for (const std::string& read : c.reads)
            for (const Command& command : family.Feed(read))
                got.emplace_back(command.kind, command.kind == Command::Reset ? command.start : StartKind::Cold);
        EXPECT_EQ(got, c.expected) << FamilyName(c.family);
    }
}

TEST(SimFamily, WhatItSendsIsRecognisedAsItsFamily)
{
    for (ReceiverFamily f : {ReceiverFamily::Sirf, ReceiverFamily::Mtk, ReceiverFamily::Ubx}) {
        const sim::FamilyCommands family(f);
        FamilyRecogniser atStart, byAnswer;
        FamilyFeed(atStart).Feed(family.StartupOutput());
        EXPECT_EQ(atStart.Family(), f) << FamilyName(f);
        EXPECT_FALSE(atStart.Identity().empty());
        if (!VersionQuery(f).empty()) {
            FamilyFeed(byAnswer).Feed(family.VersionAnswer());
            EXPECT_EQ(byAnswer.Family(), f) << FamilyName(f);
            EXPECT_FALSE(byAnswer.Identity().empty());
        }
    }
}

TEST(SimSky, RestartTakesItsOwnTimeToFirstFix)
{
    for (const int ttff : {2, 5}) {
        sim::SkyModel sky(4, 10, 1.0);
        for (int i = 0; i < 12; ++i)
            sky.Step();
        ASSERT_TRUE(sky.HasFix());
        sky.Restart(ttff);
        int epochs = 0;
        while (!sky.HasFix() && epochs < 100) {
            sky.Step();
            ++epochs;
        }
        EXPECT_EQ(epochs, ttff);
    }
}

} // namespace
