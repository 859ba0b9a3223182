#include "RequestLimit.h"

#include <dlfcn.h>
#include <sys/socket.h>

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
// definition comes first); it hands each read on to the next recv (the C library's, or a
// sanitizer's), within the thread's limit.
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
    using Recv = ssize_t (*)(int, void*, size_t, int);
    static const auto next = reinterpret_cast<Recv>(dlsym(RTLD_NEXT, "recv"));
    const ssize_t n = next(fd, buffer, length, flags);
    if (limit && n > 0)
        limit->bytesLeft -= static_cast<std::size_t>(n);
    return n;
}
