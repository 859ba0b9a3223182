#include "RequestLimit.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

struct Limit {
    std::size_t bytesLeft;
    std::chrono::steady_clock::time_point until;
};

thread_local std::optional<Limit> t_limit;

} // namespace

RequestLimit::RequestLimit(std::size_t bytes, std::chrono::steady_clock::duration time)
{
    t_limit = Limit{bytes, std::chrono::steady_clock::now() + time};
}

RequestLimit::~RequestLimit()
{
    t_limit.reset();
}

// This program's recv, taken by the HTTP library in place of the C library's (the executable's
// definition comes first); it reads as the C library's does, within the thread's limit.
extern "C" ssize_t recv(int fd, void* buffer, size_t length, int flags)
{
    Limit* limit = (flags & MSG_PEEK) || !t_limit ? nullptr : &*t_limit;
    if (limit) {
        if (limit->bytesLeft == 0 || std::chrono::steady_clock::now() >= limit->until) {
            errno = ECONNRESET;
            return -1;
        }
        length = std::min(length, limit->bytesLeft);
    }
    const ssize_t n = syscall(SYS_recvfrom, fd, buffer, length, flags, nullptr, nullptr);
    if (limit && n > 0)
        limit->bytesLeft -= static_cast<std::size_t>(n);
    return n;
}
