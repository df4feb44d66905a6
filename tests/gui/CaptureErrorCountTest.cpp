// The status bar's error count across captures that only broadcast: a start without emptying
// counts again what the buffer holds, so the window shows what a save of it shows read back.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QImage>

#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/ModalDialog.h"
#include "gui/dialogs/CPacketBroadcastDlg.h"
#include "gui/views/CStatusBarCtrl.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/Watchdog.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The limit of each qWaitFor below, in milliseconds.
constexpr int kWaitMs = 20000;

class CaptureErrorCountTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The folder for the saved file; TearDown removes it along with everything in it.
        folder = fs::path(std::getenv("TMPDIR")) / "CaptureErrorCount";
        fs::create_directories(folder);
        // Every file dialog answers with chosen, so the test sets it before a save; the previous
        // handler is kept for TearDown.
        previousFiles_ = SetFileDialogHandler([this](const FileDialogRequest&) { return chosen; });
        // Only the broadcast dialog is expected, and any other fails the test and is cancelled.
        // The broadcast dialog is shown, enabled, set to broadcastOnly and confirmed, and its
        // result returns as the dialog's answer.
        previousDialogs_ = SetModalDialogHandler([this](QDialog& dialog) {
            auto* broadcast = dynamic_cast<CPacketBroadcastDlg*>(&dialog);
            if (broadcast == nullptr) {
                ADD_FAILURE() << "a dialog nobody expected: " << dialog.metaObject()->className();
                return static_cast<int>(CModalDlg::IDCANCEL);
            }
            broadcast->show();
            FindControl<QCheckBox>(broadcast, CPacketBroadcastDlg::kEnableId)->setChecked(true);
            broadcast->OnBnClickedEnable();
            FindControl<QCheckBox>(broadcast, CPacketBroadcastDlg::kOnlyId)->setChecked(broadcastOnly);
            broadcast->OnOK();
            return broadcast->result();
        });
    }

    void TearDown() override
    {
        // Restores the two handlers once the window fixture is gone; remove_all reports errors
        // through ignored, so a missing folder does not throw.
        MainWindowFixture::TearDown();
        SetModalDialogHandler(std::move(previousDialogs_));
        SetFileDialogHandler(std::move(previousFiles_));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    std::string Part(int part) const { return window->StatusBar()->Text(part).toStdString(); }
    int Count() const { return window->Store().GetPacketCount(0); }
    int Errors() const { return window->Store().ErrorCount(); }

    // The broadcast settings, through their dialog.
    void BroadcastOnly(bool only)
    {
        // Read by the dialog handler, which the command below opens.
        broadcastOnly = only;
        window->OnCommand(command::kPacketBroadcast);
        ASSERT_EQ(window->BroadcastOnly(), only);
    }

    // Starts, lets more errors than there are come in, and pauses.
    void CaptureErrors(int errors)
    {
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing());
        const int before = Errors();
        // Waits for at least errors new errors beyond those counted at the start; on failure the
        // message gives the errors and packets seen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Errors() >= before + errors; }, kWaitMs))
            << Errors() << " errors in " << Count() << " packets";
        window->OnCommand(command::kPause);
        ASSERT_FALSE(window->Capturing());
    }

    // The status bar once its refresh has shown the store's counts.
    void ExpectStatus(int packets, int errors)
    {
        // Polls both status bar parts until they show exactly these texts, so a late refresh is
        // waited for: 12 packets and 3 errors expect " Packet count: 12" and " Error count: 3".
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return Part(0) == " Packet count: " + std::to_string(packets) &&
                       Part(1) == " Error count: " + std::to_string(errors);
            },
            kWaitMs))
            << Part(0) << "," << Part(1) << " for " << packets << " packets, " << errors << " errors";
    }

    fs::path folder;
    std::string chosen;
    bool broadcastOnly = false;

private:
    FileDialogHandler previousFiles_;
    ModalDialogHandler previousDialogs_;
};

TEST_F(CaptureErrorCountTest, AStartAfterBroadcastOnlyShowsTheErrorsOfASaveReadBack)
{
    testsupport::Watchdog watchdog("captures for the error count", 120s);
    Open(Plugin("Tolvane/Tolvane.so"));
    ASSERT_TRUE(window->PluginLoaded());
    ASSERT_TRUE(SelectDevice("Kestrix board (USB Device ID=0003)"));
    // The start must not empty the store, so each capture adds to what it already holds.
    ASSERT_FALSE(window->FlushOnStart());
    CaptureErrors(2);
    // The counts after the first capture are lower bounds for those at the end.
    const int recorded = Count();
    const int recordedErrors = Errors();
    BroadcastOnly(true);
    CaptureErrors(3);
    // The broadcast-only capture must still have added packets.
    ASSERT_GT(Count(), recorded);
    BroadcastOnly(false);
    // Started again without emptying: the positions only broadcast leave both counts.
    window->OnCommand(command::kStart);
    ASSERT_TRUE(window->Capturing());
    // Paused right away, so the counts are what the start made of the buffer, with little new
    // capture.
    window->OnCommand(command::kPause);
    const int packets = Count();
    const int errors = Errors();
    EXPECT_GE(packets, recorded);
    EXPECT_GE(errors, recordedErrors);
    ExpectStatus(packets, errors);
    // The status bar's pixels before the file, to compare with them after it is read back.
    const QImage shown = window->StatusBar()->grab().toImage();

    // Saved and read back: the same counts.
    chosen = (folder / "run.pld").string();
    window->OnCommand(command::kSaveData);
    // The save went through the file dialog handler, which returned chosen.
    ASSERT_TRUE(fs::exists(chosen));
    // Not saved again before the file is read.
    answers.push_back(platform::MessageAnswer::No);
    window->OnCommand(command::kOpenData);
    // The queued No must have been taken, so the open asked its save question before reading.
    ASSERT_TRUE(answers.empty());
    // Reading has finished once the store drops its file reader.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().FileReader() == nullptr; }, kWaitMs));
    EXPECT_EQ(Count(), packets);
    EXPECT_EQ(Errors(), errors);
    ExpectStatus(packets, errors);
    EXPECT_TRUE(window->StatusBar()->grab().toImage() == shown) << "the status bar differs after the file";
    SaveScreen(window->StatusBar(), "error_count_after_broadcast_only");
    // Asked before the file replaces the packets, though they were just saved.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Would you like to save the current data before proceeding?"});
}

} // namespace
