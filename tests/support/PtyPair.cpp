#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Appends what the master end can read within `waitMs`.
void ReadAvailable(int master, int waitMs, std::string& into)
{
    pollfd pfd{master, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0)
        return;
    char buf[256];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
}

} // namespace

PtyPair::PtyPair()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0) {
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) == 0)
            m_slavePath = name;
    }
}

PtyPair::~PtyPair()
{
    CloseMaster();
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

bool PtyPair::Send(std::string_view bytes) const
{
    return SendSome(bytes) == bytes.size();
}

std::size_t PtyPair::SendSome(std::string_view bytes) const
{
    const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool PtyPair::SendAll(std::string_view bytes, std::chrono::milliseconds limit) const
{
    const auto end = Clock::now() + limit;
    while (!bytes.empty() && Clock::now() < end) {
        const std::size_t n = SendSome(bytes);
        if (n > 0) {
            bytes.remove_prefix(n);
        } else {
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 50);
        }
    }
    return bytes.empty();
}

std::string PtyPair::Receive(std::size_t count, std::chrono::milliseconds limit) const
{
    std::string got;
    const auto end = Clock::now() + limit;
    while (got.size() < count && Clock::now() < end)
        ReadAvailable(m_master, 50, got);
    return got;
}

std::string PtyPair::ReceiveFor(std::chrono::milliseconds duration) const
{
    std::string got;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        ReadAvailable(m_master, 20, got);
    return got;
}
