// A receiver session against real pseudo-terminals and a loopback TCP server of the test's own:
// its openings, restarts, back-off and commands, seen through its events.
#include "LoopbackServer.h"
#include "MessageRecorder.h"
#include "NmeaLines.h"
#include "PtyPair.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/receiver/ReceiverSession.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Kind = ReceiverSession::EventKind;
using Event = ReceiverSession::Event;
using namespace std::chrono_literals;

// Collects a session's events as they come.
class Events {
public:
    explicit Events(ReceiverSession& session) : m_session(session) {}

    // Waits until `count` events of the kind have come; the limit only keeps a broken run from hanging.
    bool WaitFor(Kind kind, std::size_t count = 1, std::chrono::milliseconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Count(kind) < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            while (auto event = m_session.TakeEvent())
                m_events.push_back(std::move(*event));
            if (Count(kind) < count)
                std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    std::size_t Count(Kind kind) const
    {
        return static_cast<std::size_t>(
            std::count_if(m_events.begin(), m_events.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    std::vector<Event> Of(Kind kind) const
    {
        std::vector<Event> found;
        std::copy_if(m_events.begin(), m_events.end(), std::back_inserter(found),
                     [&](const Event& e) { return e.kind == kind; });
        return found;
    }

private:
    ReceiverSession& m_session;
    std::vector<Event> m_events;
};

ReceiverSession::Settings SettingsFor(const std::string& port)
{
    ReceiverSession::Settings settings;
    settings.port = std::u16string(port.begin(), port.end());
    return settings;
}

std::int32_t Between(std::uint32_t from, std::uint32_t to)
{
    return static_cast<std::int32_t>(to - from);
}

const MessageRecorder::Message kRmcNotice{WM_GPS_NOTIFY, 4};

TEST(ReceiverSession, SourceThatCannotBeOpenedIsTriedAgainWithGrowingDelays)
{
    const std::string refused = "tcp://127.0.0.1:" + std::to_string([] {
                                    std::uint16_t port = 0;
                                    const int fd =
                                        ListenOnLoopback(1, port); // taken, then freed: nothing listens there
                                    ::close(fd);
                                    return port;
                                }());
    MessageRecorder client;
    ReceiverSession session(SettingsFor(refused), &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::OpenFailed, 3));
    session.Stop();
    const auto failed = events.Of(Kind::OpenFailed);
    const std::chrono::milliseconds delays[] = {1000ms, 2000ms, 4000ms};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(failed[i].text, refused + ": Connection refused");
        ASSERT_TRUE(failed[i].retryIn);
        EXPECT_EQ(*failed[i].retryIn, delays[i]);
        if (i > 0) {
            EXPECT_GE(Between(failed[i - 1].tick, failed[i].tick), delays[i - 1].count() - 20);
        }
    }
    EXPECT_FALSE(session.IsOpen());
}

TEST(ReceiverSession, FirstFailureCanBeFinalWithItsReasonAndHint)
{
    auto settings = SettingsFor("/dev/satlook-no-such-tty");
    settings.firstOpenFailureEnds = true;
    MessageRecorder client;
    ReceiverSession session(settings, &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::OpenFailed));
    session.Stop();
    const Event failed = events.Of(Kind::OpenFailed).front();
    EXPECT_EQ(failed.text, "/dev/satlook-no-such-tty: No such file or directory");
    EXPECT_FALSE(failed.retryIn);
    EXPECT_TRUE(failed.hint.empty());
}

// Left to the user, a device that does not open is reported once, without a retry; a server that
// refuses is still tried again.
TEST(ReceiverSession, DevicesLeftToTheUserEndAtAFailedOpeningServersAreTriedAgain)
{
    std::uint16_t freed = 0;
    ::close(ListenOnLoopback(1, freed));
    const struct {
        std::string port;
        bool retried;
    } cases[] = {{"/dev/satlook-no-such-tty", false}, {"tcp://127.0.0.1:" + std::to_string(freed), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        auto settings = SettingsFor(c.port);
        settings.userRetriesDevices = true;
        MessageRecorder client;
        ReceiverSession session(settings, &client);
        Events events(session);
        session.Start();
        ASSERT_TRUE(events.WaitFor(Kind::OpenFailed));
        session.Stop();
        EXPECT_EQ(events.Of(Kind::OpenFailed).front().retryIn.has_value(), c.retried);
    }
}

TEST(ReceiverSession, SilentReceiverIsReopenedAfterTheRestartDelay)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    MessageRecorder client;
    ReceiverSession session(SettingsFor(pty.SlavePath()), &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::Restarted));
    session.Stop();
    ASSERT_TRUE(client.WaitFor({WM_GPS_SILENT, 0}, 0ms));
    ASSERT_GE(events.Count(Kind::Opened), 2u);
    const auto closed = events.Of(Kind::Closed);
    const auto opened = events.Of(Kind::Opened);
    ASSERT_FALSE(closed.empty());
    EXPECT_GE(Between(closed.front().tick, opened[1].tick), 1500 - 20);
    EXPECT_LT(Between(closed.front().tick, opened[1].tick), 5000);
}

TEST(ReceiverSession, FailedReadIsNamedAndTheDeviceReopenedWhenItComesBack)
{
    // The session opens a link that the test points at one pseudo-terminal, then another.
    const auto folder = std::filesystem::temp_directory_path() / ("satlook-session-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string link = (folder / "gps").string();
    auto first = std::make_unique<PtyPair>();
    ASSERT_TRUE(first->Ok());
    std::filesystem::create_symlink(first->SlavePath(), link);
    MessageRecorder client;
    ReceiverSession session(SettingsFor(link), &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::Opened));
    ASSERT_TRUE(first->Send(Line(kDemoRmc)));
    ASSERT_TRUE(client.WaitFor(kRmcNotice));
    EXPECT_EQ(session.TakeSnapshot().record.nDate, 90307);

    // Unplugged: the terminal and its node go (the node's number is free for any other terminal).
    first->CloseMaster();
    std::filesystem::remove(link);
    ASSERT_TRUE(events.WaitFor(Kind::ReadFailed));
    EXPECT_EQ(events.Of(Kind::ReadFailed).front().text, link + ": Input/output error");
    // The device is gone: each try says why, and the first one back is taken.
    ASSERT_TRUE(events.WaitFor(Kind::OpenFailed));
    EXPECT_EQ(events.Of(Kind::OpenFailed).front().text, link + ": No such file or directory");
    auto second = std::make_unique<PtyPair>();
    ASSERT_TRUE(second->Ok());
    std::filesystem::create_symlink(second->SlavePath(), link);
    ASSERT_TRUE(events.WaitFor(Kind::Restarted));
    // The new terminal is read. A slow run may see it fall silent and open it again before the line
    // is sent, and an opening purges what waits, so the line is sent until it shows.
    bool read = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !read && std::chrono::steady_clock::now() < end;) {
        ASSERT_TRUE(second->Send(Line(kDemoRmc)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        read = session.TakeSnapshot(CGPSReadThread::kSnapshotLog).log.find(u"$GPRMC") != std::u16string::npos;
    }
    EXPECT_TRUE(read);
    session.Stop();
    std::filesystem::remove_all(folder);
}

TEST(ReceiverSession, ConnectionResetIsNamedAndTheSourceConnectedAgain)
{
    const std::string rmc = Line(kDemoRmc);
    LoopbackServer server([&](LoopbackServer& s, int client) {
        if (s.Connections() == 1) {
            s.Send(client, rmc);
            std::this_thread::sleep_for(500ms); // the reader takes the line first
            const linger reset{1, 0};           // closing now resets the connection
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            return;
        }
        while (!s.Stopping() && s.Send(client, rmc))
            std::this_thread::sleep_for(100ms);
    });
    ASSERT_TRUE(server.Ok());
    MessageRecorder client;
    ReceiverSession session(SettingsFor("tcp://127.0.0.1:" + std::to_string(server.Port())), &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::ReadFailed));
    EXPECT_EQ(events.Of(Kind::ReadFailed).front().text, "Connection reset by peer");
    EXPECT_TRUE(session.LinesEndAtLineFeed());
    ASSERT_TRUE(events.WaitFor(Kind::Restarted));
    session.Stop();
    EXPECT_EQ(server.Connections(), 2);
}

TEST(ReceiverSession, ReaderThatCannotStartIsAnOpenFailure)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    auto settings = SettingsFor(pty.SlavePath());
    settings.bufferSize = 0;
    MessageRecorder client;
    ReceiverSession session(settings, &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::OpenFailed));
    session.Stop();
    const Event failed = events.Of(Kind::OpenFailed).front();
    EXPECT_EQ(failed.text, "the reader thread could not start");
    EXPECT_TRUE(failed.retryIn);
    EXPECT_FALSE(session.IsOpen());
}

TEST(ReceiverSession, CommandsGoOutOnTheSessionThreadWithTheirOutcome)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    MessageRecorder client;
    ReceiverSession session(SettingsFor(pty.SlavePath()), &client);
    Events events(session);
    session.Start();
    ASSERT_TRUE(events.WaitFor(Kind::Opened));
    session.SendStart(std::nullopt, StartKind::Cold, 7);
    EXPECT_EQ(pty.Receive(ColdStartSentence.size()), ColdStartSentence);
    session.SendStart(ReceiverFamily::Mtk, StartKind::Hot, 8);
    EXPECT_EQ(pty.Receive(ResetCommand(ReceiverFamily::Mtk, StartKind::Hot).size()),
              ResetCommand(ReceiverFamily::Mtk, StartKind::Hot));
    ASSERT_TRUE(events.WaitFor(Kind::CommandSent, 2));
    EXPECT_EQ(events.Of(Kind::CommandSent)[0].tag, 7);
    EXPECT_EQ(events.Of(Kind::CommandSent)[1].what, "hot start command");
    session.Stop();
}

TEST(ReceiverSession, StopReturnsWhileANetworkOpeningWaits)
{
    FullListener hung;
    ASSERT_TRUE(hung.Ok());
    MessageRecorder client;
    ReceiverSession session(SettingsFor("tcp://127.0.0.1:" + std::to_string(hung.Port())), &client);
    session.Start();
    session.Stop(); // gives up the connect; a hang here fails the test by its timeout
    EXPECT_FALSE(session.IsOpen());
}

} // namespace
