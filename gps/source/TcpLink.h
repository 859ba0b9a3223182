#pragma once

#include "gps/source/NetAddress.h"
#include "gps/source/SourceLink.h"

#include <string>

// The bytes a server sends over TCP as they come (tcp://HOST:PORT); the cold start goes back over
// the connection. The far end closing the connection is a hang-up.
class TcpLink : public SourceLink {
public:
    TcpLink() = default;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;
    ~TcpLink() override;

    // Connects; false with Error() set when it cannot. `cancelled` is asked during the connect and
    // later while a write waits on the network.
    bool Open(const NetAddress& address, const Cancelled& cancelled);

    int Handle() const override { return m_fd; }
    bool IsNetwork() const override { return true; }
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
