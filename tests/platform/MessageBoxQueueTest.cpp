/*
 * Tests how message boxes asked for on worker threads reach the GUI thread through a
 * MessageBoxQueue, with the test thread playing the GUI thread. The fixture's queue presents each
 * request by recording it in shown, and it counts each wake-up; the tests serve the queue by hand.
 * While a GuiCallScope is open the GUI thread is waiting, so workers get their default answer at
 * once and their texts are deferred until a later Serve. Further tests cover nested serving,
 * shutdown, MessageBoxDeferral under a held lock, and the scope listeners that see only the
 * outermost scope.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/GuiCallScope.h"
#include "platform/MessageBox.h"
#include "platform/MessageBoxQueue.h"
#include "tests/support/Watchdog.h"

using namespace std::chrono_literals;
using platform::GuiCallScope;
using platform::MessageAnswer;
using platform::MessageBoxQueue;
using platform::MessageBoxRequest;
using platform::MessageButtons;
using platform::MessageIcon;
using testsupport::Watchdog;

namespace {

// The test thread plays the GUI thread: it serves the queue whenever it was woken.
class QueueTest : public ::testing::Test {
protected:
    // thread records which thread presented the box, so tests can check it was the GUI thread.
    struct Shown {
        std::string text;
        MessageButtons buttons;
        std::thread::id thread;
    };

    // The first callback presents a request and returns its answer; the second is the wake-up
    // signal, counted in wakes.
    MessageBoxQueue queue{[this](const MessageBoxRequest& request) { return Present(request); },
                          [this] { ++wakes; }};
    std::atomic<int> wakes{0};
    // Every presented box answers Yes unless a test changes it.
    MessageAnswer answer = MessageAnswer::Yes;
    std::vector<Shown> shown;
    // Runs while a box is shown and stands in for that box's own event loop.
    std::function<void()> whileShown;

    MessageAnswer Present(const MessageBoxRequest& request)
    {
        shown.push_back({request.text, request.buttons, std::this_thread::get_id()});
        if (whileShown)
            whileShown();
        return answer;
    }

    // Serves until done() holds.
    template <typename Done>
    void ServeUntil(Done done)
    {
        // Serves about once a millisecond until done holds; the Watchdog ends a test that never
        // gets there.
        while (!done()) {
            queue.Serve();
            std::this_thread::sleep_for(1ms);
        }
    }

    void WaitForWaiting(size_t count)
    {
        // Polls until that many requests wait in the queue, so a test can go on knowing a request
        // is pending.
        while (queue.Waiting() < count)
            std::this_thread::sleep_for(1ms);
    }
};

TEST_F(QueueTest, WorkerBoxIsShownOnTheGuiThreadAndGetsItsAnswer)
{
    Watchdog watchdog("worker box", 20s);
    std::atomic<int> got{-1};
    std::thread worker([&] {
        // Asked from a worker thread, so the request goes through the queue and blocks until the
        // test thread serves it.
        got = static_cast<int>(platform::ShowMessageBox("Do it?", MessageIcon::Question, MessageButtons::YesNo));
    });
    // got starts at -1, so serving goes on until the worker's answer is stored.
    ServeUntil([&] { return got.load() >= 0; });
    worker.join();
    EXPECT_EQ(got.load(), static_cast<int>(MessageAnswer::Yes));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Do it?");
    EXPECT_EQ(shown[0].thread, std::this_thread::get_id());
    // The worker's request woke the GUI thread at least once.
    EXPECT_GE(wakes.load(), 1);
}

TEST_F(QueueTest, GuiThreadBoxIsShownDirectly)
{
    // Asked on the test thread itself, so the box is presented at once and no wake-up is sent.
    EXPECT_EQ(platform::ShowMessageBox("here", MessageIcon::Exclamation, MessageButtons::YesNo), MessageAnswer::Yes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(wakes.load(), 0);
}

// expected is the default answer a worker gets during the wait: Ok for Ok, No for YesNo, and
// Cancel for RetryCancel.
struct ScopeCase {
    const char* name;
    MessageButtons buttons;
    MessageAnswer expected;
    bool waitingBeforeTheScope; // the worker already waits when the GUI thread starts waiting
};

// Prints the case's name in gtest output instead of its raw bytes.
void PrintTo(const ScopeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QueueDuringGuiWait : public QueueTest, public ::testing::WithParamInterface<ScopeCase> {};

// The GUI thread waits for a worker (as Stop waits for the reader) while that worker asks for
// a box: the worker must get its default answer at once, and the text must come afterwards.
TEST_P(QueueDuringGuiWait, WorkerGetsItsDefaultAndTheTextFollows)
{
    const ScopeCase& c = GetParam();
    Watchdog watchdog(c.name, 20s);
    std::atomic<int> got{-1};
    std::thread worker;
    auto start = [&] {
        worker = std::thread([&] { got = static_cast<int>(platform::ShowMessageBox("Communication error", MessageIcon::Exclamation, c.buttons)); });
    };
    // The worker is either queued before the scope begins or asks from inside it; both orders must
    // end the same way.
    if (c.waitingBeforeTheScope) {
        start();
        WaitForWaiting(1);
    }
    {
        GuiCallScope waiting;
        if (!c.waitingBeforeTheScope)
            start();
        worker.join(); // would hang if the worker waited for the GUI thread
        // Nothing is presented while the scope lasts; the text is kept for later.
        EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(got.load(), static_cast<int>(c.expected));
    EXPECT_EQ(queue.Waiting(), 0u);
    // The answered request no longer waits, and exactly one text is kept.
    EXPECT_EQ(queue.Deferred(), 1u);
    // Serving outside the scope presents the deferred text.
    queue.Serve();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Communication error");
    // What is left to show of a question already answered is its text.
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(queue.Deferred(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueDuringGuiWait,
                         ::testing::Values(ScopeCase{"plain box asked during the wait", MessageButtons::Ok, MessageAnswer::Ok, false},
                                           ScopeCase{"plain box waiting before the wait", MessageButtons::Ok, MessageAnswer::Ok, true},
                                           ScopeCase{"question asked during the wait", MessageButtons::YesNo, MessageAnswer::No, false},
                                           ScopeCase{"question waiting before the wait", MessageButtons::YesNo, MessageAnswer::No, true},
                                           ScopeCase{"retry box waiting before the wait", MessageButtons::RetryCancel, MessageAnswer::Cancel, true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(QueueTest, LeavingTheOutermostScopeWakesTheGuiThreadForTheTexts)
{
    std::thread worker;
    {
        GuiCallScope outer;
        {
            GuiCallScope inner;
            worker = std::thread([] { platform::ShowMessageBox("late"); });
            worker.join();
        }
        // Leaving the inner scope sends no wake-up; only leaving the outer scope does, once.
        EXPECT_EQ(wakes.load(), 0);
    }
    EXPECT_EQ(wakes.load(), 1);
    queue.Serve();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "late");
}

TEST_F(QueueTest, ManyWorkersLoseNoTextWhileTheGuiThreadWaitsOnAndOff)
{
    Watchdog watchdog("many workers", 30s);
    constexpr int kWorkers = 6;
    constexpr int kBoxes = 40;
    std::vector<std::thread> workers;
    std::atomic<int> done{0};
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kBoxes; ++i)
                platform::ShowMessageBox("box " + std::to_string(w) + "." + std::to_string(i));
            ++done;
        });
    int round = 0;
    while (done.load() < kWorkers) {
        // Every third round the GUI thread waits in a scope, so requests are sometimes served and
        // sometimes deferred.
        if (++round % 3 == 0) {
            GuiCallScope waiting;
            std::this_thread::sleep_for(1ms);
        }
        queue.Serve();
    }
    for (std::thread& worker : workers)
        worker.join();
    // A final Serve after all workers finish presents any texts deferred in the last rounds.
    queue.Serve();
    // All 240 texts (6 workers times 40 boxes) are shown, whether they were served directly or
    // deferred.
    EXPECT_EQ(shown.size(), static_cast<size_t>(kWorkers * kBoxes));
    for (const Shown& box : shown)
        EXPECT_EQ(box.thread, std::this_thread::get_id());
}

TEST_F(QueueTest, ServeInsideABoxLeavesTheQueueToTheOuterServe)
{
    Watchdog watchdog("nested serve", 20s);
    std::atomic<int> answered{0};
    std::thread first([&] { platform::ShowMessageBox("first"); ++answered; });
    WaitForWaiting(1);
    std::thread second;
    // The first box runs a nested event loop that serves again; the second box must wait for
    // the first to close instead of opening on top of it.
    bool nested = false;
    // On the first box only: start a second worker, wait until it is queued, then serve from
    // inside the box; that nested Serve must present nothing, so one box is still shown.
    whileShown = [&] {
        if (nested)
            return;
        nested = true;
        second = std::thread([&] { platform::ShowMessageBox("second"); ++answered; });
        WaitForWaiting(1);
        queue.Serve();
        EXPECT_EQ(shown.size(), 1u);
    };
    // Both answers arriving means the outer Serve presented the second box after the first one
    // closed.
    ServeUntil([&] { return answered.load() == 2; });
    first.join();
    second.join();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[1].text, "second");
}

TEST_F(QueueTest, ShutdownReleasesWaitingWorkersAndAnswersLaterOnesByDefault)
{
    Watchdog watchdog("shutdown", 20s);
    std::atomic<int> got{-1};
    std::thread worker([&] { got = static_cast<int>(platform::ShowMessageBox("q", MessageIcon::Question, MessageButtons::YesNo)); });
    WaitForWaiting(1);
    // Shutdown releases the worker that is already waiting and gives it the default answer No.
    queue.Shutdown();
    worker.join();
    EXPECT_EQ(got.load(), static_cast<int>(MessageAnswer::No));
    // After shutdown even a question from the GUI thread gets No without being presented.
    EXPECT_EQ(platform::ShowMessageBox("after", MessageIcon::Question, MessageButtons::YesNo), MessageAnswer::No);
    EXPECT_TRUE(shown.empty());
}

TEST_F(QueueTest, DeferredBoxIsShownOnlyOnceTheLockIsReleased)
{
    Watchdog watchdog("deferral", 20s);
    std::mutex storeLock;
    std::atomic<bool> lockFreeWhenShown{false};
    // Tries the worker's lock while the box is shown; owning it proves the worker had already
    // released it.
    whileShown = [&] {
        // The GUI thread takes the same lock while it serves: it must be free.
        std::unique_lock attempt(storeLock, std::try_to_lock);
        lockFreeWhenShown = attempt.owns_lock();
    };
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // afterUnlock is declared before held, so it is destroyed after the lock is released, and
        // the worker's box calls return without waiting while the lock is held.
        platform::MessageBoxDeferral afterUnlock;
        std::lock_guard held(storeLock);
        platform::ShowMessageBox("Can't write to file: No space left on device");
        {
            // A nested deferral keeps the second text deferred as well, and it is shown after the
            // first.
            platform::MessageBoxDeferral nested;
            platform::ShowMessageBox("second");
        }
        // Questions cannot wait for later: none is asked under a lock, and none is deferred.
        returned = true;
    });
    // Serves until both texts have been presented.
    ServeUntil([&] { return shown.size() == 2; });
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(lockFreeWhenShown.load());
    EXPECT_EQ(shown[0].text, "Can't write to file: No space left on device");
    EXPECT_EQ(shown[1].text, "second");
}

TEST(GuiCallScopeTest, ListenersSeeOnlyTheOutermostScope)
{
    int enters = 0;
    int leaves = 0;
    // Registers enter and leave callbacks for the window-message listener.
    GuiCallScope::SetListener(GuiCallScope::Listener::WindowMessages, [&] { ++enters; }, [&] { ++leaves; });
    EXPECT_FALSE(GuiCallScope::Active());
    {
        // Two nested scopes call enter only once.
        GuiCallScope a;
        GuiCallScope b;
        EXPECT_TRUE(GuiCallScope::Active());
        EXPECT_EQ(enters, 1);
    }
    EXPECT_FALSE(GuiCallScope::Active());
    // Leaving both scopes calls leave only once.
    EXPECT_EQ(leaves, 1);
    // Empty callbacks clear the listener, so the later scope calls neither counter.
    GuiCallScope::SetListener(GuiCallScope::Listener::WindowMessages, {}, {});
    {
        GuiCallScope c;
    }
    EXPECT_EQ(enters, 1);
}

} // namespace
