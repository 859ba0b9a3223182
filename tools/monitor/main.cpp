// satlook-monitor: opens a port as the Setup page does, runs the reader thread and prints every
// message it posts as one JSON object per line. A silent receiver is stopped and reopened after
// 1500 ms, as the Setup page does. On request it also reports the time to first fix and a summary
// of the run, and records the received bytes to a file.
#include "FieldReport.h"
#include "MessageQueue.h"
#include "MonitorOptions.h"
#include "OutputLines.h"
#include "Recording.h"

#include "gps/ColdStart.h"
#include "gps/DemoSentences.h"
#include "gps/GPSReadObserver.h"
#include "gps/GPSReadThread.h"
#include "gps/GpsMessages.h"
#include "gps/NmeaDecoder.h"
#include "gps/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "platform/core/CodePage.h"
#include "platform/core/Tick.h"
#include "tools/PortPins.h"
#include "tools/RecordJson.h"
#include "tools/StopSignals.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kBufferSize = 1024;
constexpr auto kRestartDelay = std::chrono::milliseconds(1500);
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// A network source that cannot be reached is tried again after 1 s, then after twice as long each
// time, up to 30 s.
constexpr auto kFirstRetryDelay = std::chrono::seconds(1);
constexpr auto kLongestRetryDelay = std::chrono::seconds(30);
// How long the end of a run waits for standard output to take the last lines.
constexpr auto kOutputFinishWait = std::chrono::milliseconds(200);
// The monitor's own message, queued behind the reader's: a first fix (wParam the time to it in
// milliseconds, lParam the FieldReport::After it followed).
constexpr std::uint32_t kMsgFix = 0x8000;

class Monitor : private CGPSReadObserver {
public:
    explicit Monitor(const MonitorOptions& options)
        : m_options(options), m_port(platform::Utf8ToWide(options.port)),
          m_deadline(options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(*options.seconds))
                                     : Clock::time_point::max()),
          m_report(options.allSystems, options.reference)
    {
        m_com.SetCancel([this] { return TimeToEnd(); });
    }

    int Run()
    {
        if (!m_options.record.empty() && !m_recording.Open(m_options.record)) {
            std::cerr << "satlook-monitor: " << m_recording.Error() << '\n';
            return 1;
        }
        int status = Watch();
        StopAndClose();
        if (!m_options.record.empty() && !m_recording.Close()) {
            std::cerr << "satlook-monitor: " << m_recording.Error() << '\n';
            status = 1;
        }
        if (m_options.report && m_opened)
            PrintLine(SummaryJson());
        m_out.Finish(kOutputFinishWait);
        if (m_out.Broken()) {
            std::cerr << "satlook-monitor: standard output was closed\n";
            status = 1;
        }
        return status;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Prints the messages until the end of the run; 1 when the run ended by a failure.
    int Watch()
    {
        if (!OpenAndStart())
            return 1;
        std::optional<Clock::time_point> coldStartAt;
        if (m_options.coldStartAfter)
            coldStartAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*m_options.coldStartAfter));
        if (m_options.coldStart)
            SendColdStart();
        const auto reportEvery = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(m_options.reportEvery.value_or(0)));
        auto nextReportAt = Clock::now() + reportEvery;
        while (!TimeToEnd()) {
            if (m_recording.Failed() || m_out.Broken())
                return 1;
            if (m_options.reportEvery && Clock::now() >= nextReportAt) {
                PrintLine(SummaryJson(true));
                nextReportAt += reportEvery;
            }
            if (coldStartAt && Clock::now() >= *coldStartAt) {
                SendColdStart();
                coldStartAt.reset();
            }
            if (const std::string notice = m_com.TakeNotice(); !notice.empty())
                std::cerr << "satlook-monitor: " << notice << '\n';
            const auto message = m_queue.Take(kWaitStep);
            if (!message)
                continue;
            Print(*message);
            if (message->message == WM_GPS_SILENT && !Restart())
                return 1;
        }
        return 0;
    }

    // A command that did not go out whole is reported, and the first-fix clock keeps running.
    void SendColdStart()
    {
        const auto size = static_cast<std::uint32_t>(ColdStartSentence.size());
        std::uint32_t written = 0;
        if (!m_com.Write(ColdStartSentence.data(), size, &written)) {
            std::cerr << "The cold-start command could not be sent.\n" << m_com.LastError() << '\n';
            return;
        }
        if (written < size) {
            std::cerr << "The cold-start command could not be sent.\nOnly " << written << " of its " << size
                      << " bytes went out in time.\n";
            return;
        }
        m_report.ColdStartSent(platform::GetTickCount32());
    }

    // On the reader thread.
    void OnBytes(std::string_view bytes, std::uint32_t) override
    {
        if (!m_options.record.empty())
            m_recording.Append(bytes);
    }

    // On the reader thread.
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override
    {
        if (!m_options.report)
            return;
        if (const auto fix = m_report.Line(line, tick))
            m_queue.Post(kMsgFix, fix->ttffMs, static_cast<std::intptr_t>(fix->after));
    }

    void PrintLine(std::string json) { m_out.Print(std::move(json)); }

    // The field report's summary, with the count of output lines dropped while standard output
    // was not read, when there were any; `partial` for one printed during the run.
    std::string SummaryJson(bool partial = false) const
    {
        std::string json = m_report.SummaryJson(platform::GetTickCount32(), partial);
        if (const std::uint64_t dropped = m_out.Dropped(); dropped > 0 && json.ends_with('}'))
            json.insert(json.size() - 1, R"(,"dropped_lines":)" + std::to_string(dropped));
        return json;
    }

    bool TimeToEnd() const { return StopRequested() || Clock::now() >= m_deadline; }

    // Opens the port and starts the reader; a failure to open is told on standard error unless
    // the caller tells it itself.
    bool OpenAndStart(bool tellFailure = true)
    {
        if (!m_com.Open(m_port, m_options.baud, kFraming8N1)) {
            if (!tellFailure)
                return false;
            std::cerr << "Can not open port.\n" << m_com.LastError() << '\n';
            if (const std::string_view hint = m_com.AccessHint(); !hint.empty())
                std::cerr << hint << '\n';
            return false;
        }
        m_opened = true;
        m_network = m_com.IsNetworkSource();
        m_report.PortOpened(platform::GetTickCount32());
        m_reader = std::make_unique<CGPSReadThread>(&m_queue, &m_com, kBufferSize, &m_started, &m_finished);
        if (m_options.report || !m_options.record.empty())
            m_reader->m_pObserver = this;
        if (m_options.demo)
            m_reader->UseDemoSentences(BuiltInDemoSentences());
        m_reader->m_bAllSystems = m_options.allSystems;
        if (!m_reader->Start()) {
            std::cerr << "Can not start the reader thread.\n";
            m_reader.reset();
            m_com.Close();
            return false;
        }
        return true;
    }

    // Stops the reader, prints what it posted before it ended, and closes the port.
    void StopAndClose()
    {
        if (m_reader) {
            m_reader->Stop();
            while (const auto message = m_queue.Take(std::chrono::milliseconds(0)))
                Print(*message);
            m_report.ReaderStopped();
            m_reader.reset();
        }
        m_report.PortClosed(platform::GetTickCount32());
        m_com.Close();
    }

    // Waits until the time given; false when the run is to end first.
    bool WaitUntil(Clock::time_point at) const
    {
        while (Clock::now() < at) {
            if (TimeToEnd())
                return false;
            std::this_thread::sleep_for(std::min<Clock::duration>(kWaitStep, at - Clock::now()));
        }
        return !TimeToEnd();
    }

    // Reopens the port after silence. A serial device that does not open ends the run; a network
    // source is tried again with growing delays, the reason on standard error each time.
    bool Restart()
    {
        StopAndClose();
        if (!WaitUntil(Clock::now() + kRestartDelay))
            return true;
        Clock::duration delay = kFirstRetryDelay;
        while (!OpenAndStart(!m_network)) {
            if (!m_network)
                return false;
            if (TimeToEnd())
                return true;
            std::cerr << "satlook-monitor: " << m_com.LastError() << "; connecting again in "
                      << std::chrono::duration_cast<std::chrono::seconds>(delay).count() << " s\n";
            if (!WaitUntil(Clock::now() + delay))
                return true;
            delay = std::min<Clock::duration>(delay * 2, kLongestRetryDelay);
        }
        PrintLine(R"({"msg":"restart"})");
        return true;
    }

    void Print(const MessageQueue::Message& message)
    {
        if (message.message == WM_GPS_SILENT) {
            PrintLine(R"({"msg":"silent"})");
            return;
        }
        if (message.message == kMsgFix) {
            PrintLine(FieldReport::FixJson(
                {static_cast<std::uint32_t>(message.wParam), static_cast<FieldReport::After>(message.lParam)}));
            return;
        }
        if (message.message != WM_GPS_NOTIFY)
            return;
        std::string json = R"({"msg":"notify","code":)" + std::to_string(message.wParam);
        if (message.wParam >= kCodeGga && message.wParam <= kCodeRmc) {
            const CGPSReadThread::Snapshot snapshot = m_reader->TakeSnapshot(CGPSReadThread::kSnapshotRecord);
            json += R"(,"record":)";
            AppendRecordJson(json, snapshot.record, snapshot.allSystems);
        }
        PrintLine(json + "}");
    }

    const MonitorOptions& m_options;
    const std::u16string m_port;
    const Clock::time_point m_deadline;
    MessageQueue m_queue;
    CSerialCom m_com;
    platform::AutoResetEvent m_started{true};
    platform::AutoResetEvent m_finished{true};
    FieldReport m_report;
    Recording m_recording;
    OutputLines m_out{STDOUT_FILENO};
    bool m_opened = false;  // the port opened at least once
    bool m_network = false; // the port last opened was a network source
    std::unique_ptr<CGPSReadThread> m_reader;
};

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseMonitorOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "satlook-monitor: " << error << " (satlook-monitor --help lists the options)\n";
        return 2;
    }
    if (options->help || options->version) {
        std::cout << (options->help ? kMonitorUsage : "satlook-monitor " SATLOOK_VERSION "\n");
        return 0;
    }

    InstallPortPins(options->pins);
    InstallStopSignals();
    return Monitor(*options).Run();
}
