/*
 * Checks how messages and timers reach a page, using RecordingPage to log what arrives. A post
 * only queues a message; delivery happens when the UI thread runs its event loop, and only if the
 * page still has its window. Posts may come from other threads, which can keep a shared target
 * after the page has gone. Timers likewise depend on the window and are identified by number.
 */
#include "PageFixture.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using PagePosting = PageFixture;

TEST_F(PagePosting, MessagesFromOtherThreadsArriveOnTheUiThreadInPostingOrder)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    constexpr int kPerThread = 500;
    auto poster = [&page](std::uintptr_t thread) {
        for (int i = 0; i < kPerThread; ++i)
            page.Post(0x07FD, thread, i);
    };
    std::thread first(poster, 1);
    std::thread second(poster, 2);
    first.join();
    second.join();

    ASSERT_TRUE(QTest::qWaitFor([&] { return page.messages.size() == 2 * kPerThread; }));
    // Order is promised only within one thread, so each thread id has its own counter and the two
    // streams may interleave freely. Slot 0 is unused because the ids are 1 and 2.
    std::intptr_t next[3] = {0, 0, 0};
    for (const auto& [message, wParam, lParam] : page.messages) {
        ASSERT_EQ(message, 0x07FDu);
        ASSERT_TRUE(wParam == 1 || wParam == 2);
        EXPECT_EQ(lParam, next[wParam]++) << "thread " << wParam;
    }
}

TEST_F(PagePosting, DeliveryWaitsForTheEventLoop)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.Post(0x07FE, 0, 0);
    EXPECT_TRUE(page.messages.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(std::get<0>(page.messages[0]), 0x07FEu);
}

// Three moments are covered: before the window exists, while it exists, and after it is destroyed.
// The second message is queued for a live window but must be dropped too, as the window goes
// before the event loop runs.
TEST_F(PagePosting, MessagesForAPageWithoutWindowAreDropped)
{
    RecordingPage page(module, 1);
    page.Post(1, 0, 0);
    QCoreApplication::processEvents();
    page.CreatePageWindow();
    page.Post(2, 0, 0);
    page.DestroyPageWindow();
    page.Post(3, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.messages.empty());
}

TEST_F(PagePosting, PostsToAPageThatIsGoneAreDropped)
{
    std::shared_ptr<platform::MessageTarget> target;
    // The page and its message list are gone by the time of the check, so a static count is
    // compared instead. It is shared by all pages, hence the value taken beforehand.
    const int deliveredBefore = RecordingPage::deliveredToAnyPage;
    {
        RecordingPage page(module, 1);
        page.CreatePageWindow();
        target = page.PostTarget();
        target->Post(1, 0, 0); // still queued when the page goes
    }
    target->Post(2, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(RecordingPage::deliveredToAnyPage, deliveredBefore);
}

TEST_F(PagePosting, PostingWhileThePageIsDestroyedDoesNotRace)
{
    // Where the destruction falls among the posts depends on thread timing, so the test repeats it
    // with a fresh page.
    for (int round = 0; round < 20; ++round) {
        auto page = std::make_unique<RecordingPage>(module, 1);
        page->CreatePageWindow();
        // The thread posts through the shared target, never through the page pointer, because the
        // page is destroyed while it runs.
        std::shared_ptr<platform::MessageTarget> target = page->PostTarget();
        std::atomic<bool> started = false;
        std::atomic<int> posted = 0;
        std::thread poster([&] {
            started = true;
            for (int i = 0; i < 2000; ++i, ++posted)
                target->Post(0x07FD, 0, i);
        });
        // Waiting for the thread to start makes it likely that posts and destruction overlap.
        while (!started)
            std::this_thread::yield();
        QCoreApplication::processEvents();
        page.reset();
        poster.join();
        // Messages still queued are handled now, after the page has gone, rather than in a later
        // test.
        QCoreApplication::processEvents();
        EXPECT_EQ(posted, 2000);
    }
}

using PageTimers = PageFixture;

TEST_F(PageTimers, RepeatUntilKilledAndReportTheirIds)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    page.SetTimer(1, 15);
    page.SetTimer(2, 15);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::count(page.timers.begin(), page.timers.end(), 1) >= 3 &&
               std::count(page.timers.begin(), page.timers.end(), 2) >= 3;
    }));
    page.KillTimer(1);
    page.KillTimer(2);
    const std::size_t fired = page.timers.size();
    // This is over six periods of 15 ms, long enough for a timer that survived the kill to show
    // itself.
    QTest::qWait(100);
    EXPECT_EQ(page.timers.size(), fired);
}

TEST_F(PageTimers, RunOnlyWhileTheWindowExists)
{
    RecordingPage page(module, 1);
    page.SetTimer(3, 10);
    QTest::qWait(50);
    EXPECT_TRUE(page.timers.empty()) << "no window, no timer";

    page.CreatePageWindow();
    page.SetTimer(1, 10);
    page.DestroyPageWindow();
    QTest::qWait(60);
    EXPECT_TRUE(page.timers.empty()) << "destroying the window ends its timers";
}

TEST_F(PageTimers, SettingAnIdAgainRestartsIt)
{
    RecordingPage page(module, 1);
    page.CreatePageWindow();
    // The wait below gives up after its default of 5 seconds, so a first timer of 10 seconds still
    // in force would fail the test.
    page.SetTimer(2, 10000);
    page.SetTimer(2, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.timers.empty(); }));
    page.KillTimer(2);
    EXPECT_EQ(page.timers.front(), 2);
}
