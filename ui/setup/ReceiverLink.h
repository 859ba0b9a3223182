#pragma once

#include "gps/source/SerialCom.h"
#include "platform/core/MessageTarget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CGPSReadThread;
class PortTask;

// The Setup page's receiver: the port, the reader thread on it, and the port work that runs off
// the window's thread one piece after the other (opening, cold start, stopping the reader and
// closing), so that nothing on the window's thread waits on a device or the network. Outcomes
// reach the page as posted messages with the piece's id in lParam; the reader's messages reach it
// with the reader's id in lParam. Used on the window's thread only.
class ReceiverLink {
public:
    static constexpr std::uint32_t kMsgOpened = 0x8001;        // wParam 1 when the port opened
    static constexpr std::uint32_t kMsgColdStartSent = 0x8002; // wParam 1 when the whole command went out
    static constexpr std::uint32_t kMsgClosed = 0x8003;        // the reader has ended and the port is closed

    explicit ReceiverLink(platform::MessageTarget* page);
    // Stops the reader and waits for the port work to end.
    ~ReceiverLink();
    ReceiverLink(const ReceiverLink&) = delete;
    ReceiverLink& operator=(const ReceiverLink&) = delete;

    // Opens the port once the work before has ended; the outcome comes as kMsgOpened.
    void Open(const std::u16string& portName, std::uint32_t baudRate);
    bool IsOpening() const { return m_nOpeningId != 0; }
    // Whether the outcome is that of the opening waited for; the port is then open or not.
    bool TakeOpened(std::intptr_t id, bool opened);
    bool IsOpen() const { return m_bOpen; }
    // The port, to read why it did not open or what a cold start wrote: only while no work runs.
    const CSerialCom& Port() const { return m_com; }

    // Starts a reader on the open port, set up by `prepare` before it runs. False when no thread
    // could be made; Close then ends the reader that never ran.
    bool StartReader(const std::function<void(CGPSReadThread&)>& prepare);
    // The running reader, or null.
    CGPSReadThread* Reader() const;
    bool IsReaderMessage(std::intptr_t lParam) const { return m_reader && lParam == m_nReaderId; }
    // What a network source's far end reported since the last call, while the reader runs.
    std::string TakeNotice();

    // Writes the cold-start command off the window's thread, after the work still under way (an
    // opening, an earlier command); the outcome comes as kMsgColdStartSent. False when the port
    // is neither open nor opening.
    bool ColdStart();
    bool IsColdStartPending() const { return m_nColdStartsPending != 0; }
    // Whether the outcome is that of a command still waited for (not given up by a closing).
    bool TakeColdStartSent(std::intptr_t id);
    std::uint32_t ColdStartWritten() const { return m_nColdStartWritten; }

    // Gives up a pending opening or cold start, tells the reader to stop and leaves the ending of
    // the reader and the closing of the port to work off the window's thread; `afterReader` runs
    // there once the reader has ended. The end comes as kMsgClosed, wParam 1 when there was a
    // reader; the next piece of work waits for it. Nothing is queued when nothing is open or pending.
    void Close(std::function<void()> afterReader = {});
    // Whether a closing is still under way, and whether the outcome is that of the newest one.
    bool IsClosing() const { return m_nClosingId != 0; }
    void TakeClosed(std::intptr_t id);

private:
    struct RunningReader;
    std::intptr_t Queue(std::uint32_t message, std::function<bool()> work);

    platform::MessageTarget* m_page;
    CSerialCom m_com;
    std::unique_ptr<PortTask> m_work;             // the newest piece of port work
    std::intptr_t m_nLastId = 0;                  // ids of pieces and readers, counted together
    std::intptr_t m_nOpeningId = 0;               // the opening waited for, 0 when none
    int m_nColdStartsPending = 0;                 // cold starts whose outcome is waited for
    std::intptr_t m_nGivenUpBelow = 0;            // outcomes of pieces with a lower id are dropped
    std::intptr_t m_nClosingId = 0;               // the newest closing under way, 0 when none
    std::atomic<std::intptr_t> m_nRunningId{0};   // the piece at work on its thread
    std::atomic<std::intptr_t> m_nCancelBelow{0}; // pieces with a lower id give their waits up
    std::uint32_t m_nColdStartWritten = 0;
    bool m_bOpen = false; // as the window knows it: opened and not yet handed to closing
    std::shared_ptr<RunningReader> m_reader;
    std::intptr_t m_nReaderId = 0;
};
