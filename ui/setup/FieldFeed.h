#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class CFieldPpg;
class CGPSReadObserver;
class FieldEpochQueue;

// The Field page's feed from the Setup page's reader: the epochs gathered on the reader's thread
// reach the page on the window's thread, with the link's start and stop around them. The page is
// passed to each call, as it stands then (null while the sheet has none).
class FieldFeed {
public:
    FieldFeed();
    ~FieldFeed();

    // A reader starts at tickMs: the observer to install on it before it runs, null without a page.
    CGPSReadObserver* Started(CFieldPpg* page, std::uint32_t tickMs);
    // Hands the epochs gathered so far to the page.
    void Pass(CFieldPpg* page);
    // The receiver's reader stopped at tickMs for a restart: the epochs so far and the stop reach
    // the page; the epochs go on into the same feed once it runs again (Resumed at tickMs).
    void Interrupted(CFieldPpg* page, std::uint32_t tickMs);
    void Resumed(CFieldPpg* page, std::uint32_t tickMs);
    // The reader was told to stop at tickMs: the work to run once it has ended (the epoch still
    // open is gathered too). Stopped follows once that work has run.
    std::function<void()> Stopping(std::uint32_t tickMs);
    // The reader that was stopping first has ended: its last epochs and the stop reach the page.
    void Stopped(CFieldPpg* page);

private:
    struct Stop {
        std::shared_ptr<FieldEpochQueue> epochs;
        std::uint32_t tickMs;
    };
    static void PassFrom(FieldEpochQueue& epochs, CFieldPpg& page);

    std::shared_ptr<FieldEpochQueue> m_running; // the running reader's, while it has one
    std::deque<Stop> m_stopping;                // readers told to stop, oldest first
};
