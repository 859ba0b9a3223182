#include "Campaign.h"

#include "BenchReceiver.h"
#include "Judgement.h"
#include "ReportCommand.h"
#include "ResultsFolder.h"
#include "ResultsJson.h"
#include "StatusLine.h"

#include "gps/source/PrintableText.h"
#include "platform/core/CodePage.h"
#include "tools/ResultFile.h"

#include "tools/StopSignals.h"
#include "tools/bench/ReportText.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kWaitStep = std::chrono::milliseconds(100);
// How long the first openings may take all together, and how long receivers get to say what they
// are after the version queries.
constexpr auto kOpenWait = std::chrono::seconds(15);
constexpr auto kRecognitionWait = std::chrono::seconds(3);

// Text from a receiver or a file name as standard error may show it.
std::string Shown(const std::string& text)
{
    return PrintableText(text, 1000);
}

std::string UtcNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

// A folder name for a source: its letters, digits, dots and dashes, the rest as "_", cut short,
// after its place on the command line, so no source can name a path of its own.
std::string FolderName(std::size_t index, const std::string& source)
{
    std::string name = (index < 9 ? "0" : "") + std::to_string(index + 1) + "-";
    for (char c : source.substr(0, 40)) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        name += plain ? c : '_';
    }
    return name;
}

// Waits until every receiver passes the test, the time is up or a stop was asked for.
template <class Test>
void WaitForAll(const std::vector<std::unique_ptr<BenchReceiver>>& receivers, Test&& test, Clock::duration limit)
{
    const auto until = Clock::now() + limit;
    while (!std::all_of(receivers.begin(), receivers.end(), [&](const auto& r) { return test(*r); }) &&
           !StopRequested() && Clock::now() < until)
        std::this_thread::sleep_for(kWaitStep);
}

class Campaign {
public:
    explicit Campaign(const BenchOptions& options)
        : m_options(options), m_out(options.out.empty() ? "satlook-bench-" + UtcNow("%Y%m%d-%H%M%S") : options.out),
          m_tty(isatty(STDERR_FILENO) == 1)
    {}

    int Run()
    {
        std::string error;
        if (!m_folder.Claim(m_out, error)) {
            std::cerr << "satlook-bench: " << Shown(error) << '\n';
            return 1;
        }
        m_settings.starts = m_options.starts;
        m_settings.runs = m_options.runs;
        m_settings.holdMs = static_cast<std::int64_t>(m_options.holdSeconds * 1000);
        m_settings.timeoutMs = static_cast<std::int64_t>(m_options.timeoutSeconds * 1000);
        m_settings.allSystems = m_options.allSystems;
        m_settings.reference = m_options.reference;
        m_settings.limits = m_options.limits;
        m_settings.started = UtcNow("%Y-%m-%dT%H:%M:%SZ");
        if (!OpenReceivers(error)) {
            std::cerr << "satlook-bench: " << Shown(error) << '\n';
            return 1;
        }
        Recognise();
        RunSteps();
        // All stop at once; then each is waited for.
        for (auto& receiver : m_receivers)
            receiver->RequestStop();
        for (auto& receiver : m_receivers)
            receiver->Stop();
        m_settings.interrupted = StopRequested();
        return WriteResults();
    }

private:
    bool OpenReceivers(std::string& error)
    {
        const Clock::time_point origin = Clock::now();
        for (std::size_t i = 0; i < m_options.sources.size(); ++i) {
            const BenchSource& source = m_options.sources[i];
            BenchReceiver::Settings s;
            s.source = source.source;
            s.family = source.family;
            s.noReset = source.noReset;
            s.session.port = platform::Utf8ToWide(source.source);
            s.session.baud = m_options.baud;
            s.session.allSystems = m_options.allSystems;
            s.reference = m_options.reference;
            s.holdMs = m_settings.holdMs;
            s.timeoutMs = m_settings.timeoutMs;
            s.interference = m_options.interference;
            s.folder = (fs::path(m_out) / "recordings" / FolderName(i, source.source)).string();
            s.origin = origin;
            std::error_code ec;
            fs::create_directories(s.folder, ec);
            if (ec) {
                error = "cannot create " + s.folder + ": " + ec.message();
                return false;
            }
            m_receivers.push_back(std::make_unique<BenchReceiver>(std::move(s)));
        }
        for (auto& receiver : m_receivers)
            receiver->Start();
        WaitForAll(
            m_receivers, [](const BenchReceiver& r) { return r.FirstOpenTried(); }, kOpenWait);
        for (const auto& receiver : m_receivers) {
            if (!receiver->IsOpen())
                std::cerr << "satlook-bench: " << Shown(receiver->Source()) << ": "
                          << (receiver->Problems().empty() ? "not open yet" : Shown(receiver->Problems().back().text))
                          << "; the others go on\n";
        }
        return true;
    }

    void Recognise()
    {
        bool asked = false;
        for (auto& receiver : m_receivers) {
            if (!receiver->FamilyKnown()) {
                receiver->AskForVersion();
                asked = true;
            }
        }
        if (asked)
            WaitForAll(
                m_receivers, [](const BenchReceiver& r) { return r.FamilyKnown(); }, kRecognitionWait);
        for (auto& receiver : m_receivers) {
            const ResetMode mode = receiver->DecideReset();
            std::cerr << "satlook-bench: " << Shown(receiver->Source()) << ": ";
            if (mode == ResetMode::None && receiver->FamilyKnown())
                std::cerr << "no reset, as named; times count from the connection\n";
            else if (mode == ResetMode::None)
                std::cerr << "receiver family not recognised: it gets no reset command, and its times count from "
                             "the connection\n";
            else
                std::cerr << FamilyName(*receiver->Family()) << " receiver ("
                          << (mode == ResetMode::Named ? "named" : "recognised")
                          << (receiver->Identity().empty() ? "" : ": " + Shown(receiver->Identity())) << ")\n";
        }
    }

    void RunSteps()
    {
        for (int run = 1; run <= m_options.runs; ++run) {
            for (const StartKind start : m_options.starts) {
                if (StopRequested())
                    return;
                const auto begun = Clock::now();
                for (auto& receiver : m_receivers)
                    receiver->BeginStep(run, start);
                ++m_settings.stepsBegun;
                for (auto& receiver : m_receivers)
                    receiver->CloseFinishedRecordings();
                const std::string step = "run " + std::to_string(run) + "/" + std::to_string(m_options.runs) + " " +
                                         std::string(StartKindName(start));
                while (!StopRequested()) {
                    bool done = true;
                    for (const auto& receiver : m_receivers)
                        done = done && receiver->StepDone();
                    ShowProgress(step, Clock::now() - begun, done);
                    if (done)
                        break;
                    std::this_thread::sleep_for(kWaitStep);
                }
            }
        }
    }

    // On a terminal one line, redrawn; otherwise a line when a step ends.
    void ShowProgress(const std::string& step, Clock::duration elapsed, bool done)
    {
        const auto now = Clock::now();
        if (m_tty && !done && now - m_lastProgress < std::chrono::milliseconds(250))
            return;
        if (!m_tty && !done)
            return;
        m_lastProgress = now;
        const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
        std::string line = step + " " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
        for (std::size_t i = 0; i < m_receivers.size(); ++i) {
            const std::string& name = m_options.sources[i].name;
            line += " | " + (name.empty() ? Shown(ShortSourceName(m_receivers[i]->Source())) : name) + ": " +
                    m_receivers[i]->StepState();
        }
        // On a terminal the line must fit, or each redraw scrolls a line of its own.
        if (m_tty)
            line = FitToColumns(line, TerminalColumns(STDERR_FILENO));
        std::cerr << (m_tty ? "\r\x1b[K" : "") << line << (done || !m_tty ? "\n" : "") << std::flush;
    }

    // The exit status: 0 when every receiver fixed in every step, 1 when one did not or the
    // campaign was interrupted, 3 when a result file or recorded bytes were lost.
    int WriteResults()
    {
        std::vector<ReceiverResult> results;
        bool allFixed = !m_settings.interrupted;
        bool lost = false;
        for (std::size_t i = 0; i < m_receivers.size(); ++i) {
            const BenchReceiver& receiver = *m_receivers[i];
            results.push_back({receiver.Source(), m_options.sources[i].name, m_options.sources[i].note,
                               receiver.Family(), receiver.Identity(), receiver.Reset(), receiver.Problems(),
                               &receiver.Track(), std::nullopt});
            if (!FixedEveryStep(m_settings, results.back())) {
                allFixed = false;
                if (!m_settings.interrupted)
                    std::cerr << "satlook-bench: " << Shown(receiver.Source())
                              << ": did not fix in every step; its problems are in the results\n";
            }
            for (const std::string& why : receiver.LostRecordings()) {
                std::cerr << "satlook-bench: " << Shown(receiver.Source()) << ": recording lost: " << Shown(why)
                          << '\n';
                lost = true;
            }
        }
        const JudgedResults judged = JudgeResults(m_settings, results);
        for (const std::string& doubt : judged.doubts)
            std::cerr << "satlook-bench: " << Shown(doubt) << '\n';
        const std::string resultsPath = (fs::path(m_out) / "results.json").string();
        const std::string reportPath = (fs::path(m_out) / "report.html").string();
        const std::string& json = judged.json;
        std::string error, html;
        const bool resultsKept = WriteResultFile(resultsPath, json, error);
        if (!resultsKept)
            std::cerr << "satlook-bench: " << Shown(error) << '\n';
        const bool reportKept =
            RenderReport({{"results.json", json}}, html, error) && WriteResultFile(reportPath, html, error);
        if (!reportKept)
            std::cerr << "satlook-bench: " << Shown(error) << '\n';
        if (!resultsKept || !reportKept || lost) {
            std::cerr << "satlook-bench: " << (m_settings.interrupted ? "interrupted; " : "")
                      << "results not kept whole in " << m_out << '\n';
            return 3;
        }
        std::cerr << "satlook-bench: "
                  << (m_settings.interrupted ? "interrupted; the partial results are in " : "results in ")
                  << resultsPath << ", the report in " << reportPath << '\n';
        return allFixed && judged.doubts.empty() ? 0 : 1;
    }

    const BenchOptions& m_options;
    const std::string m_out;
    const bool m_tty;
    ResultsFolder m_folder;
    CampaignSettings m_settings;
    std::vector<std::unique_ptr<BenchReceiver>> m_receivers;
    Clock::time_point m_lastProgress{};
};

} // namespace

int RunCampaign(const BenchOptions& options)
{
    return Campaign(options).Run();
}
