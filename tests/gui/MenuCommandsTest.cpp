// The main window's menu and toolbar commands other than capturing: what each menu item leads
// to, the toolbar's tips and shortcuts, what is greyed during a capture, the settings dialogs
// and the help menu. Dialogs and file dialogs are answered through their seams.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "core/store/DataFileRec.h"
#include "core/store/RamBufferHandler.h"
#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/MessageBeep.h"
#include "gui/ModalDialog.h"
#include "gui/OpenUrl.h"
#include "gui/dialogs/CBufferSizeDlg.h"
#include "gui/dialogs/CClockMultiplierDlg.h"
#include "gui/dialogs/CIpAddressCtrl.h"
#include "gui/dialogs/CPacketBroadcastDlg.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/views/CListCtrlEx.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "gui/views/CTabCtrl.h"
#include "gui/views/CStatusBarCtrl.h"
#include "platform/dravik/BoardFile.h"
#include "platform/dravik/DravikEb.h"
#include "platform/dravik/DravikRevision.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpReceiver.h"
#include "tests/support/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using testsupport::MainWindowFixture;
namespace fs = std::filesystem;

// Upper bound in milliseconds for each qWaitFor and WaitForScan below: 20 seconds.
constexpr int kWaitMs = 20000;

// Adds to MainWindowFixture three seams that record into seen what each command leads to, and lets
// a test answer the next modal dialog.
class MenuCommandsTest : public MainWindowFixture {
protected:
    // The base set-up runs first; each seam setter returns the handler it replaces, and that
    // handler is kept so TearDown can put it back.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        previousFiles_ = SetFileDialogHandler([this](const FileDialogRequest& request) {
            // Every file dialog is recorded by its kind and answered with an empty string.
            seen.push_back(request.kind == FileDialogKind::Open ? "open dialog" : "save dialog");
            return std::string();
        });
        previousDialogs_ = SetModalDialogHandler([this](QDialog& dialog) {
            seen.push_back(dialog.metaObject()->className());
            // A one-shot answer: it is moved out and cleared before it runs, so any later dialog,
            // including one opened from inside the answer, gets Cancel.
            if (answerDialog) {
                auto answer = std::move(answerDialog);
                answerDialog = nullptr;
                return answer(dialog);
            }
            // With no answer queued, every dialog is cancelled.
            return static_cast<int>(CModalDlg::IDCANCEL);
        });
        previousUrls_ = SetOpenUrlHandler([this](const QString& address) {
            seen.push_back("open " + address.toStdString());
            // What the URL seam reports back to the window is set by each test; it is true by
            // default.
            return urlOpens;
        });
    }

    // The base tear-down runs first, while the recording handlers are still installed; the
    // previous handlers are then restored in the reverse order of SetUp.
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetOpenUrlHandler(std::move(previousUrls_));
        SetModalDialogHandler(std::move(previousDialogs_));
        SetFileDialogHandler(std::move(previousFiles_));
    }

    // Overwrites the board file with text and creates its folder first if needed.
    static void WriteBoards(const std::string& text)
    {
        const fs::path path = BoardFile::Path();
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Looks up a menu action by its command id among the menu bar's controls.
    QAction* MenuItem(int id) const { return FindControl<QAction>(window->menuBar(), id); }
    // Looks up a toolbar button through the toolbar's own id lookup.
    QAction* Button(int id) const { return window->ToolBar()->Action(id); }
    // Text of one status bar part, by index.
    std::string Part(int part) const { return window->StatusBar()->Text(part).toStdString(); }

    // A capture running on the first board of the default set.
    void StartCapture()
    {
        // Row 0 selects the first device in the list.
        window->DevicePanel()->DeviceList()->setCurrentRow(0);
        // A failed ASSERT in this void helper only leaves the helper, so the calling test runs on
        // unless it checks for failures itself.
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing());
    }

    // Presses OK in a dialog after change has acted on it, without a modal loop.
    template <typename Dialog>
    void AnswerOk(const std::function<void(Dialog&)>& change)
    {
        // The dialog is shown without a modal loop, change acts on it, and OnOK then sets the
        // result that the seam returns as the modal answer; a dialog of another class fails the
        // test and is cancelled.
        answerDialog = [change](QDialog& dialog) {
            auto* typed = dynamic_cast<Dialog*>(&dialog);
            if (typed == nullptr) {
                ADD_FAILURE() << "another dialog: " << dialog.metaObject()->className();
                return static_cast<int>(CModalDlg::IDCANCEL);
            }
            typed->show();
            change(*typed);
            typed->OnOK();
            return typed->result();
        };
    }

    // What the commands led to, in order: dialogs by class, file dialogs, opened addresses.
    std::vector<std::string> seen;
    // Null means the next dialog gets Cancel; AnswerOk fills it, and the seam empties it on use.
    std::function<int(QDialog&)> answerDialog;
    // Returned by the URL seam as whether opening succeeded.
    bool urlOpens = true;

private:
    // Handlers replaced in SetUp, restored in TearDown.
    FileDialogHandler previousFiles_;
    ModalDialogHandler previousDialogs_;
    OpenUrlHandler previousUrls_;
};

// ---------------------------------------------------------------- the menu

struct MenuCase {
    const char* menu;
    const char* text; // null: a separator
    int id;
    const char* leadsTo; // a dialog's class, a file dialog or the caption of a message box
    // Whether the item is disabled while a capture runs.
    bool greyedWhileCapturing;
};

// Every item of every menu, separators included, in the order the menu bar lists them. A "box "
// prefix marks a message box caption, and "the manual" stands for either outcome of the manual
// command.
const MenuCase kMenu[] = {
    {"&File", "Reset", 32772, "", true},
    {"&File", "Open data...", 32773, "open dialog", true},
    {"&File", "Save data...", 32774, "save dialog", true},
    {"&Settings", "Cache buffer size...", 32792, "CBufferSizeDlg", true},
    {"&Settings", "Clock multiplier...", 32793, "CClockMultiplierDlg", true},
    {"&Settings", "Packet broadcast ...", 32794, "CPacketBroadcastDlg", true},
    {"&Help", "About the PLD file format...", 32791, "box About the Pelagor Data (PLD) File Format", false},
    {"&Help", "User Manual (PDF)", 32784, "the manual", false},
    {"&Help", nullptr, 0, "", false},
    {"&Help", "Revision history...", 32781, "CRevisiondlg", false},
    {"&Help", "Dravik information ...", 32795, "box Dravik version information", false},
    {"&Help", nullptr, 0, "", false},
    {"&Help", "About...", 32771, "CAboutDlg", false},
    {"&Help", "Contact Korvath...", 32783, "CContactDlg", false},
};

TEST_F(MenuCommandsTest, EachMenuItemInItsPlaceLeadsToItsCommand)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    // A packet to save and to ask about.
    StartCapture();
    // Waits until view 0 holds at least one packet, so that Save has data and Open asks the save
    // question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) > 0; }, kWaitMs));
    // Paused, because a running capture greys the data and settings items this test triggers.
    window->OnCommand(command::kPause);

    std::vector<const MenuCase*> expected;
    for (const MenuCase& item : kMenu)
        expected.push_back(&item);
    // Walks kMenu in step with the menu bar: the ASSERT_LT catches extra items and the check after
    // the loop catches missing ones.
    size_t next = 0;
    for (QAction* menu : window->menuBar()->actions()) {
        for (QAction* action : menu->menu()->actions()) {
            ASSERT_LT(next, expected.size());
            const MenuCase& item = *expected[next++];
            SCOPED_TRACE(item.text != nullptr ? item.text : "separator");
            EXPECT_EQ(menu->text().toStdString(), item.menu);
            if (item.text == nullptr) {
                EXPECT_TRUE(action->isSeparator());
                continue;
            }
            EXPECT_EQ(action->text().toStdString(), item.text);
            EXPECT_EQ(action->objectName().toStdString(), std::to_string(item.id));
            EXPECT_TRUE(action->shortcut().isEmpty());
            EXPECT_TRUE(action->isEnabled());
            seen.clear();
            boxes.clear();
            // Open asks first whether to save: No.
            answers.push_back(platform::MessageAnswer::No);
            action->trigger();
            // Cleared so that an unused No cannot answer a box raised by the next item.
            answers.clear();
            // By default the command led to the last thing the seams recorded, or to "" when it
            // recorded nothing.
            std::string led = seen.empty() ? "" : seen.back();
            // A message box other than the save question wins; for example the PLD help item gives
            // "box About the Pelagor Data (PLD) File Format".
            if (!boxes.empty() && boxes.back().text != "Would you like to save the current data before proceeding?")
                led = "box " + boxes.back().caption;
            // The manual is opened where the build put it, or the box says why not.
            if (led == "open " + window->ManualPath() ||
                (led == "box Pelagor" && !fs::exists(window->ManualPath())))
                led = "the manual";
            EXPECT_EQ(led, item.leadsTo);
        }
    }
    // Every expected item, separators included, was matched.
    EXPECT_EQ(next, expected.size());
}

TEST_F(MenuCommandsTest, DuringACaptureTheDataAndSettingsItemsAreGreyed)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    StartCapture();
    for (const MenuCase& item : kMenu) {
        if (item.text != nullptr) {
            // Separators have no id and are skipped; each other item must be disabled exactly when
            // its case says so.
            EXPECT_EQ(MenuItem(item.id)->isEnabled(), !item.greyedWhileCapturing) << item.text;
        }
    }
    // During a capture Start is disabled and Pause is enabled.
    EXPECT_FALSE(Button(command::kStart)->isEnabled());
    EXPECT_TRUE(Button(command::kPause)->isEnabled());

    // The toolbar's own buttons stay: Reset and Open refuse with a beep, nothing more.
    for (const int id : {command::kReset, command::kOpenData}) {
        EXPECT_TRUE(Button(id)->isEnabled()) << id;
        // Each refused command must add exactly one beep and record no dialog of any kind.
        const int beeps = MessageBeepCount();
        seen.clear();
        Button(id)->trigger();
        EXPECT_EQ(MessageBeepCount(), beeps + 1) << id;
        EXPECT_TRUE(seen.empty()) << id;
    }
    // The refused commands left the capture running.
    EXPECT_TRUE(window->Capturing());
    // After pausing, every menu item is enabled again.
    window->OnCommand(command::kPause);
    for (const MenuCase& item : kMenu) {
        if (item.text != nullptr) {
            EXPECT_TRUE(MenuItem(item.id)->isEnabled()) << item.text;
        }
    }
    // No message text was recorded during the whole test.
    EXPECT_TRUE(Texts().empty());
}

// ---------------------------------------------------------------- the toolbar

TEST_F(MenuCommandsTest, ToolbarTipsAndShortcuts)
{
    Options options;
    options.hardwareFilters = true;
    // Opened with the hardware filter option; every button in the list below, the two filter
    // buttons included, must exist.
    Open(Plugin("Fennet/Fennetd.so"), options);
    struct Tip {
        int id;
        const char* text;
    };
    const Tip tips[] = {
        {32772, "Deletes all currently registered packets"},
        {32773, "Opens a stored session."},
        {32774, "Saves the current session."},
        {32775, "Show/hide the tabbed section at the bottom of the window"},
        {32776, "Starts the packet capturing (shortcut key: F5)"},
        {32777, "Pauses the packet capturing (shortcut key: F6)"},
        {32778, "Causes previously captured packets to be deleted when the sniffer is started"},
        {32785, "Enable or disable automatic scrolling."},
        {32786, "Enable or disable small font for the packet window"},
        {32789, "Enables hardware FCS filtering (all packets with FCS error are ignored)"},
        {32790, "Enables hardware INCOMPLETE filtering (all Incomplete packets are ignored)"},
    };
    for (const Tip& tip : tips) {
        ASSERT_NE(Button(tip.id), nullptr) << tip.id;
        EXPECT_EQ(Button(tip.id)->toolTip().toStdString(), tip.text) << tip.id;
        // Only Start and Pause carry shortcuts (F5 and F6); every other button must have an empty
        // key sequence.
        const QKeySequence shortcut = tip.id == command::kStart   ? QKeySequence(Qt::Key_F5)
                                      : tip.id == command::kPause ? QKeySequence(Qt::Key_F6)
                                                                  : QKeySequence();
        EXPECT_EQ(Button(tip.id)->shortcut(), shortcut) << tip.id;
    }
    ASSERT_NE(window->ProtocolVersionCombo(), nullptr);
    EXPECT_EQ(window->ProtocolVersionCombo()->toolTip().toStdString(), "Select required protocol version");
}

// Escape, wherever it is pressed in the window, never closes it.
TEST_F(MenuCommandsTest, EscapeIsTakenBeforeTheControlsAndOtherKeysPass)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    // A true return means the key is consumed: only the Escape press is, while a letter and an
    // Escape release pass through.
    EXPECT_TRUE(window->PreTranslateMessage(&escape));
    EXPECT_FALSE(window->PreTranslateMessage(&letter));
    EXPECT_FALSE(window->PreTranslateMessage(&release));
    // Escape is clicked on the packet list, on its viewport and on the device list; the window
    // must stay visible after each.
    for (QWidget* target : {static_cast<QWidget*>(window->PacketList()), window->PacketList()->viewport(),
                            static_cast<QWidget*>(window->DevicePanel()->DeviceList())}) {
        QTest::keyClick(target, Qt::Key_Escape);
        // Lets a close caused by the key take effect before visibility is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
    }
}

// ---------------------------------------------------------------- settings

struct CacheCase {
    const char* name;
    // The size typed into the dialog, in megabytes.
    int megabytes;
    bool filtered; // a display filter on
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class CacheSizeTest : public MenuCommandsTest, public ::testing::WithParamInterface<CacheCase> {};

// A packet as the views read it through the cache: its descriptor and its field records.
std::vector<char> Served(PacketManager& store, int32_t position)
{
    std::vector<char> fields(store.ParsedLength());
    PARSED_DATA parsed{};
    parsed.fieldBuffer = fields.data();
    EXPECT_EQ(store.GetPacket(position, 1, &parsed), 1) << "position " << position;
    // Byte count of the descriptor up to, but not including, the fieldBuffer pointer.
    constexpr size_t kDescriptor = offsetof(PARSED_DATA, fieldBuffer);
    const size_t used = static_cast<size_t>(std::clamp(parsed.bytesUsed, 0, int(fields.size())));
    std::vector<char> packet(kDescriptor + used);
    std::memcpy(packet.data(), &parsed, kDescriptor);
    std::memcpy(packet.data() + kDescriptor, fields.data(), used);
    return packet;
}

// Another cache size keeps the stored packets: the store gives them an index of the new block
// size, and the views read them from the new cache, with or without a display filter.
TEST_P(CacheSizeTest, ResizesTheCacheAndKeepsThePackets)
{
    const CacheCase& c = GetParam();
    // Stops the test after 60 seconds if the capture or a scan hangs.
    testsupport::Watchdog watchdog(c.name, 60s);
    Open(Plugin("Tolvane/Tolvane.so"));
    StartCapture();
    // Waits for at least 300 captured packets before pausing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) >= 300; }, kWaitMs));
    window->OnCommand(command::kPause);
    PacketManager& store = window->Store();
    if (c.filtered) {
        // A filter row is typed into the filter panel's list and applied; WaitForScan waits until
        // the store has re-scanned the packets through it.
        auto* rows = FindControl<QListWidget>(window->FilterPanel(), CDisplayFilterPnl::kFilterWindowId);
        rows->addItem(QStringLiteral("FCF=0b00000010"));
        window->FilterPanel()->ApplyFilter();
        ASSERT_TRUE(store.WaitForScan(kWaitMs));
    }
    // Refreshes the status bar now, so Part(2) holds the filter text to compare against after the
    // resize.
    window->UpdateStatusBar(false, 0);
    // View 0 counts all packets and view 1 the packets shown; the two are equal when no filter is
    // on.
    const int all = store.GetPacketCount(0);
    const int shown = store.GetPacketCount(1);
    ASSERT_GT(shown, 2);
    // The first, middle and last shown positions, counted from 1; for example shown 300 gives 1,
    // 150 and 300.
    const std::vector<int> positions = {1, shown / 2, shown};
    std::vector<std::vector<char>> before;
    for (const int n : positions)
        before.push_back(Served(store, n));
    const std::string filterPart = Part(2);

    // Cancel changes nothing.
    window->OnCommand(command::kCacheSize);
    // No answer is queued, so the dialog was cancelled and the count is unchanged.
    EXPECT_EQ(store.GetPacketCount(0), all);

    AnswerOk<CBufferSizeDlg>([&c](CBufferSizeDlg& dialog) { dialog.Edit()->setText(QString::number(c.megabytes)); });
    window->OnCommand(command::kCacheSize);
    EXPECT_TRUE(boxes.empty()) << "no question: nothing is lost";
    // A separate handler allocated with the same parsed length and size gives the block geometry
    // that the store's new cache must match.
    RamBufferHandler expected;
    expected.SetParsedLength(window->Host().ParsedLength());
    // Allocate returns 1 on success.
    ASSERT_EQ(expected.Allocate(static_cast<uint16_t>(c.megabytes)), 1);
    EXPECT_EQ(store.Cache().BlockCount(), expected.BlockCount());
    EXPECT_EQ(store.Cache().PacketsPerBlock(), expected.PacketsPerBlock());
    EXPECT_EQ(store.FilterActive(), c.filtered);
    // The resize re-reads the packets into the new cache, so the counts and contents are checked
    // only after the scan ends.
    ASSERT_TRUE(store.WaitForScan(kWaitMs));
    EXPECT_EQ(store.GetPacketCount(0), all);
    EXPECT_EQ(store.GetPacketCount(1), shown);
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(Served(store, positions[i]), before[i]) << "position " << positions[i];
    window->UpdateStatusBar(false, 0); // a tick of the refresh timer, after the scan
    EXPECT_EQ(Part(0), " Packet count: " + std::to_string(all));
    EXPECT_EQ(Part(2), filterPart);
    EXPECT_TRUE(Button(command::kStart)->isEnabled());
    EXPECT_TRUE(Button(command::kFlushOnStart)->isEnabled());

    // The list draws its rows from the new cache.
    window->PacketList()->SelectPacket(shown - 1);
    // Repaints until the list no longer needs a repaint, which means its rows were drawn from the
    // new cache.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        window->PacketList()->viewport()->repaint();
        return !window->PacketList()->RepaintNeeded();
    }, kWaitMs));
    SaveScreen(window.get(), std::string("cache_size_kept_") + c.name);

    // And a capture goes on into the new cache.
    StartCapture();
    // The count grows past all, so new packets went into the resized cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.GetPacketCount(0) > all; }, kWaitMs));
    window->OnCommand(command::kPause);
    EXPECT_TRUE(Texts().empty());
}

// Sizes of 20, 30 and 1 MB without a filter, and 2 MB with one.
INSTANTIATE_TEST_SUITE_P(Sizes, CacheSizeTest,
                         ::testing::Values(CacheCase{"same", 20, false}, CacheCase{"larger", 30, false},
                                           CacheCase{"smallest", 1, false}, CacheCase{"filtered", 2, true}),
                         [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// The size is stored as it was typed, and the next start sizes the cache by the number the
// text begins with.
TEST_F(MenuCommandsTest, ACacheSizeStoredAsTypedSizesTheCacheOfTheNextStart)
{
    // Four spellings whose number is 40 after optional spaces, a plus sign or leading zeros; the
    // text is stored unchanged, yet the next start allocates 40 MB.
    for (const char* typed : {"40MB", " 40 mb ", "+40", "0040"}) {
        SCOPED_TRACE(typed);
        Open(Plugin("Tolvane/Tolvane.so"));
        AnswerOk<CBufferSizeDlg>([typed](CBufferSizeDlg& dialog) { dialog.Edit()->setText(typed); });
        window->OnCommand(command::kCacheSize);
        // Reads one field back from the stored settings.
        EXPECT_EQ(Stored<std::string>([](const CPelagorSettings& s) { return std::string(s.PacketBufferSize.c_str()); }),
                  typed);
        // Closes the window, so the next Open builds a new window and a new cache from the stored
        // settings.
        Close();

        Open(Plugin("Tolvane/Tolvane.so"));
        ASSERT_TRUE(window->PluginLoaded());
        RamBufferHandler expected;
        expected.SetParsedLength(window->Host().ParsedLength());
        ASSERT_EQ(expected.Allocate(40), 1);
        EXPECT_EQ(window->Store().Cache().BlockCount(), expected.BlockCount());
        EXPECT_EQ(window->Store().Cache().PacketsPerBlock(), expected.PacketsPerBlock());
        EXPECT_TRUE(Texts().empty());
        Close();
    }
}

TEST_F(MenuCommandsTest, ClockMultiplierReachesTheTimeStampsOfTheNextPackets)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    // Two packets a known time apart, read from a file with each factor.
    const uint16_t h = window->Store().RawLength();
    std::string file;
    for (uint32_t number = 1; number <= 2; ++number) {
        std::string record(1u + h, '\0');
        // Info byte 0x01 sets bit 0, which the help text below defines as a packet length that
        // includes the FCS.
        record[0] = 0x01;
        std::memcpy(&record[1], &number, 4);
        // Packet numbers 1 and 2 go at offsets 1 to 4 and their time stamps, 1,000,000 and
        // 2,000,000 microseconds, at offsets 5 to 12, following the layout in the help text: 1 s
        // apart before the factor is applied.
        const uint64_t ticks = 1000000u * number;
        std::memcpy(&record[5], &ticks, 8);
        record[13] = 6; // N: the length byte, a 3-byte frame, 2 status bytes
        record[15] = 5;
        record[16] = 0x02;
        record[18] = 0x11;
        file += record;
    }
    // The file is written into the folder named by TMPDIR.
    const std::string path = (fs::path(std::getenv("TMPDIR")) / "two.pld").string();
    std::ofstream(path, std::ios::binary) << file;
    // From here on every file dialog answers with this path, replacing the recording handler
    // installed in SetUp.
    SetFileDialogHandler([&](const FileDialogRequest&) { return path; });

    // Answers No to the save question, opens the file, waits until the file reader is gone, then
    // reads packets 1 and 2 and returns the difference between their parsed time stamps.
    const auto spanAfterOpening = [&] {
        answers.push_back(platform::MessageAnswer::No);
        window->OnCommand(command::kOpenData);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Store().FileReader() == nullptr; }, kWaitMs));
        PARSED_DATA first{};
        PARSED_DATA second{};
        std::vector<uint8_t> record(window->Store().RecordLength());
        EXPECT_EQ(window->Store().GetParsedData(1, record.data()), 1);
        // The parsed part of a stored record starts after its h raw bytes.
        LoadParsedData(first, record.data() + h);
        EXPECT_EQ(window->Store().GetParsedData(2, record.data()), 1);
        LoadParsedData(second, record.data() + h);
        return static_cast<double>(second.time - first.time);
    };
    // The span under the current factor is the reference for the doubled one.
    const double plain = spanAfterOpening();
    ASSERT_GT(plain, 0);

    AnswerOk<CClockMultiplierDlg>([](CClockMultiplierDlg& dialog) { dialog.Edit()->setText("2"); });
    window->OnCommand(command::kClockMultiplier);
    EXPECT_EQ(window->ClockMultiplier(), 2.0);
    // With the factor at 2, the same file gives twice the span, within 1 unit.
    EXPECT_NEAR(spanAfterOpening(), 2 * plain, 1.0);
    EXPECT_EQ(Stored<std::string>([](const CPelagorSettings& s) { return std::string(s.ClockMultiplier.c_str()); }),
              "2");

    // Cancel keeps the factor.
    window->OnCommand(command::kClockMultiplier);
    EXPECT_EQ(window->ClockMultiplier(), 2.0);
}

// Part 5 shows the broadcast state wherever no register file is shown: whenever parts 3 to 5
// are written again (after a reset, another device, another channel) it is written with them.
TEST_F(MenuCommandsTest, StatusPartFiveKeepsTheBroadcastStateWhenTheRadioPartsAreWritten)
{
    struct Step {
        // Label for SCOPED_TRACE, and the action taken by the step.
        const char* name;
        std::function<void()> act;
        const char* device; // part 3 afterwards
        const char* channel; // part 4 afterwards
    };
    Open(Plugin("Tolvane/Tolvane.so"));
    // Ticks the enable box and calls its click handler, as a user click would, before OK.
    AnswerOk<CPacketBroadcastDlg>([](CPacketBroadcastDlg& dialog) {
        FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kEnableId)->setChecked(true);
        dialog.OnBnClickedEnable();
    });
    window->OnCommand(command::kPacketBroadcast);
    ASSERT_TRUE(window->BroadcastOn());
    auto* channels = FindControl<QComboBox>(window->StandardRadioPanel(), CRadioConfStandardPnl::kChannelListId);
    ASSERT_NE(channels, nullptr);
    // Three steps: a reset, which rewrites the device and channel parts, then device row 1, whose
    // device text is not checked, then the channel at index 4, shown as 15.
    const std::vector<Step> steps = {
        {"reset", [this] { window->OnCommand(command::kReset); }, " RF device: QZ6F87", " Channel: 11 [0x0B]"},
        {"another device", [this] { window->DevicePanel()->DeviceList()->setCurrentRow(1); }, nullptr,
         " Channel: 11 [0x0B]"},
        {"another channel",
         [channels] {
             channels->setCurrentIndex(4);
             // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a
             // user's choice would emit it.
             emit channels->activated(4);
         },
         nullptr, " Channel: 15 [0x0F]"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        window->UpdateStatusBar(false, 0); // a tick of the refresh timer
        if (step.device != nullptr) {
            EXPECT_EQ(Part(3), step.device);
        }
        EXPECT_EQ(Part(4), step.channel);
        EXPECT_EQ(Part(5), " Packet broadcast ON");
    }
    SaveScreen(window->StatusBar(), "main_window_status_bar");
}

// Without a plug-in the window still tells the broadcast state, also after File > Reset.
TEST_F(MenuCommandsTest, StatusPartFiveWithoutAPluginAfterAReset)
{
    // A plug-in path that does not exist, so the window runs without a plug-in.
    Open(ProtocolsFolder() + "Missing/Missing.so");
    ASSERT_FALSE(window->PluginLoaded());
    EXPECT_EQ(Part(5), " Packet broadcast OFF");
    window->OnCommand(command::kReset);
    EXPECT_EQ(Part(5), " Packet broadcast OFF");
    EXPECT_EQ(Part(3), " RF device: ");
}

// The broadcast settings reach the capture engine at the next start: the datagrams arrive at
// the address and port chosen.
TEST_F(MenuCommandsTest, PacketBroadcastIsSentWhereTheDialogSaysFromTheNextStart)
{
    // A board file listing a single board, so the first device row has a board to capture from.
    WriteBoards("[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0003\nserial = 1003\nrate = 500\n");
    Open(Plugin("Tolvane/Tolvane.so"));
    EXPECT_EQ(Part(5), " Packet broadcast OFF");
    testsupport::UdpReceiver receiver;
    // Port 0 lets the system pick a free port, which is then read back; Bind returns 0 on success.
    ASSERT_EQ(receiver.Bind(htonl(INADDR_LOOPBACK), 0, false), 0);
    const int port = receiver.Port();

    // The dialog opens with the window's values.
    bool presetEnabled = true;
    AnswerOk<CPacketBroadcastDlg>([&](CPacketBroadcastDlg& dialog) {
        // presetEnabled starts as true, so a false here shows the dialog opened with broadcasting
        // off, as the window had it.
        presetEnabled = FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kEnableId)->isChecked();
        FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kEnableId)->setChecked(true);
        dialog.OnBnClickedEnable();
        FindControl<CIpAddressCtrl>(&dialog, CPacketBroadcastDlg::kAddressId)->SetAddress(0x7F000001);
        FindControl<QLineEdit>(&dialog, CPacketBroadcastDlg::kPortId)->setText(QString::number(port));
    });
    window->OnCommand(command::kPacketBroadcast);
    EXPECT_FALSE(presetEnabled);
    EXPECT_TRUE(window->BroadcastOn());
    EXPECT_FALSE(window->BroadcastOnly());
    EXPECT_EQ(window->UdpPort(), port);
    EXPECT_EQ(window->UdpAddress(), 0x7F000001u);
    EXPECT_EQ(Part(5), " Packet broadcast ON");

    testsupport::Watchdog watchdog("a capture with broadcast", 60s);
    StartCapture();
    // StartParameters holds what the start handed to the capture engine.
    EXPECT_EQ(window->StartParameters().broadcastOn, 1);
    EXPECT_EQ(window->StartParameters().udpPort, port);
    EXPECT_EQ(window->StartParameters().udpAddress, 0x7F000001u);
    // Waits up to 5000 ms for one datagram; the capture is paused before any ASSERT, so it stops
    // whether or not a datagram came.
    const auto datagram = receiver.Receive(5000);
    window->OnCommand(command::kPause);
    ASSERT_TRUE(datagram.has_value());
    // The first packet's data-file record, cut after its used bytes.
    const uint16_t h = window->Store().RawLength();
    std::vector<uint8_t> stored(window->Store().RecordLength());
    ASSERT_EQ(window->Store().GetParsedData(1, stored.data()), 1);
    PARSED_DATA parsed{};
    LoadParsedData(parsed, stored.data() + h);
    const uint8_t info = static_cast<uint8_t>(parsed.infoFlags & 0xFF);
    std::vector<uint8_t> record(1u + h);
    int32_t declared = 0;
    ASSERT_TRUE(DataFileRec::MakeRecord(record.data(), stored.data(), h, info, &declared));
    const int32_t used = DataFileRec::UsedLength(record.data(), static_cast<int32_t>(record.size()), info);
    EXPECT_EQ(*datagram, std::vector<uint8_t>(record.begin(), record.begin() + 1 + used));

    // Cancel keeps them; the window stores them when it closes.
    window->OnCommand(command::kPacketBroadcast);
    EXPECT_TRUE(window->BroadcastOn());
    Close();
    // The values read back were stored when the window closed.
    EXPECT_EQ(Stored<int32_t>([](const CPelagorSettings& s) { return s.bcEnabled; }), 1);
    EXPECT_EQ(Stored<int32_t>([](const CPelagorSettings& s) { return s.bcPort; }), port);
    EXPECT_EQ(Stored<uint32_t>([](const CPelagorSettings& s) { return s.bcAddress; }), 0x7F000001u);
    EXPECT_TRUE(Texts().empty());
}

// ---------------------------------------------------------------- help

std::string FormatHelp(int payload)
{
    // The expected help text; only the payload byte count changes with the protocol.
    return "The Pelagor data files are formatted as follows (the number of bytes used is shown in [brackets]):\n"
           "For each packet:\n[1] Packet Information.\n[4] Packet Number.\n[8] Time stamp (microseconds).\n"
           "[2] Packet Length.\n[" +
           std::to_string(payload) +
           "] The payload, ending with the FCS.\n"
           "The packet length will include 2 bytes for FCS depending on \"bit 0\" in the Packet Information byte.\n"
           "If the bit is set, the packet length include the FCS bytes.\n"
           "The FCS is replaced by the RSSI value, a CRC OK bit and the correlation value, as described in the data "
           "sheet for the applicable Chip.\n"
           "If the length indicate that the packet is smaller than the maximum amount of payload bytes, the rest "
           "should be ignored.\n\n"
           "Please note that all numbers use the little-endian format, meaning, for instance, that the number "
           "0x12345678 is stored as {0x78,0x56,0x34,0x12} in the PLD-file.\n\n"
           "Packet Information:\nBit 0: Packet length including FCS\nBit 1: Correlation used.\n"
           "Bit 2: Incomplete packet.\nBit 4: Generic sniffer is used.\nThe other bits are unused.\n";
}

TEST_F(MenuCommandsTest, TheFileFormatHelpCountsThePayloadOfEachProtocol)
{
    struct Case {
        const char* plugin;
        int payload; // H - 14
    };
    // The payload follows the 4 + 8 + 2 = 14 header bytes that the help text lists after the info
    // byte.
    for (const Case& c : {Case{"Generic/Halyard.so", 257}, Case{"Fennet/Fennetd.so", 258}, Case{"Tolvane/Tolvane.so", 128}}) {
        SCOPED_TRACE(c.plugin);
        boxes.clear();
        Open(Plugin(c.plugin));
        window->OnCommand(command::kFileFormatHelp);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, FormatHelp(c.payload));
        EXPECT_EQ(boxes[0].caption, "About the Pelagor Data (PLD) File Format");
        EXPECT_EQ(boxes[0].icon, platform::MessageIcon::None);
        EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
        Close();
    }
}

TEST_F(MenuCommandsTest, TheUserManualOpensFromBesideTheProgramTree)
{
    // A program tree of its own, so that a manual can be put in place.
    const testsupport::TempFolder folder;
    const fs::path tree = folder.Path() / "tree";
    const fs::path general = tree / "Tools" / "Pelagor" / "General";
    fs::create_directories(general);
    // The window is built on a program folder of <tree>/Tools/Pelagor/General/, and ManualPath
    // resolves three levels up, to <tree>/Documentation/.
    window = std::make_unique<CMarlinexDlg>(nullptr, general.string() + "/");
    window->Create();
    const std::string manual = (tree / "Documentation" / "Lumetra Pelagor User Manual.pdf").string();
    EXPECT_EQ(window->ManualPath(), manual);

    struct Case {
        const char* what;
        bool present;
        bool opens;
        std::vector<std::string> seen;
        std::vector<std::string> texts;
    };
    // The cases run in order, and the file written for "present" stays for "nothing opens it": a
    // missing file gives a box and no open, a present one is opened, and a failed open gives a
    // box.
    const std::vector<Case> cases = {
        {"missing", false, true, {}, {"No such file or directory\n" + manual}},
        {"present", true, true, {"open " + manual}, {}},
        {"nothing opens it", true, false, {"open " + manual}, {"No program to open the file was found.\n" + manual}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.present) {
            fs::create_directories(fs::path(manual).parent_path());
            // Only the file's existence matters here; the content is a bare PDF header line.
            std::ofstream(manual) << "%PDF-1.4\n";
        }
        // Sets what the URL seam reports, so the open succeeds or fails.
        urlOpens = c.opens;
        boxes.clear();
        seen.clear();
        window->OnCommand(command::kUserManual);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(Texts(), c.texts);
        // Every box raised by the command has the caption Pelagor and the exclamation icon.
        for (const platform::MessageBoxRequest& box : boxes) {
            EXPECT_EQ(box.caption, "Pelagor");
            EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation);
        }
    }
}

TEST_F(MenuCommandsTest, TheLibraryInformationNamesItsVersion)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    window->OnCommand(command::kLibraryInfo);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Dravik version information");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::None);
    const DravikRevision r = dravikGetRevision();
    // The text is rebuilt from the revision the library reports, with "DLL" or "LIB" chosen by its
    // sharedLibrary flag.
    EXPECT_EQ(boxes[0].text, "Dravik version " + std::to_string(r.major) + "." + std::to_string(r.minor) + "." +
                                 std::to_string(r.patch) + " (Build ID " + std::to_string(r.buildId) + ")\n" +
                                 (r.sharedLibrary ? "DLL" : "LIB") + " generated " + r.generated +
                                 "\nToolchain: " + r.toolchain + "\n");
}

// Linux windows have no system menu: the window's context menu holds "&About Marlinex..."
// (command 16), which opens the About dialog. Where the right button has work of its own (the
// time line scrolls with it, the node list removes a node on a right double-click, the register
// list selects with it) no menu opens under it.
TEST_F(MenuCommandsTest, TheWindowsContextMenuHoldsAboutWhereTheRightButtonHasNoOtherUse)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    // The About action is found by its command id among the window's own controls.
    QAction* about = FindControl<QAction>(window.get(), command::kAboutSystemMenu);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text().toStdString(), "&About Marlinex...");
    // With ActionsContextMenu, the window's actions make up its context menu.
    EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);

    // A right click as the window system delivers it; the menu it opens (texts of its items) is
    // answered by choosing the About entry.
    const auto rightClick = [this](QWidget* target) {
        std::vector<std::string> items;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll.stop();
            for (QAction* action : menu->actions())
                items.push_back(action->text().toStdString());
            const QList<QAction*> actions = menu->actions();
            QAction* chosen = actions.isEmpty() ? nullptr : actions.front();
            QMetaObject::invokeMethod(
                menu,
                [menu, chosen] {
                    menu->setActiveAction(chosen);
                    QTest::keyClick(menu, Qt::Key_Return);
                },
                Qt::QueuedConnection);
        });
        poll.start();
        // The target's centre is mapped into window coordinates, and the press and release go to
        // the window handle, as the window system delivers a click.
        const QPoint at = target->mapTo(window.get(), target->rect().center());
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, at);
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, at);
        // Gives the poll time to find a menu and make the choice; items stays empty if no menu
        // opened.
        QTest::qWait(100);
        return items;
    };

    struct Place {
        const char* name;
        std::function<QWidget*()> widget;
        int tab;
        bool menu;
    };
    // Each widget sits on a tab that is selected first so the widget is visible: the status bar
    // and the device list on tab 0 open the menu, the time line on tab 6 and the node list on tab
    // 4 do not.
    const std::vector<Place> places = {
        {"status bar", [this] { return static_cast<QWidget*>(window->StatusBar()); }, 0, true},
        {"device list", [this] { return static_cast<QWidget*>(window->DevicePanel()->DeviceList()); }, 0, true},
        {"time line", [this] { return window->TimeLine()->viewport(); }, 6, false},
        {"node list", [this] { return window->AddressBookPanel()->NodeList()->viewport(); }, 4, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        window->PanelTabs()->SetCurSel(place.tab);
        QApplication::processEvents();
        QWidget* target = place.widget();
        ASSERT_TRUE(target->isVisible());
        seen.clear();
        const std::vector<std::string> items = rightClick(target);
        if (place.menu) {
            EXPECT_EQ(items, std::vector<std::string>{"&About Marlinex..."});
            EXPECT_EQ(seen, std::vector<std::string>{"CAboutDlg"});
        } else {
            EXPECT_TRUE(items.empty());
            EXPECT_TRUE(seen.empty());
        }
        // No popup may be left open after a place, whether or not it opened one.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST_F(MenuCommandsTest, SystemCommandsSixteenToThirtyOneOpenAbout)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    // The values around both ends of 16 to 31, plus one value far outside that range, which must
    // not open About.
    for (const int id : {15, 16, 17, 31, 32, 0xF060}) {
        seen.clear();
        window->OnSysCommand(id);
        EXPECT_EQ(seen, (id >= 16 && id <= 31 ? std::vector<std::string>{"CAboutDlg"} : std::vector<std::string>{}))
            << id;
    }
}

} // namespace
