#pragma once

#include "gps/receiver/GPSReadThread.h"
#include "gps/receiver/ReceiverFamilies.h"
#include "gps/source/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "platform/core/MessageTarget.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CGPSReadObserver;

// Posted by a session to its client (lParam 0, wParam the ReceiverSession::EventKind); the details
// come from TakeEvent, one event for each message, in posting order.
inline constexpr std::uint32_t WM_RECEIVER_SESSION = 0x07FB;

// One receiver's life: its port, its reader thread and its decoding mode, opened, watched, opened
// again after silence or a failed read, and sent commands, all on the session's own thread so
// that its caller never waits on a device or the network. The client gets the reader's messages
// (WM_GPS_NOTIFY, WM_GPS_SILENT) and the session's own (WM_RECEIVER_SESSION) on the target it gives.
//
// Recovery, the same for every kind of source:
// - silence, a closed connection or a failed read: the reader is stopped, the port closed and
//   opened again 1500 ms later (Restarted once it is open);
// - a port that does not open is tried again after 1 s, then twice as long each time up to 30 s,
//   each failure an OpenFailed with its reason and the delay; a serial device that went away is
//   opened again the moment it is back. A failure may be final instead (OpenFailed without a
//   retry, and the session opens nothing more): the very first opening's
//   (Settings::firstOpenFailureEnds), so that a source that was never reachable is reported once;
//   or any opening's of a source that is not retried quietly, a device, so that the user decides
//   (Settings::userRetriesDevices).
class ReceiverSession : private platform::MessageTarget {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::u16string port; // "COM1:", a device path or a network source's address
        std::uint32_t baud = 4800;
        bool allSystems = false;
        bool demo = false;
        // The demonstration sentences (GGA, GSA, the three GSVs, RMC); the built-in ones when empty.
        std::vector<std::u16string> demoSentences;
        int bufferSize = 1024;
        // Characters of raw log the reader keeps when more than bufferSize (CGPSReadThread::m_nLogHistory).
        int logHistory = 0;
        bool firstOpenFailureEnds = false;
        bool userRetriesDevices = false;
        CGPSReadObserver* observer = nullptr; // attached to every reader; not owned
    };

    enum class EventKind {
        Opened,        // the port is open and its reader about to start
        OpenFailed,    // text the reason, hint what to do about it, retryIn unless final
        ReadFailed,    // text the reason; the restart follows
        Restarted,     // open again after silence or a failure
        Closed,        // the reader has stopped and the port is closed
        CommandSent,   // tag and what of the command; began when its write began
        CommandFailed, // text why, shortWrite when time ran out; reported when the user should hear it
        Notice,        // what the far end reported (a daemon's error)
    };
    struct Event {
        EventKind kind = EventKind::Opened;
        std::string text;
        std::string hint;
        std::optional<std::chrono::milliseconds> retryIn;
        bool shortWrite = false;
        std::uint32_t written = 0; // of a command, the bytes that went out
        bool reported = false;     // of a failed command: the source tells why its writes fail
        int tag = 0;
        std::string what;
        std::uint32_t tick = 0;  // when it happened
        std::uint32_t began = 0; // for a command, when its write began
    };

    ReceiverSession(Settings settings, platform::MessageTarget* client);
    ReceiverSession(const ReceiverSession&) = delete;
    ReceiverSession& operator=(const ReceiverSession&) = delete;
    ~ReceiverSession() override;

    // Starts the session's thread, which opens the port; returns at once.
    void Start();
    // Gives up a wait on the network and ends the session soon; returns at once.
    void RequestStop();
    // Ends the session: the reader stopped, the port closed, the thread gone. Every message of the
    // session has been posted when it returns.
    void Stop();

    // Queues bytes for the receiver; the session's thread writes them (CommandSent or CommandFailed).
    void SendCommand(std::string bytes, std::string what, int tag = 0);
    // Queues a restart of the receiver: the family's command, or the cold-start sentence when the
    // family is not known.
    void SendStart(std::optional<ReceiverFamily> family, StartKind kind, int tag = 0);

    // The oldest event not yet taken; not from inside the client's Post.
    std::optional<Event> TakeEvent();
    // The record, log and mode of the running reader, else of the last one.
    CGPSReadThread::Snapshot TakeSnapshot(unsigned parts = CGPSReadThread::kSnapshotAll);
    // The running reader, set before Opened is posted; null once it has stopped. A client may keep
    // it: a stopped reader still gives its snapshots.
    std::shared_ptr<CGPSReadThread> Reader() const;
    bool IsOpen() const { return m_open; }
    // Whether a line feed alone ended a line on the port last opened.
    bool LinesEndAtLineFeed() const { return m_linesEndAtLineFeed; }
    // The decoding mode every reader of this session runs in.
    bool AllSystems() const { return m_settings.allSystems; }
    // How many times the port was opened, and the tick count of the last opening; set before the
    // reader starts, so an observer's OnBytes may ask.
    unsigned Openings() const { return m_openings; }
    std::uint32_t OpenedTick() const { return m_openedTick; }

private:
    struct Command {
        std::string bytes;
        std::string what;
        int tag;
    };

    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void PostEvent(Event event);
    void Run();
    bool Open(bool reopening);
    void CloseReader();
    // Views into the settings, which live as long as the session.
    DemoSentences DemoSentencesToUse() const;
    void RunCommand(const Command& command);

    const Settings m_settings;
    platform::MessageTarget* const m_client;

    // Owned by the session's thread; the reader reads the port on its own.
    CSerialCom m_com;
    platform::AutoResetEvent m_started{true};
    platform::AutoResetEvent m_finished{true};
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_linesEndAtLineFeed{false};
    std::atomic<unsigned> m_openings{0};
    std::atomic<std::uint32_t> m_openedTick{0};

    std::string m_openFailure; // why the last Open failed, and what the user can do about it
    std::string m_openHint;
    std::atomic<CGPSReadThread*> m_running{nullptr}; // the reader between its Start and its Stop

    mutable std::mutex m_readerMutex; // guards the pointer and m_lastSnapshot, never held across I/O
    std::shared_ptr<CGPSReadThread> m_reader;
    CGPSReadThread::Snapshot m_lastSnapshot;

    std::mutex m_postMutex; // keeps the events in the order of their messages
    std::deque<Event> m_events;

    std::mutex m_mutex; // what wakes the session's thread
    // The "any" variant unlocks and relocks m_mutex itself around its timed wait on the monotonic
    // clock, so every hand-over of m_mutex is an ordinary lock that ThreadSanitizer sees (the plain
    // variant's relocking inside that wait goes unseen by it and shows races that are none).
    std::condition_variable_any m_wake;
    // Set under m_mutex, so that no wake is lost; atomic too, since ThreadSanitizer still sometimes
    // misses the relock after a timed wait and takes the predicate's read for a race.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_restart{false};
    std::deque<Command> m_commands;

    std::thread m_thread;
};
