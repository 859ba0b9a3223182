// The Setup page end to end against receivers that misbehave: unplugged while running, silent for a
// while, a terminal closed and a connection reset under it; and against a settings file or a device
// directory that cannot be read.
#include "SetupPageFixture.h"

#include "LoopbackServer.h"

#include "gps/receiver/GpsMessages.h"
#include "gps/source/SerialCom.h"
#include "platform/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageRequest;

constexpr int kStartLimitMs = 10000;

// The time the GPS Info page shows for RmcLine(n) (UTC).
QString ShownTime(int n)
{
    return QString::asprintf("%02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60);
}

class ReceiverFaultsTest : public SetupPageTest {
protected:
    // Answers the boxes with the given function, keeping them in `boxes`.
    void AnswerWith(std::function<MessageAnswer(const MessageRequest&)> answer)
    {
        platform::ui::SetMessageBoxHook([this, answer](const MessageRequest& request) {
            boxes.push_back(request);
            return answer(request);
        });
    }
    QString Time() const { return info->GetDlgItemText(kTime); }
};

// Unplugged while running: the reader falls silent, the restart cannot open the port, the user is
// told and asked; with the receiver plugged in again before the answer, Yes brings it back.
TEST_F(ReceiverFaultsTest, UnpluggedReceiverIsReportedAndYesBringsItBackWhenPluggedInAgain)
{
    const QString link = emptySysfs.path() + "/gps";
    auto sim = std::make_unique<SimReceiver>(
        QStringList{"--baud", "9600", "--ttff", "0", "--link", link, "--unplug-after", "3"});
    ASSERT_EQ(sim->Path(), link);
    portMap->Pin(1, link);
    SaveSettings("COM1:", 9600);
    std::unique_ptr<SimReceiver> pluggedAgain;
    AnswerWith([&](const MessageRequest& request) {
        if (request.buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        EXPECT_FALSE(QFile::exists(link)) << "the device is still there";
        pluggedAgain = std::make_unique<SimReceiver>(QStringList{"--baud", "9600", "--ttff", "0", "--link", link});
        return MessageAnswer::Yes;
    });
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && !Time().isEmpty(); }, kStartLimitMs));

    // Silence after about five seconds, the restart 1.5 s later, then the two boxes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 20000));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes[1].text, "Do you want to try again?");
    EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
    ASSERT_TRUE(pluggedAgain);

    // The retry 1.5 s after Yes opens the new receiver and its values arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader() && !Time().isEmpty() && !Log().isEmpty(); },
                                kStartLimitMs));
    ExpectRunningLook();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(PortIsFree(link));
}

// A receiver that stops sending and later sends again: the page restarts the link on the silence
// and shows the receiver's values again once it resumes.
TEST_F(ReceiverFaultsTest, SilentReceiverThatResumesIsShownAgain)
{
    PtyPair receiver;
    ASSERT_TRUE(receiver.Ok());
    portMap->Pin(1, QString::fromStdString(receiver.SlavePath()));
    SaveSettings("COM1:", 4800);
    OpenPages();

    int second = 3600;
    bool sending = true;
    QTimer epochs;
    QObject::connect(&epochs, &QTimer::timeout, [&] {
        if (sending && Running()) {
            EXPECT_TRUE(receiver.Send(RmcLine(++second)));
        }
    });
    epochs.start(500);
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Time() == ShownTime(second) && second > 3601; }, kStartLimitMs));

    sending = false;
    const int lastBeforeSilence = second;
    // The restart: the reader is gone for 1.5 s, then a new one runs with the fields cleared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && !info->Reader(); }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ExpectInfoCleared();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(second, lastBeforeSilence);

    sending = true;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Time() == ShownTime(second) && second >= lastBeforeSilence + 3; }, kStartLimitMs));
    // Held still (well short of another silence) until the page has caught up.
    sending = false;
    const QString last = QString::fromLatin1(RmcLine(second).c_str()).trimmed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Time() == ShownTime(second) && Log().trimmed().endsWith(last); }, 4000))
        << Log().right(200).toStdString();
    EXPECT_EQ(Time(), ShownTime(second));
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
}

// A terminal whose other end closes under the running page: the reason follows the last lines in
// the log; the restart finds the device gone and asks, and Yes with the receiver back at its path
// (a new terminal) brings lines again.
TEST_F(ReceiverFaultsTest, ClosedTerminalIsNamedInTheLogAndYesBringsItBack)
{
    const QString link = emptySysfs.path() + "/gps";
    auto terminal = std::make_unique<PtyPair>();
    ASSERT_TRUE(terminal->Ok());
    ASSERT_TRUE(QFile::link(QString::fromStdString(terminal->SlavePath()), link));
    portMap->Pin(1, link);
    SaveSettings("COM1:", 4800);
    AnswerWith([&](const MessageRequest& request) {
        if (request.buttons != MessageButtons::YesNo)
            return MessageAnswer::Ok;
        terminal = std::make_unique<PtyPair>();
        EXPECT_TRUE(QFile::remove(link));
        EXPECT_TRUE(QFile::link(QString::fromStdString(terminal->SlavePath()), link));
        return MessageAnswer::Yes;
    });
    OpenPages();
    int second = 3600;
    QTimer epochs;
    QObject::connect(&epochs, &QTimer::timeout, [&] {
        if (terminal->Ok())
            terminal->Send(RmcLine(++second));
    });
    epochs.start(300);
    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && Log().contains("$GPRMC"); }, kStartLimitMs));

    terminal->CloseMaster();
    const QString reason = link + ": Input/output error";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains(reason); }, kStartLimitMs)) << Log().toStdString();
    EXPECT_TRUE(Log().contains("$GPRMC")) << Log().toStdString();
    ExpectRunningLook();

    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, kStartLimitMs));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    EXPECT_TRUE(boxes[0].detail.contains(link)) << boxes[0].detail.toStdString();
    // GPS Info shows a line of the new terminal: the reader posts its record every 1.2 s, so the time
    // shown may lag the last line sent.
    const int before = second;
    const auto showsNewLine = [&] {
        for (int s = before + 1; s <= second; ++s) {
            if (Time() == ShownTime(s))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader() && showsNewLine(); }, kStartLimitMs));
    EXPECT_FALSE(Log().contains(reason)) << Log().toStdString();
    ExpectRunningLook();
}

// A TCP source reset by its peer under the running page: the reason follows the last lines in the
// log, and the page connects again quietly and receives the next connection's lines.
TEST_F(ReceiverFaultsTest, ConnectionResetIsNamedInTheLogAndTheSourceConnectedAgain)
{
    std::atomic<bool> reset{false};
    LoopbackServer server([&](LoopbackServer& s, int client) {
        int second = 3600 + 100 * s.Connections();
        while (!s.Stopping() && s.Send(client, RmcLine(++second))) {
            if (s.Connections() == 1 && reset) {
                const linger now{1, 0}; // the close resets the connection
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                return;
            }
            s.Listen(client, std::chrono::milliseconds(300));
        }
    });
    ASSERT_TRUE(server.Ok());
    portMap->Pin(2, QStringLiteral("tcp://127.0.0.1:%1").arg(server.Port()));
    SaveSettings("COM2:", 4800);
    OpenPages();
    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && Log().contains("$GPRMC"); }, kStartLimitMs));

    reset = true;
    const QString reason = "Connection reset by peer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains(reason); }, kStartLimitMs)) << Log().toStdString();
    EXPECT_TRUE(Log().contains("$GPRMC")) << Log().toStdString();
    ExpectRunningLook();

    const QString nextConnection = QString::fromStdString(RmcLine(3801)).trimmed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->Reader() && Log().contains(nextConnection); }, kStartLimitMs))
        << Log().toStdString();
    EXPECT_FALSE(Log().contains(reason)) << Log().toStdString();
    EXPECT_EQ(server.Connections(), 2);
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
}

class SpoiltSettingsTest : public ReceiverFaultsTest {
protected:
    ~SpoiltSettingsTest() override { QDir(folder).removeRecursively(); }

    // A fresh settings folder holding only what `spoil` leaves.
    void Spoil(const std::function<void()>& spoil)
    {
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        spoil();
    }
    void WriteConf(const QByteArray& bytes)
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The pages in a sheet, as start-up shows them: the defaults are selected; then OK.
    void ExpectDefaultsAndPressOk()
    {
        info = std::make_unique<CStatusPpg>(resources);
        page = std::make_unique<CGeneralPpg>(resources, portMap);
        page->m_pStatusPage = info.get();
        {
            platform::ui::CPropertySheet sheet;
            sheet.AddPage(page.get());
            sheet.AddPage(info.get());
            sheet.show();
            ASSERT_TRUE(page->HasWindow());
            EXPECT_TRUE(page->ComboBox(kPortList)->currentText().startsWith("COM1:"));
            EXPECT_EQ(page->ComboBox(kBaudList)->currentText(), "4800");
            sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            EXPECT_FALSE(page->HasWindow());
        }
        CloseSheet();
    }

    const QString folder = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + "/Zelmor";
    const QString conf = folder + "/Satlook.conf";
};

// A settings file that cannot be parsed, or a folder where the file should be: the page starts
// with the defaults. OK writes a corrupt file again; the folder is left as it is.
TEST_F(SpoiltSettingsTest, CorruptFileOrFolderGivesTheDefaultsAndOkRewritesACorruptFile)
{
    // Binary noise, then a section header cut off in the middle.
    static const char corrupt[] = "[General]\nPortName=COM6:\nBaudRate=9600\n\xff\xfe\0\x01\n[Por";
    const struct {
        const char* name;
        std::function<void()> spoil;
        bool rewritten;
    } cases[] = {
        {"corrupt", [&] { WriteConf(QByteArray(corrupt, sizeof corrupt - 1)); }, true},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(conf + "/inside")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spoil(c.spoil);
        ExpectDefaultsAndPressOk();
        const QSettings reread(conf, QSettings::IniFormat);
        if (c.rewritten) {
            EXPECT_EQ(reread.status(), QSettings::NoError);
            EXPECT_EQ(reread.value("PortName").toString(), "COM1:");
            EXPECT_EQ(reread.value("BaudRate").toString(), "4800");
            EXPECT_EQ(reread.value("DemoMode").toString(), "0");
        } else {
            EXPECT_TRUE(QDir(conf + "/inside").exists());
        }
    }
}

// A settings file without read and write permission: the page starts with the defaults, and OK
// leaves the file as the user made it.
TEST_F(SpoiltSettingsTest, FileWithoutPermissionsGivesTheDefaultsAndIsLeftAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads and writes a file regardless of its permissions";
    const QByteArray saved = "[General]\nPortName=COM6:\nBaudRate=9600\n";
    Spoil([&] {
        WriteConf(saved);
        ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), 0), 0);
    });
    ExpectDefaultsAndPressOk();
    EXPECT_EQ(QFileInfo(conf).permissions(), QFile::Permissions());
    ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), 0600), 0);
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
}

// A device directory that is missing or cannot be read: the port list holds the nine bare port
// names (a pinned one with its device), and a pinned receiver still starts.
TEST_F(ReceiverFaultsTest, MissingOrUnreadableDeviceDirectoryGivesBarePortNames)
{
    QTemporaryDir roots;
    const QString file = roots.filePath("file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a folder");
    }
    const QString locked = roots.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked + "/sys/class/tty"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const struct {
        const char* name;
        QString root;
    } cases[] = {
        {"missing", roots.filePath("missing")},
        {"a file", file},
        {"no access", locked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair receiver;
        ASSERT_TRUE(receiver.Ok());
        portMap = std::make_shared<platform::PortMap>(c.root);
        portMap->Pin(1, QString::fromStdString(receiver.SlavePath()));
        platform::InstallPortMapResolver(portMap);
        SaveSettings("COM1:", 4800);
        OpenPages();
        const QComboBox* list = page->ComboBox(kPortList);
        ASSERT_EQ(list->count(), 9);
        EXPECT_TRUE(list->itemText(0).startsWith("COM1: ")) << list->itemText(0).toStdString();
        for (int n = 2; n <= 9; ++n)
            EXPECT_EQ(list->itemText(n - 1), QString("COM%1:").arg(n));

        Click(kStartStop);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
        EXPECT_TRUE(receiver.Send(RmcLine(100)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Time() == ShownTime(100); }, kStartLimitMs));
        CloseSheet();
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

} // namespace
