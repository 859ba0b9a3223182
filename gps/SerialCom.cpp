#include "gps/SerialCom.h"

#include "gps/NetSource.h"
#include "gps/SerialLine.h"
#include "platform/core/CodePage.h"
#include "platform/core/PortResolver.h"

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

CSerialCom::CSerialCom() = default;

CSerialCom::~CSerialCom()
{
    Close();
}

bool CSerialCom::Fail(const std::string& subject, int err)
{
    m_nLastErrno = err;
    m_strLastError = subject + ": " + std::strerror(err);
    return false;
}

bool CSerialCom::Open(std::u16string_view portName, std::uint32_t baudRate, const SerialFraming& framing)
{
    if (m_hCom != kInvalidHandle)
        Close();

    const std::string path = platform::ResolvePortPath(portName);
    if (path.empty()) {
        m_nLastErrno = ENODEV;
        m_strLastError = platform::WideToLocal(portName) + " no device is assigned to this port name";
        return false;
    }
    if (IsNetAddress(path))
        return OpenNetSource(path);
    if (baudRate == 0)
        return Fail(path, EINVAL);

    const int fd = OpenRetry(path.c_str());
    if (fd < 0)
        return Fail(path, errno);
    bool wasExclusive = false;
    int err = TakeExclusive(fd, wasExclusive);
    if (err == 0)
        err = serial_line::Configure(fd, baudRate, framing.byteSize, framing.parity, framing.stopBits);
    if (err != 0) {
        ReleaseAndClose(fd, wasExclusive);
        return Fail(path, err);
    }

    PurgeBuffers(fd);
    SetModemLines(fd, true);
    m_hCom = fd;
    m_bFoundExclusive = wasExclusive;
    m_nLastErrno = 0;
    m_strLastError.clear();
    return true;
}

void CSerialCom::Close()
{
    if (m_hCom == kInvalidHandle)
        return;
    if (m_pNetSource) {
        CloseNetSource();
        return;
    }
    SetModemLines(m_hCom, false);
    PurgeBuffers(m_hCom);
    ReleaseAndClose(m_hCom, m_bFoundExclusive);
    m_hCom = kInvalidHandle;
}

std::string_view CSerialCom::AccessHint() const
{
    return m_nLastErrno == EACCES ? "Serial ports usually need membership in the \"dialout\" group." : "";
}

bool CSerialCom::Read(void* buffer, std::uint32_t maxBytes, std::uint32_t* bytesRead)
{
    *bytesRead = 0;
    if (m_hCom == kInvalidHandle)
        return false;
    if (m_pNetSource)
        return m_pNetSource->Read(buffer, maxBytes, bytesRead);
    ssize_t n;
    do {
        n = ::read(m_hCom, buffer, maxBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    *bytesRead = static_cast<std::uint32_t>(n);
    return true;
}

bool CSerialCom::Write(const void* data, std::uint32_t count, std::uint32_t* bytesWritten)
{
    *bytesWritten = 0;
    if (m_hCom == kInvalidHandle)
        return false;
    if (m_pNetSource) {
        std::string error;
        int err = 0;
        if (m_pNetSource->Write(data, count, bytesWritten, error, err))
            return true;
        m_nLastErrno = err;
        m_strLastError = error;
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutConstantMs) +
                          std::chrono::milliseconds(std::int64_t{kWriteTimeoutPerByteMs} * count);
    const auto* bytes = static_cast<const char*>(data);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_hCom, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            *bytesWritten = done;
            return Fail("write", errno);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd pfd{m_hCom, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left)) > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            *bytesWritten = done;
            return Fail("write", EIO);
        }
    }
    *bytesWritten = done;
    return true;
}

bool CSerialCom::OpenNetSource(const std::string& address)
{
    std::string error;
    const auto parsed = ParseNetAddress(address, error);
    if (!parsed) {
        m_nLastErrno = EINVAL;
        m_strLastError = address + ": " + error;
        return false;
    }
    auto source = std::make_unique<NetSource>();
    int err = 0;
    if (!source->Open(*parsed, error, err)) {
        m_nLastErrno = err;
        m_strLastError = address + ": " + error;
        return false;
    }
    m_pNetSource = std::move(source);
    m_hCom = m_pNetSource->Handle();
    m_nLastErrno = 0;
    m_strLastError.clear();
    return true;
}

void CSerialCom::CloseNetSource()
{
    m_pNetSource.reset(); // closes the connection
    m_hCom = kInvalidHandle;
}
