// The Setup page against a receiver sending broken sentences at full speed for a while (20 s, or
// SATLOOK_GARBAGE_SECONDS as a longer soak).
#include "SetupPageFixture.h"

#include "gps/receiver/GpsMessages.h"
#include "gps/source/SerialCom.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace {

using ReceiverFaultsTest = SetupPageTest;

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

// Sentences of the four decoded kinds whose checksum is right, counted by the test's own check.
// Zero bytes are line noise that the reader skips.
int GoodSentences(const std::string& bytes)
{
    int good = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = bytes.substr(start, end - start);
        std::erase(line, '\0');
        const bool known = line.starts_with("$GPGGA,") || line.starts_with("$GPGSA,") || line.starts_with("$GPGSV,") ||
                           line.starts_with("$GPRMC,");
        good += known && ChecksumIsRight(line) && line.find('*') == line.size() - 3;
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
    PtyPair relay; // its master end takes what the line's buffer has room for, as a serial line does
    ASSERT_TRUE(relay.Ok());
    portMap->Pin(1, QString::fromStdString(relay.SlavePath()));
    SaveSettings("COM1:", 115200);
    info = std::make_unique<CStatusPpg>(resources);
    auto counting = std::make_unique<LineCountingPage>(resources, portMap);
    const LineCountingPage& setup = *counting;
    page = std::move(counting);
    page->m_pStatusPage = info.get();
    page->CreatePageWindow();
    info->CreatePageWindow();
    page->show(); // the log box is laid out while its page is shown
    Click(kStartStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Running() && info->Reader(); }, kStartLimitMs));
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
        backlog.erase(0, relay.SendSome(backlog));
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return backlog.empty() && setup.lines == lines; }, 30000 + seconds * 100));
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
    } fields[] = {{kDate, "date"},         {kTime, "time"},         {kSpeed, "speed"},
                  {kCourse, "course"},     {kLatitude, "latitude"}, {kLongitude, "longitude"},
                  {kAltitude, "altitude"}, {kFix, "fix"},           {kPdop, "pdop"}};
    for (const auto& field : fields)
        ASSERT_TRUE(texts.contains(field.key)) << field.key;
    // The values of the last lines come with the reader's next batch, up to about 1.2 s after them
    // (and well before a silence would restart the receiver).
    const auto allShown = [&] {
        return std::all_of(std::begin(fields), std::end(fields), [&](const auto& field) {
            return info->GetDlgItemText(field.id) == texts[field.key].toString();
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(allShown, 4000));
    for (const auto& field : fields)
        EXPECT_EQ(info->GetDlgItemText(field.id), texts[field.key].toString()) << field.key;
}

} // namespace
