/*
 * A mutex-guarded flag lets one waiter through per signal; Sets repeated before a Wait merge into
 * one.
 */
#include "platform/core/AutoResetEvent.h"

namespace platform {

AutoResetEvent::AutoResetEvent(bool initiallySignalled) : m_bSignalled(initiallySignalled) {}

void AutoResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_bSignalled = true;
    }
    m_cv.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_bSignalled = false;
}

void AutoResetEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate catches a Set made before this wait and ignores spurious wakeups.
    m_cv.wait(lock, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

} // namespace platform
