#pragma once

#include "platform/core/MessageTarget.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

// A message target that keeps every posted message, in order, and lets a test wait for one.
class MessageRecorder : public platform::MessageTarget {
public:
    struct Message {
        std::uint32_t message;
        std::uintptr_t wParam;
        bool operator==(const Message&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Message& m)
        {
            return os << (m.message == 0x07FD ? "notify " : m.message == 0x07FE ? "silent " : "message ") << m.wParam;
        }
    };

    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (onPost)
            onPost(message, wParam);
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back({message, wParam});
            if (lParam != 0)
                m_nonZeroLParam = true;
        }
        m_cv.notify_all();
    }

    std::vector<Message> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    bool SawNonZeroLParam() const
    {
        std::lock_guard lock(m_mutex);
        return m_nonZeroLParam;
    }

    // Waits until a posted message matches; the limit only keeps a broken run from hanging.
    bool WaitFor(Message wanted, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, limit, [&] {
            for (const Message& m : m_messages)
                if (m == wanted)
                    return true;
            return false;
        });
    }

    // Called on the posting thread before a message is stored.
    std::function<void(std::uint32_t, std::uintptr_t)> onPost;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Message> m_messages;
    bool m_nonZeroLParam = false;
};
