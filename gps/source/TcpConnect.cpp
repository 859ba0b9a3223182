#include "gps/source/TcpConnect.h"

#include "gps/source/PrintableText.h"
#include "gps/source/SocketWait.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace tcp_connect {

namespace {

using socket_wait::Clock;
using socket_wait::IsCancelled;
using socket_wait::kCancelStep;
using socket_wait::MsLeft;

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

AddrInfoPtr Resolve(const std::string& host, const std::string& port, Clock::time_point deadline,
                    const SourceLink::Cancelled& cancelled, int& rc)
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
    while (!lookup->finished && Clock::now() < deadline && !IsCancelled(cancelled))
        lookup->done.wait_until(lock, std::min(deadline, Clock::now() + kCancelStep));
    if (!lookup->finished) {
        lookup->abandoned = true;
        rc = EAI_AGAIN;
        return {nullptr, &::freeaddrinfo};
    }
    rc = lookup->rc;
    return {lookup->result, &::freeaddrinfo};
}

// Connects a non-blocking socket to one address by the deadline; the socket, or -1 with err set.
int ConnectOne(const addrinfo& ai, Clock::time_point deadline, const SourceLink::Cancelled& cancelled, int& err)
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
    if (!socket_wait::PollUntil(fd, POLLOUT, deadline, cancelled)) {
        err = IsCancelled(cancelled) ? ECANCELED : ETIMEDOUT;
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

} // namespace

int Connect(const NetAddress& address, const SourceLink::Cancelled& cancelled, std::string& error, int& errorCode)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    int rc = 0;
    const AddrInfoPtr addresses = Resolve(address.host, address.port, deadline, cancelled, rc);
    if (!addresses) {
        error = IsCancelled(cancelled)
                    ? std::string(std::strerror(ECANCELED))
                    : "the name \"" + PrintableText(address.host) + "\" does not resolve: " +
                          (rc == EAI_AGAIN && MsLeft(deadline) == 0 ? "the lookup took too long" : ::gai_strerror(rc));
        errorCode = IsCancelled(cancelled) ? ECANCELED : ENXIO;
        return -1;
    }
    int err = ETIMEDOUT;
    int fd = -1;
    for (const addrinfo* ai = addresses.get(); ai && fd < 0 && MsLeft(deadline) > 0 && err != ECANCELED;
         ai = ai->ai_next)
        fd = ConnectOne(*ai, deadline, cancelled, err);
    if (fd < 0) {
        error = std::strerror(err);
        errorCode = err;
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

} // namespace tcp_connect
