#include "ui/setup/PortTask.h"

#include <system_error>

PortTask::PortTask(platform::MessageTarget* page, std::uint32_t message, std::intptr_t id, std::function<bool()> work)
{
    auto run = [page, message, id, work = std::move(work)] { page->Post(message, work() ? 1 : 0, id); };
    try {
        m_thread = std::thread(run);
    } catch (const std::system_error&) {
        run();
    }
}

PortTask::~PortTask()
{
    if (m_thread.joinable())
        m_thread.join();
}
