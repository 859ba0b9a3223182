#include "ConnectionThreads.h"

#include <thread>

void ConnectionThreads::enqueue(std::function<void()> fn)
{
    {
        std::unique_lock lock(m_count->mutex);
        m_count->changed.wait(lock, [&] { return m_count->running < m_limit || m_count->stopping; });
        ++m_count->running;
    }
    std::thread([count = m_count, fn = std::move(fn)] {
        fn();
        std::lock_guard lock(count->mutex);
        --count->running;
        count->changed.notify_all();
    }).detach();
}

void ConnectionThreads::shutdown()
{
    std::unique_lock lock(m_count->mutex);
    m_count->changed.wait_for(lock, m_shutdownWait, [&] { return m_count->running == 0; });
}

void ConnectionThreads::Stopping(Count& count)
{
    std::lock_guard lock(count.mutex);
    count.stopping = true;
    count.changed.notify_all();
}
