/*
 * Queues messages for a page from any thread: Post and Detach take the same lock, so the target
 * cannot be cleared between the null test and postEvent.
 */
#include "platform/ui/PageMailbox.h"

#include <QCoreApplication>

namespace platform::ui {

QEvent::Type PostedMessageEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PageMailbox::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const std::lock_guard lock(m_lock);
    if (m_target)
        QCoreApplication::postEvent(m_target, new PostedMessageEvent(message, wParam, lParam));
}

void PageMailbox::Detach()
{
    const std::lock_guard lock(m_lock);
    m_target = nullptr;
}

} // namespace platform::ui
