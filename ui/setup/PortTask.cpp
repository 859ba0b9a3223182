#include "ui/setup/PortTask.h"

#include <system_error>

PortTask::PortTask(platform::MessageTarget* page, std::uint32_t message, std::intptr_t id, std::function<bool()> work,
                   std::unique_ptr<PortTask> after)
{
    auto run = [page, message, id, work = std::move(work)](std::unique_ptr<PortTask> before) {
        before.reset(); // waits for the piece before this one
        page->Post(message, work() ? 1 : 0, id);
    };
    try {
        m_thread = std::thread(run, std::move(after));
    } catch (const std::system_error&) {
        run(nullptr); // the piece before ended when the thread's arguments went
    }
}

PortTask::~PortTask()
{
    if (m_thread.joinable())
        m_thread.join();
}
