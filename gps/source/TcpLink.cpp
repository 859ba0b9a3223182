#include "gps/source/TcpLink.h"

#include "gps/source/SocketWait.h"
#include "gps/source/TcpConnect.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kWriteTimeoutConstantMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 10;

} // namespace

TcpLink::~TcpLink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TcpLink::Open(const NetAddress& address, const Cancelled& cancelled)
{
    std::string error;
    int code = 0;
    m_cancelled = cancelled;
    m_fd = tcp_connect::Connect(address, cancelled, error, code);
    return m_fd >= 0 || Fail(error, code);
}

std::size_t TcpLink::Receive(char* buffer, std::size_t maxBytes)
{
    if (m_hungUp)
        return 0;
    ssize_t got;
    do {
        got = ::recv(m_fd, buffer, maxBytes, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got > 0)
        return static_cast<std::size_t>(got);
    // 0: the far end closed; an error other than "nothing yet" ends the connection too, with its reason.
    if (got == 0) {
        m_hungUp = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        m_hungUp = true;
        FailRead(std::strerror(errno));
    }
    return 0;
}

bool TcpLink::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = static_cast<std::uint32_t>(Receive(static_cast<char*>(buffer), maxBytes));
    return ReadError().empty();
}

bool TcpLink::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten)
{
    using namespace socket_wait;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutConstantMs) +
                          std::chrono::milliseconds(std::int64_t{kWriteTimeoutPerByteMs} * count);
    int err = 0;
    *bytesWritten =
        static_cast<std::uint32_t>(SendAll(m_fd, static_cast<const char*>(data), count, deadline, err, m_cancelled));
    if (err == 0 || err == ETIMEDOUT)
        return true; // a short count tells that time ran out, as on a serial device
    return Fail(std::strerror(err), err);
}
