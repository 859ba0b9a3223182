// The Setup page on receivers behind network sources: Debian's gpsd reading the simulator's
// pseudo-terminal, and a TCP server of the test's own sending a capture. Values, log and cold
// start as with a serial receiver; a daemon that goes away, refused and unresolvable sources;
// daemons of the test's own that report an error during the run or never answer a cold start.
#include "SetupPageFixture.h"

#include "GpsdDaemon.h"
#include "LoopbackServer.h"
#include "gps/receiver/ColdStart.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

namespace {

using namespace std::chrono_literals;
using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageRequest;

constexpr int kStartLimitMs = 15000;

// One epoch of a real receiver (GGA, GSA, GSV, RMC), for runs without the shared captures.
constexpr char kFixtureEpoch[] = "$GPGGA,030721.000,3747.0876,S,17518.8934,E,1,08,1.1,60.1,M,23.7,M,,0000*7D\r\n"
                                 "$GPGSA,A,3,17,28,06,01,30,20,26,13,,,,,1.8,1.1,1.5*33\r\n"
                                 "$GPGSV,3,1,12,17,72,207,32,28,59,095,31,06,35,347,25,01,29,132,23*7B\r\n"
                                 "$GPGSV,3,2,12,30,23,011,29,20,17,069,20,26,09,293,23,13,07,304,10*7C\r\n"
                                 "$GPGSV,3,3,12,11,12,132,04,08,38,008,,02,35,348,,03,14,091,*73\r\n"
                                 "$GPRMC,030721.000,A,3747.0876,S,17518.8934,E,0.89,181.39,311214,,,A*71\r\n";

const std::string kRmc = "$GPRMC,101010,A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,*2C\r\n";

// What a daemon with one receiver answers a watch request.
const std::string kDaemonWatching =
    "{\"class\":\"VERSION\",\"release\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\n"
    "{\"class\":\"DEVICES\",\"devices\":[{\"class\":\"DEVICE\",\"path\":\"/dev/ttyACM0\"}]}\n"
    "{\"class\":\"WATCH\",\"enable\":true,\"nmea\":true}\n";

// A real receiver's capture from the shared folder, else the fixture epoch.
QByteArray Capture()
{
    QFile file(QStringLiteral(SATLOOK_NMEA_DIR "/receivers/bu353s4.nmea"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(kFixtureEpoch);
}

const struct {
    int id;
    const char* key;
} kFields[] = {{kDate, "date"},         {kTime, "time"},         {kSpeed, "speed"},
               {kCourse, "course"},     {kLatitude, "latitude"}, {kLongitude, "longitude"},
               {kAltitude, "altitude"}, {kFix, "fix"},           {kPdop, "pdop"}};

class NetworkSourcesTest : public SetupPageTest {
protected:
    NetworkSourcesTest() { ::setenv("GPSD_SOCKET", QFile::encodeName(folder.filePath("gpsd.sock")).constData(), 1); }
    ~NetworkSourcesTest() override { ::unsetenv("GPSD_SOCKET"); }

    void SetUp() override
    {
        if (!GpsdDaemon::Installed())
            GTEST_SKIP() << "gpsd is not installed (scripts/install-deps installs it)";
    }

    // The GPS Info texts satlook-decode gives for the last record of the bytes.
    QJsonObject DecodedTexts(const QByteArray& bytes)
    {
        const QString file = folder.filePath("sent.nmea");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QProcess decode;
        decode.start(QStringLiteral(SATLOOK_DECODE_PATH), {"--texts", file});
        EXPECT_TRUE(decode.waitForFinished(30000));
        const QList<QByteArray> records = decode.readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(records.last()).object()["texts"].toObject();
    }
    bool InfoShows(const QJsonObject& texts) const
    {
        return std::all_of(std::begin(kFields), std::end(kFields),
                           [&](const auto& f) { return info->GetDlgItemText(f.id) == texts[f.key].toString(); });
    }
    void ExpectInfoShows(const QJsonObject& texts) const
    {
        for (const auto& f : kFields) {
            EXPECT_FALSE(texts[f.key].toString().isEmpty()) << f.key;
            EXPECT_EQ(info->GetDlgItemText(f.id), texts[f.key].toString()) << f.key;
        }
    }
    QString Entry(int n) const { return page->ComboBox(kPortList)->itemText(n - 1); }
    QString Time() const { return info->GetDlgItemText(kTime); }

    QTemporaryDir folder;
};

// Through gpsd: the port list names the daemon, the simulator's sentences reach the log (none of
// the daemon's JSON does), the GPS Info texts are those of what the simulator sent, and Cold
// Start reaches the simulator through the daemon's control socket. Pinned without its device,
// the daemon cannot be asked to pass bytes on, and Cold Start says so.
TEST_F(NetworkSourcesTest, ThroughGpsdTheSimulatorIsShownAndColdStartReachesIt)
{
    const QString epochFile = folder.filePath("epoch.nmea");
    {
        QFile out(epochFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kFixtureEpoch);
    }
    SimReceiver sim({"--baud", "4800", "--rate", "2", "--replay", epochFile});
    GpsdDaemon daemon(sim.Path().toStdString(), folder.path().toStdString());
    ASSERT_GT(daemon.Port(), 0);
    const QString base = QStringLiteral("gpsd://localhost:%1").arg(daemon.Port());
    portMap->Pin(5, base + sim.Path());
    SaveSettings("COM5:", 4800);
    OpenPages();
    EXPECT_EQ(
        Entry(5),
        QStringLiteral("COM5: gpsd localhost:%1 (%2)").arg(daemon.Port()).arg(QString(sim.Path()).remove("/dev/")));

    Click(kStartStop);
    const QJsonObject texts = DecodedTexts(kFixtureEpoch);
    EXPECT_TRUE(QTest::qWaitFor([&] { return InfoShows(texts); }, kStartLimitMs));
    ExpectInfoShows(texts);
    ExpectRunningLook();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Log().contains("$GPRMC,030721.000,A,3747.0876,S") && Log().contains("$GPGSV,3,3,12,11,12,132,04");
        },
        4 * CGeneralPpg::kLogRefreshMs))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains('{')) << Log().toStdString();

    // The daemon's identification probes, some binary without a line end, may go before it on the
    // line the simulator reports; the sentence itself arrives whole.
    const QString coldStart = QString::fromLatin1(ColdStartSentence.data(), 40);
    const auto heard = [&] {
        const QStringList lines = sim.Received().split('\n');
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith("received: ") && line.endsWith(coldStart);
        });
    };
    Click(kColdStart);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard(); }, 10000));
    EXPECT_TRUE(boxes.empty());

    Click(kStartStop);
    portMap->Pin(5, base);
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && !Time().isEmpty(); }, kStartLimitMs));
    // The command goes off the window's thread; its refusal comes back as a box.
    Click(kColdStart);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.empty(); }, 10000));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The cold-start command could not be sent.");
    EXPECT_TRUE(boxes[0].detail.contains("only when the pin names its device")) << boxes[0].detail.toStdString();
    ExpectRunningLook();
}

// Through TCP: a capture sent by the test's server is shown as satlook-decode reads it, the
// search finds the source like any port, and Cold Start writes its 42 bytes to the connection.
TEST_F(NetworkSourcesTest, ThroughTcpACaptureIsShownAndColdStartGoesToTheServer)
{
    const QByteArray capture = Capture();
    std::atomic<int> sessions{0};
    LoopbackServer server([&](LoopbackServer& s, int client) {
        // The search's probes get the capture as well; only the page's own session listens.
        if (s.Send(client, std::string_view(capture.constData(), std::size_t(capture.size()))) && ++sessions)
            s.Listen(client);
    });
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(server.Port());
    portMap->Pin(7, address);
    SaveSettings("COM1:", 9600);
    OpenPages();
    EXPECT_EQ(Entry(7), QStringLiteral("COM7: tcp 127.0.0.1:%1").arg(server.Port()));

    Click(kScan);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return page->ComboBox(kPortList)->currentIndex() == 6 && Enabled(kScan); }, 20000));
    EXPECT_EQ(page->ComboBox(kBaudList)->currentText(), "4800");
    EXPECT_TRUE(boxes.empty());

    Click(kStartStop);
    const QJsonObject texts = DecodedTexts(capture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return InfoShows(texts); }, kStartLimitMs));
    ExpectInfoShows(texts);
    const QList<QByteArray> lines = capture.trimmed().split('\n');
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().trimmed().endsWith(QString::fromLatin1(lines.last().trimmed())); },
                                4 * CGeneralPpg::kLogRefreshMs))
        << Log().toStdString();

    const std::size_t before = server.Received().size();
    Click(kColdStart);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Received().size() >= before + ColdStartSentence.size(); }, 5000));
    EXPECT_EQ(server.Received().substr(before), ColdStartSentence);
    EXPECT_TRUE(boxes.empty());
    ExpectRunningLook();
}

// The daemon stops while the page runs: the closed connection is a silent receiver, the restart
// finds nobody listening and says why; Yes once the daemon is back brings the values again.
// A daemon that goes away while the page runs: no box to answer; the log tells why and the page
// keeps trying, each time a little later, until the daemon is back.
TEST_F(NetworkSourcesTest, DaemonStoppedWhileRunningIsRetriedUntilItIsBack)
{
    SimReceiver sim({"--baud", "4800", "--ttff", "0"});
    GpsdDaemon daemon(sim.Path().toStdString(), folder.path().toStdString());
    portMap->Pin(5, QStringLiteral("gpsd://127.0.0.1:%1").arg(daemon.Port()));
    SaveSettings("COM5:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && !Time().isEmpty(); }, kStartLimitMs));

    daemon.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("Connecting again in 2 s."); }, 20000))
        << Log().toStdString();
    EXPECT_TRUE(Log().startsWith("Can not open port.\n")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Connection refused")) << Log().toStdString();
    ExpectRunningLook();
    ASSERT_TRUE(daemon.Start()) << daemon.Log();

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Running() && info->Reader() && !Time().isEmpty() && Log().contains("$GPRMC"); }, kStartLimitMs));
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
}

// A port nobody listens on and a name that does not resolve: the log tells why while the page
// keeps trying; Stop leaves it stopped.
TEST_F(NetworkSourcesTest, RefusedAndUnresolvableSourcesSayWhy)
{
    const struct {
        QString address;
        const char* reason;
    } cases[] = {
        {QStringLiteral("tcp://127.0.0.1:%1").arg(GpsdDaemon::FreeLoopbackPort()), "Connection refused"},
        {QStringLiteral("gpsd://satlook-no-such-host.invalid"), "\"satlook-no-such-host.invalid\" does not resolve"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        boxes.clear();
        portMap->Pin(3, c.address);
        SaveSettings("COM3:", 4800);
        OpenPages();
        Click(kStartStop);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("Connecting again"); }, 10000));
        EXPECT_TRUE(Log().contains("\n" + c.address + ": ")) << Log().toStdString();
        EXPECT_TRUE(Log().contains(c.reason)) << Log().toStdString();
        ExpectRunningLook();
        Click(kStartStop);
        ExpectStoppedLook();
        EXPECT_TRUE(boxes.empty());
        CloseSheet();
    }
}

// The sockets this process has open.
int OpenSockets()
{
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        count += fd.symLinkTarget().contains("socket:") || QFile::symLinkTarget(fd.filePath()).startsWith("socket:");
    return count;
}

// A listener whose accept queue is full takes no more connections: the connect waits for its
// time-out. Meanwhile the window goes on handling events, and Stop gives the opening up, leaving
// no socket behind.
TEST_F(NetworkSourcesTest, WindowKeepsWorkingWhileAConnectHangs)
{
    FullListener listener;
    ASSERT_TRUE(listener.Ok());
    QTest::qWait(200);
    portMap->Pin(4, QStringLiteral("tcp://127.0.0.1:%1").arg(listener.Port()));
    SaveSettings("COM4:", 4800);
    OpenPages();
    const int socketsBefore = OpenSockets();

    // The start follows 100 ms after the click; the event is due well within the 3 s the connect
    // waits before it times out.
    bool ticked = false;
    Click(kStartStop);
    QTimer::singleShot(600, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
    // The event came while the connect still waited: it had neither failed nor succeeded.
    EXPECT_FALSE(Log().contains("Connecting again")) << Log().toStdString();
    EXPECT_FALSE(info->Reader());
    ExpectRunningLook();

    Click(kStartStop);
    ExpectStoppedLook();
    // The opening gives up off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenSockets() == socketsBefore; }, 5000));
    QTest::qWait(200); // an outcome still on its way is dropped
    ExpectStoppedLook();
    EXPECT_TRUE(boxes.empty());
}

// An ERROR the daemon sends during the run, with nothing after it, is shown at the end of the log
// with its control characters escaped and its length cut, while the page keeps running. Stop
// leaves it in the log; the next start begins without it.
TEST_F(NetworkSourcesTest, GpsdErrorDuringTheRunIsShownAtTheEndOfTheLog)
{
    std::atomic<bool> sendError{false};
    LoopbackServer daemon([&](LoopbackServer& s, int client) {
        s.Send(client, kDaemonWatching + kRmc);
        if (s.Connections() == 1) {
            while (!sendError && !s.Stopping())
                s.Listen(client, 20ms);
            s.Send(client, "{\"class\":\"ERROR\",\"message\":\"device \x1b[2J gone " + std::string(300, 'x') + "\"}\n");
        }
        s.Listen(client);
    });
    portMap->Pin(6, QStringLiteral("gpsd://127.0.0.1:%1").arg(daemon.Port()));
    SaveSettings("COM6:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("$GPRMC,101010"); }, kStartLimitMs)) << Log().toStdString();
    EXPECT_FALSE(Log().contains("gpsd:")) << Log().toStdString();

    // The daemon's text after "gpsd: ", ESC escaped, cut after 160 bytes.
    const QString notice = "gpsd: device \\x1b[2J gone " + QString(140, 'x') + "...";
    sendError = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().endsWith(notice); }, 10000)) << Log().toStdString();
    EXPECT_FALSE(Log().contains(QChar(0x1b)));
    ExpectRunningLook();

    Click(kStartStop);
    ExpectStoppedLook();
    EXPECT_TRUE(Log().endsWith(notice)) << Log().toStdString();

    const int connections = daemon.Connections();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return daemon.Connections() > connections && Log().contains("$GPRMC,101010"); },
                                kStartLimitMs))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains("gpsd:")) << Log().toStdString();
    EXPECT_TRUE(boxes.empty());
}

// A cold start through a control socket that never answers is in flight: Stop and closing the
// window give it up at once instead of waiting out its 2 s, and leave no socket open.
TEST_F(NetworkSourcesTest, StopAndClosingDoNotWaitForAnUnansweredColdStart)
{
    LoopbackServer daemon([](LoopbackServer& s, int client) {
        if (s.Send(client, kDaemonWatching + kRmc))
            s.Listen(client);
    });
    // The daemon's control socket takes the request and never answers.
    std::atomic<int> closed{0};
    LoopbackServer control(ListenOnPath(folder.filePath("gpsd.sock").toStdString()),
                           [&](LoopbackServer& s, int client) {
                               s.Listen(client);
                               ++closed;
                           });
    ASSERT_TRUE(control.Ok());
    portMap->Pin(6, QStringLiteral("gpsd://127.0.0.1:%1/dev/ttyACM0").arg(daemon.Port()));
    SaveSettings("COM6:", 4800);
    const int socketsBefore = OpenSockets();

    const struct {
        const char* action;
        std::function<void()> act;
    } cases[] = {
        {"Stop", [&] { Click(kStartStop); }},
        {"closing the window", [&] { CloseSheet(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const std::size_t requestsBefore = control.Received().size();
        const int closedBefore = closed;
        OpenPages();
        Click(kStartStop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Log().contains("$GPRMC,101010"); }, kStartLimitMs))
            << Log().toStdString();
        Click(kColdStart);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.Received().size() > requestsBefore; }, 10000));
        EXPECT_TRUE(control.Received().substr(requestsBefore).starts_with("&/dev/ttyACM0=24"));

        QElapsedTimer clock;
        clock.start();
        c.act();
        const qint64 tookMs = clock.elapsed();
        std::cout << c.action << " returned after " << tookMs << " ms\n";
        // Before, the page waited for the daemon's answer, up to its 2 s time-out.
        EXPECT_LT(tookMs, 1000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed == closedBefore + 1; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return OpenSockets() == socketsBefore; }, 5000));
        // The given-up command's outcome is dropped: no box.
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.empty());
        if (page)
            ExpectStoppedLook();
        CloseSheet();
    }
}

} // namespace
