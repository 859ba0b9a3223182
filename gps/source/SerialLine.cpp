#include "gps/source/SerialLine.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

namespace serial_line {

namespace {

int IoctlRetry(int fd, unsigned long request, termios2* tio)
{
    int rc;
    do {
        rc = ::ioctl(fd, request, tio);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

bool SetFraming(termios2& tio, std::uint8_t byteSize, std::uint8_t parity, std::uint8_t stopBits)
{
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (byteSize < 5 || byteSize > 8 || parity > 4 || (stopBits != 0 && stopBits != 2))
        return false;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= kSizes[byteSize - 5];
    switch (parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    return true;
}

// Drivers may report the rate their divisor really gives; a UART tolerates about 2 %.
bool SpeedMatches(std::uint32_t asked, std::uint32_t got)
{
    const auto diff = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(asked) - got));
    return diff * 50 <= asked;
}

} // namespace

int Configure(int fd, std::uint32_t baud, std::uint8_t byteSize, std::uint8_t parity, std::uint8_t stopBits)
{
    // A rate of 0 would mean "hang up" to the line discipline.
    if (baud == 0)
        return EINVAL;
    termios2 tio{};
    if (IoctlRetry(fd, TCGETS2, &tio) < 0)
        return errno;
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~CRTSCTS;
    tio.c_cflag |= CREAD | CLOCAL | HUPCL;
    if (!SetFraming(tio, byteSize, parity, stopBits))
        return EINVAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    if (IoctlRetry(fd, TCSETS2, &tio) < 0)
        return errno;

    termios2 back{};
    if (IoctlRetry(fd, TCGETS2, &back) < 0)
        return errno;
    const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    if (!SpeedMatches(baud, back.c_ospeed) || (back.c_cflag & framing) != (tio.c_cflag & framing))
        return EINVAL;
    return 0;
}

std::optional<std::uint32_t> ReadSpeed(int fd)
{
    termios2 tio{};
    if (IoctlRetry(fd, TCGETS2, &tio) < 0)
        return std::nullopt;
    return tio.c_ospeed;
}

} // namespace serial_line
