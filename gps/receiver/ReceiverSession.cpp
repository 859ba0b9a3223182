#include "gps/receiver/ReceiverSession.h"

#include "gps/receiver/ColdStart.h"
#include "gps/receiver/DemoSentences.h"
#include "gps/receiver/GpsMessages.h"
#include "platform/core/Tick.h"

#include <algorithm>
#include <utility>

namespace {

constexpr auto kRestartDelay = std::chrono::milliseconds(1500);
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(1000);
constexpr auto kLongestRetryDelay = std::chrono::milliseconds(30000);
// How often an open network source is asked for what its far end reported.
constexpr auto kNoticeInterval = std::chrono::milliseconds(100);

ReceiverSession::Event MakeEvent(ReceiverSession::EventKind kind, std::string text = {})
{
    ReceiverSession::Event event;
    event.kind = kind;
    event.text = std::move(text);
    return event;
}

} // namespace

ReceiverSession::ReceiverSession(Settings settings, platform::MessageTarget* client)
    : m_settings(std::move(settings)), m_client(client)
{
    m_com.SetCancel([this] { return m_stop.load(); });
}

ReceiverSession::~ReceiverSession()
{
    Stop();
}

void ReceiverSession::Start()
{
    m_thread = std::thread([this] { Run(); });
}

void ReceiverSession::RequestStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

void ReceiverSession::Stop()
{
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void ReceiverSession::SendCommand(std::string bytes, std::string what, int tag)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back({std::move(bytes), std::move(what), tag});
    }
    m_wake.notify_all();
}

void ReceiverSession::SendStart(std::optional<ReceiverFamily> family, StartKind kind, int tag)
{
    std::string what = std::string(StartKindName(kind)) + " start command";
    SendCommand(family ? ResetCommand(*family, kind) : std::string(ColdStartSentence), std::move(what), tag);
}

std::optional<ReceiverSession::Event> ReceiverSession::TakeEvent()
{
    std::lock_guard lock(m_postMutex);
    if (m_events.empty())
        return std::nullopt;
    Event event = std::move(m_events.front());
    m_events.pop_front();
    return event;
}

std::shared_ptr<CGPSReadThread> ReceiverSession::Reader() const
{
    std::lock_guard lock(m_readerMutex);
    return m_reader;
}

CGPSReadThread::Snapshot ReceiverSession::TakeSnapshot(unsigned parts)
{
    std::lock_guard lock(m_readerMutex);
    return m_reader ? m_reader->TakeSnapshot(parts) : m_lastSnapshot;
}

void ReceiverSession::PostEvent(Event event)
{
    if (event.tick == 0)
        event.tick = platform::GetTickCount32();
    const auto kind = static_cast<std::uintptr_t>(event.kind);
    std::lock_guard lock(m_postMutex);
    m_events.push_back(std::move(event));
    if (m_client)
        m_client->Post(WM_RECEIVER_SESSION, kind, 0);
}

// The reader's messages, on its thread: passed on, a failed read turned into its event, and
// silence turned into a restart.
void ReceiverSession::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_GPS_READ_FAILED) {
        // Posted by the running reader, which outlives its own posts.
        PostEvent(MakeEvent(EventKind::ReadFailed, m_running.load()->ReadFailure()));
        return;
    }
    {
        std::lock_guard lock(m_postMutex);
        if (m_client)
            m_client->Post(message, wParam, lParam);
    }
    if (message == WM_GPS_SILENT) {
        {
            std::lock_guard lock(m_mutex);
            m_restart = true;
        }
        m_wake.notify_all();
    }
}

void ReceiverSession::Run()
{
    bool everOpened = false;
    Clock::duration retryDelay = kFirstRetryDelay;
    // When the port is to be opened next; never while it is open or after a final failure.
    constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point openAt = Clock::now();
    bool reopening = false;
    for (;;) {
        std::deque<Command> commands;
        bool restart = false;
        {
            std::unique_lock lock(m_mutex);
            const auto due = [&] { return m_stop || m_restart || !m_commands.empty(); };
            if (m_open)
                m_wake.wait_for(lock, kNoticeInterval, due);
            else if (openAt != kNever)
                m_wake.wait_until(lock, openAt, due);
            else
                m_wake.wait(lock, due);
            if (m_stop)
                break;
            restart = m_restart.exchange(false);
            commands.swap(m_commands);
        }
        if (restart && m_open) {
            CloseReader();
            openAt = Clock::now() + kRestartDelay;
            reopening = true;
        }
        if (!m_open && Clock::now() >= openAt) {
            if (Open(reopening)) {
                everOpened = true;
                reopening = false;
                retryDelay = kFirstRetryDelay;
                openAt = kNever;
            } else {
                Event failed = MakeEvent(EventKind::OpenFailed, m_openFailure);
                failed.hint = m_openHint;
                const bool final = (!everOpened && m_settings.firstOpenFailureEnds) ||
                                   (m_settings.userRetriesDevices && !m_com.ReconnectsQuietly());
                if (final) {
                    openAt = kNever;
                } else {
                    failed.retryIn = std::chrono::duration_cast<std::chrono::milliseconds>(retryDelay);
                    openAt = Clock::now() + retryDelay;
                    retryDelay = std::min<Clock::duration>(retryDelay * 2, kLongestRetryDelay);
                }
                PostEvent(std::move(failed));
            }
        }
        for (const Command& command : commands)
            RunCommand(command);
        if (m_open) {
            if (std::string notice = m_com.TakeNotice(); !notice.empty())
                PostEvent(MakeEvent(EventKind::Notice, std::move(notice)));
        }
    }
    CloseReader();
    std::deque<Command> left;
    {
        std::lock_guard lock(m_mutex);
        left.swap(m_commands);
    }
    for (const Command& command : left)
        RunCommand(command); // the port is closed: each fails with its reason
}

// Opens the port and starts a reader on it; false, the port closed, when either fails.
bool ReceiverSession::Open(bool reopening)
{
    if (!m_com.Open(m_settings.port, m_settings.baud, kFraming8N1)) {
        m_openFailure = m_com.LastError();
        m_openHint = std::string(m_com.AccessHint());
        return false;
    }
    m_linesEndAtLineFeed = m_com.EndsLinesAtLineFeed();
    platform::MessageTarget* const owner = this; // the reader posts to the session
    auto reader = std::make_shared<CGPSReadThread>(owner, &m_com, m_settings.bufferSize, &m_started, &m_finished);
    reader->m_pObserver = m_settings.observer;
    reader->m_bAllSystems = m_settings.allSystems;
    reader->m_nLogHistory = m_settings.logHistory;
    if (m_settings.demo)
        reader->UseDemoSentences(DemoSentencesToUse());
    m_running = reader.get();
    {
        std::lock_guard lock(m_readerMutex);
        m_reader = std::move(reader);
    }
    // Open before anyone hears of it, so a client that asks on Opened or Restarted is told so.
    m_open = true;
    Event opened = MakeEvent(EventKind::Opened);
    opened.tick = platform::GetTickCount32();
    m_openedTick = opened.tick;
    ++m_openings;
    PostEvent(std::move(opened));
    if (reopening)
        PostEvent(MakeEvent(EventKind::Restarted));
    {
        std::lock_guard lock(m_mutex);
        m_restart = false; // a late silence of the reader before belongs to it
    }
    if (!m_running.load()->Start()) {
        {
            std::lock_guard lock(m_readerMutex);
            m_reader.reset();
        }
        m_running = nullptr;
        m_open = false;
        m_com.Close();
        PostEvent(MakeEvent(EventKind::Closed));
        m_openFailure = "the reader thread could not start";
        m_openHint.clear();
        return false;
    }
    return true;
}

DemoSentences ReceiverSession::DemoSentencesToUse() const
{
    const std::vector<std::u16string>& given = m_settings.demoSentences;
    if (given.size() != 6)
        return BuiltInDemoSentences();
    DemoSentences demo;
    demo.gga = given[0];
    demo.gsa = given[1];
    for (int i = 0; i < 3; ++i)
        demo.gsv[i] = given[2 + i];
    demo.rmc = given[5];
    return demo;
}

void ReceiverSession::CloseReader()
{
    std::shared_ptr<CGPSReadThread> reader;
    {
        std::lock_guard lock(m_readerMutex);
        reader = std::move(m_reader);
    }
    if (!reader)
        return;
    m_open = false;
    reader->Stop();
    m_running = nullptr;
    {
        std::lock_guard lock(m_readerMutex);
        m_lastSnapshot = reader->TakeSnapshot();
    }
    m_com.Close();
    PostEvent(MakeEvent(EventKind::Closed));
}

void ReceiverSession::RunCommand(const Command& command)
{
    Event event = MakeEvent(EventKind::CommandFailed);
    event.tag = command.tag;
    event.what = command.what;
    event.began = platform::GetTickCount32();
    if (!m_open) {
        event.text = "the port is not open";
        PostEvent(std::move(event));
        return;
    }
    const auto size = static_cast<std::uint32_t>(command.bytes.size());
    std::uint32_t written = 0;
    const bool wrote = m_com.Write(command.bytes.data(), size, &written);
    event.written = written;
    event.reported = m_com.ReportsWriteFailures();
    if (!wrote) {
        event.text = m_com.LastError();
    } else if (written < size) {
        event.shortWrite = true;
        event.text = "only " + std::to_string(written) + " of its " + std::to_string(size) + " bytes went out in time";
    } else {
        event.kind = EventKind::CommandSent;
    }
    PostEvent(std::move(event));
}
