// One poll of the reader at a time, on the test's thread, with tick counts chosen by the test.
#include "MessageRecorder.h"
#include "NmeaLines.h"

#include "gps/receiver/DemoSentences.h"
#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/sky/GPSReadObserver.h"
#include "platform/core/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Msg = MessageRecorder::Message;
const Msg N0{WM_GPS_NOTIFY, 0}, N1{WM_GPS_NOTIFY, 1}, N2{WM_GPS_NOTIFY, 2}, N3{WM_GPS_NOTIFY, 3}, N4{WM_GPS_NOTIFY, 4},
    SILENT{WM_GPS_SILENT, 0};

const std::string kGga = Line(kDemoGga);
const std::string kGsa = Line(kDemoGsa);
const std::string kGsv = Line(kDemoGsv1);
// A fix other than the demonstration one, so that demonstration mode shows in the record.
const std::string kRmc = "$GPRMC,101010,A,4807.0380,N,01131.0000,E,0.5,12.0,150624,,*2C\r\n";

// One poll: the bytes it read and the tick count after the read.
struct PollStep {
    std::string bytes;
    std::uint32_t tick;
};

class ReaderPollTest : public ::testing::Test {
protected:
    std::vector<Msg> Run(const std::vector<PollStep>& steps)
    {
        for (const PollStep& step : steps)
            reader.Poll(state, step.bytes, step.tick);
        return recorder.Messages();
    }

    MessageRecorder recorder;
    platform::AutoResetEvent started{true}, finished{true};
    CGPSReadThread reader{&recorder, nullptr, 1024, &started, &finished};
    CGPSReadThread::PollState state;
};

TEST_F(ReaderPollTest, BatchesCodesInOrderOncePerBatch)
{
    const struct {
        const char* what;
        std::vector<PollStep> steps;
        std::vector<Msg> expected;
    } cases[] = {
        {"the first poll runs the batch step at once", {{kRmc + kGga, 5000}}, {N0, N0, N1, N4}},
        {"codes wait for more than 1000 ms, then come in order 1 to 4",
         {{"", 5000}, {kRmc + kGsv + kGsa + kGga, 5200}, {"", 6000}, {"", 6001}},
         {N0, N0, N0, N0, N1, N2, N3, N4}},
        {"ten RMC sentences give one code 4",
         {{"", 5000}, {kRmc + kRmc + kRmc + kRmc + kRmc, 5200}, {kRmc + kRmc + kRmc + kRmc + kRmc, 5400}, {"", 6200}},
         {N0, N0, N0, N0, N0, N0, N0, N0, N0, N0, N4}},
        {"lines that decode to nothing are logged and batched as nothing",
         {{"\r\n$GPXYZ,1*00\r\nnoise\r\n", 5000}},
         {N0, N0, N0}},
        {"the batch time wraps with the tick count",
         {{"", 0xFFFFF000u}, {"", 0xFFFFFF00u}, {kRmc, 0x00000100u}, {"", 0x000002E8u}, {"", 0x000002E9u}},
         {N0, N4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder fresh;
        platform::AutoResetEvent s{true}, f{true};
        CGPSReadThread r{&fresh, nullptr, 1024, &s, &f};
        CGPSReadThread::PollState st;
        for (const PollStep& step : c.steps)
            r.Poll(st, step.bytes, step.tick);
        EXPECT_EQ(fresh.Messages(), c.expected);
        EXPECT_FALSE(fresh.SawNonZeroLParam());
    }
}

TEST_F(ReaderPollTest, SilenceAfterMoreThan25EmptyPolls)
{
    std::vector<PollStep> steps{{kRmc, 10000}};
    for (int i = 1; i <= 25; ++i)
        steps.push_back({"", 10000u + static_cast<std::uint32_t>(i)});
    EXPECT_EQ(Run(steps), (std::vector<Msg>{N0, N4}));
    EXPECT_EQ(Run({{"", 10026}}), (std::vector<Msg>{N0, N4, SILENT}));
    // The count starts again: 25 more empty polls are quiet, the 26th reports again.
    for (std::uint32_t t = 10027; t < 10052; ++t)
        reader.Poll(state, "", t);
    EXPECT_EQ(recorder.Messages().size(), 3u);
    EXPECT_EQ(Run({{"", 10052}}), (std::vector<Msg>{N0, N4, SILENT, SILENT}));
}

TEST_F(ReaderPollTest, SilenceWaitsWhileTheBatchStepRuns)
{
    std::vector<PollStep> steps{{kRmc, 10000}};
    for (int i = 1; i <= 25; ++i)
        steps.push_back({"", 10000u + static_cast<std::uint32_t>(i)});
    steps.push_back({"", 11001}); // the 26th empty poll, with the batch step due
    EXPECT_EQ(Run(steps), (std::vector<Msg>{N0, N4}));
    EXPECT_EQ(Run({{"", 11002}}), (std::vector<Msg>{N0, N4, SILENT}));
}

TEST_F(ReaderPollTest, BytesReachingALineSplitAnywhereMakeOneLine)
{
    const std::string two = kRmc + kGga;
    // Split points: inside the first sentence, between its CR and LF, after it, inside the second.
    for (std::size_t first : {std::size_t{7}, kRmc.size() - 1, kRmc.size(), kRmc.size() + 20}) {
        for (std::size_t second : {first + 1, first + 3}) {
            SCOPED_TRACE(first * 1000 + second);
            MessageRecorder fresh;
            platform::AutoResetEvent s{true}, f{true};
            CGPSReadThread r{&fresh, nullptr, 1024, &s, &f};
            CGPSReadThread::PollState st;
            r.Poll(st, two.substr(0, first), 5000);
            r.Poll(st, two.substr(first, second - first), 5200);
            r.Poll(st, two.substr(second), 5400);
            r.Poll(st, "", 6500);
            const auto messages = fresh.Messages();
            EXPECT_EQ(std::count(messages.begin(), messages.end(), N0), 2);
            EXPECT_EQ(std::count(messages.begin(), messages.end(), N1), 1);
            EXPECT_EQ(std::count(messages.begin(), messages.end(), N4), 1);
            EXPECT_EQ(r.m_strLog, std::u16string(two.begin(), two.end()));
            EXPECT_EQ(r.m_gpsData.nDate, 150624);
        }
    }
}

TEST_F(ReaderPollTest, LineIsLoggedBeforeItsNoticeAndTheLockIsFree)
{
    std::vector<std::u16string> logAtNotice;
    recorder.onPost = [&](std::uint32_t message, std::uintptr_t wParam) {
        if (message != WM_GPS_NOTIFY || wParam != 0)
            return;
        ASSERT_TRUE(reader.m_csData.try_lock()) << "posting with the data lock held";
        logAtNotice.push_back(reader.m_strLog);
        reader.m_csData.unlock();
    };
    Run({{kGga + kRmc, 5000}});
    ASSERT_EQ(logAtNotice.size(), 2u);
    EXPECT_EQ(logAtNotice[0], std::u16string(kGga.begin(), kGga.end()));
    EXPECT_EQ(logAtNotice[1], std::u16string(kGga.begin(), kGga.end()) + std::u16string(kRmc.begin(), kRmc.end()));
}

TEST_F(ReaderPollTest, SnapshotsCopyWhatTheyAreAskedFor)
{
    reader.m_bAllSystems = true;
    Run({{kGga + kRmc, 5000}});
    const std::u16string log = std::u16string(kGga.begin(), kGga.end()) + std::u16string(kRmc.begin(), kRmc.end());
    const struct {
        unsigned parts;
        int date;
        std::u16string log;
    } cases[] = {
        {CGPSReadThread::kSnapshotAll, 150624, log},
        {CGPSReadThread::kSnapshotRecord, 150624, u""},
        {CGPSReadThread::kSnapshotLog, 0, log},
    };
    for (const auto& c : cases) {
        const CGPSReadThread::Snapshot snapshot = reader.TakeSnapshot(c.parts);
        EXPECT_EQ(snapshot.record.nDate, c.date) << c.parts;
        EXPECT_EQ(snapshot.log, c.log) << c.parts;
        EXPECT_TRUE(snapshot.allSystems) << c.parts;
    }
}

TEST_F(ReaderPollTest, LogKeepsTheLastBufferSizeCharacters)
{
    MessageRecorder messages;
    platform::AutoResetEvent s{true}, f{true};
    CGPSReadThread small{&messages, nullptr, 20, &s, &f};
    CGPSReadThread::PollState st;
    small.Poll(st, kGga + "short\r\n", 5000);
    EXPECT_EQ(small.m_strLog, u",,,,0000*17\r\nshort\r\n");
    // A line longer than the log is still decoded whole.
    EXPECT_EQ(messages.Messages(), (std::vector<Msg>{N0, N0, N1}));
}

TEST_F(ReaderPollTest, LongerLogHistoryStaysOutOfTheBufferSizedSnapshot)
{
    MessageRecorder messages;
    platform::AutoResetEvent s{true}, f{true};
    CGPSReadThread small{&messages, nullptr, 20, &s, &f};
    small.m_nLogHistory = 30;
    CGPSReadThread::PollState st;
    small.Poll(st, kGga + "short\r\n", 5000);
    const std::u16string kept = u",2.0,0.0,M,,,,0000*17\r\nshort\r\n";
    ASSERT_EQ(kept.size(), 30u);
    const struct {
        std::size_t chars;
        std::u16string log;
    } cases[] = {
        {20, kept.substr(10)}, // as many as without the history
        {25, kept.substr(5)},
        {30, kept},
        {100, kept}, // no more than is kept
        {0, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(small.TakeSnapshot(CGPSReadThread::kSnapshotLog, c.chars).log, c.log) << c.chars;
    EXPECT_EQ(small.TakeSnapshot(CGPSReadThread::kSnapshotLog).log, kept.substr(10));
}

TEST_F(ReaderPollTest, DemonstrationModeStoresTheBuiltInSentences)
{
    reader.UseDemoSentences(BuiltInDemoSentences());
    EXPECT_EQ(Run({{kRmc, 5000}}), (std::vector<Msg>{N0, N4}));
    EXPECT_EQ(reader.m_gpsData.nDate, 90307);
    EXPECT_EQ(reader.m_gpsData.nTime, 13348);
    // Only an RMC came in, so only the RMC was substituted.
    EXPECT_EQ(reader.m_gpsData.nFixMode, 0);
    EXPECT_EQ(reader.m_gpsData.dAltitude, 0.0);
    // The log shows what was received.
    EXPECT_EQ(reader.m_strLog, std::u16string(kRmc.begin(), kRmc.end()));
}

// Keeps what an observer is shown, and checks that the data lock is free while it looks.
class WatchingObserver : public CGPSReadObserver {
public:
    explicit WatchingObserver(CGPSReadThread& reader) : m_reader(reader) {}

    void OnBytes(std::string_view bytes, std::uint32_t) override
    {
        EXPECT_TRUE(LockIsFree());
        bytesSeen += bytes;
        ++polls;
    }
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override
    {
        EXPECT_TRUE(LockIsFree());
        EXPECT_EQ(&line.record, &m_reader.m_gpsData);
        lines.push_back({std::u16string(line.sentence.Text()), line.code, line.record.nDate, tick});
    }

    struct Seen {
        std::u16string line;
        int code;
        int nDate; // the record as the line left it
        std::uint32_t tick;
        bool operator==(const Seen&) const = default;
    };
    std::string bytesSeen;
    int polls = 0;
    std::vector<Seen> lines;

private:
    bool LockIsFree()
    {
        if (!m_reader.m_csData.try_lock())
            return false;
        m_reader.m_csData.unlock();
        return true;
    }
    CGPSReadThread& m_reader;
};

TEST_F(ReaderPollTest, ObserverSeesEveryPollsBytesAndEveryLineWithItsTick)
{
    WatchingObserver observer(reader);
    reader.m_pObserver = &observer;
    const std::string noisy = std::string("\0no", 3) + "ise\r\n" + kRmc.substr(0, 10);
    Run({{noisy, 5000}, {"", 5200}, {kRmc.substr(10) + kGga, 5400}, {"", 6100}});

    // The bytes exactly as read, zero byte and all; empty polls show nothing.
    EXPECT_EQ(observer.bytesSeen, noisy + kRmc.substr(10) + kGga);
    EXPECT_EQ(observer.polls, 2);
    const std::u16string rmc(kRmc.begin(), kRmc.end() - 2), gga(kGga.begin(), kGga.end() - 2);
    EXPECT_EQ(observer.lines, (std::vector<WatchingObserver::Seen>{
                                  {u"noise", 0, 0, 5000}, {rmc, 4, 150624, 5400}, {gga, 1, 150624, 5400}}));
    // The reader's own messages are those of a reader without an observer.
    EXPECT_EQ(recorder.Messages(), (std::vector<Msg>{N0, N0, N0, N1, N4}));
}

} // namespace
