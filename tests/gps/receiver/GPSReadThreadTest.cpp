// The reader thread on its own thread, reading a real pseudo-terminal.
#include "MessageRecorder.h"
#include "NmeaLines.h"
#include "PtyPair.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/source/SerialCom.h"
#include "gps/source/SerialLink.h"
#include "platform/core/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

using Msg = MessageRecorder::Message;
const Msg N0{WM_GPS_NOTIFY, 0}, N1{WM_GPS_NOTIFY, 1}, N4{WM_GPS_NOTIFY, 4}, SILENT{WM_GPS_SILENT, 0};

class ReaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        ASSERT_TRUE(com.Open(pty.SlaveName(), 4800, kFraming8N1)) << com.LastError();
        reader = std::make_unique<CGPSReadThread>(&recorder, &com, 1024, &started, &finished);
    }

    PtyPair pty;
    CSerialCom com;
    MessageRecorder recorder;
    platform::AutoResetEvent started{true}, finished{true};
    std::unique_ptr<CGPSReadThread> reader;
};

TEST_F(ReaderThreadTest, ReceivedSentencesAreLoggedDecodedAndPosted)
{
    ASSERT_TRUE(pty.Send(Line(kDemoGga) + Line(kDemoRmc)));
    ASSERT_TRUE(reader->Start());
    ASSERT_TRUE(recorder.WaitFor(N4));
    reader->Stop();
    const auto messages = recorder.Messages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(std::vector<Msg>(messages.begin(), messages.begin() + 4), (std::vector<Msg>{N0, N0, N1, N4}));
    std::lock_guard lock(reader->m_csData);
    EXPECT_EQ(reader->m_gpsData.nDate, 90307);
    EXPECT_EQ(reader->m_gpsData.dAltitude, 0.0);
    const std::string log = Line(kDemoGga) + Line(kDemoRmc);
    EXPECT_EQ(reader->m_strLog, std::u16string(log.begin(), log.end()));
}

TEST_F(ReaderThreadTest, SentenceSentInPiecesIsOneLine)
{
    const std::string rmc = Line(kDemoRmc);
    ASSERT_TRUE(reader->Start());
    for (std::size_t at = 0; at < rmc.size(); at += 20) {
        ASSERT_TRUE(pty.Send(rmc.substr(at, 20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(250)); // lets polls fall between pieces
    }
    ASSERT_TRUE(recorder.WaitFor(N4));
    reader->Stop();
    const auto messages = recorder.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), N0), 1);
    std::lock_guard lock(reader->m_csData);
    EXPECT_EQ(reader->m_strLog, std::u16string(rmc.begin(), rmc.end()));
}

TEST_F(ReaderThreadTest, BytesBeyondOneReadAreTakenInTheSamePoll)
{
    // A small read size, and more lines waiting than one read takes: they must all come out of
    // the first poll, or a fast line overflows the port's buffer before the next one.
    reader = std::make_unique<CGPSReadThread>(&recorder, &com, 64, &started, &finished);
    std::string lines;
    for (int i = 0; i < 6; ++i)
        lines += Line(kDemoRmc);
    ASSERT_GT(lines.size(), 64u * 5);
    ASSERT_LT(lines.size(), 64u * SerialLink::kMaxReadsPerPoll);
    ASSERT_TRUE(pty.Send(lines));
    ASSERT_TRUE(reader->Start());
    ASSERT_TRUE(recorder.WaitFor(N0));
    reader->Stop(); // ends after this poll's sleep, before a second read
    const auto messages = recorder.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), N0), 6);
}

TEST_F(ReaderThreadTest, SilentReceiverIsReported)
{
    ASSERT_TRUE(reader->Start());
    EXPECT_TRUE(recorder.WaitFor(SILENT));
    reader->Stop();
    const auto messages = recorder.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), N0), 0);
}

TEST_F(ReaderThreadTest, ColdStartWriteWhileTheReaderPolls)
{
    ASSERT_TRUE(reader->Start());
    std::uint32_t written = 0;
    EXPECT_TRUE(com.Write(ColdStartSentence.data(), ColdStartSentence.size(), &written));
    EXPECT_EQ(written, 42u);
    EXPECT_EQ(pty.Receive(42), ColdStartSentence);
    reader->Stop();
}

TEST_F(ReaderThreadTest, StopEndsTheThreadAndSignalsFinished)
{
    ASSERT_TRUE(reader->Start());
    reader->Stop();
    // The finished signal was consumed by Stop; the thread is gone, so a second Stop returns too.
    reader->Stop();
    EXPECT_TRUE(reader->m_bStop);
}

TEST_F(ReaderThreadTest, FailedReadIsNamedAndReportedAsSilenceAtOnce)
{
    const Msg failed{WM_GPS_READ_FAILED, 0};
    ASSERT_TRUE(pty.Send(Line(kDemoRmc)));
    ASSERT_TRUE(reader->Start());
    ASSERT_TRUE(recorder.WaitFor(N4));
    pty.CloseMaster(); // the slave's reads now fail with EIO
    ASSERT_TRUE(recorder.WaitFor(failed));
    ASSERT_TRUE(recorder.WaitFor(SILENT));
    EXPECT_EQ(reader->ReadFailure(), pty.SlavePath() + ": Input/output error");
    // The silence follows the failure straight away, not 25 polls later, and only once.
    const auto messages = recorder.Messages();
    const auto at = std::find(messages.begin(), messages.end(), failed);
    ASSERT_NE(at + 1, messages.end());
    EXPECT_EQ(at[1], SILENT);
    reader->Stop();
    const auto after = recorder.Messages();
    EXPECT_EQ(std::count(after.begin(), after.end(), failed), 1);
}

TEST_F(ReaderThreadTest, StopWithoutStartReturns)
{
    finished.Reset(); // no run will ever signal it
    reader->Stop();
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(ReaderThreadTest, StartWithoutABufferFailsAndFinishes)
{
    for (int size : {0, -1}) {
        CGPSReadThread noBuffer(&recorder, &com, size, &started, &finished);
        ASSERT_TRUE(pty.Send(Line(kDemoRmc)));
        EXPECT_FALSE(noBuffer.Start());
        noBuffer.Stop();
    }
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(ReaderThreadTest, DestroyingARunningReaderStopsIt)
{
    ASSERT_TRUE(pty.Send(Line(kDemoRmc)));
    ASSERT_TRUE(reader->Start());
    ASSERT_TRUE(recorder.WaitFor(N4));
    reader.reset();
    const auto count = recorder.Messages().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.Messages().size(), count);
}

} // namespace
