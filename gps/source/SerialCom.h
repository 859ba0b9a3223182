#pragma once

#include "gps/source/SourceLink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Line framing in device control codes: data bits (5 to 8), parity (0 none, 1 odd, 2 even, 3 mark,
// 4 space) and stop bits (0 one, 2 two).
struct SerialFraming {
    std::uint8_t byteSize;
    std::uint8_t parity;
    std::uint8_t stopBits;
};

// 8 data bits, no parity, one stop bit: the framing of NMEA receivers.
inline constexpr SerialFraming kFraming8N1{8, 0, 0};

// One serial device, opened exclusively with fixed line settings and non-blocking reads.
// Operations report success as true and failure as false; LastError says why an open failed.
// A port may also stand for a network source (tcp://HOST:PORT, gpsd://HOST[:PORT][/DEVICE]),
// which reads and writes like a device; its baud rate and line settings are not used. Each kind
// of source is one link (SerialLink, TcpLink, GpsdLink) that owns its failure texts.
class CSerialCom {
public:
    static constexpr int kInvalidHandle = -1;

    CSerialCom();
    CSerialCom(const CSerialCom&) = delete;
    CSerialCom& operator=(const CSerialCom&) = delete;
    ~CSerialCom();

    // Opens the device a port name such as "COM1:" stands for (or a device path) with the given
    // rate and framing. An open port is closed first. On failure the object is closed.
    bool Open(std::u16string_view portName, std::uint32_t baudRate, const SerialFraming& framing);
    // Drops DTR and RTS, purges both buffers and releases the device, leaving it free for any
    // user to open (exclusive mode cleared, lock released).
    void Close();
    // Returns at once with the bytes already received, possibly none. False when the source failed:
    // ReadError then says why. For the one thread that reads.
    bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead);
    // Writes for at most 1000 ms plus 10 ms per byte; a short count tells that time ran out.
    bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten);

    std::string ReadError() const { return m_pLink ? m_pLink->ReadError() : "the port is not open"; }

    // What the open port's source says of itself (SourceLink); a closed port reads one request a
    // poll and ends lines at CR LF only.
    std::size_t ReadBudget(std::uint32_t requestSize) const
    {
        return m_pLink ? m_pLink->ReadBudget(requestSize) : requestSize;
    }
    bool ReadsUntilEmpty() const { return m_pLink && m_pLink->ReadsUntilEmpty(); }
    bool EndsLinesAtLineFeed() const { return m_pLink && m_pLink->EndsLinesAtLineFeed(); }
    // Asked of the source the last Open tried, also when it failed.
    bool ReportsWriteFailures() const { return m_bReportsWriteFailures; }
    bool ReconnectsQuietly() const { return m_bReconnectsQuietly; }
    // Whether the open port is a connection that the far end has closed.
    bool HungUp() const { return m_pLink && m_pLink->HungUp(); }
    // What the far end of a network source reported during the run since the last call; any thread.
    std::string TakeNotice() { return m_pLink ? m_pLink->TakeNotice() : std::string(); }
    // Asked while a network source waits on the network, opening or writing (the cold start through
    // gpsd's control socket); true gives the wait up. Taken when the source opens.
    void SetCancel(SourceLink::Cancelled cancelled) { m_cancelled = std::move(cancelled); }

    // Text and errno value of the last failure ("/dev/ttyUSB0: Permission denied"), empty and 0
    // after a success of Open. A network source's failed Write sets them as well.
    const std::string& LastError() const { return m_strLastError; }
    int LastErrorCode() const { return m_nLastErrno; }
    // What the user can do about the last failure when it was denied access; empty otherwise.
    std::string_view AccessHint() const;

    int m_hCom = kInvalidHandle;

private:
    bool Fail(const std::string& text, int err);
    bool Succeed();
    bool OpenNetSource(const std::string& address);
    void Tried(const SourceLink& link);

    std::string m_strLastError;
    int m_nLastErrno = 0;
    std::unique_ptr<SourceLink> m_pLink; // set while open
    SourceLink::Cancelled m_cancelled;
    bool m_bReportsWriteFailures = false; // of the source the last Open tried
    bool m_bReconnectsQuietly = false;
};
