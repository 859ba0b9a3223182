// satlook-monitor: runs a receiver session on a port and prints every message its reader posts
// as one JSON object per line. A silent receiver, or one whose read failed, is stopped and reopened
// after 1500 ms, as the Setup page does. On request it also reports the time to first fix and a summary
// of the run, and records the received bytes to a file.
#include "FieldReport.h"
#include "MonitorOptions.h"
#include "OutputLines.h"
#include "tools/MessageQueue.h"
#include "tools/Recording.h"

#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/GpsMessages.h"
#include "gps/receiver/ReceiverSession.h"
#include "gps/sky/GPSReadObserver.h"
#include "gps/sky/NmeaDecoder.h"
#include "platform/core/CodePage.h"
#include "platform/core/Tick.h"
#include "tools/PortPins.h"
#include "tools/RecordJson.h"
#include "tools/StopSignals.h"

#include <cctype>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kBufferSize = 1024;
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// How long the end of a run waits for standard output to take the last lines.
constexpr auto kOutputFinishWait = std::chrono::milliseconds(200);
// The monitor's own messages, queued behind the reader's: the field report's next line waits to be
// printed (a first fix or an interference event); the survey stopped (wParam: the run's status).
constexpr std::uint32_t kMsgReportLine = 0x8000;
constexpr std::uint32_t kMsgSurveyStopped = 0x8001;
// Statuses: a store that is another's or no survey store is bad input, as a usage error is.
constexpr int kStatusFailed = 1, kStatusBadInput = 2;

class Monitor : private CGPSReadObserver {
public:
    explicit Monitor(const MonitorOptions& options)
        : m_options(options),
          m_deadline(options.seconds ? Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(*options.seconds))
                                     : Clock::time_point::max()),
          m_report(options.reference, options.interference), m_session(SessionSettings(), &m_queue)
    {}

    int Run()
    {
        if (!m_options.survey.empty()) {
            m_survey.emplace(m_options.survey, m_options.port, m_options.surveySaveEvery);
            if (!m_survey->Open()) {
                std::cerr << "satlook-monitor: " << m_survey->Error() << '\n';
                return kStatusBadInput;
            }
            m_report.KeepSurvey(*m_survey);
        }
        if (!m_options.record.empty() && !m_recording.Open(m_options.record)) {
            std::cerr << "satlook-monitor: " << m_recording.Error() << '\n';
            return 1;
        }
        int status = Watch();
        m_session.Stop();
        if (!PrintWhatIsLeft())
            status = 1;
        if (m_surveyStatus)
            status = m_surveyStatus;
        else if (!m_report.FinishSurvey()) {
            std::cerr << "satlook-monitor: " << m_survey->Error() << '\n';
            status = kStatusFailed;
        }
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

    // The session opens the port, reopens it after silence or a failed read, and tries a port that
    // went away again with growing delays; a port that cannot be opened at the start ends the run.
    ReceiverSession::Settings SessionSettings()
    {
        ReceiverSession::Settings settings;
        settings.port = platform::Utf8ToWide(m_options.port);
        settings.baud = m_options.baud;
        settings.allSystems = m_options.allSystems;
        settings.demo = m_options.demo;
        settings.bufferSize = kBufferSize;
        settings.firstOpenFailureEnds = true;
        if (m_options.report || !m_options.record.empty() || !m_options.survey.empty())
            settings.observer = this;
        return settings;
    }

    // Prints the messages until the end of the run; 1 when the run ended by a failure.
    int Watch()
    {
        m_session.Start();
        std::optional<Clock::time_point> coldStartAt;
        if (m_options.coldStartAfter)
            coldStartAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*m_options.coldStartAfter));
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
            const auto message = m_queue.Take(kWaitStep);
            if (message && !Handle(*message))
                return 1;
        }
        return 0;
    }

    // Prints what the session posted before it ended; false when it told of a failure that ends the run.
    bool PrintWhatIsLeft()
    {
        bool ok = true;
        while (const auto message = m_queue.Take(std::chrono::milliseconds(0)))
            ok = Handle(*message) && ok;
        return ok;
    }

    // False when the message ends the run (a port that could not be opened at the start).
    bool Handle(const MessageQueue::Message& message)
    {
        if (message.message == kMsgSurveyStopped) {
            std::cerr << "satlook-monitor: " << TakeReportLine() << '\n';
            m_surveyStatus = static_cast<int>(message.wParam);
            return false;
        }
        if (message.message != WM_RECEIVER_SESSION) {
            Print(message);
            return true;
        }
        const auto event = m_session.TakeEvent();
        return !event || Handle(*event);
    }

    void SendColdStart()
    {
        // The reader may hand on the receiver's answer before this thread hears the write ended.
        m_report.ColdStartRequested(platform::GetTickCount32());
        m_session.SendStart(std::nullopt, StartKind::Cold);
    }

    bool Handle(const ReceiverSession::Event& event)
    {
        using Kind = ReceiverSession::EventKind;
        switch (event.kind) {
        case Kind::Opened:
            m_report.PortOpened(event.tick);
            if (!m_opened && m_options.coldStart)
                SendColdStart();
            m_opened = true;
            break;
        case Kind::OpenFailed:
            if (!event.retryIn) {
                std::cerr << "Can not open port.\n" << event.text << '\n';
                if (!event.hint.empty())
                    std::cerr << event.hint << '\n';
                return false;
            }
            std::cerr << "satlook-monitor: " << event.text << "; connecting again in "
                      << std::chrono::duration_cast<std::chrono::seconds>(*event.retryIn).count() << " s\n";
            break;
        case Kind::ReadFailed: std::cerr << "satlook-monitor: " << event.text << '\n'; break;
        case Kind::Restarted: PrintLine(R"({"msg":"restart"})"); break;
        case Kind::Closed:
            for (std::string& json : m_report.ReaderStopped())
                PrintLine(std::move(json));
            m_report.PortClosed(event.tick);
            break;
        case Kind::CommandSent:
            // A command that did not go out whole is reported, and the first-fix clock keeps running.
            m_report.ColdStartSent(event.tick);
            break;
        case Kind::CommandFailed:
            m_report.ColdStartFailed();
            std::cerr << "The cold-start command could not be sent.\n";
            if (event.shortWrite)
                std::cerr << static_cast<char>(std::toupper(static_cast<unsigned char>(event.text.front())))
                          << event.text.substr(1) << ".\n";
            else
                std::cerr << event.text << '\n';
            break;
        case Kind::Notice: std::cerr << "satlook-monitor: " << event.text << '\n'; break;
        }
        return true;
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
        if (!m_options.report && !m_survey)
            return;
        FieldReport::LineOutcome outcome = m_report.Line(line, tick);
        if (outcome.surveyStopped)
            PostReportLine(std::move(outcome.surveyError), kMsgSurveyStopped,
                           *outcome.surveyStopped == SurveyKeeper::Outcome::Refused ? kStatusBadInput : kStatusFailed);
        if (!m_options.report)
            return;
        for (std::string& json : outcome.interference)
            PostReportLine(std::move(json));
        if (outcome.fix)
            PostReportLine(FieldReport::FixJson(*outcome.fix));
    }

    // On the reader thread: the line is printed in its turn among the reader's messages (a survey's
    // error on standard error).
    void PostReportLine(std::string text, std::uint32_t message = kMsgReportLine, int status = 0)
    {
        {
            std::lock_guard lock(m_reportLinesMutex);
            m_reportLines.push_back(std::move(text));
        }
        m_queue.Post(message, static_cast<std::uintptr_t>(status), 0);
    }

    // The text that a kMsgReportLine or kMsgSurveyStopped stands for: they are queued in the same
    // order.
    std::string TakeReportLine()
    {
        std::lock_guard lock(m_reportLinesMutex);
        std::string json = std::move(m_reportLines.front());
        m_reportLines.pop_front();
        return json;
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

    void Print(const MessageQueue::Message& message)
    {
        if (message.message == WM_GPS_SILENT) {
            PrintLine(R"({"msg":"silent"})");
            return;
        }
        if (message.message == kMsgReportLine) {
            PrintLine(TakeReportLine());
            return;
        }
        if (message.message != WM_GPS_NOTIFY)
            return;
        std::string json = R"({"msg":"notify","code":)" + std::to_string(message.wParam);
        if (message.wParam >= kCodeGga && message.wParam <= kCodeRmc) {
            const CGPSReadThread::Snapshot snapshot = m_session.TakeSnapshot(CGPSReadThread::kSnapshotRecord);
            json += R"(,"record":)";
            AppendRecordJson(json, snapshot.record, snapshot.allSystems);
        }
        PrintLine(json + "}");
    }

    const MonitorOptions& m_options;
    const Clock::time_point m_deadline;
    MessageQueue m_queue;
    FieldReport m_report;
    std::mutex m_reportLinesMutex;
    std::deque<std::string> m_reportLines; // posted by the reader thread, one kMsgReportLine each
    Recording m_recording;
    OutputLines m_out{STDOUT_FILENO};
    std::optional<SurveyKeeper> m_survey;
    int m_surveyStatus = 0;    // the run's status when the survey stopped it
    bool m_opened = false;     // the port opened at least once
    ReceiverSession m_session; // last: its threads end before the rest goes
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
