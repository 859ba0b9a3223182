#pragma once

#include "platform/core/MessageTarget.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// Posted messages kept in posting order until the main thread takes them.
class MessageQueue : public platform::MessageTarget {
public:
    struct Message {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };

    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back({message, wParam, lParam});
        }
        m_cv.notify_one();
    }

    // The oldest message, waiting at most `limit` for one to come.
    std::optional<Message> Take(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        if (!m_cv.wait_for(lock, limit, [this] { return !m_messages.empty(); }))
            return std::nullopt;
        const Message m = m_messages.front();
        m_messages.pop_front();
        return m;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Message> m_messages;
};
