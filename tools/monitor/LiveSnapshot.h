#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

// The latest state that --serve hands out: written by the monitor's thread, read by the server's.
// Readers take a copy of the texts and never hold the lock while they send, so no client can hold
// up the monitor.
class LiveSnapshot {
public:
    struct Texts {
        std::uint64_t version = 0; // 0 before the first state
        std::string json;          // {"record":..,"summary":..,"identity":..,"source_up":..}
        std::string metrics;       // the Prometheus text
    };

    void Publish(std::string json, std::string metrics);
    Texts Current() const;
    // The current texts once their version is above `version`, or when `until` passes or Stop() was
    // called.
    Texts WaitNewer(std::uint64_t version, std::chrono::steady_clock::time_point until) const;
    // Wakes every waiter for good: the server is going down.
    void Stop();
    bool Stopped() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Texts m_texts;
    bool m_stopped = false;
};
