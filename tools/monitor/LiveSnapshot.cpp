/*
 * Passes the newest JSON and metrics texts from a publisher to its readers: one mutex guards the
 * texts, their version and the stop flag, and a condition variable wakes those who wait for a
 * newer version.
 */
#include "LiveSnapshot.h"

void LiveSnapshot::Publish(std::string json, std::string metrics)
{
    {
        std::lock_guard lock(m_mutex);
        m_texts.json = std::move(json);
        m_texts.metrics = std::move(metrics);
        ++m_texts.version;
    }
    m_changed.notify_all();
}

LiveSnapshot::Texts LiveSnapshot::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_texts;
}

LiveSnapshot::Texts LiveSnapshot::WaitNewer(std::uint64_t version, std::chrono::steady_clock::time_point until) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested before sleeping too, so a state published before this call is
    // returned at once.
    m_changed.wait_until(lock, until, [&] { return m_stopped || m_texts.version > version; });
    return m_texts;
}

void LiveSnapshot::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool LiveSnapshot::Stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}
