#pragma once

#include "gps/nmea/LineCutter.h"
#include "gps/sky/GpsData.h"
#include "gps/sky/LinePipeline.h"
#include "gps/sky/NmeaDecoder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class CGPSReadObserver;
class CSerialCom;

namespace platform {
class AutoResetEvent;
class MessageTarget;
} // namespace platform

// The worker that polls an open serial port every 200 ms, cuts the bytes into lines, keeps the
// most recent text for the raw log, decodes each line into m_gpsData and posts WM_GPS_NOTIFY and
// WM_GPS_SILENT to its owner. It only posts; it never waits on its owner. One object runs once.
class CGPSReadThread {
public:
    static constexpr int kPollIntervalMs = 200;
    static constexpr int kBatchIntervalMs = 1000;
    static constexpr int kSilentPolls = 25;

    // The owner, the port and both events must outlive the object; the port stays open while it runs.
    CGPSReadThread(platform::MessageTarget* pOwner, CSerialCom* pCom, int nBufferSize,
                   platform::AutoResetEvent* hStarted, platform::AutoResetEvent* hFinished);
    CGPSReadThread(const CGPSReadThread&) = delete;
    CGPSReadThread& operator=(const CGPSReadThread&) = delete;
    // Stops a thread that is still running rather than leaving it to touch a dead object.
    ~CGPSReadThread();

    // Starts the worker and returns once Run has begun. False when no thread could be created or
    // the loop cannot run (its read buffer could not be had); the thread is gone then.
    bool Start();
    // Ends the loop at its next check; a poll's wait ends at once.
    void RequestStop();
    // Requests the stop and waits until the loop has ended and the thread is gone.
    void Stop();
    // The thread body; returns the exit code 0.
    int Run();
    // Demonstration mode: each recognised line is replaced by the sentence of its type from demo
    // (copied). Set before Start.
    void UseDemoSentences(const DemoSentences& demo);

    // What one run keeps between polls.
    struct PollState {
        LineCutter cutter;
        std::uint32_t batchTime = 0;
        int emptyPolls = 0;
        bool batchCodes[kCodeRmc - kCodeGga + 1] = {}; // codes seen since the last batch, GGA first
        LinePipeline pipeline;                         // the series and used satellites seen so far
    };
    // A copy of what the reader keeps for its readers, taken under its lock: the record, the raw log
    // and the decoding mode. Pages and tools read these copies, never the members themselves.
    struct Snapshot {
        GpsData record{};
        std::u16string log;
        bool allSystems = false;
    };
    // What TakeSnapshot copies: the record, the log or both (the mode always).
    enum SnapshotParts : unsigned { kSnapshotRecord = 1, kSnapshotLog = 2, kSnapshotAll = 3 };
    // The log in it is the last m_nBufferSize characters received.
    Snapshot TakeSnapshot(unsigned parts = kSnapshotAll);
    // The same with the log's last logChars characters, at most as many as the reader keeps.
    Snapshot TakeSnapshot(unsigned parts, std::size_t logChars);
    // Why the read that WM_GPS_READ_FAILED reported failed; empty before any failure.
    std::string ReadFailure() const;

    // One poll's work on the bytes its reads brought, at tick count `now`: cut and decode the lines, then
    // either post the batch (more than 1000 ms since the last one) or report silence.
    void Poll(PollState& state, std::string_view bytes, std::uint32_t now);

    GpsData m_gpsData{};
    // The lines received, each followed by CR LF, cut to the last m_nBufferSize characters, or to
    // the last m_nLogHistory when that is more.
    std::u16string m_strLog;
    // Characters of log kept for readers that show more than the last m_nBufferSize; set before Start.
    int m_nLogHistory = 0;
    bool m_bDemo = false;
    // All-systems mode: GGA, GSA, GSV and RMC of every standard talker, the satellites of every
    // system in m_gpsData.gnssSatellites. Set before Start, like m_bDemo.
    bool m_bAllSystems = false;
    std::u16string m_strDemoGGA;
    std::u16string m_strDemoGSA;
    std::u16string m_strDemoGSV[3];
    std::u16string m_strDemoRMC;
    platform::MessageTarget* m_pOwner;
    CSerialCom* m_pCom;
    int m_nBufferSize;
    platform::AutoResetEvent* m_hStarted;
    platform::AutoResetEvent* m_hFinished;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_csData;
    // Sees every poll's bytes and every decoded line when set before Start; not owned.
    CGPSReadObserver* m_pObserver = nullptr;

private:
    void HandleLine(PollState& state, std::u16string_view line, std::uint32_t now);
    void Post(std::uint32_t message, std::uintptr_t wParam);
    // Reads what one poll takes into buffer; false when the source failed.
    bool ReadPoll(char* buffer, std::size_t pollBytes, std::uint32_t readSize, bool untilEmpty, std::size_t& total);
    // Waits one poll period, or less when a stop is requested.
    void WaitPollPeriod();

    std::thread m_thread;
    std::mutex m_waitMutex;
    std::condition_variable m_waitCv;
    std::atomic<bool> m_bLoopRuns{false}; // set by Run before it signals m_hStarted
    std::string m_strReadFailure;         // under m_csData
};
