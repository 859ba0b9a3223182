#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

// Waiting on non-blocking sockets with a deadline, retrying on EINTR. A wait given a Cancelled
// asks it every kCancelStep and gives up as soon as it says so.
namespace socket_wait {

using Clock = std::chrono::steady_clock;
// True gives the wait up.
using Cancelled = std::function<bool()>;

inline constexpr auto kCancelStep = std::chrono::milliseconds(50);

// Milliseconds until the deadline, 0 once it has passed.
int MsLeft(Clock::time_point deadline);
// Whether the caller's Cancelled, if any, says to give up.
bool IsCancelled(const Cancelled& cancelled);
// Waits for the events on fd until the deadline; the revents, 0 when time ran out or the wait
// was cancelled.
short PollUntil(int fd, short events, Clock::time_point deadline, const Cancelled& cancelled = {});
// Sends all bytes by the deadline; the count sent, with err set (ETIMEDOUT when time ran out,
// ECANCELED when the send was cancelled) when not all went. Never raises SIGPIPE.
std::size_t SendAll(int fd, const char* data, std::size_t count, Clock::time_point deadline, int& err,
                    const Cancelled& cancelled = {});

} // namespace socket_wait
