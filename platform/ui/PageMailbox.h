#pragma once

#include "platform/core/MessageTarget.h"

#include <QEvent>

#include <mutex>

class QObject;

namespace platform::ui {

// A posted message on its way to a page.
class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type EventType();
    PostedMessageEvent(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam)
    {}
    const std::uint32_t message;
    const std::uintptr_t wParam;
    const std::intptr_t lParam;
};

// The page's address for posted messages. Posters may keep it after the page is gone: the page
// detaches it in its destructor, under the same lock the posts take, so a post either reaches the
// page's event queue before the page goes (and Qt discards it with the page) or is dropped.
class PageMailbox : public platform::MessageTarget {
public:
    explicit PageMailbox(QObject* target) : m_target(target) {}
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void Detach();

private:
    std::mutex m_lock;
    QObject* m_target;
};

} // namespace platform::ui
