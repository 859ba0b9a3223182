#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Whether the terminal at `path` is in exclusive mode, which keeps every opener but root out.
// Root opens it regardless and then asks the terminal itself, so a test running as root sees
// what an ordinary user would meet; an ordinary user meets the refusal.
inline bool IsLeftExclusive(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    int exclusive = 0;
    const bool asked = ::ioctl(fd, TIOCGEXCL, &exclusive) == 0;
    ::close(fd);
    return asked && exclusive != 0;
}
