/*
 * Checks how messages posted with platform::PostWindowMessage and PostWindowText reach a
 * WindowMessageTarget. Posts are only queued, and the queue is handed to targets when the GUI
 * thread's Qt event loop runs, in posting order, even when another thread posted them.
 * RecordingTarget keeps each delivered message so a test can check what arrived and when, and
 * Deliver runs the loop. The fixture's GuiPlatform records the text of each message box and
 * answers Ok, so a box asked for from a worker thread needs no user. Inside a GuiCallScope, the
 * messages that end a capture, a file read or a busy state wait until the scope closes.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "gui/GuiPlatform.h"
#include "gui/WindowMessageTarget.h"
#include "platform/GuiCallScope.h"
#include "platform/WindowMessages.h"

namespace {

// One delivered message, as the target was given it; text is only checked for PostWindowText.
struct Received {
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    std::string text;
};

// Records every OnWindowMessage call in arrival order; posts are addressed to the Handle() it gets
// from WindowMessageTarget.
class RecordingTarget : public WindowMessageTarget {
public:
    void OnWindowMessage(uint32_t message, uint64_t wParam, int64_t lParam, const std::string& text) override
    {
        received.push_back({message, wParam, lParam, text});
    }
    std::vector<Received> received;
};

// Runs the GUI thread's event loop three times; queued messages reach their targets only here,
// never inside the post call.
void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class WindowMessageSinkTest : public ::testing::Test {
protected:
    std::vector<std::string> shown;
    // Stands in for the box: keeps its text and answers Ok at once, so ShowMessageBox returns
    // without a user.
    GuiPlatform platform{[this](const platform::MessageBoxRequest& request) {
        shown.push_back(request.text);
        return platform::MessageAnswer::Ok;
    }};
};

TEST_F(WindowMessageSinkTest, PostsFromAnyThreadArriveOnTheGuiThreadInOrder)
{
    RecordingTarget target;
    std::thread worker([&] {
        platform::PostWindowMessage(target.Handle(), platform::WM_ADDRBOOK_PENDING, 1, 2);
        platform::PostWindowMessage(target.Handle(), platform::WM_BUSY_STATE, 1, 0);
        platform::PostWindowMessage(target.Handle(), platform::WM_BUSY_STATE, 0, 0);
    });
    worker.join();
    // The worker has finished posting, yet nothing has arrived: a post only queues, it does not
    // call the target on the posting thread.
    EXPECT_TRUE(target.received.empty());
    Deliver();
    ASSERT_EQ(target.received.size(), 3u);
    EXPECT_EQ(target.received[0].message, platform::WM_ADDRBOOK_PENDING);
    EXPECT_EQ(target.received[0].wParam, 1u);
    EXPECT_EQ(target.received[0].lParam, 2);
    // The two WM_BUSY_STATE posts differ only by wParam, 1 then 0, which shows they arrived in
    // posting order.
    EXPECT_EQ(target.received[1].wParam, 1u);
    EXPECT_EQ(target.received[2].wParam, 0u);
}

TEST_F(WindowMessageSinkTest, PostToAWindowThatIsGoneIsDropped)
{
    platform::WindowHandle handle;
    {
        RecordingTarget gone;
        handle = gone.Handle();
        platform::PostWindowMessage(handle, platform::WM_CAPTURE_STOPPED);
    }
    RecordingTarget other;
    // A new target gets a different handle, so the message queued for the destroyed one cannot
    // reach it through a reused handle.
    EXPECT_NE(other.Handle(), handle);
    Deliver(); // nothing to deliver to, and no crash
    EXPECT_TRUE(other.received.empty());
}

TEST_F(WindowMessageSinkTest, TextIsAnOwnedCopy)
{
    RecordingTarget target;
    {
        std::string text = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff";
        platform::PostWindowText(target.Handle(), platform::WM_BLE_LTK_UPDATE, text);
        // The caller's string is overwritten before delivery; the target must still get the
        // original text.
        text.assign(text.size(), 'x');
    }
    Deliver();
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0].text, "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
}

struct HoldCase {
    uint32_t message;
    // True for the messages a GuiCallScope holds back until it closes.
    bool held;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << "message_" << std::hex << std::uppercase << c.message << (c.held ? "_held" : "_delivered");
}

class WindowMessageHold : public WindowMessageSinkTest, public ::testing::WithParamInterface<HoldCase> {};

// Inside a call into the engine or the store, a message that ends a capture or a file read
// waits until the call has returned; the others are delivered as usual.
TEST_P(WindowMessageHold, EndMessagesWaitForTheCallToReturn)
{
    RecordingTarget target;
    // Posted before the scope opens; whether it is held depends on where it is delivered, not
    // where it was posted.
    platform::PostWindowMessage(target.Handle(), GetParam().message, 7, 0);
    {
        platform::GuiCallScope call;
        Deliver(); // a box's nested loop inside the call
        // A held message gives 0 here, any other 1.
        EXPECT_EQ(target.received.size(), GetParam().held ? 0u : 1u);
    }
    // Once the scope has closed, a held message arrives exactly once, with its wParam of 7 kept.
    Deliver();
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0].message, GetParam().message);
    EXPECT_EQ(target.received[0].wParam, 7u);
}

INSTANTIATE_TEST_SUITE_P(Messages, WindowMessageHold,
                         ::testing::Values(HoldCase{platform::WM_CAPTURE_STOPPED, true},
                                           HoldCase{platform::WM_FILE_READ_DONE, true},
                                           HoldCase{platform::WM_BUSY_STATE, true},
                                           HoldCase{platform::WM_ADDRBOOK_PENDING, false},
                                           HoldCase{platform::WM_BLE_LTK_UPDATE, false}));

// The queue wakes the GUI thread through its event loop: nothing else serves it here.
TEST_F(WindowMessageSinkTest, WorkerBoxIsServedFromTheEventLoop)
{
    // Atomic because the worker writes it and the GUI thread reads it.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        platform::ShowMessageBox("from the reader");
        done = true;
    });
    // The worker's ShowMessageBox returns only after the GUI thread has served its box, so the
    // loop keeps running in 5 ms slices; a join before it would wait on a worker that is waiting
    // on the loop.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    EXPECT_EQ(shown, std::vector<std::string>{"from the reader"});
}

} // namespace
