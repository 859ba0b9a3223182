// Network sources behind port names: addresses as written, connections that fail with the
// system's reason, a TCP server of the test's own and Debian's gpsd on a pseudo-terminal.
#include "GpsdDaemon.h"
#include "LoopbackServer.h"
#include "PtyPair.h"

#include "gps/nmea/LineCutter.h"
#include "gps/receiver/ColdStart.h"
#include "gps/source/NetAddress.h"
#include "gps/source/SerialCom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

const std::string kRmc = "$GPRMC,101010,A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,*2C\r\n";

// What a daemon with one receiver answers a watch request.
const std::string kDaemonWatching =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\n"
    "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/ttyACM0\"}]}\n"
    "{\"class\":\"WATCH\",\"enable\":true,\"nmea\":true}\n";

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

bool OpenSource(CSerialCom& com, const std::string& address)
{
    return com.Open(Wide(address), 4800, kFraming8N1);
}

// What the port delivers until `until` holds for it or the limit passes.
std::string ReadUntil(CSerialCom& com, const std::function<bool(const std::string&)>& until,
                      std::chrono::milliseconds limit = 10s)
{
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!until(got) && std::chrono::steady_clock::now() < end) {
        char buffer[1024];
        std::uint32_t n = 0;
        com.Read(buffer, sizeof buffer, &n);
        got.append(buffer, n);
        if (n == 0)
            std::this_thread::sleep_for(20ms);
    }
    return got;
}

TEST(NetAddressTest, AddressesAreTakenAsWritten)
{
    const struct {
        const char* text;
        const char* description; // nullptr: malformed
        const char* device;
    } cases[] = {
        {"gpsd://localhost", "gpsd localhost:2947", ""},
        {"gpsd://localhost:2947", "gpsd localhost:2947", ""},
        {"gpsd://localhost:2947/dev/ttyACM0", "gpsd localhost:2947", "/dev/ttyACM0"},
        {"gpsd://127.0.0.1/dev/serial/by-id/usb-u-blox", "gpsd 127.0.0.1:2947", "/dev/serial/by-id/usb-u-blox"},
        {"tcp://192.168.1.20:10110", "tcp 192.168.1.20:10110", ""},
        {"tcp://[::1]:10110", "tcp [::1]:10110", ""},
        {"gpsd://[::1]", "gpsd [::1]:2947", ""},
        {"tcp://192.168.1.20", nullptr, ""},         // a TCP source needs its port
        {"tcp://host:10110/dev/ttyS0", nullptr, ""}, // and has no device
        {"tcp://host:0", nullptr, ""},
        {"tcp://host:65536", nullptr, ""},
        {"tcp://host:10x", nullptr, ""},
        {"tcp://:10110", nullptr, ""},
        {"gpsd://[::1", nullptr, ""},
        {"gpsd://localhost:", nullptr, ""},
        // Device paths go inside the daemon's requests: nothing that could change them.
        {"gpsd://localhost/dev/tty\"x", nullptr, ""},
        {"gpsd://localhost/dev/tty=x", nullptr, ""},
        {"gpsd://localhost/dev/tty\nx", nullptr, ""},
        {"gpsd://localhost/dev/tty\\x", nullptr, ""},
        {"gpsd://local host", nullptr, ""},
        {"udp://localhost:10110", nullptr, ""},
        {"GPSD://localhost", "gpsd localhost:2947", ""}, // the scheme in any case
        {"Tcp://host:10110", "tcp host:10110", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto address = ParseNetAddress(c.text, error);
        if (!c.description) {
            EXPECT_FALSE(address);
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_TRUE(address) << error;
        EXPECT_EQ(address->Description(), c.description);
        EXPECT_EQ(address->device, c.device);
    }
}

// A malformed address says what is wrong with it, its text made safe to show.
TEST(NetAddressTest, ErrorsSayWhatIsWrong)
{
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"gpsd://::1", "put an IPv6 address in brackets, as in gpsd://[::1]:2947"},
        {"tcp://host:65536", "port out of range: 65536 (1 to 65535)"},
        {"tcp://host:99999999999999999999", "port out of range: 99999999999999999999 (1 to 65535)"},
        {"tcp://host:10x", "the port is not a number: 10x"},
        {"gpsd://localhost/dev/\x1b[2J\xc2\x9bx\"", "the device path is not usable: /dev/\\x1b[2J\\xc2\\x9bx\""},
        {"gpsd://localhost/" + std::string(1000, 'a') + "\"",
         "the device path is not usable: /" + std::string(159, 'a') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(ParseNetAddress(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

// Refused, unresolvable and malformed sources fail Open with the reason, and leave the port closed.
TEST(NetSourceTest, OpenFailuresSayWhy)
{
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(GpsdDaemon::FreeLoopbackPort());
    const struct {
        std::string address;
        int errorCode;
        const char* reason;
    } cases[] = {
        {refused, ECONNREFUSED, "Connection refused"},
        {"gpsd://127.0.0.1:" + std::to_string(GpsdDaemon::FreeLoopbackPort()), ECONNREFUSED, "Connection refused"},
        {"gpsd://satlook-no-such-host.invalid", ENXIO, "\"satlook-no-such-host.invalid\" does not resolve"},
        {"tcp://satlook-no-such-host.invalid:10110", ENXIO, "does not resolve"},
        {"tcp://127.0.0.1", EINVAL, "needs a port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CSerialCom com;
        EXPECT_FALSE(OpenSource(com, c.address));
        EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
        EXPECT_EQ(com.LastErrorCode(), c.errorCode);
        EXPECT_NE(com.LastError().find(c.address + ": "), std::string::npos) << com.LastError();
        EXPECT_NE(com.LastError().find(c.reason), std::string::npos) << com.LastError();
    }
}

// A TCP source reads like a serial device: at once, possibly nothing; the far end closing is
// silence; the cold-start command goes to the connection.
TEST(NetSourceTest, TcpReadsBytesAsTheyComeAndTakesTheColdStart)
{
    std::atomic<bool> hangUp{false};
    LoopbackServer server([&](LoopbackServer& s, int client) {
        s.Send(client, kRmc.substr(0, 20));
        bool answered = false;
        while (!hangUp && !s.Stopping()) {
            s.Listen(client, 50ms);
            if (!answered && s.Received().size() >= ColdStartSentence.size())
                answered = s.Send(client, kRmc.substr(20));
        }
    });
    CSerialCom com;
    ASSERT_TRUE(OpenSource(com, "tcp://127.0.0.1:" + std::to_string(server.Port()))) << com.LastError();
    // The stream says how it is read and how its failures are taken.
    EXPECT_TRUE(com.ReadsUntilEmpty());
    EXPECT_TRUE(com.EndsLinesAtLineFeed());
    EXPECT_TRUE(com.ReportsWriteFailures());
    EXPECT_TRUE(com.ReconnectsQuietly());
    // Part of a line arrives and is delivered without waiting for its end.
    EXPECT_EQ(ReadUntil(com, [](const std::string& got) { return got.size() >= 20; }), kRmc.substr(0, 20));
    char buffer[64];
    std::uint32_t n = 99;
    EXPECT_TRUE(com.Read(buffer, sizeof buffer, &n));
    EXPECT_EQ(n, 0u);

    std::uint32_t written = 0;
    EXPECT_TRUE(com.Write(ColdStartSentence.data(), std::uint32_t(ColdStartSentence.size()), &written));
    EXPECT_EQ(written, ColdStartSentence.size());
    EXPECT_EQ(ReadUntil(com, [](const std::string& got) { return got.size() >= kRmc.size() - 20; }), kRmc.substr(20));
    EXPECT_EQ(server.Received(), ColdStartSentence);

    hangUp = true;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(50ms);
        n = 99;
        com.Read(buffer, sizeof buffer, &n);
        EXPECT_EQ(n, 0u);
    }
    com.Close();
    EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
    EXPECT_FALSE(com.ReadsUntilEmpty());
    EXPECT_FALSE(com.EndsLinesAtLineFeed());
    EXPECT_FALSE(com.Read(buffer, sizeof buffer, &n));
}

long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// 10 MB without a line end, then a sentence: memory stays bounded, lines stay within the line
// cutter's limit and the sentence after the flood comes through whole. From a daemon, a flood
// that begins like one of its JSON replies is dropped as a reply.
TEST(NetSourceTest, TenMegabytesWithoutALineEndKeepMemoryBounded)
{
    constexpr std::size_t kFlood = 10 * 1024 * 1024;
    const struct {
        const char* scheme;
        char first;
        bool floodPassesOn;
    } cases[] = {{"tcp", 'x', true}, {"gpsd", '{', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        LoopbackServer server([&](LoopbackServer& s, int client) {
            if (c.first == '{')
                s.Send(client, kDaemonWatching);
            std::string chunk(64 * 1024, 'x');
            chunk[0] = c.first;
            for (std::size_t sent = 0; sent < kFlood && s.Send(client, chunk); sent += chunk.size())
                chunk[0] = 'x';
            s.Send(client, "\r\n" + kRmc);
            s.Listen(client);
        });
        const long before = ResidentKilobytes();
        CSerialCom com;
        ASSERT_TRUE(OpenSource(com, std::string(c.scheme) + "://127.0.0.1:" + std::to_string(server.Port())));
        LineCutter cutter;
        std::size_t bytes = 0, longest = 0;
        bool sentenceSeen = false;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!sentenceSeen && std::chrono::steady_clock::now() < end) {
            char buffer[8192];
            std::uint32_t n = 0;
            com.Read(buffer, sizeof buffer, &n);
            bytes += n;
            cutter.Feed(std::string_view(buffer, n), [&](std::u16string_view line) {
                longest = std::max(longest, line.size());
                sentenceSeen = sentenceSeen || line == Wide(kRmc.substr(0, kRmc.size() - 2));
            });
            if (n == 0)
                std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(sentenceSeen);
        EXPECT_LE(longest, LineCutter::kDefaultMaxPending);
        EXPECT_EQ(bytes, c.floodPassesOn ? kFlood + 2 + kRmc.size() : kRmc.size());
        EXPECT_LT(ResidentKilobytes() - before, 4 * 1024) << "kB more resident after the flood";
    }
}

// Debian's gpsd on a pseudo-terminal: the NMEA comes through, none of the daemon's JSON does, and
// bytes written go to the device through the daemon's control socket when the pin names it.
TEST(NetSourceTest, GpsdPassesTheReceiversSentencesAndTheColdStart)
{
    if (!GpsdDaemon::Installed())
        GTEST_SKIP() << "gpsd is not installed (scripts/install-deps installs it)";
    PtyPair receiver;
    ASSERT_TRUE(receiver.Ok());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("satlook-gpsd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        GpsdDaemon daemon(receiver.SlavePath(), folder.string());
        ASSERT_GT(daemon.Port(), 0);
        ::setenv("GPSD_SOCKET", daemon.ControlSocket().c_str(), 1);
        std::atomic<bool> sending{true};
        std::thread epochs([&] {
            while (sending) {
                receiver.Send(kRmc);
                std::this_thread::sleep_for(100ms);
            }
        });
        const std::string base = "gpsd://127.0.0.1:" + std::to_string(daemon.Port());

        CSerialCom com;
        ASSERT_TRUE(OpenSource(com, base + receiver.SlavePath())) << com.LastError() << daemon.Log();
        const std::string got = ReadUntil(com, [](const std::string& s) {
            return s.find(kRmc) != std::string::npos && s.find(kRmc, s.find(kRmc) + 1) != std::string::npos;
        });
        EXPECT_NE(got.find(kRmc + kRmc), std::string::npos) << got;
        EXPECT_EQ(got.find('{'), std::string::npos) << got;
        EXPECT_TRUE(got.starts_with("$")) << got;

        // Drain what the daemon sent the device while it probed it, then the cold start alone.
        receiver.Receive(1 << 20, 1500ms);
        std::uint32_t written = 0;
        EXPECT_TRUE(com.Write(ColdStartSentence.data(), std::uint32_t(ColdStartSentence.size()), &written))
            << com.LastError();
        EXPECT_EQ(written, ColdStartSentence.size());
        const std::string heard = receiver.Receive(ColdStartSentence.size(), 5s);
        EXPECT_NE(heard.find(ColdStartSentence), std::string::npos) << heard;

        // Where the daemon cannot pass bytes on, Write says why.
        const struct {
            std::string address;
            const char* reason;
        } refusals[] = {
            {base, "only when the pin names its device"},
        };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.address);
            CSerialCom other;
            ASSERT_TRUE(OpenSource(other, r.address)) << other.LastError();
            EXPECT_FALSE(other.Write(ColdStartSentence.data(), std::uint32_t(ColdStartSentence.size()), &written));
            EXPECT_NE(other.LastError().find(r.reason), std::string::npos) << other.LastError();
        }
        ::setenv("GPSD_SOCKET", (folder / "nothing-here.sock").c_str(), 1);
        EXPECT_FALSE(com.Write(ColdStartSentence.data(), std::uint32_t(ColdStartSentence.size()), &written));
        EXPECT_NE(com.LastError().find("No such file or directory"), std::string::npos) << com.LastError();
        ::unsetenv("GPSD_SOCKET");

        sending = false;
        epochs.join();
    }
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// A pin naming a device the daemon does not have fails the opening, naming the daemon's devices;
// a daemon without a receiver says so.
TEST(NetSourceTest, GpsdDeviceTypoNamesTheDaemonsDevices)
{
    if (!GpsdDaemon::Installed())
        GTEST_SKIP() << "gpsd is not installed (scripts/install-deps installs it)";
    PtyPair receiver;
    ASSERT_TRUE(receiver.Ok());
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("satlook-gpsd-typo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        GpsdDaemon daemon(receiver.SlavePath(), folder.string());
        ASSERT_GT(daemon.Port(), 0);
        const std::string address = "gpsd://127.0.0.1:" + std::to_string(daemon.Port()) + "/dev/ttyTYPO";
        CSerialCom com;
        EXPECT_FALSE(OpenSource(com, address));
        EXPECT_EQ(com.m_hCom, CSerialCom::kInvalidHandle);
        EXPECT_EQ(com.LastErrorCode(), ENODEV);
        EXPECT_EQ(com.LastError(), address + ": no such device /dev/ttyTYPO: the daemon has " + receiver.SlavePath())
            << daemon.Log();
    }
    std::filesystem::remove_all(folder);

    // A daemon of the test's own that serves no receiver.
    LoopbackServer empty([](LoopbackServer& s, int client) {
        s.Send(client, "{\"class\":\"VERSION\",\"release\":\"3.22\"}\n"
                       "{\"class\":\"DEVICES\",\"devices\":[]}\n{\"class\":\"WATCH\",\"enable\":true}\n");
        s.Listen(client);
    });
    CSerialCom com;
    const std::string address = "gpsd://127.0.0.1:" + std::to_string(empty.Port());
    EXPECT_FALSE(OpenSource(com, address));
    EXPECT_EQ(com.LastError(), address + ": the daemon has no receiver");
}

// An ERROR the daemon sends during the run is a notice, its text made safe to show; the receiver's
// sentences around it come through.
TEST(NetSourceTest, GpsdErrorDuringTheRunIsANotice)
{
    LoopbackServer daemon([](LoopbackServer& s, int client) {
        s.Send(client, kDaemonWatching + kRmc + "{\"class\":\"ERROR\",\"message\":\"device \x1b[2J gone\"}\n" + kRmc);
        s.Listen(client);
    });
    CSerialCom com;
    ASSERT_TRUE(OpenSource(com, "gpsd://127.0.0.1:" + std::to_string(daemon.Port()))) << com.LastError();
    EXPECT_EQ(ReadUntil(com, [](const std::string& got) { return got.size() >= 2 * kRmc.size(); }), kRmc + kRmc);
    EXPECT_EQ(com.TakeNotice(), "gpsd: device \\x1b[2J gone");
    EXPECT_EQ(com.TakeNotice(), "");
}

} // namespace
