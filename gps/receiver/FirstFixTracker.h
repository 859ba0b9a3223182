#pragma once

#include <cstdint>
#include <optional>

// The wait for a first fix. A wait begins at a start or a reset; after a reset a fix counts only
// once a reading without one has come, since readings the receiver sent before it restarted may
// still arrive. The first fix that counts ends the wait.
class FirstFixTracker {
public:
    // A wait from `since` (a tick or a campaign time, as the caller counts).
    void Begin(std::int64_t since, bool afterReset)
    {
        m_since = since;
        m_awaitNoFix = afterReset;
    }
    // The running wait counts from `since` instead; what it has seen stays.
    void MoveStart(std::int64_t since)
    {
        if (m_since)
            m_since = since;
    }
    // No wait any more.
    void Cancel() { m_since.reset(); }
    // When the wait began; nothing when none is running.
    std::optional<std::int64_t> WaitingSince() const { return m_since; }
    // One reading, with or without a fix: true when it is the first fix that counts (the wait ends).
    bool Observe(bool fix)
    {
        if (!m_since)
            return false;
        if (!fix) {
            m_awaitNoFix = false;
            return false;
        }
        if (m_awaitNoFix)
            return false;
        m_since.reset();
        return true;
    }

private:
    std::optional<std::int64_t> m_since;
    bool m_awaitNoFix = false;
};
