#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

// An auto-reset event: Wait returns once the event is signalled and resets it again.
class AutoResetEvent {
public:
    explicit AutoResetEvent(bool initiallySignalled);
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    void Reset();
    // Blocks until signalled, then consumes the signal.
    void Wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled;
};

} // namespace platform
