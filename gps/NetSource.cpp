#include "gps/NetSource.h"

#include "gps/GpsdControl.h"
#include "gps/SocketWait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using socket_wait::Clock;
using socket_wait::MsLeft;
using socket_wait::PollUntil;
using socket_wait::SendAll;

constexpr int kWriteTimeoutConstantMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 10;
// Reads in a row that may bring nothing but the daemon's replies before Read returns empty-handed.
constexpr int kMaxReplyOnlyReads = 8;

// A name lookup that the caller stops waiting for at the deadline; a lookup still running then
// finishes on its own thread and frees its result itself.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int rc = 0;
    addrinfo* result = nullptr;
};

using AddrInfoPtr = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

AddrInfoPtr Resolve(const std::string& host, const std::string& port, Clock::time_point deadline, int& rc)
{
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo* result = nullptr;
            const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &result);
            std::lock_guard lock(lookup->mutex);
            if (lookup->abandoned) {
                if (result)
                    ::freeaddrinfo(result);
                return;
            }
            lookup->rc = status;
            lookup->result = result;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        rc = EAI_AGAIN;
        return {nullptr, &::freeaddrinfo};
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        rc = EAI_AGAIN;
        return {nullptr, &::freeaddrinfo};
    }
    rc = lookup->rc;
    return {lookup->result, &::freeaddrinfo};
}

// Connects a non-blocking socket to one address by the deadline; the socket, or -1 with err set.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, int& err)
{
    const int fd = ::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, ai.ai_addr, ai.ai_addrlen) == 0)
        return fd;
    if (errno != EINPROGRESS && errno != EINTR) {
        err = errno;
        ::close(fd);
        return -1;
    }
    if (PollUntil(fd, POLLOUT, deadline) == 0) {
        err = ETIMEDOUT;
        ::close(fd);
        return -1;
    }
    int soError = 0;
    socklen_t length = sizeof soError;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0)
        soError = errno;
    if (soError != 0) {
        err = soError;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsLoopbackPeer(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) < 0)
        return false;
    if (peer.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&in6) || (IN6_IS_ADDR_V4MAPPED(&in6) && in6.s6_addr[12] == 127);
    }
    return false;
}

std::string WatchRequest(const NetAddress& address)
{
    std::string request = R"(?WATCH={"enable":true,"nmea":true)";
    if (!address.device.empty())
        request += R"(,"device":")" + address.device + '"';
    return request + "}\n";
}

} // namespace

NetSource::~NetSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool NetSource::Open(const NetAddress& address, std::string& error, int& errorCode)
{
    m_address = address;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    int rc = 0;
    const AddrInfoPtr addresses = Resolve(address.host, address.port, deadline, rc);
    if (!addresses) {
        error = "the name \"" + address.host + "\" does not resolve: " +
                (rc == EAI_AGAIN && MsLeft(deadline) == 0 ? "the lookup took too long" : ::gai_strerror(rc));
        errorCode = ENXIO;
        return false;
    }
    int err = ETIMEDOUT;
    for (const addrinfo* ai = addresses.get(); ai && m_fd < 0 && MsLeft(deadline) > 0; ai = ai->ai_next)
        m_fd = ConnectOne(*ai, deadline, err);
    if (m_fd < 0) {
        error = std::strerror(err);
        errorCode = err;
        return false;
    }
    m_bPeerIsLocal = IsLoopbackPeer(m_fd);
    if (address.kind == NetAddress::Kind::Gpsd) {
        const std::string request = WatchRequest(address);
        const std::size_t sent = SendAll(m_fd, request.data(), request.size(), deadline, err);
        if (sent != request.size()) {
            error = std::string("the watch request did not go out: ") + std::strerror(err);
            errorCode = err;
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
    }
    return true;
}

bool NetSource::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    if (m_fd < 0)
        return false;
    char* bytes = static_cast<char*>(buffer);
    for (int reads = 0; reads < kMaxReplyOnlyReads; ++reads) {
        ssize_t got;
        do {
            got = ::recv(m_fd, bytes, maxBytes, MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        // 0: the far end has closed, which reads as a receiver that has gone silent.
        if (got == 0)
            return true;
        const std::size_t kept = m_address.kind == NetAddress::Kind::Gpsd
                                     ? DropDaemonReplies(bytes, static_cast<std::size_t>(got))
                                     : static_cast<std::size_t>(got);
        if (kept > 0 || static_cast<std::uint32_t>(got) < maxBytes) {
            *bytesRead = static_cast<std::uint32_t>(kept);
            return true;
        }
    }
    return true;
}

std::size_t NetSource::DropDaemonReplies(char* bytes, std::size_t count)
{
    // NMEA lines begin with '$' or '!', the daemon's JSON objects with '{'; each ends with LF.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (m_bAtLineStart)
            m_bInReply = c == '{';
        if (!m_bInReply)
            bytes[kept++] = c;
        m_bAtLineStart = c == '\n';
    }
    return kept;
}

bool NetSource::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten, std::string& error,
                      int& errorCode)
{
    *bytesWritten = 0;
    if (m_fd < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    return m_address.kind == NetAddress::Kind::Tcp ? WriteToConnection(bytes, count, bytesWritten, error, errorCode)
                                                   : WriteThroughDaemon(bytes, count, bytesWritten, error, errorCode);
}

bool NetSource::WriteToConnection(const char* data, std::uint32_t count, std::uint32_t* bytesWritten,
                                  std::string& error, int& errorCode)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutConstantMs) +
                          std::chrono::milliseconds(std::int64_t{kWriteTimeoutPerByteMs} * count);
    int err = 0;
    *bytesWritten = static_cast<std::uint32_t>(SendAll(m_fd, data, count, deadline, err));
    if (err == 0 || err == ETIMEDOUT)
        return true; // a short count tells that time ran out, as on a serial device
    error = std::strerror(err);
    errorCode = err;
    return false;
}

bool NetSource::WriteThroughDaemon(const char* data, std::uint32_t count, std::uint32_t* bytesWritten,
                                   std::string& error, int& errorCode)
{
    if (m_address.device.empty()) {
        error = "gpsd passes bytes on to a receiver only when the pin names its device, as in "
                "gpsd://localhost:2947/dev/ttyACM0";
        errorCode = EDESTADDRREQ;
        return false;
    }
    if (!m_bPeerIsLocal) {
        error = "gpsd takes bytes for a receiver only on its control socket, which is reachable on the daemon's "
                "own machine; this daemon runs on " +
                m_address.host;
        errorCode = EREMOTE;
        return false;
    }
    if (!gpsd_control::SendToDevice(m_address.device, std::string_view(data, count), error, errorCode))
        return false;
    *bytesWritten = count;
    return true;
}
