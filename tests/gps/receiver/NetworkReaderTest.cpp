// The reader thread on a network source: a burst that piled up is taken at once, LF-only line ends
// decode, and a closed connection is silence without waiting for the silence timer.
#include "LoopbackServer.h"
#include "MessageRecorder.h"
#include "NmeaLines.h"

#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/sky/GPSReadObserver.h"
#include "gps/sky/NmeaDecoder.h"
#include "gps/source/SerialCom.h"
#include "platform/core/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Notes when the first RMC line was decoded.
class RmcClock : public CGPSReadObserver {
public:
    void OnBytes(std::string_view, std::uint32_t) override {}
    void OnLine(const ReceivedLine& line, std::uint32_t) override
    {
        if (line.code == kCodeRmc && !decoded)
            decodedAt = Clock::now(), decoded = true;
    }
    std::atomic<bool> decoded{false};
    Clock::time_point decodedAt;
};

TEST(NetworkReaderTest, BurstAndLfOnlyLinesAreDecodedWithoutDelay)
{
    std::string junk(200 * 1024, 'x');
    for (std::size_t at = 80; at < junk.size(); at += 81)
        junk[at] = '\n';
    junk.back() = '\n';
    std::string rmc = RmcLine(1);
    const struct {
        const char* what;
        std::string before; // sent, then the RMC once it has been read
        std::string rmc;
    } cases[] = {
        {"a 200 KiB burst", junk, rmc},
        {"LF-only line ends", RmcLine(2).substr(0, RmcLine(2).size() - 2) + "\n", rmc.substr(0, rmc.size() - 2) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> sentRmc{false};
        Clock::time_point sentAt;
        LoopbackServer server([&](LoopbackServer& s, int client) {
            // The burst piles up in the socket's buffers while the reader starts.
            s.Send(client, c.before);
            sentAt = Clock::now();
            s.Send(client, c.rmc);
            sentRmc = true;
            s.Listen(client);
        });
        CSerialCom com;
        ASSERT_TRUE(com.Open(
            u"tcp://127.0.0.1:" +
                [&] {
                    const std::string port = std::to_string(server.Port());
                    return std::u16string(port.begin(), port.end());
                }(),
            4800, kFraming8N1))
            << com.LastError();
        MessageRecorder recorder;
        RmcClock clock;
        platform::AutoResetEvent started{true}, finished{true};
        CGPSReadThread reader(&recorder, &com, 1024, &started, &finished);
        reader.m_pObserver = &clock;
        ASSERT_TRUE(reader.Start());
        const auto end = Clock::now() + 15s;
        while (!clock.decoded && Clock::now() < end)
            std::this_thread::sleep_for(10ms);
        reader.Stop();
        ASSERT_TRUE(clock.decoded) << "the RMC was not decoded";
        ASSERT_TRUE(sentRmc);
        EXPECT_LT(clock.decodedAt - sentAt, 1s);
    }
}

TEST(NetworkReaderTest, ClosedConnectionIsSilenceAtOnce)
{
    LoopbackServer server([](LoopbackServer& s, int client) { s.Send(client, RmcLine(1)); });
    CSerialCom com;
    const std::string port = std::to_string(server.Port());
    ASSERT_TRUE(com.Open(u"tcp://127.0.0.1:" + std::u16string(port.begin(), port.end()), 4800, kFraming8N1));
    MessageRecorder recorder;
    platform::AutoResetEvent started{true}, finished{true};
    CGPSReadThread reader(&recorder, &com, 1024, &started, &finished);
    const auto start = Clock::now();
    ASSERT_TRUE(reader.Start());
    // The silence timer alone would take 26 polls of 200 ms.
    EXPECT_TRUE(recorder.WaitFor({WM_GPS_SILENT, 0}, 2s));
    EXPECT_LT(Clock::now() - start, 2s);
    reader.Stop();
}

} // namespace
