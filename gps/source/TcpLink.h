#pragma once

#include "gps/source/NetAddress.h"
#include "gps/source/SourceLink.h"

#include <cstddef>
#include <string>

// The bytes a server sends over TCP as they come (tcp://HOST:PORT); the cold start goes back over
// the connection. The far end closing the connection is a hang-up.
class TcpLink : public SourceLink {
public:
    // A poll reads until nothing more waits, up to this many bytes: a burst that piled up in the
    // socket's buffers is taken at once rather than arriving late.
    static constexpr std::size_t kReadBudget = 512 * 1024;

    TcpLink() = default;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;
    ~TcpLink() override;

    // Connects; false with Error() set when it cannot. `cancelled` is asked during the connect and
    // later while a write waits on the network.
    bool Open(const NetAddress& address, const Cancelled& cancelled);

    int Handle() const override { return m_fd; }
    std::size_t ReadBudget(std::uint32_t) const override { return kReadBudget; }
    bool ReadsUntilEmpty() const override { return true; }
    bool EndsLinesAtLineFeed() const override { return true; }
    bool ReportsWriteFailures() const override { return true; }
    bool ReconnectsQuietly() const override { return true; }
    bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead) override;
    // Within 1000 ms + 10 ms a byte, as on a serial device; a cancelled write fails (ECANCELED).
    bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten) override;
    bool HungUp() const override { return m_hungUp; }

protected:
    // One receive without waiting: the byte count, 0 when nothing waits or the far end has gone.
    std::size_t Receive(char* buffer, std::size_t maxBytes);

    int m_fd = -1;
    bool m_hungUp = false;
    Cancelled m_cancelled; // the opening's, for the waits of writes
};
