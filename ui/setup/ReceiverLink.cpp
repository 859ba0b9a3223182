#include "ui/setup/ReceiverLink.h"

#include "ui/setup/PortTask.h"

#include <utility>

namespace {

// Passes a session's messages on to the page with the session's id.
class SessionRelay : public platform::MessageTarget {
public:
    SessionRelay(platform::MessageTarget* page, std::intptr_t id) : m_page(page), m_id(id) {}
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t) override
    {
        m_page->Post(message, wParam, m_id);
    }

private:
    platform::MessageTarget* m_page;
    std::intptr_t m_id;
};

} // namespace

// A session with the relay that must outlive it.
struct ReceiverLink::Running {
    Running(platform::MessageTarget* page, std::intptr_t id, ReceiverSession::Settings settings)
        : relay(page, id), session(std::move(settings), &relay)
    {}
    SessionRelay relay;
    ReceiverSession session;
};

ReceiverLink::ReceiverLink(platform::MessageTarget* page) : m_page(page) {}

ReceiverLink::~ReceiverLink()
{
    Close();
    m_work.reset();
}

void ReceiverLink::Start(ReceiverSession::Settings settings)
{
    Close();
    m_nSessionId = ++m_nLastId;
    m_session = std::make_shared<Running>(m_page, m_nSessionId, std::move(settings));
    m_bStartPending = true;
    StartWhenFree();
}

void ReceiverLink::StartWhenFree()
{
    if (!m_bStartPending || IsClosing())
        return;
    m_bStartPending = false;
    m_session->session.Start();
}

ReceiverSession* ReceiverLink::Session() const
{
    return m_session ? &m_session->session : nullptr;
}

void ReceiverLink::Close(std::function<void()> afterReader)
{
    std::shared_ptr<Running> running = std::exchange(m_session, nullptr);
    m_nSessionId = 0;
    m_bStartPending = false;
    if (!running)
        return;
    // Gives up a wait on the network at once; the rest of the ending runs after the endings before.
    running->session.RequestStop();
    const std::intptr_t id = ++m_nLastId;
    m_nClosingId = id;
    m_work = std::make_unique<PortTask>(
        m_page, kMsgClosed, id,
        [running = std::move(running), afterReader = std::move(afterReader)]() mutable {
            running->session.Stop();
            if (afterReader)
                afterReader();
            running.reset();
            return true;
        },
        std::move(m_work));
}

void ReceiverLink::TakeClosed(std::intptr_t id)
{
    if (id != m_nClosingId)
        return;
    m_nClosingId = 0;
    // The newest ending has posted its outcome and is ending, and those before it have ended:
    // joining costs nothing and makes the freed port visibly free to the next session.
    m_work.reset();
    StartWhenFree();
}
