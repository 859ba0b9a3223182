#include "BenchReceiver.h"

#include "gps/GpsMessages.h"
#include "platform/core/CodePage.h"
#include "platform/core/Tick.h"

#include <algorithm>

namespace {

constexpr int kBufferSize = 1024;
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// A port that goes quiet is closed and opened again after this long, as the Setup page does.
constexpr std::int64_t kReopenDelayMs = 1500;
// A port that cannot be opened is tried again after 1 s, then after twice as long each time, up
// to 30 s.
constexpr std::int64_t kFirstRetryMs = 1000;
constexpr std::int64_t kLongestRetryMs = 30000;

std::string StepFileName(int run, std::optional<StartKind> start)
{
    if (!start)
        return "start.nmea";
    return "run" + std::to_string(run) + "-" + std::string(StartKindName(*start)) + ".nmea";
}

std::string Seconds(std::int64_t ms)
{
    const std::int64_t tenths = std::max<std::int64_t>(ms, 0) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

BenchReceiver::BenchReceiver(Settings settings)
    : m_settings(std::move(settings)),
      m_originTick(
          platform::GetTickCount32() -
          static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_settings.origin).count())),
      m_track(m_settings.reference, m_settings.holdMs, m_settings.timeoutMs)
{
    if (m_settings.noReset)
        m_reset = ResetMode::None;
    else if (m_settings.family)
        m_reset = ResetMode::Named;
    // Whether a reset is sent over the network, the link decides: its writes fail with a reason.
    m_com.SetCancel([this] {
        std::lock_guard lock(m_stopMutex);
        return m_stop;
    });
}

BenchReceiver::~BenchReceiver()
{
    Stop();
}

std::int64_t BenchReceiver::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_settings.origin).count();
}

std::int64_t BenchReceiver::TickMs(std::uint32_t tick) const
{
    return static_cast<std::int32_t>(tick - m_originTick);
}

void BenchReceiver::Start()
{
    m_supervisor = std::thread([this] { Supervise(); });
}

bool BenchReceiver::FirstOpenTried() const
{
    std::lock_guard lock(m_portMutex);
    return m_firstOpenTried;
}

bool BenchReceiver::IsOpen() const
{
    std::lock_guard lock(m_portMutex);
    return m_open;
}

bool BenchReceiver::WaitMs(std::int64_t ms)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void BenchReceiver::AddProblem(std::string text)
{
    std::lock_guard lock(m_dataMutex);
    m_problems.push_back({static_cast<double>(NowMs()) / 1000.0, std::move(text)});
}

std::vector<BenchProblem> BenchReceiver::Problems() const
{
    std::lock_guard lock(m_dataMutex);
    return m_problems;
}

std::vector<std::string> BenchReceiver::LostRecordings() const
{
    std::lock_guard lock(m_dataMutex);
    return m_lostRecordings;
}

void BenchReceiver::Supervise()
{
    std::int64_t retryMs = kFirstRetryMs;
    std::string lastOpenError;
    while (WaitMs(0)) {
        if (!OpenAndStart()) {
            const std::string error = m_com.LastError();
            if (error != lastOpenError)
                AddProblem("cannot open: " + error);
            lastOpenError = error;
            if (!WaitMs(retryMs))
                break;
            retryMs = std::min(retryMs * 2, kLongestRetryMs);
            continue;
        }
        lastOpenError.clear();
        retryMs = kFirstRetryMs;
        // Watch the reader until the source goes quiet or the campaign ends.
        while (WaitMs(0)) {
            if (const std::string notice = m_com.TakeNotice(); !notice.empty())
                AddProblem(notice);
            const auto message = m_queue.Take(kWaitStep);
            if (message && message->message == WM_GPS_SILENT) {
                std::lock_guard lock(m_dataMutex);
                m_problems.push_back({static_cast<double>(NowMs()) / 1000.0,
                                      m_receivedBytes ? "no data for 5 s: opening it again"
                                                      : "no data since it was opened: opening it again"});
                break;
            }
        }
        StopReader();
        if (!WaitMs(kReopenDelayMs))
            break;
    }
    StopReader();
}

bool BenchReceiver::OpenAndStart()
{
    // The open runs without the port lock (it may wait on the network); nothing else touches the
    // port while it is not open.
    const bool opened = m_com.Open(platform::Utf8ToWide(m_settings.source), m_settings.baud, kFraming8N1);
    std::lock_guard data(m_dataMutex);
    std::lock_guard port(m_portMutex);
    m_firstOpenTried = true;
    if (!opened)
        return false;
    const std::int64_t openedAt = NowMs();
    m_network = m_com.IsNetworkSource();
    if (!m_everOpened) {
        // The connection is the first step: a receiver that gets no reset is timed from it.
        const BenchStep step{0, std::nullopt, openedAt, false};
        m_recording = OpenStepRecording(StepFileName(0, std::nullopt), step);
        m_track.BeginStep(step);
    }
    m_readerRestarted = true;
    m_everOpened = true;
    m_reader = std::make_unique<CGPSReadThread>(&m_queue, &m_com, kBufferSize, &m_started, &m_finished);
    m_reader->m_pObserver = this;
    m_reader->m_bAllSystems = m_settings.allSystems;
    if (!m_reader->Start()) {
        m_reader.reset();
        m_com.Close();
        return false;
    }
    m_open = true;
    return true;
}

void BenchReceiver::StopReader()
{
    std::unique_ptr<CGPSReadThread> reader;
    {
        std::lock_guard lock(m_portMutex);
        m_open = false;
        reader = std::move(m_reader);
    }
    if (reader)
        reader->Stop();
    m_com.Close();
    while (m_queue.Take(std::chrono::milliseconds(0))) {}
}

bool BenchReceiver::SendLocked(const std::string& bytes, std::string_view what, std::int64_t atMs)
{
    const auto fail = [&](const std::string& why) {
        m_problems.push_back(
            {static_cast<double>(atMs) / 1000.0, "the " + std::string(what) + " could not be sent: " + why});
        return false;
    };
    if (!m_open)
        return fail("the port is not open");
    std::uint32_t written = 0;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (!m_com.Write(bytes.data(), size, &written))
        return fail(m_com.LastError());
    if (written < size)
        return fail("only " + std::to_string(written) + " of its " + std::to_string(size) + " bytes went out in time");
    return true;
}

void BenchReceiver::AskForVersion()
{
    std::lock_guard data(m_dataMutex);
    std::lock_guard port(m_portMutex);
    for (const ReceiverFamily family : {ReceiverFamily::Sirf, ReceiverFamily::Mtk, ReceiverFamily::Ubx}) {
        if (const std::string query = VersionQuery(family); !query.empty())
            SendLocked(query, std::string(FamilyName(family)) + " version query", NowMs());
    }
}

bool BenchReceiver::FamilyKnown() const
{
    return m_settings.noReset || Family().has_value();
}

std::optional<ReceiverFamily> BenchReceiver::Family() const
{
    if (m_settings.family)
        return m_settings.family;
    std::lock_guard lock(m_dataMutex);
    return m_recogniser.Family();
}

std::string BenchReceiver::Identity() const
{
    std::lock_guard lock(m_dataMutex);
    return m_recogniser.Identity();
}

ResetMode BenchReceiver::DecideReset()
{
    if (m_settings.noReset || m_settings.family)
        return m_reset;
    if (Family()) {
        m_reset = ResetMode::Recognised;
    } else {
        m_reset = ResetMode::None;
        AddProblem("its receiver family is not recognised: it is sent no reset, and its time to first fix counts "
                   "from the connection");
    }
    return m_reset;
}

std::unique_ptr<StepRecording> BenchReceiver::OpenStepRecording(const std::string& name, const BenchStep& step)
{
    // Under m_dataMutex.
    StepHeader header;
    header.source = m_settings.source;
    header.family = m_settings.family ? m_settings.family : m_recogniser.Family();
    header.reset = m_reset;
    header.network = m_network;
    header.allSystems = m_settings.allSystems;
    header.step = step;
    header.holdMs = m_settings.holdMs;
    header.timeoutMs = m_settings.timeoutMs;
    header.reference = m_settings.reference;
    auto recording = std::make_unique<StepRecording>();
    std::string error;
    if (!recording->Open(m_settings.folder + "/" + name, header, error)) {
        m_problems.push_back({static_cast<double>(NowMs()) / 1000.0, "cannot record: " + error});
        m_lostRecordings.push_back("cannot record: " + error);
        return nullptr;
    }
    return recording;
}

void BenchReceiver::BeginStep(int run, StartKind start)
{
    // The data lock is held from the reset until the step is pending, so that every byte read
    // after the reset goes to the new step.
    std::lock_guard data(m_dataMutex);
    BenchStep step{run, start, NowMs(), false};
    {
        std::lock_guard port(m_portMutex);
        step.atMs = NowMs();
        const std::optional<ReceiverFamily> family = m_settings.family ? m_settings.family : m_recogniser.Family();
        if (m_reset != ResetMode::None && family)
            step.resetSent = SendLocked(ResetCommand(*family, start),
                                        std::string(StartKindName(start)) + " start command", step.atMs);
    }
    if (m_nextRecording)
        m_finishedRecordings.push_back(std::move(m_nextRecording));
    m_nextRecording = OpenStepRecording(StepFileName(run, start), step);
    m_nextStep = step;
    m_currentStep = step;
}

void BenchReceiver::CloseFinishedRecordings()
{
    std::vector<std::unique_ptr<StepRecording>> finished;
    {
        std::lock_guard lock(m_dataMutex);
        finished.swap(m_finishedRecordings);
    }
    for (auto& recording : finished) {
        if (std::string error; !recording->Close(error)) {
            AddProblem(error);
            std::lock_guard lock(m_dataMutex);
            m_lostRecordings.push_back(error);
        }
    }
}

bool BenchReceiver::StepPending() const
{
    return m_nextStep.has_value();
}

bool BenchReceiver::StepDone() const
{
    std::lock_guard lock(m_dataMutex);
    if (!m_currentStep)
        return true;
    const std::int64_t now = NowMs();
    if (StepPending())
        return now - m_currentStep->atMs > m_settings.timeoutMs || !IsOpen();
    return m_track.StepDone(now) || !IsOpen();
}

std::string BenchReceiver::StepState() const
{
    std::lock_guard lock(m_dataMutex);
    if (!IsOpen())
        return m_everOpened ? "gone" : "not open";
    if (!m_currentStep)
        return "open";
    const std::int64_t now = NowMs();
    if (StepPending())
        return now - m_currentStep->atMs > m_settings.timeoutMs ? "no data"
                                                                : "waiting " + Seconds(now - m_currentStep->atMs);
    const BenchStepOutcome& outcome = m_track.Steps().back();
    if (outcome.firstFixMs)
        return "fix " + Seconds(*outcome.firstFixMs - outcome.step.atMs) +
               (now < *outcome.firstFixMs + m_settings.holdMs ? ", holding" : "");
    return now - outcome.step.atMs > m_settings.timeoutMs ? "no fix" : "waiting " + Seconds(now - outcome.step.atMs);
}

void BenchReceiver::OnBytes(std::string_view bytes, std::uint32_t tick)
{
    const std::int64_t ms = TickMs(tick);
    std::lock_guard lock(m_dataMutex);
    m_receivedBytes = true;
    if (m_nextStep) {
        if (m_recording)
            m_finishedRecordings.push_back(std::move(m_recording));
        m_recording = std::move(m_nextRecording);
        m_track.BeginStep(*m_nextStep);
        m_nextStep.reset();
    }
    if (m_recording) {
        if (m_readerRestarted)
            m_recording->Opened(ms);
        m_recording->Bytes(bytes, ms);
    }
    m_readerRestarted = false;
    m_recogniser.Feed(bytes);
}

void BenchReceiver::OnLine(std::u16string_view line, int, const GpsData&, std::uint32_t tick)
{
    std::lock_guard lock(m_dataMutex);
    m_track.Line(line, TickMs(tick));
}

void BenchReceiver::RequestStop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopCv.notify_all();
}

void BenchReceiver::Stop()
{
    RequestStop();
    if (m_supervisor.joinable())
        m_supervisor.join();
    {
        std::lock_guard lock(m_dataMutex);
        if (m_stopped)
            return;
        m_stopped = true;
        m_track.Finish();
        for (auto* recording : {&m_recording, &m_nextRecording}) {
            if (*recording)
                m_finishedRecordings.push_back(std::move(*recording));
        }
    }
    CloseFinishedRecordings();
}
