#include "gps/source/SerialLink.h"

#include "gps/source/PrintableText.h"
#include "gps/source/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

constexpr int kWriteTimeoutConstantMs = 1000;
constexpr int kWriteTimeoutPerByteMs = 10;

// Modem-line and purge calls fail on pseudo-terminals; their results are ignored.
void SetModemLines(int fd, bool raise)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &lines);
}

void PurgeBuffers(int fd)
{
    (void)::tcflush(fd, TCIOFLUSH);
}

int OpenRetry(const char* path)
{
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// TIOCEXCL keeps other programs out (root is exempt); the lock keeps out our own second open
// even when running as root. Sets `wasExclusive` when another opener had made the terminal
// exclusive already, so that the release leaves that mode in place.
int TakeExclusive(int fd, bool& wasExclusive)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return errno == EWOULDBLOCK ? EBUSY : errno;
    int exclusive = 0;
    wasExclusive = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    if (::ioctl(fd, TIOCEXCL) < 0)
        return errno;
    return 0;
}

// A terminal whose far end stays open (a pseudo-terminal, a pty bridge) keeps its exclusive mode
// after the last close, and then only root could open it again: clear the mode before closing.
void ReleaseAndClose(int fd, bool wasExclusive)
{
    if (!wasExclusive)
        (void)::ioctl(fd, TIOCNXCL);
    (void)::flock(fd, LOCK_UN);
    ::close(fd); // close is not retried on Linux
}

} // namespace

SerialLink::~SerialLink()
{
    if (m_fd < 0)
        return;
    SetModemLines(m_fd, false);
    PurgeBuffers(m_fd);
    ReleaseAndClose(m_fd, m_bFoundExclusive);
}

bool SerialLink::FailWith(const std::string& subject, int err)
{
    return Fail(PrintableText(subject) + ": " + std::strerror(err), err);
}

bool SerialLink::Open(const std::string& path, std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
                      std::uint8_t stopBits)
{
    if (baudRate == 0)
        return FailWith(path, EINVAL);
    const int fd = OpenRetry(path.c_str());
    if (fd < 0)
        return FailWith(path, errno);
    bool wasExclusive = false;
    int err = TakeExclusive(fd, wasExclusive);
    if (err == 0)
        err = serial_line::Configure(fd, baudRate, byteSize, parity, stopBits);
    if (err != 0) {
        ReleaseAndClose(fd, wasExclusive);
        return FailWith(path, err);
    }
    PurgeBuffers(fd);
    SetModemLines(fd, true);
    m_fd = fd;
    m_bFoundExclusive = wasExclusive;
    m_path = path;
    return true;
}

bool SerialLink::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    ssize_t n;
    do {
        n = ::read(m_fd, buffer, maxBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        return err == EAGAIN || err == EWOULDBLOCK || FailRead(PrintableText(m_path) + ": " + std::strerror(err));
    }
    // Nothing read: a terminal that was hung up (a USB receiver pulled out, a pseudo-terminal whose
    // other end closed) reads as nothing too, and only poll tells it; its I/O fails from now on.
    if (n == 0) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
            return FailRead(PrintableText(m_path) + ": " + std::strerror(EIO));
    }
    *bytesRead = static_cast<std::uint32_t>(n);
    return true;
}

bool SerialLink::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten)
{
    *bytesWritten = 0;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutConstantMs) +
                          std::chrono::milliseconds(std::int64_t{kWriteTimeoutPerByteMs} * count);
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            *bytesWritten = done;
            return FailWith("write", errno);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            *bytesWritten = done;
            return FailWith("write", EIO);
        }
    }
    *bytesWritten = done;
    return true;
}
