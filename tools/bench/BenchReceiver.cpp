/*
 * Takes one receiver through the steps of a campaign. Commands go out through the session, whose
 * events come back through a queue to a watcher thread; that thread notes problems and makes a
 * step pending once its reset was sent or failed. Received data arrives in OnBytes and OnLine, and
 * the first bytes after a step became pending move the recording and the track to it together.
 * m_dataMutex guards the state these threads share. Call Start first and DecideReset before the
 * first BeginStep, and read the track only after Stop.
 */
#include "BenchReceiver.h"

#include "gps/receiver/GpsMessages.h"
#include "gps/source/SerialCom.h"
#include "platform/core/Tick.h"

#include <algorithm>

namespace {

constexpr int kBufferSize = 1024;
// Also the longest an idle watcher takes to notice that it should stop.
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// The tag of version queries; a step's reset carries the step's own.
constexpr int kQueryTag = 0;

// The connection step has no start kind and gets a fixed name; the others carry run and kind,
// which keeps their files apart.
std::string StepFileName(int run, std::optional<StartKind> start)
{
    if (!start)
        return "start.nmea";
    return "run" + std::to_string(run) + "-" + std::string(StartKindName(*start)) + ".nmea";
}

// Cuts to tenths without rounding: 8190 ms gives "8.1 s". A negative time shows as "0.0 s".
std::string Seconds(std::int64_t ms)
{
    const std::int64_t tenths = std::max<std::int64_t>(ms, 0) / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

} // namespace

// The origin tick is the tick now less the time since the origin: at tick 50000, 2000 ms into the
// campaign, it is 48000. The initialisers read m_settings, not the moved-from argument, so
// m_settings has to stay declared before them.
BenchReceiver::BenchReceiver(Settings settings)
    : m_settings(std::move(settings)),
      m_originTick(
          platform::GetTickCount32() -
          static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_settings.origin).count())),
      m_track(m_settings.reference, m_settings.holdMs, m_settings.timeoutMs, m_settings.interference)
{
    // With neither a family nor none, m_reset stays None until DecideReset settles it.
    if (m_settings.noReset)
        m_reset = ResetMode::None;
    else if (m_settings.family)
        m_reset = ResetMode::Named;
    // Whether a reset is sent over the network, the link decides: its writes fail with a reason.
    ReceiverSession::Settings session = m_settings.session;
    session.bufferSize = kBufferSize;
    session.observer = this;
    // The session keeps pointers to the queue and to this object. m_queue is declared before
    // m_session and is therefore destroyed after it.
    m_session = std::make_unique<ReceiverSession>(std::move(session), &m_queue);
}

// Stop may already have been called; a second call is harmless. Without one, destroying a watcher
// thread still joinable would end the program.
BenchReceiver::~BenchReceiver()
{
    Stop();
}

std::int64_t BenchReceiver::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_settings.origin).count();
}

// Session ticks wrap at 32 bits. The signed cast keeps a tick just before the origin small and
// negative: with origin 48000, tick 47990 gives -10, not over four billion. It holds for about 24
// days either side of the origin.
std::int64_t BenchReceiver::TickMs(std::uint32_t tick) const
{
    return static_cast<std::int32_t>(tick - m_originTick);
}

void BenchReceiver::Start()
{
    m_watcher = std::thread([this] { Watch(); });
    m_session->Start();
}

bool BenchReceiver::FirstOpenTried() const
{
    std::lock_guard lock(m_dataMutex);
    return m_firstOpenTried;
}

// Takes no lock here, so StepDone and StepState can call it while holding m_dataMutex.
bool BenchReceiver::IsOpen() const
{
    return m_session->IsOpen();
}

// For callers that do not hold m_dataMutex. The mutex is not recursive, so code already under it
// has to use AddProblemLocked.
void BenchReceiver::AddProblem(std::string text)
{
    std::lock_guard lock(m_dataMutex);
    AddProblemLocked(std::move(text), NowMs());
}

void BenchReceiver::AddProblemLocked(std::string text, std::int64_t atMs)
{
    m_problems.push_back({static_cast<double>(atMs) / 1000.0, std::move(text)});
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

void BenchReceiver::Watch()
{
    for (;;) {
        const auto message = m_queue.Take(kWaitStep);
        if (!message) {
            // Looked at only when the queue had nothing to give, so messages posted before the
            // stop are still handled.
            if (m_stopWatching)
                return;
            continue;
        }
        if (message->message == WM_RECEIVER_SESSION) {
            if (const auto event = m_session->TakeEvent())
                Handle(*event);
        } else if (message->message == WM_GPS_SILENT) {
            std::lock_guard lock(m_dataMutex);
            // The exchange clears the flag, so a failed read excuses one silence and the next is
            // reported again.
            if (!std::exchange(m_readFailed, false))
                AddProblemLocked(m_receivedBytes ? "no data for 5 s: opening it again"
                                                 : "no data since it was opened: opening it again",
                                 NowMs());
        }
    }
}

void BenchReceiver::Handle(const ReceiverSession::Event& event)
{
    using Kind = ReceiverSession::EventKind;
    std::lock_guard lock(m_dataMutex);
    switch (event.kind) {
    case Kind::Opened:
        m_firstOpenTried = true;
        // Forgets the last error, so the same failure after a successful opening is told again.
        m_lastOpenError.clear();
        OpenedLocked(event.tick);
        break;
    case Kind::OpenFailed:
        m_firstOpenTried = true;
        if (event.text != m_lastOpenError)
            AddProblemLocked("cannot open: " + event.text, NowMs());
        m_lastOpenError = event.text;
        break;
    case Kind::ReadFailed:
        m_readFailed = true;
        AddProblemLocked("cannot read: " + event.text + ": opening it again", NowMs());
        break;
    case Kind::Notice: AddProblemLocked(event.text, NowMs()); break;
    case Kind::CommandSent:
    case Kind::CommandFailed: {
        const bool sent = event.kind == Kind::CommandSent;
        // The time the command began, not the time this event is handled.
        const std::int64_t atMs = TickMs(event.began);
        if (!sent)
            AddProblemLocked("the " + event.what + " could not be sent: " + event.text, atMs);
        // Only the result of the latest step's reset counts; a late one from an earlier step has
        // an older tag. Step tags start at 1, so they cannot be mistaken for a version query.
        if (event.tag != kQueryTag && event.tag == m_stepTag && m_resetInFlight && m_currentStep) {
            // The step is timed from the reset rather than from BeginStep. A failed reset makes it
            // pending too, with resetSent false, so the campaign goes on.
            BenchStep step = *m_currentStep;
            step.atMs = atMs;
            step.resetSent = sent;
            m_resetInFlight = false;
            MakePendingLocked(step);
        }
        break;
    }
    case Kind::Restarted:
    case Kind::Closed: break;
    }
}

void BenchReceiver::OpenedLocked(std::uint32_t tick)
{
    const unsigned openings = m_session->Openings();
    // Both the Opened event and the first bytes lead here, in either order; whichever comes second
    // finds the opening already counted.
    if (openings == m_openingsSeen)
        return;
    m_openingsSeen = openings;
    // Makes the next OnBytes mark the opening in the recording before it writes the bytes.
    m_readerRestarted = true;
    // A later opening continues the step under way instead of beginning step 0 again.
    if (m_everOpened)
        return;
    m_everOpened = true;
    // The connection is the first step: a receiver that gets no reset is timed from it.
    const BenchStep step{0, std::nullopt, TickMs(tick), false};
    m_recording = OpenStepRecording(StepFileName(0, std::nullopt), step);
    // The track begins the step even when its recording could not be opened.
    m_track.BeginStep(step);
}

void BenchReceiver::AskForVersion()
{
    for (const ReceiverFamily family : {ReceiverFamily::Sirf, ReceiverFamily::Mtk, ReceiverFamily::Ubx}) {
        // A family without a version query is skipped. The query tag keeps Handle from taking the
        // result for that of a reset.
        if (std::string query = VersionQuery(family); !query.empty())
            m_session->SendCommand(std::move(query), std::string(FamilyName(family)) + " version query", kQueryTag);
    }
}

bool BenchReceiver::FamilyKnown() const
{
    // A receiver that is sent no reset needs no family, so there is nothing to wait for.
    return m_settings.noReset || Family().has_value();
}

std::optional<ReceiverFamily> BenchReceiver::Family() const
{
    // The settings are const and need no lock; the recogniser changes as data arrives and does. As
    // this locks, code already under m_dataMutex makes the same choice itself.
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
    // The constructor has already settled these two cases.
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
    header.network = m_session->LinesEndAtLineFeed(); // how the analysis cuts the recording
    header.allSystems = m_session->AllSystems();
    header.step = step;
    header.holdMs = m_settings.holdMs;
    header.timeoutMs = m_settings.timeoutMs;
    header.reference = m_settings.reference;
    auto recording = std::make_unique<StepRecording>();
    std::string error;
    if (!recording->Open(m_settings.folder + "/" + name, header, error)) {
        AddProblemLocked("cannot record: " + error, NowMs());
        // Kept apart from the problems as well, so that LostRecordings can report missing data on
        // its own.
        m_lostRecordings.push_back("cannot record: " + error);
        return nullptr;
    }
    return recording;
}

void BenchReceiver::BeginStep(int run, StartKind start)
{
    // The reset goes out on the session's thread; the step becomes pending once it went (or
    // failed), so that the bytes read after the reset go to the new step. No lock is held while
    // it is written.
    std::lock_guard data(m_dataMutex);
    const BenchStep step{run, start, NowMs(), false};
    // Set at once, so StepDone and StepState measure the new step while its reset is still on its
    // way.
    m_currentStep = step;
    const std::optional<ReceiverFamily> family = m_settings.family ? m_settings.family : m_recogniser.Family();
    if (m_reset != ResetMode::None && family) {
        // Set before the command is handed over. The result cannot be handled until this method
        // releases m_dataMutex, so Handle finds both the flag and the new tag in place.
        m_resetInFlight = true;
        m_session->SendStart(family, start, ++m_stepTag);
        return;
    }
    m_resetInFlight = false;
    // Without a reset the step is pending immediately and keeps the time of this call.
    MakePendingLocked(step);
}

void BenchReceiver::MakePendingLocked(const BenchStep& step)
{
    // No bytes came since the previous step became pending, so the reader never took this
    // recording; it is still handed over to be closed.
    if (m_nextRecording)
        m_finishedRecordings.push_back(std::move(m_nextRecording));
    m_nextRecording = OpenStepRecording(StepFileName(step.run, step.start), step);
    m_nextStep = step;
    m_currentStep = step;
}

void BenchReceiver::CloseFinishedRecordings()
{
    std::vector<std::unique_ptr<StepRecording>> finished;
    {
        std::lock_guard lock(m_dataMutex);
        // Taken out under the lock but closed without it, so that a slow disk does not hold up the
        // reader.
        finished.swap(m_finishedRecordings);
    }
    for (auto& recording : finished) {
        if (std::string error; !recording->Close(error)) {
            // AddProblem locks m_dataMutex itself, so the lock below may only be taken after it.
            AddProblem(error);
            std::lock_guard lock(m_dataMutex);
            m_lostRecordings.push_back(error);
        }
    }
}

bool BenchReceiver::StepPending() const
{
    // Takes no lock: the caller holds m_dataMutex.
    return m_nextStep.has_value() || m_resetInFlight;
}

bool BenchReceiver::StepDone() const
{
    std::lock_guard lock(m_dataMutex);
    if (!m_currentStep)
        return true;
    const std::int64_t now = NowMs();
    // Until the switch the track is still in the previous step and would answer for that one, so
    // only the timeout and the port decide.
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
    // There is a last step to read: with a step begun and none pending, OnBytes has already given
    // it to the track.
    const BenchStepOutcome& outcome = m_track.Steps().back();
    // With the step at 10000 ms, a fix at 18100 and a hold of 30000 ms, this reads "fix 8.1 s,
    // holding" until 48100, then "fix 8.1 s".
    if (outcome.firstFixMs)
        return "fix " + Seconds(*outcome.firstFixMs - outcome.step.atMs) +
               (now < *outcome.firstFixMs + m_settings.holdMs ? ", holding" : "");
    return now - outcome.step.atMs > m_settings.timeoutMs ? "no fix" : "waiting " + Seconds(now - outcome.step.atMs);
}

void BenchReceiver::OnBytes(std::string_view bytes, std::uint32_t tick)
{
    const std::int64_t ms = TickMs(tick);
    std::lock_guard lock(m_dataMutex);
    // The session opened the port before this reader started; its event may still be on its way.
    OpenedLocked(m_session->OpenedTick());
    m_receivedBytes = true;
    // The switch comes before the bytes are written, so they land in the new step's file, and the
    // track changes step at the same point in the data.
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
    // Cleared even when there is no recording, so the mark is not carried over to a later one.
    m_readerRestarted = false;
    m_recogniser.Bytes(bytes);
}

void BenchReceiver::OnLine(const ReceivedLine& line, std::uint32_t tick)
{
    std::lock_guard lock(m_dataMutex);
    m_recogniser.Line(line.sentence);
    // The line counts for the step the track is in; a pending step has to wait for OnBytes.
    m_track.Line(line, TickMs(tick));
}

void BenchReceiver::RequestStop()
{
    m_session->RequestStop();
}

void BenchReceiver::Stop()
{
    // The session stops first, so that its last events are queued before the watcher is told to
    // end; the track is finished only after both.
    m_session->Stop();
    m_stopWatching = true; // the watcher ends once it has taken every message the session posted
    if (m_watcher.joinable())
        m_watcher.join();
    {
        std::lock_guard lock(m_dataMutex);
        // On a second call, as from the destructor, the track must not be finished again.
        if (m_stopped)
            return;
        m_stopped = true;
        m_track.Finish();
        // The pending recording is included: its step may never have received a byte, but its file
        // is open.
        for (auto* recording : {&m_recording, &m_nextRecording}) {
            if (*recording)
                m_finishedRecordings.push_back(std::move(*recording));
        }
    }
    // Outside the block above, because it takes m_dataMutex itself.
    CloseFinishedRecordings();
}
