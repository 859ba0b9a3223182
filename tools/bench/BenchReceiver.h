#pragma once

#include "ReceiverTrack.h"
#include "StepHeader.h"
#include "StepRecording.h"

#include "gps/GPSReadObserver.h"
#include "gps/GPSReadThread.h"
#include "gps/ReceiverFamilies.h"
#include "gps/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "tools/monitor/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// One receiver of a campaign, live: its port and its own reader, opened (and opened again after
// it goes quiet) by a thread of its own so that a source that hangs holds up no other. Its bytes
// go to one recording per step, its lines to its track.
class BenchReceiver : private CGPSReadObserver {
public:
    using Clock = std::chrono::steady_clock;

    struct Settings {
        std::string source;                   // as the user wrote it, without a family prefix
        std::optional<ReceiverFamily> family; // named on the command line
        bool noReset = false;                 // named "none": never sent a reset
        std::uint32_t baud = 4800;
        bool allSystems = false;
        std::optional<GeoPoint> reference;
        std::int64_t holdMs = 0;
        std::int64_t timeoutMs = 0;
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

    // Asks the supervisor to stop the reader and close the port, without waiting.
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
    void OnLine(std::u16string_view line, int code, const GpsData& data, std::uint32_t tick) override;

    std::int64_t NowMs() const;
    std::int64_t TickMs(std::uint32_t tick) const;
    void Supervise();
    bool OpenAndStart();
    void StopReader();
    // Waits until `ms` of campaign time passed or the receiver stops; false when it stops.
    bool WaitMs(std::int64_t ms);
    void AddProblem(std::string text);
    // Writes a command to the receiver; false, with a problem noted, when it did not go out whole.
    // Under the data lock, then the port lock (the order every thread takes them in).
    bool SendLocked(const std::string& bytes, std::string_view what, std::int64_t atMs);
    // Opens the recording of a step; nothing when it cannot (a problem says why).
    std::unique_ptr<StepRecording> OpenStepRecording(const std::string& name, const BenchStep& step);
    // The step begun on the main thread that the reader has not yet switched to.
    bool StepPending() const;

    const Settings m_settings;
    const std::uint32_t m_originTick;
    ResetMode m_reset = ResetMode::None;

    // The port and its reader: the supervisor thread opens and closes them, the main thread writes
    // commands, under m_portMutex (taken after m_dataMutex when both are needed).
    mutable std::mutex m_portMutex;
    CSerialCom m_com;
    MessageQueue m_queue;
    platform::AutoResetEvent m_started{true};
    platform::AutoResetEvent m_finished{true};
    std::unique_ptr<CGPSReadThread> m_reader;
    bool m_open = false;
    bool m_firstOpenTried = false;
    bool m_everOpened = false;

    std::thread m_supervisor;
    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stop = false;

    // What the reader thread feeds: under m_dataMutex.
    mutable std::mutex m_dataMutex;
    ReceiverTrack m_track;
    FamilyRecogniser m_recogniser;
    std::unique_ptr<StepRecording> m_recording;     // the step the reader writes to
    std::unique_ptr<StepRecording> m_nextRecording; // the step begun, switched to at the next read
    std::optional<BenchStep> m_nextStep;
    std::vector<std::unique_ptr<StepRecording>> m_finishedRecordings; // closed by the main thread
    bool m_network = false;                                           // the port last opened is a network source
    bool m_readerRestarted = false;
    bool m_receivedBytes = false;
    std::optional<BenchStep> m_currentStep; // the step begun last on the main thread
    std::vector<BenchProblem> m_problems;
    std::vector<std::string> m_lostRecordings;
    bool m_stopped = false;
};
