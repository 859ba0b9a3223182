#include "gps/receiver/GPSReadThread.h"

#include "gps/receiver/GpsMessages.h"
#include "gps/sky/GPSReadObserver.h"
#include "gps/sky/NmeaDecoder.h"
#include "gps/source/SerialCom.h"
#include "platform/core/AutoResetEvent.h"
#include "platform/core/MessageTarget.h"
#include "platform/core/Tick.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>

CGPSReadThread::CGPSReadThread(platform::MessageTarget* pOwner, CSerialCom* pCom, int nBufferSize,
                               platform::AutoResetEvent* hStarted, platform::AutoResetEvent* hFinished)
    : m_pOwner(pOwner), m_pCom(pCom), m_nBufferSize(nBufferSize), m_hStarted(hStarted), m_hFinished(hFinished)
{
    m_hStarted->Reset();
}

CGPSReadThread::~CGPSReadThread()
{
    if (m_thread.joinable())
        Stop();
}

bool CGPSReadThread::Start()
{
    m_hStarted->Reset();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    m_hStarted->Wait();
    if (m_bLoopRuns)
        return true;
    m_thread.join();
    return false;
}

void CGPSReadThread::RequestStop()
{
    {
        std::lock_guard lock(m_waitMutex);
        m_bStop = true;
    }
    m_waitCv.notify_all();
}

void CGPSReadThread::WaitPollPeriod()
{
    std::unique_lock lock(m_waitMutex);
    m_waitCv.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs), [this] { return m_bStop.load(); });
}

std::string CGPSReadThread::ReadFailure() const
{
    std::lock_guard lock(m_csData);
    return m_strReadFailure;
}

bool CGPSReadThread::ReadPoll(char* buffer, std::size_t pollBytes, std::uint32_t readSize, bool untilEmpty,
                              std::size_t& total)
{
    total = 0;
    while (total < pollBytes) {
        const auto request = static_cast<std::uint32_t>(
            untilEmpty ? pollBytes - total : std::min<std::size_t>(readSize, pollBytes - total));
        std::uint32_t n = 0;
        const bool ok = m_pCom->Read(buffer + total, request, &n);
        total += n;
        if (!ok)
            return false;
        if (n == 0 || (!untilEmpty && n < request))
            break;
    }
    return true;
}

void CGPSReadThread::Stop()
{
    RequestStop();
    if (!m_thread.joinable())
        return;
    m_hFinished->Wait();
    m_thread.join();
}

void CGPSReadThread::UseDemoSentences(const DemoSentences& demo)
{
    m_strDemoGGA = demo.gga;
    m_strDemoGSA = demo.gsa;
    for (int i = 0; i < 3; ++i)
        m_strDemoGSV[i] = demo.gsv[i];
    m_strDemoRMC = demo.rmc;
    m_bDemo = true;
}

int CGPSReadThread::Run()
{
    m_hFinished->Reset();

    const auto readSize = static_cast<std::uint32_t>(std::max(m_nBufferSize, 0));
    // The source tells how a poll reads it: in requests of m_nBufferSize bytes, again while a read
    // fills its request (a device at high line speeds), or until it has nothing more; within its
    // budget either way.
    const bool untilEmpty = m_pCom->ReadsUntilEmpty();
    const std::size_t pollBytes = m_pCom->ReadBudget(readSize);
    std::unique_ptr<char[]> buffer;
    if (readSize > 0)
        buffer.reset(new (std::nothrow) char[pollBytes + 1]);
    m_bLoopRuns = buffer != nullptr;
    m_hStarted->Set();
    if (buffer) {
        PollState state;
        if (m_pCom->EndsLinesAtLineFeed())
            state.cutter.EndLinesAtLineFeed();
        bool readFailed = false;
        bool hangUpReported = false;
        while (!m_bStop) {
            std::size_t total = 0;
            const bool failedNow = !readFailed && !ReadPoll(buffer.get(), pollBytes, readSize, untilEmpty, total);
            Poll(state, std::string_view(buffer.get(), total), platform::GetTickCount32());
            // A failed read or a closed connection is silence that needs no waiting for. A source
            // whose read failed is not read again.
            if (failedNow) {
                readFailed = true;
                {
                    std::lock_guard lock(m_csData);
                    m_strReadFailure = m_pCom->ReadError();
                }
                Post(WM_GPS_READ_FAILED, 0);
                Post(WM_GPS_SILENT, 0);
            } else if (!readFailed && m_pCom->HungUp() && !hangUpReported) {
                hangUpReported = true;
                Post(WM_GPS_SILENT, 0);
            }
            WaitPollPeriod();
        }
    }
    buffer.reset();
    m_hFinished->Set();
    return 0;
}

void CGPSReadThread::Poll(PollState& state, std::string_view bytes, std::uint32_t now)
{
    if (bytes.empty()) {
        ++state.emptyPolls;
    } else {
        if (m_pObserver)
            m_pObserver->OnBytes(bytes, now);
        state.cutter.Feed(bytes, [&](std::u16string_view line) { HandleLine(state, line, now); });
        state.emptyPolls = 0;
    }

    // The difference is taken as signed 32 bits so that the wrap of the tick count does no harm.
    const auto sinceBatch = static_cast<std::int32_t>(now - state.batchTime);
    if (std::llabs(sinceBatch) > kBatchIntervalMs) {
        for (int code = kCodeGga; code <= kCodeRmc; ++code) {
            if (state.batchCodes[code - kCodeGga]) {
                Post(WM_GPS_NOTIFY, static_cast<std::uintptr_t>(code));
                state.batchCodes[code - kCodeGga] = false;
            }
        }
        state.batchTime = now;
    } else if (state.emptyPolls > kSilentPolls) {
        Post(WM_GPS_SILENT, 0);
        state.emptyPolls = 0;
    }
}

CGPSReadThread::Snapshot CGPSReadThread::TakeSnapshot(unsigned parts)
{
    return TakeSnapshot(parts, static_cast<std::size_t>(std::max(m_nBufferSize, 0)));
}

CGPSReadThread::Snapshot CGPSReadThread::TakeSnapshot(unsigned parts, std::size_t logChars)
{
    Snapshot snapshot;
    snapshot.allSystems = m_bAllSystems;
    const std::lock_guard lock(m_csData);
    if (parts & kSnapshotRecord)
        snapshot.record = m_gpsData;
    if (parts & kSnapshotLog)
        snapshot.log = m_strLog.substr(m_strLog.size() - std::min(logChars, m_strLog.size()));
    return snapshot;
}

void CGPSReadThread::HandleLine(PollState& state, std::u16string_view line, std::uint32_t now)
{
    {
        std::lock_guard lock(m_csData);
        m_strLog.append(line);
        m_strLog.append(u"\r\n");
        const auto keep = static_cast<std::size_t>(std::max({m_nBufferSize, m_nLogHistory, 0}));
        if (m_strLog.size() > keep)
            m_strLog.erase(0, m_strLog.size() - keep);
    }
    Post(WM_GPS_NOTIFY, 0);

    DemoSentences demo{};
    if (m_bDemo) {
        demo.gga = m_strDemoGGA;
        demo.gsa = m_strDemoGSA;
        for (int i = 0; i < 3; ++i)
            demo.gsv[i] = m_strDemoGSV[i];
        demo.rmc = m_strDemoRMC;
    }
    const ParsedLine parsed(line);
    int code;
    {
        std::lock_guard lock(m_csData);
        const DemoSentences* demoArg = m_bDemo ? &demo : nullptr;
        code = state.pipeline.Decode(parsed, m_gpsData, demoArg, {m_bAllSystems, m_pObserver != nullptr});
    }
    if (code >= kCodeGga && code <= kCodeRmc)
        state.batchCodes[code - kCodeGga] = true;
    // Only this thread writes the record, so reading it here needs no lock.
    if (m_pObserver)
        m_pObserver->OnLine(state.pipeline.Received(parsed, code, m_gpsData), now);
}

void CGPSReadThread::Post(std::uint32_t message, std::uintptr_t wParam)
{
    if (m_pOwner)
        m_pOwner->Post(message, wParam, 0);
}
