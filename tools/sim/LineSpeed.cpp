// termios2 lives in <asm/termbits.h>, which clashes with <termios.h>: keep this unit apart.
#include "LineSpeed.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace sim {

namespace {

bool ReadTermios2(int fd, termios2& t)
{
    int rc;
    do
        rc = ioctl(fd, TCGETS2, &t);
    while (rc < 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

unsigned LineSpeed(int fd)
{
    termios2 t{};
    if (!ReadTermios2(fd, t))
        return 0;
    return t.c_ospeed;
}

bool SetLineSpeed(int fd, unsigned baud)
{
    termios2 t{};
    if (!ReadTermios2(fd, t))
        return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = baud;
    t.c_ispeed = baud;
    int rc;
    do
        rc = ioctl(fd, TCSETS2, &t);
    while (rc < 0 && errno == EINTR);
    return rc == 0 && LineSpeed(fd) == baud;
}

} // namespace sim
