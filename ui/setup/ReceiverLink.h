#pragma once

#include "gps/receiver/ReceiverSession.h"
#include "platform/core/MessageTarget.h"

#include <cstdint>
#include <functional>
#include <memory>

class PortTask;

// The Setup page's receiver: one ReceiverSession at a time. The session's messages (the reader's
// and its own) reach the page with the session's id in lParam, so that the page can tell those of
// a session ended since. A session starts once the ones before it have ended and freed the port;
// it ends off the window's thread, one ending after the other, so that nothing on the window's
// thread waits on a device or the network. Used on the window's thread only.
class ReceiverLink {
public:
    static constexpr std::uint32_t kMsgClosed = 0x8003; // a session has ended and its port is closed

    explicit ReceiverLink(platform::MessageTarget* page);
    // Ends the session and waits for the endings.
    ~ReceiverLink();
    ReceiverLink(const ReceiverLink&) = delete;
    ReceiverLink& operator=(const ReceiverLink&) = delete;

    // A new session on these settings, the one before ended; it opens its port once the endings
    // under way are done.
    void Start(ReceiverSession::Settings settings);
    // The session, or null; it takes commands and gives snapshots before it has started too.
    ReceiverSession* Session() const;
    // Whether a message comes from the session.
    bool IsSessionMessage(std::intptr_t lParam) const { return m_session && lParam == m_nSessionId; }

    // Ends the session off the window's thread; `afterReader` runs there once its reader has ended
    // and its port is closed, and kMsgClosed follows with the ending's id. Nothing is queued
    // without a session.
    void Close(std::function<void()> afterReader = {});
    // Whether an ending is still under way, and whether the outcome is that of the newest one.
    bool IsClosing() const { return m_nClosingId != 0; }
    void TakeClosed(std::intptr_t id);

private:
    struct Running;
    void StartWhenFree();

    platform::MessageTarget* m_page;
    std::shared_ptr<Running> m_session;
    std::intptr_t m_nSessionId = 0;
    bool m_bStartPending = false;     // the session waits for the endings before it
    std::intptr_t m_nLastId = 0;      // ids of sessions and endings, counted together
    std::intptr_t m_nClosingId = 0;   // the newest ending under way, 0 when none
    std::unique_ptr<PortTask> m_work; // the newest ending
};
