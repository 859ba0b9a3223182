#pragma once

#include "platform/core/MessageTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// One piece of port work (opening a port, a cold start, stopping the reader and closing) on a
// thread of its own, so that the window keeps painting while it waits on a device or the network.
// A piece given the one before it waits, on its own thread, for that one to end first, so pieces
// on one port never overlap. When the work is done its outcome reaches the page as `message`,
// with wParam 1 for success or 0, and lParam the task's id, so that the page can tell a late
// outcome from the one it waits for.
class PortTask {
public:
    // Starts at once; runs on the caller's thread when no thread can be made.
    PortTask(platform::MessageTarget* page, std::uint32_t message, std::intptr_t id, std::function<bool()> work,
             std::unique_ptr<PortTask> after = {});
    // Waits for the work, and the work before it, to end: the caller makes it give up first where it can.
    ~PortTask();
    PortTask(const PortTask&) = delete;
    PortTask& operator=(const PortTask&) = delete;

private:
    std::thread m_thread;
};
