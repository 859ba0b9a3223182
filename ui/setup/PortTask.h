#pragma once

#include "platform/core/MessageTarget.h"

#include <cstdint>
#include <functional>
#include <thread>

// One piece of port work (opening a network source, a cold start through the GPS daemon) on a
// thread of its own, so that the window keeps painting while it waits on the network. When the
// work is done its outcome reaches the page as `message`, with wParam 1 for success or 0, and
// lParam the task's id, so that the page can tell a late outcome from the one it waits for.
class PortTask {
public:
    // Starts the work at once; runs it on the caller's thread when no thread can be made.
    PortTask(platform::MessageTarget* page, std::uint32_t message, std::intptr_t id, std::function<bool()> work);
    // Waits for the work to end: the caller makes it give up first where it can.
    ~PortTask();
    PortTask(const PortTask&) = delete;
    PortTask& operator=(const PortTask&) = delete;

private:
    std::thread m_thread;
};
