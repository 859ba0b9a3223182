#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class CFieldPpg;
class CGPSReadObserver;
class CStatusPpg;
class FieldEpochQueue;

// The feed from the Setup page's reader to the Field page and to GPS Info: the epochs gathered on
// the reader's thread, each judged there by the run's interference watch, reach the pages on the
// window's thread, with the link's start and stop around them. The Field page takes the epochs and
// the watch's readings; GPS Info the events open at the latest epoch. The pages are passed to each
// call, as they stand then (null while the sheet has none). While there is a Field page, each run
// keeps a site survey on the reader's thread too, and the page reads it from there.
class FieldFeed {
public:
    FieldFeed();
    ~FieldFeed();

    // A reader starts at tickMs: the observer to install on it before it runs, null when no page
    // takes what it gathers (no Field page, and GPS Info not in the all-systems mode). Each start
    // is a run of its own, with a watch of its own.
    CGPSReadObserver* Started(CFieldPpg* page, bool allSystems, std::uint32_t tickMs);
    // Hands the epochs gathered so far to the pages.
    void Pass(CFieldPpg* page, CStatusPpg* info);
    // The receiver was cold-started: the run's watch starts its references again.
    void ColdStartSent();
    // The receiver's reader stopped at tickMs for a restart: the epochs so far and the stop reach
    // the page; the epochs go on into the same feed once it runs again (Resumed at tickMs).
    void Interrupted(CFieldPpg* page, std::uint32_t tickMs);
    void Resumed(CFieldPpg* page, std::uint32_t tickMs);
    // The reader was told to stop at tickMs: the work to run once it has ended (the epoch still
    // open is gathered too). Stopped follows once that work has run.
    std::function<void()> Stopping(std::uint32_t tickMs);
    // The reader that was stopping first has ended: its last epochs and the stop reach the pages;
    // GPS Info shows no event open any more.
    void Stopped(CFieldPpg* page, CStatusPpg* info);

private:
    struct Run {
        std::shared_ptr<FieldEpochQueue> epochs;
        int number = 0;
    };
    struct Stop {
        Run run;
        std::uint32_t tickMs;
    };
    static void PassFrom(const Run& run, CFieldPpg* page, CStatusPpg* info);

    Run m_running; // the running reader's, while it has one
    int m_runs = 0;
    std::deque<Stop> m_stopping; // readers told to stop, oldest first
};
