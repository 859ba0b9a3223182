#pragma once

#include "gps/NetAddress.h"

#include <cstdint>
#include <string>

// An open network source: a TCP connection to a receiver's server, or to a GPS daemon that was
// asked to pass on its NMEA. Reads and writes behave as on a serial device: reads return at once
// with what has arrived, a connection the far end closed reads as a silent receiver. The daemon's
// own JSON replies are dropped, never passed on as receiver output. Plain POSIX sockets.
class NetSource {
public:
    // A connection attempt, name lookup aside, gives up after this long.
    static constexpr int kConnectTimeoutMs = 3000;

    NetSource() = default;
    NetSource(const NetSource&) = delete;
    NetSource& operator=(const NetSource&) = delete;
    ~NetSource();

    // Connects (and for a daemon sends the watch request). On failure returns false with the reason
    // in error and errorCode (an errno value) and holds no socket.
    bool Open(const NetAddress& address, std::string& error, int& errorCode);
    int Handle() const { return m_fd; }

    // As CSerialCom::Read: at once, possibly 0 bytes; 0 bytes too once the far end has closed.
    bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead);
    // tcp://: the bytes go to the connection, within 1000 ms + 10 ms a byte. gpsd://: the daemon
    // sends them to its device through its control socket; false with the reason in error when
    // that cannot be done (no device in the pin, a daemon on another machine, no access to the
    // socket, a refusal).
    bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten, std::string& error, int& errorCode);

private:
    bool WriteToConnection(const char* data, std::uint32_t count, std::uint32_t* bytesWritten, std::string& error,
                           int& errorCode);
    bool WriteThroughDaemon(const char* data, std::uint32_t count, std::uint32_t* bytesWritten, std::string& error,
                            int& errorCode);
    // Drops the daemon's JSON lines from the bytes in place; returns the count kept.
    std::size_t DropDaemonReplies(char* bytes, std::size_t count);

    NetAddress m_address;
    int m_fd = -1;
    bool m_bPeerIsLocal = false; // connected to a loopback address
    bool m_bAtLineStart = true;  // the next byte begins a line
    bool m_bInReply = false;     // dropping a JSON line up to its LF
};
