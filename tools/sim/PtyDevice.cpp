#include "PtyDevice.h"

#include "LineSpeed.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

PtyDevice::~PtyDevice()
{
    Close();
}

bool PtyDevice::Open(unsigned baud, std::string& error)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0) {
        error = SystemError("cannot create a pseudo-terminal");
        return false;
    }
    const char* name = nullptr;
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || (name = ptsname(m_master)) == nullptr) {
        error = SystemError("cannot prepare the pseudo-terminal");
        Close();
        return false;
    }
    m_path = name;
    m_slave = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0) {
        error = SystemError("cannot open " + m_path);
        Close();
        return false;
    }
    // Raw from the start: no echo of the receiver's own output, no line editing of commands.
    termios t{};
    if (tcgetattr(m_slave, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(m_slave, TCSANOW, &t);
    }
    if (!SetLineSpeed(m_slave, baud)) {
        error = SystemError("cannot set the line speed of " + m_path);
        Close();
        return false;
    }
    return true;
}

bool PtyDevice::MakeLink(const std::string& path, std::string& error)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = "refusing to replace " + path + ": it exists and is not a symbolic link";
            return false;
        }
        if (unlink(path.c_str()) != 0) {
            error = SystemError("cannot remove the old link " + path);
            return false;
        }
    }
    if (symlink(m_path.c_str(), path.c_str()) != 0) {
        error = SystemError("cannot create the link " + path);
        return false;
    }
    m_link = path;
    return true;
}

void PtyDevice::DropUnread()
{
    tcflush(m_slave, TCIFLUSH);
}

void PtyDevice::Close()
{
    if (!m_link.empty()) {
        // Leave the link alone if someone has pointed it elsewhere meanwhile.
        char target[4096];
        const ssize_t n = readlink(m_link.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == m_path)
            unlink(m_link.c_str());
        m_link.clear();
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

} // namespace sim
