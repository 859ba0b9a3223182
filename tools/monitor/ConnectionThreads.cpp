/*
 * Runs each queued task on its own detached thread and keeps one count of them under a mutex,
 * watched both by the wait for a free place and by the final wait for zero.
 */
#include "ConnectionThreads.h"

#include "RequestLimit.h"

#include <thread>

void ConnectionThreads::enqueue(std::function<void()> fn)
{
    {
        std::unique_lock lock(m_count->mutex);
        m_count->changed.wait(lock, [&] { return m_count->running < m_limits.connections || m_count->stopping; });
        ++m_count->running;
    }
    // The thread holds its own reference to the count, so one that outlives this queue can still
    // count itself down.
    std::thread([count = m_count, limits = m_limits, fn = std::move(fn)] {
        {
            const RequestLimit limit(limits.requestBytes, limits.requestTime);
            fn();
        }
        std::lock_guard lock(count->mutex);
        --count->running;
        count->changed.notify_all();
    }).detach();
}

void ConnectionThreads::shutdown()
{
    std::unique_lock lock(m_count->mutex);
    m_count->changed.wait_for(lock, m_limits.shutdownWait, [&] { return m_count->running == 0; });
}

void ConnectionThreads::Stopping(Count& count)
{
    std::lock_guard lock(count.mutex);
    count.stopping = true;
    count.changed.notify_all();
}
