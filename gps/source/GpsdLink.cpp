#include "gps/source/GpsdLink.h"

#include "gps/source/GpsdControl.h"
#include "gps/source/PrintableText.h"
#include "gps/source/SocketWait.h"
#include "gps/source/TcpConnect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

using socket_wait::Clock;

// A JSON line longer than this is kept only in part: the daemon's answers are far shorter.
constexpr std::size_t kMaxReplyBytes = 16 * 1024;

std::string WatchRequest(const NetAddress& address)
{
    std::string request = R"(?WATCH={"enable":true,"nmea":true)";
    if (!address.device.empty())
        request += R"(,"device":")" + address.device + '"';
    return request + "}\n";
}

// The string values of "key" in a JSON line, in order, with \" and \\ undone.
std::vector<std::string> JsonStrings(std::string_view line, std::string_view key)
{
    std::vector<std::string> values;
    const std::string pattern = "\"" + std::string(key) + "\":\"";
    for (std::size_t at = line.find(pattern); at != std::string_view::npos; at = line.find(pattern, at)) {
        at += pattern.size();
        std::string value;
        for (; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            value += line[at];
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::string JsonClass(std::string_view line)
{
    const auto values = JsonStrings(line, "class");
    return values.empty() ? std::string() : values.front();
}

std::string Listed(const std::vector<std::string>& devices)
{
    std::string text;
    for (const std::string& device : devices)
        text += (text.empty() ? "" : ", ") + PrintableText(device);
    return text;
}

} // namespace

bool GpsdLink::Open(const NetAddress& address, const Cancelled& cancelled)
{
    m_address = address;
    if (!TcpLink::Open(address, cancelled))
        return false;
    m_peerIsLocal = tcp_connect::IsLoopbackPeer(m_fd);
    const std::string request = WatchRequest(address);
    int err = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    if (socket_wait::SendAll(m_fd, request.data(), request.size(), deadline, err) != request.size())
        return Fail(std::string("the watch request did not go out: ") + std::strerror(err), err);

    std::string error; // the daemon's ERROR answer, if it gave one
    bool watching = false;
    if (!ReadAnswers(
            [&](const std::string& line) {
                const std::string kind = JsonClass(line);
                if (kind == "DEVICES")
                    m_devices = JsonStrings(line, "path");
                if (kind == "ERROR") {
                    const auto message = JsonStrings(line, "message");
                    error = message.empty() ? "no reason given" : message.front();
                }
                watching = kind == "WATCH";
                return watching || kind == "ERROR";
            },
            cancelled))
        return false;
    if (!error.empty()) {
        if (!address.device.empty())
            return FailNoSuchDevice(cancelled);
        return Fail("gpsd refused the watch request: " + PrintableText(error), EPROTO);
    }
    if (!address.device.empty() && std::find(m_devices.begin(), m_devices.end(), address.device) == m_devices.end())
        return FailNoSuchDevice(cancelled);
    if (m_devices.empty())
        return Fail("the daemon has no receiver", ENODEV);
    return true;
}

bool GpsdLink::FailNoSuchDevice(const Cancelled& cancelled)
{
    // The daemon's list of devices, asked for when the watch request was refused.
    const std::string ask = "?DEVICES;\n";
    int err = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    if (socket_wait::SendAll(m_fd, ask.data(), ask.size(), deadline, err) == ask.size())
        ReadAnswers(
            [&](const std::string& line) {
                if (JsonClass(line) != "DEVICES")
                    return false;
                m_devices = JsonStrings(line, "path");
                return true;
            },
            cancelled);
    const std::string device = PrintableText(m_address.device);
    if (m_devices.empty())
        return Fail("no such device " + device + ": the daemon has no receiver", ENODEV);
    return Fail("no such device " + device + ": the daemon has " + Listed(m_devices), ENODEV);
}

bool GpsdLink::ReadAnswers(const std::function<bool(const std::string&)>& done, const Cancelled& cancelled)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    bool finished = false;
    char buffer[4096];
    while (!finished) {
        if (cancelled && cancelled())
            return Fail(std::strerror(ECANCELED), ECANCELED);
        if (socket_wait::MsLeft(deadline) == 0)
            return Fail("the daemon did not answer the watch request", ETIMEDOUT);
        socket_wait::PollUntil(m_fd, POLLIN, deadline, cancelled);
        const std::size_t got = Receive(buffer, sizeof buffer);
        if (m_hungUp)
            return Fail("the daemon closed the connection", ECONNRESET);
        // The bytes after the awaited answer are left for Read, as are the receiver's.
        std::size_t used = 0;
        std::size_t kept = 0;
        finished = SeparateReplies(buffer, got, done, used, kept);
        m_early.append(buffer, kept);
        m_early.append(buffer + used, got - used);
    }
    return true;
}

bool GpsdLink::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    char* bytes = static_cast<char*>(buffer);
    if (!m_early.empty()) {
        const std::size_t count = std::min<std::size_t>(m_early.size(), maxBytes);
        std::memcpy(bytes, m_early.data(), count);
        const std::size_t kept = TakeReplies(bytes, count);
        m_early.erase(0, count);
        *bytesRead = static_cast<std::uint32_t>(kept);
        return true;
    }
    // Bytes that are all the daemon's replies read as nothing; a few more receives find the rest.
    for (int reads = 0; reads < 8; ++reads) {
        const std::size_t got = Receive(bytes, maxBytes);
        const std::size_t kept = TakeReplies(bytes, got);
        if (kept > 0 || got < maxBytes) {
            *bytesRead = static_cast<std::uint32_t>(kept);
            return ReadError().empty();
        }
    }
    return ReadError().empty();
}

bool GpsdLink::SeparateReplies(char* bytes, std::size_t count, const std::function<bool(const std::string&)>& reply,
                               std::size_t& used, std::size_t& kept)
{
    // NMEA lines begin with '$' or '!', the daemon's JSON objects with '{'; each ends with LF.
    kept = 0;
    bool stopped = false;
    for (used = 0; used < count && !stopped;) {
        const char c = bytes[used++];
        if (m_atLineStart)
            m_inReply = c == '{';
        m_atLineStart = c == '\n';
        if (!m_inReply) {
            bytes[kept++] = c;
        } else if (c != '\n') {
            if (m_reply.size() < kMaxReplyBytes)
                m_reply += c;
        } else {
            stopped = reply(m_reply);
            m_reply.clear();
        }
    }
    return stopped;
}

std::size_t GpsdLink::TakeReplies(char* bytes, std::size_t count)
{
    std::size_t used = 0;
    std::size_t kept = 0;
    SeparateReplies(
        bytes, count,
        [this](const std::string& line) {
            if (JsonClass(line) == "ERROR") {
                const auto message = JsonStrings(line, "message");
                std::lock_guard lock(m_noticeMutex);
                m_notice = "gpsd: " + PrintableText(message.empty() ? line : message.front());
            }
            return false;
        },
        used, kept);
    return kept;
}

std::string GpsdLink::TakeNotice()
{
    std::lock_guard lock(m_noticeMutex);
    return std::exchange(m_notice, std::string());
}

bool GpsdLink::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten)
{
    *bytesWritten = 0;
    if (m_address.device.empty())
        return Fail("gpsd passes bytes on to a receiver only when the pin names its device, as in "
                    "gpsd://localhost:2947/dev/ttyACM0",
                    EDESTADDRREQ);
    if (!m_peerIsLocal)
        return Fail("gpsd takes bytes for a receiver only on its control socket, which is reachable on the "
                    "daemon's own machine; this daemon runs on " +
                        PrintableText(m_address.host),
                    EREMOTE);
    std::string error;
    int code = 0;
    if (!gpsd_control::SendToDevice(m_address.device, std::string_view(static_cast<const char*>(data), count),
                                    m_cancelled, error, code))
        return Fail(error, code);
    *bytesWritten = count;
    return true;
}
