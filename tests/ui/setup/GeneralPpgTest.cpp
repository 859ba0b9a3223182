// The Setup page: its looks, starting and stopping the receiver, failed opens, restarts after a
// silence, the cold-start command, the reader's notifications and closing while running.
#include "SetupPageFixture.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/sky/InfoTexts.h"
#include "gps/sky/NmeaDecoder.h"
#include "platform/core/Tick.h"
#include "platform/ports/UserSettings.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"

#include "platform/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>

#include <sys/stat.h>

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;
using namespace std::chrono_literals;

constexpr int kStartLimitMs = 10000;

QString Text(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

TEST_F(SetupPageTest, FreshStartShowsTheSavedSelectionsStopped)
{
    SaveSettings("COM2:", 9600);
    OpenPages();
    ExpectStoppedLook();
    EXPECT_EQ(page->ComboBox(kPortList)->count(), platform::PortMap::kPortCount);
    EXPECT_EQ(page->ComboBox(kPortList)->currentIndex(), 1);
    EXPECT_EQ(page->GetDlgItemText(kBaudList), "9600");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(page->Title(), "Setup");
}

TEST_F(SetupPageTest, StartAndStopChangeTheLook)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();

    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ExpectRunningLook();
    EXPECT_NE(info->Reader(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log().contains("$GP"); }, kStartLimitMs));
    EXPECT_FALSE(PortIsFree(sim.Path()));

    // Turning the screen keeps the caption of the running page, and of the stopped one.
    platform::ui::SetScreenSizeOverride(QSize(320, 240));
    EXPECT_EQ(Caption(), "Stop GPS");

    Click(kStartStop);
    ExpectStoppedLook();
    EXPECT_EQ(info->Reader(), nullptr);
    // The port closes off the window's thread, once the reader has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return PortIsFree(sim.Path()); }, kStartLimitMs));
    platform::ui::SetScreenSizeOverride(QSize(240, 240));
    EXPECT_EQ(Caption(), "Start GPS");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupPageTest, PortThatDoesNotOpenAsksTwiceAndNoLeavesItStoppedAndCleared)
{
    const QString missing = emptySysfs.path() + "/no-such-device";
    portMap->Pin(1, missing);
    SaveSettings("COM1:", 4800);
    OpenPages();
    page->SetLogText("old log");
    FillInfoFields();

    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, kStartLimitMs));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
    EXPECT_TRUE(boxes[0].detail.contains(missing)) << boxes[0].detail.toStdString();
    EXPECT_TRUE(boxes[0].detail.contains("No such file or directory")) << boxes[0].detail.toStdString();
    EXPECT_EQ(boxes[1].text, "Do you want to try again?");
    EXPECT_EQ(boxes[1].icon, MessageIcon::Question);
    EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes[1].detail, "");

    ExpectStoppedLook();
    EXPECT_EQ(Log(), "");
    ExpectInfoCleared();
    // No arms no retry: a later start would ask again.
    QTest::qWait(2500);
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(SetupPageTest, YesRetriesAndTheRetryOpensAPortThatAppeared)
{
    const QString missing = emptySysfs.path() + "/no-such-device";
    portMap->Pin(1, missing);
    SaveSettings("COM1:", 4800);
    OpenPages();

    answers = {MessageAnswer::Ok, MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Yes};
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 4; }, kStartLimitMs));
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[2].text, "Can not open port.");
    EXPECT_EQ(boxes[3].text, "Do you want to try again?");
    ExpectStoppedLook();

    // The receiver is plugged in before the next retry runs.
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ExpectRunningLook();
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(SetupPageTest, DeniedAccessNamesTheReasonAndTheDialoutGroup)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens any device";
    const QString locked = emptySysfs.path() + "/locked";
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    portMap->Pin(1, locked);
    SaveSettings("COM1:", 4800);
    OpenPages();

    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, kStartLimitMs));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    EXPECT_TRUE(boxes[0].detail.contains("Permission denied")) << boxes[0].detail.toStdString();
    EXPECT_TRUE(boxes[0].detail.contains("dialout")) << boxes[0].detail.toStdString();
}

TEST_F(SetupPageTest, DemonstrationModeStillNeedsThePortToOpen)
{
    portMap->Pin(1, emptySysfs.path() + "/no-such-device");
    SaveSettings("COM1:", 4800, 1);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, kStartLimitMs));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    ExpectStoppedLook();
}

// A receiver that falls silent: the page restarts it, clearing the log and the GPS Info fields,
// and reads "Stop GPS" throughout.
TEST_F(SetupPageTest, SilenceRestartsTheReceiverKeepingTheRunningLook)
{
    SimReceiver sim({"--baud", "9600", "--ttff", "0", "--silent-after", "2"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 9600);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Log().isEmpty() && !info->GetDlgItemText(kSpeed).isEmpty(); }, kStartLimitMs));

    // Silence is reported after about five seconds; the restart follows 1.5 s later.
    bool sawRestartPending = false;
    QStringList captions;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (Caption() != "Stop GPS" || !Running())
                captions << Caption();
            sawRestartPending = sawRestartPending || info->Reader() == nullptr;
            return sawRestartPending && Log().isEmpty() && info->Reader();
        },
        20000));
    EXPECT_TRUE(sawRestartPending);
    EXPECT_TRUE(captions.isEmpty()) << captions.join(", ").toStdString();
    EXPECT_EQ(Log(), "");
    ExpectInfoCleared();
    ExpectRunningLook();
    EXPECT_NE(info->Reader(), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupPageTest, StopDuringAPendingRestartStaysStopped)
{
    SimReceiver sim({"--baud", "4800", "--silent-after", "1"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    // Running look without a reader: the silence was handled and the restart is pending.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && !info->Reader(); }, 20000));
    ASSERT_TRUE(Running());

    Click(kStartStop);
    ExpectStoppedLook();
    // Well past the restart delay, nothing has reopened the receiver.
    QTest::qWait(3000);
    ExpectStoppedLook();
    EXPECT_EQ(info->Reader(), nullptr);
    EXPECT_TRUE(PortIsFree(sim.Path()));
}

// Reports still queued from a reader that was stopped meanwhile change nothing.
TEST_F(SetupPageTest, MessagesFromAStoppedReaderAreIgnored)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    page->Post(WM_GPS_NOTIFY, 4, 0);
    page->Post(WM_GPS_SILENT, 0, 0);
    // Well past the restart delay, nothing has started the receiver.
    QTest::qWait(3000);
    ExpectStoppedLook();
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(PortIsFree(sim.Path()));
    EXPECT_TRUE(boxes.empty());
}

// A report still queued from the reader before this one (a silence, after a quick Stop and Start)
// leaves the running reader alone.
TEST_F(SetupPageTest, ReportsOfAnEarlierReaderLeaveTheRunningOneAlone)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    CGPSReadThread* const reader = info->Reader();
    page->Post(WM_GPS_SILENT, 0, 0);
    QCoreApplication::processEvents(); // a silence taken would have stopped the reader here
    EXPECT_EQ(info->Reader(), reader);
    ExpectRunningLook();
    EXPECT_FALSE(PortIsFree(sim.Path()));
}

// Start right after Stop opens the port once the old reader has ended and the port has closed:
// the opening never meets the port still held.
TEST_F(SetupPageTest, StartRightAfterStopOpensThePortAgain)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Click(kStartStop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
        Click(kStartStop);
        ExpectStoppedLook();
    }
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && Log().contains("$GP"); }, kStartLimitMs));
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SetupPageTest, ColdStartSendsTheSentenceOncePerClick)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    portMap->Pin(1, QString::fromStdString(pty.SlavePath()));
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ASSERT_TRUE(Running());
    EXPECT_EQ(pty.ReceiveFor(300ms), "");

    const std::string sentence(ColdStartSentence);
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        Click(kColdStart);
        EXPECT_EQ(pty.ReceiveFor(500ms), sentence);
    }
}

TEST_F(SetupPageTest, TheFieldPageTimesTheFirstFixFromStartAndColdStartUntilStop)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    portMap->Pin(1, QString::fromStdString(pty.SlavePath()));
    SaveSettings("COM1:", 4800);
    CFieldPpg field(resources);
    OpenPages();
    page->m_pFieldPage = &field;
    field.CreatePageWindow();
    field.show();
    const auto ttff = [&] { return field.GetDlgItemText(resource_ids::field::kTtff); };
    const auto addEpoch = [&](FixKind fix) {
        FieldEpoch epoch;
        epoch.tickMs = platform::GetTickCount32();
        epoch.fix = fix;
        if (fix != FixKind::None)
            epoch.position = GeoPoint{24.18, 120.61, 20.0};
        field.AddEpoch(epoch);
    };

    // Counting from Start GPS; Stop before the fix ends the count.
    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(ttff().endsWith(QString::fromUtf8(" s…")), 3000);
    Click(kStartStop);
    ASSERT_FALSE(Running());
    QTRY_COMPARE_WITH_TIMEOUT(ttff(), QStringLiteral("-"), 3000);

    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    const std::uint32_t started = platform::GetTickCount32();
    addEpoch(FixKind::ThreeD);
    ASSERT_TRUE(field.TimeToFirstFix());
    EXPECT_LE(*field.TimeToFirstFix(), platform::GetTickCount32() - started + kStartLimitMs);

    // A cold start sent counts again, from a fix after the receiver reset.
    Click(kColdStart);
    EXPECT_EQ(pty.ReceiveFor(500ms), std::string(ColdStartSentence));
    // The page learns that the command went out from its writer's report.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !field.TimeToFirstFix(); }, kStartLimitMs));
    addEpoch(FixKind::ThreeD);
    EXPECT_FALSE(field.TimeToFirstFix()) << "sent before the reset";
    addEpoch(FixKind::None);
    addEpoch(FixKind::TwoD);
    EXPECT_TRUE(field.TimeToFirstFix());
    EXPECT_EQ(field.Statistics().Fix(platform::GetTickCount32()).fixEpochs, 3u);

    Click(kStartStop);
    page->m_pFieldPage = nullptr;
    field.DestroyPageWindow();
}

TEST_F(SetupPageTest, TheFieldPageGetsTheReceiversEpochs)
{
    SimReceiver sim({"--baud", "9600", "--rate", "5", "--ttff", "0.4", "--static", "--noise-m", "2", "--seed", "3"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 9600);
    CFieldPpg field(resources);
    OpenPages();
    page->m_pFieldPage = &field;
    field.CreatePageWindow();
    Click(kStartStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    // Epochs with a fix and the used satellites' signals reach the page while it is hidden.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto accuracy = field.Statistics().Accuracy();
            return accuracy && accuracy->samples >= 5;
        },
        10000));
    EXPECT_TRUE(field.Statistics().Signals().top4Cn0);
    EXPECT_GT(field.Statistics().Accuracy()->cep95, 0.0);
    // Stop hands on the epoch still open: nothing the reader gathered is lost.
    const std::size_t before = field.Statistics().Fix(platform::GetTickCount32()).epochs;
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.Statistics().Fix(platform::GetTickCount32()).epochs > before; },
                                kStartLimitMs));
    page->m_pFieldPage = nullptr;
    field.DestroyPageWindow();
}

TEST_F(SetupPageTest, ColdStartReachesTheSimulatedReceiver)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    Click(kColdStart);
    const QString line = "received: " + QString::fromLatin1(ColdStartSentence.substr(0, 40));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.Received().contains(line); }, 5000));
    EXPECT_EQ(sim.Received().count("received: "), 1);
}

// A multi-system receiver reports its fix with "$GN" sentences only: the GPS Info page shows it
// in the all-systems mode, chosen by the setting or for the run.
TEST_F(SetupPageTest, AllSystemsModeShowsTheCombinedFix)
{
    for (const bool bySetting : {true, false}) {
        SCOPED_TRACE(bySetting ? "AllSystems=1" : "for the run");
        SimReceiver sim(
            {"--baud", "115200", "--rate", "5", "--ttff", "0.4", "--systems", "gps,glonass,galileo,beidou"});
        portMap->Pin(1, sim.Path());
        SaveSettings("COM1:", 115200);
        platform::UserSettings().setValue(QStringLiteral("AllSystems"), bySetting ? 1 : 0);
        OpenPages();
        page->m_bAllSystemsForRun = !bySetting;
        Click(kStartStop);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
        EXPECT_TRUE(info->AllSystems()) << "the mode of the reader it was handed";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return info->GetDlgItemText(kFix) == "3D" && !info->GetDlgItemText(kDate).isEmpty() &&
                       !info->GetDlgItemText(kPdop).isEmpty();
            },
            8000));
        CloseSheet();
    }
}

// The demonstration sentences written at the port reach the GPS Info page as its value texts.
TEST_F(SetupPageTest, NotificationsFillTheInfoPageAndTheLogShowsItsEnd)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    portMap->Pin(1, QString::fromStdString(pty.SlavePath()));
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));

    std::string burst;
    GpsData expected{};
    for (const std::u16string_view line : {kDemoGga, kDemoGsa, kDemoGsv1, kDemoGsv2, kDemoGsv3, kDemoRmc}) {
        burst += Line(line);
        ASSERT_NE(DecodeSentence(line, expected, nullptr), 0);
    }
    const DateTimeTexts dateTime = FormatDateTime(expected.nDate, expected.nTime);
    const struct {
        int id;
        QString text;
    } fields[] = {
        {kDate, Text(dateTime.date)},
        {kTime, Text(dateTime.time)},
        {kSpeed, Text(FormatSpeed(expected.dSpeedKnots))},
        {kCourse, Text(FormatCourse(expected.dCourse))},
        {kFix, Text(FormatFix(expected.nFixMode))},
        {kPdop, Text(FormatPdop(expected.dPdop))},
        {kLatitude, Text(FormatLatitude(expected.dLatitude, expected.strLatHemisphere))},
        {kLongitude, Text(FormatLongitude(expected.dLongitude, expected.strLonHemisphere))},
        {kAltitude, Text(FormatAltitude(expected.dAltitude))},
    };
    EXPECT_EQ(fields[0].text, "2007/03/09");

    const QImage emptySky = info->SkyBuffer().copy();
    QElapsedTimer timer;
    timer.start();
    auto allShown = [&] {
        for (const auto& field : fields) {
            if (info->GetDlgItemText(field.id) != field.text)
                return false;
        }
        return true;
    };
    while (!allShown() && timer.elapsed() < 15000) {
        EXPECT_TRUE(pty.Send(burst));
        if (QTest::qWaitFor(allShown, 300))
            break;
    }
    for (const auto& field : fields)
        EXPECT_EQ(info->GetDlgItemText(field.id), field.text) << field.id;
    EXPECT_NE(info->SkyBuffer(), emptySky) << "the satellites were not drawn";

    // The log ends with the last sentence, the caret after it, scrolled to the bottom; a shown log
    // takes the newest text within a refresh period.
    QPlainTextEdit* log = page->Edit(kLog);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Log().trimmed().endsWith(QString::fromStdU16String(std::u16string(kDemoRmc))); },
                        4 * CGeneralPpg::kLogRefreshMs))
        << Log().right(200).toStdString();
    EXPECT_EQ(log->textCursor().position(), Log().size());
    EXPECT_FALSE(log->textCursor().hasSelection());
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

TEST_F(SetupPageTest, SetLogTextShowsTheEndAndLeavesAnUnchangedTextAlone)
{
    OpenPages();
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("$GPGGA,line %1\r\n").arg(i);
    page->SetLogText(text);
    QCoreApplication::processEvents();
    QPlainTextEdit* log = page->Edit(kLog);
    EXPECT_EQ(log->textCursor().position(), log->toPlainText().size());
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());

    // The same text again keeps where the user put the caret and scrolled to.
    log->moveCursor(QTextCursor::Start);
    log->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    page->SetLogText(text);
    QCoreApplication::processEvents();
    EXPECT_EQ(log->textCursor().position(), 0);
    EXPECT_EQ(log->verticalScrollBar()->value(), 0);
    page->SetLogText({});
    EXPECT_EQ(Log(), "");
}

// The log as the reader holds it after each of `count` numbered lines: the last 1,024
// characters, in order.
std::vector<QString> HeldLogs(int count)
{
    std::vector<QString> held;
    QString log;
    for (int i = 0; i < count; ++i) {
        log += QStringLiteral("$GPGGA,%1,line of a receiver\r\n").arg(i);
        log = log.right(1024);
        held.push_back(log);
    }
    return held;
}

// How the log control gives back a text it was given: line ends as line feeds.
QString AsShown(QString text)
{
    return text.replace("\r\n", "\n");
}

void ExpectShowsTheEnd(QPlainTextEdit* log)
{
    EXPECT_EQ(log->textCursor().position(), log->toPlainText().size());
    EXPECT_FALSE(log->textCursor().hasSelection());
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

TEST_F(SetupPageTest, HiddenLogIsLeftAloneAndShowsTheNewestEndWhenShown)
{
    OpenPages();
    page->SetLogText("before hiding\r\n");
    QPlainTextEdit* log = page->Edit(kLog);
    page->hide();
    QSignalSpy changes(log, &QPlainTextEdit::textChanged);
    const std::vector<QString> held = HeldLogs(300);
    for (const QString& text : held)
        page->SetLogText(text);
    // Well past any refresh: a hidden log takes none of the texts.
    QTest::qWait(3 * CGeneralPpg::kLogRefreshMs);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(Log(), "before hiding\n");

    page->show();
    EXPECT_EQ(Log(), AsShown(held.back()));
    QCoreApplication::processEvents();
    ExpectShowsTheEnd(log);
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
}

TEST_F(SetupPageTest, ShownLogTakesTheNewestTextAFewTimesASecond)
{
    OpenPages();
    QPlainTextEdit* log = page->Edit(kLog);
    const std::vector<QString> held = HeldLogs(400);

    // What one refresh of the control signals.
    QSignalSpy changes(log, &QPlainTextEdit::textChanged);
    page->SetLogText(held[0]);
    EXPECT_EQ(Log(), AsShown(held[0])) << "the first text is shown at once";
    const qsizetype perRefresh = changes.count();
    ASSERT_GT(perRefresh, 0);
    QTest::qWait(2 * CGeneralPpg::kLogRefreshMs);

    // A line every 5 ms for two seconds, as from a fast receiver.
    changes.clear();
    QElapsedTimer stream;
    stream.start();
    for (std::size_t i = 1; i < held.size(); ++i) {
        page->SetLogText(held[i]);
        QTest::qWait(5);
    }
    const qint64 streamMs = stream.elapsed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == AsShown(held.back()); }, 10 * CGeneralPpg::kLogRefreshMs));
    ExpectShowsTheEnd(log);
    QTest::qWait(2 * CGeneralPpg::kLogRefreshMs);
    const qint64 refreshes = changes.count() / perRefresh;
    EXPECT_LE(refreshes, streamMs / CGeneralPpg::kLogRefreshMs + 2) << "over " << streamMs << " ms";
    EXPECT_GE(refreshes, 2) << "a shown log follows the stream";

    // Clearing shows at once, also within a refresh period.
    page->SetLogText(held[1]);
    page->SetLogText({});
    EXPECT_EQ(Log(), "");
}

TEST_F(SetupPageTest, ALogThatGoesOnShowsExactlyTheTextAFreshControlWould)
{
    OpenPages();
    // Texts given one after another: going on, cut at the front inside a line and between CR and
    // LF, starting afresh, repeating its line, ending between CR and LF and going on after it.
    const QString texts[] = {
        "$GPGGA,1\r\n$GPGGA,2\r\n",
        "$GPGGA,1\r\n$GPGGA,2\r\n$GPGGA,3\r\n",
        "GA,2\r\n$GPGGA,3\r\n$GPGGA,4\r\n",
        "\n$GPGGA,3\r\n$GPGGA,4\r\n$GPGGA,5\r\n",
        "$GPRMC,other\r\n",
        "$GPRMC,other\r\n$GPRMC,other\r\n",
        "$GPRMC,other\r\n$GPRMC,other\r",
        "$GPRMC,other\r\n$GPRMC,other\r\n$GPGSV,next\r\n",
    };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        QPlainTextEdit fresh;
        fresh.setPlainText(texts[i]);
        page->SetLogText(texts[i]);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == fresh.toPlainText(); }, 4 * CGeneralPpg::kLogRefreshMs))
            << i << ": " << Log().toStdString();
        ExpectShowsTheEnd(page->Edit(kLog));
    }
}

TEST_F(SetupPageTest, LogShowsTheLastCharactersTheReaderReceivedInOrder)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    portMap->Pin(1, QString::fromStdString(pty.SlavePath()));
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ASSERT_TRUE(info->Reader());
    page->hide();

    const std::vector<QString> held = HeldLogs(80);
    std::string lines;
    for (int i = 0; i < int(held.size()); ++i)
        lines += QStringLiteral("$GPGGA,%1,line of a receiver\r\n").arg(i).toStdString();
    EXPECT_TRUE(pty.SendAll(lines));
    const auto readerLog = [&] {
        return QString::fromStdU16String(info->Reader()->TakeSnapshot(CGPSReadThread::kSnapshotLog).log);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return readerLog() == held.back(); }, kStartLimitMs));
    EXPECT_EQ(Log(), "") << "a hidden log is not laid out";

    // The reader may post the last line's notice just after storing the line.
    page->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Log() == AsShown(held.back()); }, kStartLimitMs));

    // Stopped while hidden, the log keeps the lines received up to the stop.
    page->hide();
    const std::string last = "$GPGGA,received while hidden\r\n";
    EXPECT_TRUE(pty.SendAll(last));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readerLog().endsWith(QString::fromStdString(last)); }, kStartLimitMs));
    const QString logAtStop = readerLog();
    Click(kStartStop);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Log(), AsShown(held.back())) << "a hidden log is not laid out";
    page->show();
    EXPECT_EQ(Log(), AsShown(logAtStop));
}

TEST_F(SetupPageTest, ClosingTheSheetWhileRunningStopsTheThreadAndClosesThePort)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    ASSERT_FALSE(PortIsFree(sim.Path()));

    page->DestroyPageWindow();
    EXPECT_EQ(info->Reader(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return PortIsFree(sim.Path()); }, kStartLimitMs));
}

TEST_F(SetupPageTest, DestroyingThePageWhileRunningClosesThePort)
{
    SimReceiver sim({"--baud", "4800"});
    portMap->Pin(1, sim.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
    page.reset();
    EXPECT_TRUE(PortIsFree(sim.Path()));
}

TEST_F(SetupPageTest, OkOnTheSheetSavesTheSelections)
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
        page->ComboBox(kPortList)->setCurrentIndex(2);
        page->ComboBox(kBaudList)->setCurrentText("38400");
        auto* buttons = sheet.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(page->HasWindow());
    }
    QSettings settings = platform::UserSettings();
    EXPECT_EQ(settings.value("PortName").toString(), "COM3:");
    EXPECT_EQ(settings.value("BaudRate").toString(), "38400");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
