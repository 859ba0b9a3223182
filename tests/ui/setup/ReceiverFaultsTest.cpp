// The Setup page end to end against receivers that misbehave: unplugged while running, silent for a
// while, sending broken sentences at full speed; and against a settings file or a device directory
// that cannot be read.
#include "SetupPageFixture.h"

#include "gps/GpsMessages.h"
#include "gps/SerialCom.h"
#include "platform/ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using platform::ui::MessageAnswer;
using platform::ui::MessageButtons;
using platform::ui::MessageRequest;

constexpr int kStartLimitMs = 10000;
constexpr int kLogCapacity = 1024;

// The Setup page, counting the reader's line notifications (code 0: one per received line).
class LineCountingPage : public CGeneralPpg {
public:
    using CGeneralPpg::CGeneralPpg;
    int lines = 0;

protected:
    void OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (message == WM_GPS_NOTIFY && wParam == 0)
            ++lines;
        CGeneralPpg::OnMessage(message, wParam, lParam);
    }
};

// An RMC sentence for the second `n` of the day with its checksum, and the time the GPS Info page
// shows for it (UTC).
std::string Rmc(int n)
{
    char body[96];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,2411.1630,N,12036.6100,E,6.10,101.50,090307,,",
                  n / 3600 % 24, n / 60 % 60, n % 60);
    unsigned sum = 0;
    for (const char* c = body; *c; ++c)
        sum ^= static_cast<unsigned char>(*c);
    char sentence[112];
    std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, sum);
    return sentence;
}
QString ShownTime(int n) { return QString::asprintf("%02d:%02d:%02d", n / 3600 % 24, n / 60 % 60, n % 60); }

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
    EXPECT_SOON(Running() && !Time().isEmpty(), kStartLimitMs);

    // Silence after about five seconds, the restart 1.5 s later, then the two boxes.
    EXPECT_SOON(boxes.size() == 2, 20000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can not open port.");
    EXPECT_EQ(boxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes[1].text, "Do you want to try again?");
    EXPECT_EQ(boxes[1].buttons, MessageButtons::YesNo);
    ASSERT_TRUE(pluggedAgain);

    // The retry 1.5 s after Yes opens the new receiver and its values arrive.
    EXPECT_SOON(Running() && info->m_pGpsThread && !Time().isEmpty() && !Log().isEmpty(), kStartLimitMs);
    ExpectRunningLook();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_FALSE(PortIsFree(link));
}

// A receiver that stops sending and later sends again: the page restarts the link on the silence
// and shows the receiver's values again once it resumes.
TEST_F(ReceiverFaultsTest, SilentReceiverThatResumesIsShownAgain)
{
    PtyPair receiver;
    portMap->Pin(1, receiver.Path());
    SaveSettings("COM1:", 4800);
    OpenPages();

    int second = 3600;
    bool sending = true;
    QTimer epochs;
    QObject::connect(&epochs, &QTimer::timeout, [&] {
        if (sending && Running())
            receiver.Write(Rmc(++second));
    });
    epochs.start(500);
    Click(kStartStop);
    EXPECT_SOON(Time() == ShownTime(second) && second > 3601, kStartLimitMs);

    sending = false;
    const int lastBeforeSilence = second;
    // The restart: the reader is gone for 1.5 s, then a new one runs with the fields cleared.
    EXPECT_SOON(Running() && !info->m_pGpsThread, 15000);
    EXPECT_SOON(Running() && info->m_pGpsThread, kStartLimitMs);
    ExpectInfoCleared();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(second, lastBeforeSilence);

    sending = true;
    EXPECT_SOON(Time() == ShownTime(second) && second >= lastBeforeSilence + 3, kStartLimitMs);
    // Held still for a moment (well short of another silence) so that the page has caught up.
    sending = false;
    QTest::qWait(1500);
    EXPECT_EQ(Time(), ShownTime(second));
    EXPECT_TRUE(Log().trimmed().endsWith(QString::fromLatin1(Rmc(second).c_str()).trimmed()))
        << Log().right(200).toStdString();
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());
}

// A pseudo-terminal whose master end takes what the line's buffer has room for, as a serial line
// does; the page opens the slave.
class RelayPty {
public:
    RelayPty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_master, 0);
        EXPECT_EQ(::grantpt(m_master), 0);
        EXPECT_EQ(::unlockpt(m_master), 0);
        m_path = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~RelayPty() { ::close(m_master); }
    QString Path() const { return m_path; }
    // Passes on the front of the bytes that the terminal takes now and removes it from them.
    void Offer(std::string& bytes)
    {
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n > 0)
            bytes.erase(0, std::size_t(n));
    }

private:
    int m_master = -1;
    QString m_path;
};

// Sentences of the four decoded kinds whose checksum is right, counted by the test's own check.
// Zero bytes are line noise that the reader skips.
int GoodSentences(const std::string& bytes)
{
    int good = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = bytes.substr(start, end - start);
        std::erase(line, '\0');
        const bool known = line.starts_with("$GPGGA,") || line.starts_with("$GPGSA,") ||
                           line.starts_with("$GPGSV,") || line.starts_with("$GPRMC,");
        const std::size_t star = line.size() >= 4 ? line.size() - 3 : 0;
        if (!known || line[star] != '*' || line.find('*') != star)
            continue;
        unsigned sum = 0;
        for (std::size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        good += line.compare(star + 1, 2, hex) == 0;
    }
    return good;
}

// satlook-decode's output for a capture: the summary with --quiet, the records with --texts.
QByteArray Decode(const QString& file, const QString& option)
{
    QProcess decode;
    decode.start(QStringLiteral(SATLOOK_DECODE_PATH), {option, file});
    EXPECT_TRUE(decode.waitForFinished(30000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    return decode.readAllStandardOutput();
}

// Broken sentences at full speed for a while: the page never loses a line, its log stays within
// its capacity, and what it shows at the end is what the good sentences say. The bytes go from the
// simulator to the page through a pseudo-terminal the test controls, so the test knows them all.
TEST_F(ReceiverFaultsTest, GarbageAtFullSpeedLosesNoLineAndKeepsTheLogBounded)
{
    SimReceiver sim({"--baud", "115200", "--rate", "10", "--ttff", "0", "--garbage", "0.2", "--seed", "11"});
    CSerialCom simulator;
    ASSERT_TRUE(simulator.Open(sim.Path().toStdU16String(), 115200, kFraming8N1));
    RelayPty relay;
    portMap->Pin(1, relay.Path());
    SaveSettings("COM1:", 115200);
    info = std::make_unique<CStatusPpg>(resources);
    auto counting = std::make_unique<LineCountingPage>(resources, portMap);
    const LineCountingPage& setup = *counting;
    page = std::move(counting);
    page->m_pStatusPage = info.get();
    page->CreatePageWindow();
    info->CreatePageWindow();
    Click(kStartStop);
    EXPECT_SOON(Running(), kStartLimitMs);
    ASSERT_TRUE(Running());

    std::string capture; // every byte passed on to the page
    std::string backlog; // read from the simulator, not yet taken by the page's terminal
    bool relaying = true;
    qsizetype longestLog = 0;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        char buffer[4096];
        std::uint32_t n = 0;
        while (relaying && simulator.Read(buffer, sizeof buffer, &n) && n > 0) {
            capture.append(buffer, n);
            backlog.append(buffer, n);
        }
        relay.Offer(backlog);
        longestLog = std::max(longestLog, Log().size());
    });
    pump.start(10);
    // 20 s by default; SATLOOK_GARBAGE_SECONDS runs it longer as a soak.
    const int seconds = std::max(20, qEnvironmentVariableIntValue("SATLOOK_GARBAGE_SECONDS"));
    QTest::qWait(seconds * 1000);
    relaying = false;

    const int lines = [&] {
        int count = 0;
        for (std::size_t at = capture.find("\r\n"); at != std::string::npos; at = capture.find("\r\n", at + 2))
            ++count;
        return count;
    }();
    // The page reads at most 1024 bytes a poll, so a backlog may have built up; it drains.
    EXPECT_SOON(backlog.empty() && setup.lines == lines, 30000 + seconds * 100);
    pump.stop();
    EXPECT_EQ(setup.lines, lines);
    EXPECT_GT(lines, 1000);
    EXPECT_LE(longestLog, kLogCapacity);
    EXPECT_GT(longestLog, kLogCapacity / 2);
    ExpectRunningLook();
    EXPECT_TRUE(boxes.empty());

    // The same bytes through the decoder: every sentence with a right checksum is decoded, and the
    // page shows the record the last of them left.
    QTemporaryDir dir;
    const QString file = dir.filePath("capture.nmea");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(capture.data(), qint64(capture.size()));
    }
    const QJsonObject summary = QJsonDocument::fromJson(Decode(file, "--quiet")).object();
    const QJsonObject codes = summary["codes"].toObject();
    const int decoded = codes["1"].toInt() + codes["2"].toInt() + codes["3"].toInt() + codes["4"].toInt();
    EXPECT_EQ(decoded, GoodSentences(capture));
    RecordProperty("bytes", static_cast<int>(capture.size()));
    RecordProperty("lines", lines);
    RecordProperty("decoded", decoded);
    RecordProperty("longest_log", static_cast<int>(longestLog));
    EXPECT_LT(decoded, lines) << "the simulator sent no broken lines";

    const QList<QByteArray> records = Decode(file, "--texts").trimmed().split('\n');
    const QJsonObject texts = QJsonDocument::fromJson(records.last()).object()["texts"].toObject();
    ASSERT_FALSE(texts.isEmpty()) << records.last().toStdString();
    const struct {
        int id;
        const char* key;
    } fields[] = {{kDate, "date"},         {kTime, "time"},           {kSpeed, "speed"},
                  {kCourse, "course"},     {kLatitude, "latitude"},   {kLongitude, "longitude"},
                  {kAltitude, "altitude"}, {kFix, "fix"},             {kPdop, "pdop"}};
    for (const auto& field : fields)
        ASSERT_TRUE(texts.contains(field.key)) << field.key;
    // The values of the last lines come with the reader's next batch, up to about 1.2 s after them
    // (and well before a silence would restart the receiver).
    const auto allShown = [&] {
        return std::all_of(std::begin(fields), std::end(fields), [&](const auto& field) {
            return info->GetDlgItemText(field.id) == texts[field.key].toString();
        });
    };
    EXPECT_SOON(allShown(), 4000);
    for (const auto& field : fields)
        EXPECT_EQ(info->GetDlgItemText(field.id), texts[field.key].toString()) << field.key;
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
        portMap = std::make_shared<platform::PortMap>(c.root);
        portMap->Pin(1, receiver.Path());
        platform::InstallPortMapResolver(portMap);
        SaveSettings("COM1:", 4800);
        OpenPages();
        const QComboBox* list = page->ComboBox(kPortList);
        ASSERT_EQ(list->count(), 9);
        EXPECT_TRUE(list->itemText(0).startsWith("COM1: ")) << list->itemText(0).toStdString();
        for (int n = 2; n <= 9; ++n)
            EXPECT_EQ(list->itemText(n - 1), QString("COM%1:").arg(n));

        Click(kStartStop);
        EXPECT_SOON(Running(), kStartLimitMs);
        receiver.Write(Rmc(100));
        EXPECT_SOON(Time() == ShownTime(100), kStartLimitMs);
        CloseSheet();
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
}

} // namespace
