#pragma once

#include "ReceiverTrack.h"
#include "StepHeader.h"
#include "StepRecording.h"

#include "gps/receiver/ReceiverFamilies.h"
#include "gps/receiver/ReceiverSession.h"
#include "gps/sky/GPSReadObserver.h"
#include "tools/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Something that went wrong with a receiver during a campaign, at a campaign time.
struct BenchProblem {
    double atS = 0;
    std::string text;
};

// One receiver of a campaign, live: its receiver session opens the port (and opens it again after
// it goes quiet or fails) and sends its commands on a thread of its own, so that a source that
// hangs holds up no other; a thread of the receiver's turns the session's events into problems
// and steps. Its bytes go to one recording per step, its lines to its track.
class BenchReceiver : private CGPSReadObserver {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::string source;                   // as the user wrote it, without a family prefix
        std::optional<ReceiverFamily> family; // named on the command line
        bool noReset = false;                 // named "none": never sent a reset
        ReceiverSession::Settings session;    // port, rate and decoding mode, as the command line set them
        std::optional<GeoPoint> reference;
        std::int64_t holdMs = 0;
        std::int64_t timeoutMs = 0;
        InterferenceThresholds interference;
        std::string folder;       // where its recordings go
        Clock::time_point origin; // campaign time 0
    };

    explicit BenchReceiver(Settings settings);
    ~BenchReceiver() override;
    BenchReceiver(const BenchReceiver&) = delete;
    BenchReceiver& operator=(const BenchReceiver&) = delete;

    // Starts opening the port.
    void Start();
    // The first attempt to open it is over, whichever way it went.
    bool FirstOpenTried() const;
    bool IsOpen() const;
    // Sends every family's read-only version query, so that the receiver can say what it is.
    void AskForVersion();
    // Settles how the receiver is restarted: by the family named, else by the one recognised so
    // far, else not at all (with a problem saying so).
    ResetMode DecideReset();
    bool FamilyKnown() const;

    // Starts a step: sends the reset (none for ResetMode::None) and records into a new file.
    void BeginStep(int run, StartKind start);
    // Closes the recordings of the steps the reader has left; a recording that lost bytes is a
    // problem.
    void CloseFinishedRecordings();
    // The current step's hold is over, or the step failed.
    bool StepDone() const;
    // For the progress line: "fix 8.1 s", "waiting 3.0 s", "no data", ...
    std::string StepState() const;

    // Asks the session to stop the reader and close the port, without waiting.
    void RequestStop();
    // Stops the reader and the port, counts what is left and closes the recordings.
    void Stop();

    const std::string& Source() const { return m_settings.source; }
    std::optional<ReceiverFamily> Family() const;
    std::string Identity() const;
    ResetMode Reset() const { return m_reset; }
    // After Stop.
    const ReceiverTrack& Track() const { return m_track; }
    std::vector<BenchProblem> Problems() const;
    // Why recordings could not be opened or lost bytes, one line each; empty when none did.
    std::vector<std::string> LostRecordings() const;

private:
    void OnBytes(std::string_view bytes, std::uint32_t tick) override;
    void OnLine(const ReceivedLine& line, std::uint32_t tick) override;

    std::int64_t NowMs() const;
    std::int64_t TickMs(std::uint32_t tick) const;
    // Takes the session's messages until the receiver stops.
    void Watch();
    void Handle(const ReceiverSession::Event& event);
    // Under m_dataMutex: the connection begins step 0 the first time.
    void OpenedLocked(std::uint32_t tick);
    // Under m_dataMutex: the step begun is switched to at the next read.
    void MakePendingLocked(const BenchStep& step);
    void AddProblem(std::string text);
    void AddProblemLocked(std::string text, std::int64_t atMs);
    // Opens the recording of a step; nothing when it cannot (a problem says why).
    std::unique_ptr<StepRecording> OpenStepRecording(const std::string& name, const BenchStep& step);
    // The step begun on the main thread that the reader has not yet switched to.
    bool StepPending() const;

    const Settings m_settings;
    const std::uint32_t m_originTick;
    ResetMode m_reset = ResetMode::None;

    MessageQueue m_queue;
    std::unique_ptr<ReceiverSession> m_session;
    std::thread m_watcher;
    std::atomic<bool> m_stopWatching{false};

    // What the reader thread feeds: under m_dataMutex.
    mutable std::mutex m_dataMutex;
    ReceiverTrack m_track;
    FamilyRecogniser m_recogniser;
    std::unique_ptr<StepRecording> m_recording;     // the step the reader writes to
    std::unique_ptr<StepRecording> m_nextRecording; // the step begun, switched to at the next read
    std::optional<BenchStep> m_nextStep;
    std::vector<std::unique_ptr<StepRecording>> m_finishedRecordings; // closed by the main thread
    bool m_firstOpenTried = false;
    bool m_everOpened = false;
    unsigned m_openingsSeen = 0; // the session's openings the recordings know of
    bool m_readerRestarted = false;
    std::string m_lastOpenError;  // told once until it changes
    bool m_readFailed = false;    // the silence that follows a failed read needs no problem of its own
    int m_stepTag = 0;            // the tag of the step's reset command in flight
    bool m_resetInFlight = false; // the step's reset is on its way: the step is not pending yet
    bool m_receivedBytes = false;
    std::optional<BenchStep> m_currentStep; // the step begun last on the main thread
    std::vector<BenchProblem> m_problems;
    std::vector<std::string> m_lostRecordings;
    bool m_stopped = false;
};
