// satlook-monitor as a process, against a pseudo-terminal standing in for the receiver.
#include "NmeaLines.h"
#include "PtyPair.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/DemoSentences.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

const std::string kOtherRmc = "$GPRMC,101010,A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,*2C\r\n";

// Sends its text every 100 ms, as a receiver keeps sending: the port purges what came before it opened.
// Made after the monitor process was started, so that no thread of ours crosses the fork.
class SendingReceiver {
public:
    SendingReceiver(const PtyPair& pty, std::string text)
        : m_thread([&pty, text = std::move(text), this] {
              while (!m_stop) {
                  pty.Send(text);
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {}
    ~SendingReceiver()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(config.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        monitor.setProcessEnvironment(env);
    }

    void Start(const QStringList& args)
    {
        monitor.start(SATLOOK_MONITOR_PATH, args);
        ASSERT_TRUE(monitor.waitForStarted());
    }

    // Reads JSON lines until one matches `until` (or the process ends / the guard limit passes).
    std::vector<QJsonObject> ReadUntil(const std::function<bool(const QJsonObject&)>& until, int limitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (monitor.canReadLine()) {
                const QByteArray line = monitor.readLine().trimmed();
                QJsonParseError error{};
                const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
                EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
                lines.push_back(doc.object());
                if (until(lines.back()))
                    return lines;
            }
            if (monitor.state() == QProcess::NotRunning || timer.elapsed() >= limitMs)
                return lines;
            monitor.waitForReadyRead(100);
        }
    }

    int Finish()
    {
        EXPECT_TRUE(monitor.waitForFinished(20000));
        ReadUntil([](const QJsonObject&) { return false; }, 0);
        return monitor.exitStatus() == QProcess::NormalExit ? monitor.exitCode() : -1;
    }

    static bool IsNotify(const QJsonObject& o, int code) { return o["msg"] == "notify" && o["code"] == code; }

    PtyPair pty;
    QTemporaryDir config;
    QProcess monitor;
    std::vector<QJsonObject> lines;
};

TEST_F(MonitorTest, PrintsEveryMessageAsItArrivesAndStopsOnSignal)
{
    Start({QString::fromStdString(pty.SlavePath())});
    SendingReceiver receiver(pty, Line(kDemoGga) + Line(kDemoRmc));
    ReadUntil([](const QJsonObject& o) { return IsNotify(o, 4); });
    monitor.terminate();
    EXPECT_EQ(Finish(), 0);

    // Each GGA and RMC line gets its code 0 at once; the first batch then brings codes 1 and 4.
    const auto rmc = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& o) { return IsNotify(o, 4); });
    ASSERT_NE(rmc, lines.end());
    ASSERT_GE(rmc - lines.begin(), 3);
    EXPECT_TRUE(IsNotify(*(rmc - 1), 1));
    EXPECT_TRUE(std::all_of(lines.begin(), rmc - 1, [](const QJsonObject& o) { return IsNotify(o, 0); }));
    EXPECT_FALSE(lines.front().contains("record"));
    EXPECT_EQ((rmc - 1)->value("record").toObject()["dAltitude"].toDouble(-1), 0.0);
    const QJsonObject record = rmc->value("record").toObject();
    EXPECT_EQ(record["nDate"].toInt(), 90307);
    EXPECT_EQ(record["nTime"].toInt(), 13348);
    EXPECT_DOUBLE_EQ(record["dSpeedKnots"].toDouble(), 6.1);
    EXPECT_EQ(record["strLatHemisphere"].toString(), "N");
    EXPECT_EQ(record["satellites"].toArray().size(), 12);
}

TEST_F(MonitorTest, ColdStartReachesTheReceiver)
{
    Start({"--cold-start", "--baud", "9600", "--seconds", "1", QString::fromStdString(pty.SlavePath())});
    EXPECT_EQ(pty.Receive(ColdStartSentence.size()), ColdStartSentence);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(MonitorTest, DemonstrationModeShowsTheBuiltInValues)
{
    Start({"--demo", QString::fromStdString(pty.SlavePath())});
    SendingReceiver receiver(pty, kOtherRmc);
    const auto got = ReadUntil([](const QJsonObject& o) { return IsNotify(o, 4); });
    monitor.terminate();
    EXPECT_EQ(Finish(), 0);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back()["record"].toObject()["nDate"].toInt(), 90307);
}

TEST_F(MonitorTest, PortNamesComeFromTheSettingsAndTheCommandLine)
{
    {
        QSettings settings(config.path() + "/Zelmor/Satlook.conf", QSettings::IniFormat);
        settings.setValue("Ports/COM2", QString::fromStdString(pty.SlavePath()));
    }
    for (const QStringList& args :
         {QStringList{"COM2:"}, QStringList{"--map", "COM9:=" + QString::fromStdString(pty.SlavePath()), "COM9:"},
          // trimmed, as the settings file's pins are
          QStringList{"--map", "COM8:= " + QString::fromStdString(pty.SlavePath()) + "  ", "COM8:"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        lines.clear();
        Start(QStringList{"--seconds", "3"} + args);
        SendingReceiver receiver(pty, Line(kDemoRmc));
        EXPECT_EQ(Finish(), 0) << monitor.readAllStandardError().toStdString();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QJsonObject& o) { return IsNotify(o, 4); }));
    }
}

TEST_F(MonitorTest, SilentReceiverIsReopened)
{
    Start({"--seconds", "12", QString::fromStdString(pty.SlavePath())});
    ReadUntil([](const QJsonObject& o) { return o["msg"] == "restart"; });
    monitor.terminate();
    EXPECT_EQ(Finish(), 0);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0]["msg"], "silent");
    EXPECT_EQ(lines[1]["msg"], "restart");
}

// A receiver pulled out: the failed read is named, the device is tried again with its reason
// each time, and taken back when it returns (here a link the test points at a new terminal).
TEST_F(MonitorTest, ReceiverGoneIsNamedAndTakenBackWhenItReturns)
{
    const QString link = config.filePath("gps");
    ASSERT_TRUE(QFile::link(QString::fromStdString(pty.SlavePath()), link));
    Start({"--seconds", "20", link});
    {
        SendingReceiver first(pty, Line(kDemoRmc));
        ReadUntil([](const QJsonObject& o) { return IsNotify(o, 4); });
    }
    pty.CloseMaster();
    ReadUntil([](const QJsonObject& o) { return o["msg"] == "silent"; });
    QByteArray err;
    const auto waitForErr = [&](const QByteArray& text) {
        QElapsedTimer timer;
        timer.start();
        while (!err.contains(text) && timer.elapsed() < 20000) {
            monitor.waitForReadyRead(100);
            err += monitor.readAllStandardError();
        }
        return err.contains(text);
    };
    EXPECT_TRUE(waitForErr("satlook-monitor: " + link.toUtf8() + ": Input/output error\n")) << err.toStdString();
    // The terminal's node is gone (root), or still held exclusive by the kernel after its hang-up
    // (an ordinary user is refused it): either way the reason is named and the device tried again.
    ASSERT_TRUE(waitForErr("; connecting again in 1 s\n")) << err.toStdString();
    const qsizetype retry = err.indexOf("; connecting again in 1 s\n");
    const QByteArray retryLine = err.mid(err.lastIndexOf('\n', retry) + 1, retry - err.lastIndexOf('\n', retry) - 1);
    const QByteArray prefix = "satlook-monitor: " + link.toUtf8() + ": ";
    EXPECT_TRUE(retryLine.startsWith(prefix) && retryLine.size() > prefix.size()) << err.toStdString();
    PtyPair back;
    ASSERT_TRUE(back.Ok());
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QString::fromStdString(back.SlavePath()), link));
    SendingReceiver second(back, Line(kDemoRmc));
    const std::size_t before = lines.size();
    ReadUntil([](const QJsonObject& o) { return o["msg"] == "restart"; });
    ReadUntil([](const QJsonObject& o) { return IsNotify(o, 4); });
    monitor.terminate();
    EXPECT_EQ(Finish(), 0);
    ASSERT_GT(lines.size(), before + 1);
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                            [](const QJsonObject& o) { return IsNotify(o, 4); }));
    EXPECT_TRUE(std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                            [](const QJsonObject& o) { return o["msg"] == "restart"; }));
}

TEST_F(MonitorTest, PortThatCannotBeOpenedEndsWithTheReason)
{
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"/dev/satlook-no-such-tty"}, "/dev/satlook-no-such-tty: No such file or directory"},
        {{"--map", "COM7:=/dev/satlook-missing", "COM7:"}, "/dev/satlook-missing: No such file or directory"},
        {{"/dev/null"}, "/dev/null: Inappropriate ioctl for device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        lines.clear();
        Start(c.args);
        EXPECT_EQ(Finish(), 1);
        const QString err = monitor.readAllStandardError();
        EXPECT_EQ(err, QString("Can not open port.\n") + c.reason + "\n");
        EXPECT_TRUE(lines.empty());
    }
}

TEST_F(MonitorTest, DeniedAccessNamesTheDialoutGroup)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root opens any device";
    const QString locked = config.filePath("locked");
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions({}));
    Start({locked});
    EXPECT_EQ(Finish(), 1);
    EXPECT_EQ(monitor.readAllStandardError(),
              "Can not open port.\n" + locked +
                  ": Permission denied\nSerial ports usually need membership in the \"dialout\" group.\n");
}

TEST_F(MonitorTest, UsageErrors)
{
    for (const QStringList& args :
         {QStringList{}, QStringList{"--baud", "fast", "COM1:"}, QStringList{"--baud", "0", "COM1:"},
          QStringList{"--map", "COM0:=/dev/x", "COM1:"}, QStringList{"--frob", "COM1:"}, QStringList{"COM1:", "COM2:"},
          QStringList{"--seconds"}, QStringList{"--serve", "http", "COM1:"}, QStringList{"--serve", "70000", "COM1:"},
          QStringList{"--serve", "::1:8080", "COM1:"}, QStringList{"--serve", ":8080", "COM1:"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        Start(args);
        EXPECT_EQ(Finish(), 2);
        const QString err = monitor.readAllStandardError();
        EXPECT_TRUE(err.startsWith("satlook-monitor: ")) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
}

} // namespace
