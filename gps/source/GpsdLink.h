#pragma once

#include "gps/source/TcpLink.h"

#include <mutex>
#include <string>
#include <vector>

// The NMEA a GPS daemon passes on (gpsd://HOST[:PORT][/DEVICE]). Opening asks the daemon to watch
// and reads its answers (VERSION, DEVICES, WATCH, ERROR): a device the daemon does not have, or a
// daemon with no receiver at all, fails the opening with that reason. During the run the daemon's
// JSON lines are taken out of the bytes; an ERROR among them becomes a notice. The cold start goes
// through the daemon's control socket.
class GpsdLink : public TcpLink {
public:
    // How long the opening waits for the daemon's answers after the connect.
    static constexpr int kAnswerTimeoutMs = 3000;

    // Connects, sends the watch request and reads the answers; false with Error() set.
    bool Open(const NetAddress& address, const Cancelled& cancelled);

    bool Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead) override;
    // Sends through the daemon's control socket: only for a device named in the pin, on the
    // daemon's own machine.
    bool Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten) override;
    std::string TakeNotice() override;

private:
    // The one reading of the daemon's JSON lines among received bytes (a line is kept in m_reply
    // across reads): each whole line goes to `reply`, the other bytes move to the front of `bytes`
    // (`kept` of them). True when `reply` accepted a line: `used` bytes were then looked at.
    bool SeparateReplies(char* bytes, std::size_t count, const std::function<bool(const std::string&)>& reply,
                         std::size_t& used, std::size_t& kept);
    // The daemon's JSON lines taken out of the bytes; the count of bytes kept. An ERROR is kept as
    // the notice.
    std::size_t TakeReplies(char* bytes, std::size_t count);
    // Reads the daemon's answer lines until `done` accepts one, time runs out or the opening is
    // cancelled; NMEA bytes that come after go to m_early. False with Error() set.
    bool ReadAnswers(const std::function<bool(const std::string&)>& done, const Cancelled& cancelled);
    bool FailNoSuchDevice(const Cancelled& cancelled);

    NetAddress m_address;
    bool m_peerIsLocal = false;
    bool m_atLineStart = true;          // the next byte begins a line
    bool m_inReply = false;             // within a JSON line, up to its LF
    std::string m_reply;                // the JSON line so far, bounded
    std::string m_early;                // receiver bytes read while the opening waited for answers
    std::vector<std::string> m_devices; // the daemon's devices from its last DEVICES answer
    std::mutex m_noticeMutex;
    std::string m_notice;
};
