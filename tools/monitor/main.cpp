// satlook-monitor: opens a port as the Setup page does, runs the reader thread and prints every
// message it posts as one JSON object per line. A silent receiver is stopped and reopened after
// 1500 ms, as the Setup page does. On request it also reports the time to first fix and a summary
// of the run, and records the received bytes to a file.
#include "FieldReport.h"
#include "MessageQueue.h"
#include "MonitorOptions.h"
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
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"
#include "tools/RecordJson.h"

#include <QSettings>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace {

constexpr int kBufferSize = 1024;
constexpr auto kRestartDelay = std::chrono::milliseconds(1500);
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// The monitor's own message, queued behind the reader's: a first fix (wParam the time to it in
// milliseconds, lParam the FieldReport::After it followed).
constexpr std::uint32_t kMsgFix = 0x8000;

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested = true;
}

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Past a file size limit a recording's write then fails like one to a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
}

void PrintLine(const std::string& json)
{
    std::fputs(json.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Monitor : private CGPSReadObserver {
public:
    explicit Monitor(const MonitorOptions& options)
        : m_options(options), m_port(platform::Utf8ToWide(options.port)),
          m_deadline(options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(*options.seconds))
                                     : Clock::time_point::max()),
          m_report(options.reference)
    {}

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
            PrintLine(m_report.SummaryJson(platform::GetTickCount32()));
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
            if (m_recording.Failed())
                return 1;
            if (m_options.reportEvery && Clock::now() >= nextReportAt) {
                PrintLine(m_report.SummaryJson(platform::GetTickCount32(), true));
                nextReportAt += reportEvery;
            }
            if (coldStartAt && Clock::now() >= *coldStartAt) {
                SendColdStart();
                coldStartAt.reset();
            }
            const auto message = m_queue.Take(kWaitStep);
            if (!message)
                continue;
            Print(*message);
            if (message->message == WM_GPS_SILENT && !Restart())
                return 1;
        }
        return 0;
    }

    void SendColdStart()
    {
        std::uint32_t written = 0;
        if (!m_com.Write(ColdStartSentence.data(), static_cast<std::uint32_t>(ColdStartSentence.size()), &written) &&
            m_com.IsNetworkSource())
            std::cerr << "The cold-start command could not be sent.\n" << m_com.LastError() << '\n';
        m_report.ColdStartSent(platform::GetTickCount32());
    }

    // On the reader thread.
    void OnBytes(std::string_view bytes) override
    {
        if (!m_options.record.empty())
            m_recording.Append(bytes);
    }

    // On the reader thread.
    void OnLine(std::u16string_view line, int code, const GpsData& data, std::uint32_t tick) override
    {
        if (!m_options.report)
            return;
        if (const auto fix = m_report.Line(line, code, data, tick))
            m_queue.Post(kMsgFix, fix->ttffMs, static_cast<std::intptr_t>(fix->after));
    }

    bool TimeToEnd() const { return g_stopRequested || Clock::now() >= m_deadline; }

    bool OpenAndStart()
    {
        if (!m_com.Open(m_port, m_options.baud, kFraming8N1)) {
            std::cerr << "Can not open port.\n" << m_com.LastError() << '\n';
            if (const std::string_view hint = m_com.AccessHint(); !hint.empty())
                std::cerr << hint << '\n';
            return false;
        }
        m_opened = true;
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
            m_report.ReaderStopped(m_reader->m_gpsData); // the worker has ended: nothing writes it
            m_reader.reset();
        }
        m_report.PortClosed(platform::GetTickCount32());
        m_com.Close();
    }

    bool Restart()
    {
        StopAndClose();
        const auto reopenAt = Clock::now() + kRestartDelay;
        while (Clock::now() < reopenAt) {
            if (TimeToEnd())
                return true;
            std::this_thread::sleep_for(kWaitStep);
        }
        if (!OpenAndStart())
            return false;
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
            GpsData record;
            {
                std::lock_guard lock(m_reader->m_csData);
                record = m_reader->m_gpsData;
            }
            json += R"(,"record":)";
            AppendRecordJson(json, record, m_options.allSystems);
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
    bool m_opened = false; // the port opened at least once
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

    // Port names resolve as in the program: the user's pins, then this run's --map pins.
    auto map = std::make_shared<platform::PortMap>();
    QSettings settings = platform::UserSettings();
    map->LoadPins(settings);
    for (const auto& [number, path] : options->pins)
        map->Pin(number, QString::fromStdString(path));
    platform::InstallPortMapResolver(map);

    InstallStopSignals();
    return Monitor(*options).Run();
}
