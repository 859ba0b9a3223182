#pragma once

#include <chrono>
#include <cstddef>

// Waiting on non-blocking sockets with a deadline, retrying on EINTR.
namespace socket_wait {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, 0 once it has passed.
int MsLeft(Clock::time_point deadline);
// Waits for the events on fd until the deadline; the revents, 0 when time ran out.
short PollUntil(int fd, short events, Clock::time_point deadline);
// Sends all bytes by the deadline; the count sent, with err set (ETIMEDOUT when time ran out)
// when not all went. Never raises SIGPIPE.
std::size_t SendAll(int fd, const char* data, std::size_t count, Clock::time_point deadline, int& err);

} // namespace socket_wait
