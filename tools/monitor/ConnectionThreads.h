#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

// The server's task queue: one thread per accepted connection, at most `connections` at once, each
// receiving within a RequestLimit. At the limit the accepting thread waits for a connection to end,
// so further clients wait in the listen queue (and beyond it are refused) instead of piling up in
// memory.
class ConnectionThreads : public httplib::TaskQueue {
public:
    // Shared with the server, which tells it to stop waiting before the task queue is shut down.
    struct Count {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
        bool stopping = false;
    };

    struct Limits {
        int connections;                  // served at once
        std::size_t requestBytes;         // what one connection may send
        std::chrono::seconds requestTime; // how long it may take to send it
        std::chrono::seconds shutdownWait;
    };

    ConnectionThreads(std::shared_ptr<Count> count, const Limits& limits) : m_count(std::move(count)), m_limits(limits)
    {}

    void enqueue(std::function<void()> fn) override;
    // Waits until every connection thread has ended, or until a client that still sends its request
    // a byte at a time could have been dropped; threads still running then end with the process.
    void shutdown() override;

    // Stops waiting for a free place: the server is going down.
    static void Stopping(Count& count);

private:
    std::shared_ptr<Count> m_count;
    Limits m_limits;
};
