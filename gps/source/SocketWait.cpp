#include "gps/source/SocketWait.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace socket_wait {

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool IsCancelled(const Cancelled& cancelled)
{
    return cancelled && cancelled();
}

short PollUntil(int fd, short events, Clock::time_point deadline, const Cancelled& cancelled)
{
    for (;;) {
        if (IsCancelled(cancelled))
            return 0;
        const int left = MsLeft(deadline);
        const int step = cancelled ? std::min(left, static_cast<int>(kCancelStep.count())) : left;
        pollfd pfd{fd, events, 0};
        const int rc = ::poll(&pfd, 1, step);
        if (rc > 0)
            return pfd.revents;
        if ((rc == 0 && step == left) || (rc < 0 && errno != EINTR))
            return 0;
    }
}

std::size_t SendAll(int fd, const char* data, std::size_t count, Clock::time_point deadline, int& err,
                    const Cancelled& cancelled)
{
    std::size_t done = 0;
    err = 0;
    while (done < count) {
        const ssize_t n = ::send(fd, data + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            err = errno;
            break;
        }
        if (MsLeft(deadline) == 0 || PollUntil(fd, POLLOUT, deadline, cancelled) == 0) {
            err = IsCancelled(cancelled) ? ECANCELED : ETIMEDOUT;
            break;
        }
    }
    return done;
}

} // namespace socket_wait
