/*
 * Builds the menu bar from a table and sends each action's id, like the tool bar's, through
 * OnCommand to its handler. Opening a data file first offers to save what the store holds, tests
 * the picked name, then empties the store and views. It then works out the record layout and block
 * size, asking the user when the device type or layout is unknown, and starts the store reading;
 * the reader's end comes back as WM_FILE_READ_DONE to OnFileReadDone. Saving writes the store to a
 * chosen file and puts the working directory back afterwards. The settings commands change the
 * cache size, clock multiplier and broadcast values, and the help commands show text, the manual
 * or dialogs.
 */
#include "gui/CMarlinexDlg.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>

#include "core/device/Pelagor.h"
#include "core/store/DataFileCheck.h"
#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/MessageBeep.h"
#include "gui/ModalDialog.h"
#include "gui/OpenUrl.h"
#include "gui/dialogs/CAboutDlg.h"
#include "gui/dialogs/CBufferSizeDlg.h"
#include "gui/dialogs/CClockMultiplierDlg.h"
#include "gui/dialogs/CContactDlg.h"
#include "gui/dialogs/CFileOptionsDlg.h"
#include "gui/dialogs/CPacketBroadcastDlg.h"
#include "gui/dialogs/CRevisiondlg.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/panels/CTimeLinePnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "platform/GuiCallScope.h"
#include "platform/MessageBox.h"
#include "platform/PickedFile.h"
#include "platform/TextFormat.h"
#include "platform/dravik/DravikRevision.h"

// The window's menu, its keys, and its data-file, settings and help commands.

namespace {

// This is shown when a save cannot get back to the working directory it started in.
constexpr const char* kDirectoryFailed =
    "Not able to restore current directory.\r\nThis can cause failiure on closing of the Pelagor.";
// Description and pattern pairs separated by '|', passed to both the open and the save dialog.
constexpr const char* kDataFileFilter = "Pelagor Data files (*.pld)|*.pld|All files (*.*)|*.*||";
constexpr const char* kSaveFirst = "Would you like to save the current data before proceeding?";
constexpr const char* kFileFormatCaption = "About the Pelagor Data (PLD) File Format";
// OnFileFormatHelp fills the %d with a payload size taken from the store's raw length.
constexpr const char* kFileFormatText =
    "The Pelagor data files are formatted as follows (the number of bytes used is shown in [brackets]):\n"
    "For each packet:\n"
    "[1] Packet Information.\n"
    "[4] Packet Number.\n"
    "[8] Time stamp (microseconds).\n"
    "[2] Packet Length.\n"
    "[%d] The payload, ending with the FCS.\n"
    "The packet length will include 2 bytes for FCS depending on \"bit 0\" in the Packet Information byte.\n"
    "If the bit is set, the packet length include the FCS bytes.\n"
    "The FCS is replaced by the RSSI value, a CRC OK bit and the correlation value, as described in the data "
    "sheet for the applicable Chip.\n"
    "If the length indicate that the packet is smaller than the maximum amount of payload bytes, the rest should "
    "be ignored.\n"
    "\n"
    "Please note that all numbers use the little-endian format, meaning, for instance, that the number 0x12345678 "
    "is stored as {0x78,0x56,0x34,0x12} in the PLD-file.\n"
    "\n"
    "Packet Information:\n"
    "Bit 0: Packet length including FCS\n"
    "Bit 1: Correlation used.\n"
    "Bit 2: Incomplete packet.\n"
    "Bit 4: Generic sniffer is used.\n"
    "The other bits are unused.\n";
// ManualPath appends this to programFolder_ and normalises the result.
constexpr const char* kManualInProgramFolder = "../../../Documentation/Lumetra Pelagor User Manual.pdf";

} // namespace

void CMarlinexDlg::BuildMenu()
{
    // Each entry's menu field indexes kMenus: 0 is File, 1 is Settings, 2 is Help.
    struct Item {
        int menu;
        const char* text; // null: a separator
        int id;
    };
    static constexpr const char* kMenus[] = {"&File", "&Settings", "&Help"};
    // Entries are added in table order, so this order is the order the menus show.
    static constexpr Item kItems[] = {
        {0, "Reset", command::kReset},
        {0, "Open data...", command::kOpenData},
        {0, "Save data...", command::kSaveData},
        {1, "Cache buffer size...", command::kCacheSize},
        {1, "Clock multiplier...", command::kClockMultiplier},
        {1, "Packet broadcast ...", command::kPacketBroadcast},
        {2, "About the PLD file format...", command::kFileFormatHelp},
        {2, "User Manual (PDF)", command::kUserManual},
        {2, nullptr, 0},
        {2, "Revision history...", command::kRevisionHistory},
        {2, "Dravik information ...", command::kLibraryInfo},
        {2, nullptr, 0},
        {2, "About...", command::kAbout},
        {2, "Contact Korvath...", command::kContact},
    };
    QMenuBar* bar = menuBar();
    // The bar and each action below get control ids; SetCapturing relies on these ids to find the
    // actions it enables and disables.
    SetControlId(bar, 129);
    QMenu* menus[3];
    for (int i = 0; i < 3; ++i)
        menus[i] = bar->addMenu(QString::fromLatin1(kMenus[i]));
    // menu_ keeps the File menu.
    menu_ = menus[0];
    for (const Item& item : kItems) {
        if (item.text == nullptr) {
            menus[item.menu]->addSeparator();
            continue;
        }
        QAction* action = menus[item.menu]->addAction(QString::fromLatin1(item.text));
        SetControlId(action, item.id);
        const int id = item.id;
        // The id is captured by value, so each action calls OnCommand with its own id.
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

void CMarlinexDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing: the window has no default button.
    if (PreTranslateMessage(event) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool CMarlinexDlg::PreTranslateMessage(QEvent* event)
{
    // The accelerators F5 and F6 are the Start and Pause buttons' shortcuts, which reach them
    // before any control sees the key. Escape never closes the window; it comes here only when
    // no control had a use for it.
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

void CMarlinexDlg::OnCommand(int id)
{
    // One switch serves menu, system-menu and tool-bar ids; unknown ids do nothing.
    switch (id) {
    case command::kAboutSystemMenu:
        OnSysCommand(id);
        break;
    case command::kAbout:
        OnAbout();
        break;
    case command::kContact:
        OnContact();
        break;
    case command::kRevisionHistory:
        OnRevisionHistory();
        break;
    case command::kUserManual:
        OnUserManual();
        break;
    case command::kLibraryInfo:
        OnLibraryInfo();
        break;
    case command::kFileFormatHelp:
        OnFileFormatHelp();
        break;
    case command::kOpenData:
        OnOpenData();
        break;
    case command::kSaveData:
        OnSaveData();
        break;
    case command::kCacheSize:
        OnCacheSize();
        break;
    case command::kClockMultiplier:
        OnClockMultiplier();
        break;
    case command::kPacketBroadcast:
        OnPacketBroadcast();
        break;
    case command::kReset:
        ResetData();
        break;
    case command::kStart:
        OnStart();
        break;
    case command::kPause:
        OnPause();
        break;
    case command::kTabs:
        Layout();
        ShowPanel();
        break;
    case command::kFlushOnStart:
        // The flag is read from the button's check state rather than toggled, so it always matches
        // the button.
        flushOnStart_ = toolBar_->IsChecked(command::kFlushOnStart);
        break;
    case command::kAutoScroll:
        // The list and the time line both follow the same check state.
        packetList_->SetAutoScroll(toolBar_->IsChecked(command::kAutoScroll));
        timeLinePnl_->SetAutoScroll(toolBar_->IsChecked(command::kAutoScroll));
        break;
    case command::kSmallFont:
        packetList_->SetSmallFont(toolBar_->IsChecked(command::kSmallFont) ? 1 : 0);
        packetList_->viewport()->update();
        break;
    case command::kHardwareFcsFilter:
        // With hardware filters off, these buttons never reach the engine.
        if (hardwareFilters_)
            engine_->SetHardwareFcsFilter(toolBar_->IsChecked(command::kHardwareFcsFilter) ? 1 : 0);
        break;
    case command::kHardwareIncompleteFilter:
        if (hardwareFilters_)
            engine_->SetHardwareIncompleteFilter(toolBar_->IsChecked(command::kHardwareIncompleteFilter) ? 1 : 0);
        break;
    default:
        break;
    }
}

void CMarlinexDlg::OnOpenData()
{
    // The command is refused with a beep while a capture runs or before the plug-in is loaded.
    if (store_.CaptureRunning() || !pluginLoaded_) {
        MessageBeep();
        return;
    }
    // Cancel, or a save that failed, stops here with the packets kept.
    if (!SaveBeforeDiscarding())
        return;
    const std::string path = GetOpenFileName(this, "Open", kDataFileFilter, std::string(), "pld");
    // An empty path means the dialog was cancelled.
    if (path.empty())
        return;
    // A name that is no file (a FIFO, a socket, a device) must not cost the packets held.
    {
        std::string reason;
        // The message is shown, and the open stops, only when the open fails with errno left at 0.
        // On success the descriptor is closed at once, because the store is given the path, not
        // this descriptor.
        const int fd = platform::OpenPickedFile(path, O_RDONLY, &reason);
        if (fd < 0 && errno == 0) {
            platform::ShowMessageBox("Can't open file: " + reason);
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }

    {
        platform::GuiCallScope waiting;
        // The store is emptied and its plug-in record sizes restored before the layout check, so
        // CheckDataFile and the dialog work from the plug-in's raw length.
        store_.Reset();
        store_.RestorePluginSizes();
    }
    ClearViews();
    packetList_->viewport()->update();
    const uint16_t rawLength = store_.RawLength();

    // The block size starts as the raw length, and the layout as CFileOptionsDlg::kNewLayout until
    // CheckDataFile sets it.
    int32_t blockSize = rawLength;
    int layout = CFileOptionsDlg::kNewLayout;
    const int layoutKnown = CheckDataFile(path.c_str(), &layout);
    bool cancelled = false;
    const std::string deviceType = setupPnl_->GetDeviceType();
    // The options dialog opens when the setup panel names no device type or the layout was not
    // recognised; otherwise the file is read with the raw length and the layout that was found.
    if (deviceType.empty() || layoutKnown == 0) {
        CFileOptionsDlg dialog(this);
        dialog.SetProtocolName(host_.ProtocolName());
        // An empty device type is shown as Unknown; SetFileInfo tells the dialog whether the
        // layout came from the file.
        dialog.SetDeviceType(deviceType.empty() ? "Unknown" : deviceType);
        dialog.SetBlockSize(rawLength, false);
        dialog.SetFileInfo(layout, layoutKnown != 0);
        if (RunModalDialog(dialog) == CModalDlg::IDOK) {
            host_.SetChipType(dialog.GetDeviceType());
            blockSize = dialog.GetBlockSize();
            layout = dialog.GetLayout();
            // A block size under 5 falls back to the raw length; for example, 3 becomes rawLength.
            if (blockSize < 5)
                blockSize = rawLength;
        } else {
            cancelled = true;
        }
    }
    // The keys go to the plug-in before the cancel check, so they are handed over whether or not
    // the file is read.
    HandKeysToPlugin();
    if (cancelled)
        return;

    {
        // The store sizes itself for the block size, or says why it cannot.
        platform::GuiCallScope waiting;
        // The layout goes in as a bool, where nonzero means the 2-byte record length. The reader's
        // end arrives later as WM_FILE_READ_DONE.
        store_.OpenFile(path, Handle(), layout != 0, host_.ProtocolName(), blockSize);
    }
    UpdateStatusBar(false, 0);
}

bool CMarlinexDlg::SaveBeforeDiscarding()
{
    // Every stored packet counts, also those a filter hides; and only a save that went through
    // lets the store be emptied.
    if (store_.GetPacketCount(0) <= 0)
        return true;
    // The answers map as follows: Cancel gives false, No gives true, and Yes gives OnSaveData's
    // result, so a cancelled or failed save keeps the packets.
    platform::MessageBoxRequest question;
    question.text = kSaveFirst;
    question.caption = "Pelagor";
    question.icon = platform::MessageIcon::Question;
    question.buttons = platform::MessageButtons::YesNoCancel;
    const platform::MessageAnswer answer = platform::ShowMessageBox(question);
    if (answer == platform::MessageAnswer::Cancel)
        return false;
    return answer != platform::MessageAnswer::Yes || OnSaveData();
}

int CMarlinexDlg::CheckDataFile(const char* path, int* layout)
{
    // The file is checked against the store's current raw length and the plug-in's protocol name.
    return CheckDataFileLayout(path, store_.RawLength(), layout, host_.ProtocolName());
}

bool CMarlinexDlg::OnSaveData()
{
    // A working directory longer than 1024 bytes makes getcwd fail, and then nothing is saved.
    char saved[1024];
    if (getcwd(saved, sizeof saved) == nullptr) {
        ShowWarning("Not able to retrieve current working directory.\r\nNot able to save file.");
        return false;
    }
    // Asks before it replaces a file: a capture written over is gone.
    const std::string path = GetSaveFileName(this, "Save As", kDataFileFilter, "pld", std::string(), true);
    bool written = false;
    // An empty path, from a cancelled dialog, returns false without touching the store.
    if (!path.empty()) {
        platform::GuiCallScope waiting;
        written = store_.SaveToFile(path);
    }
    // The directory is put back after the dialog and the save, whether or not a file was written.
    if (chdir(saved) != 0)
        ShowWarning(kDirectoryFailed);
    return written;
}

void CMarlinexDlg::OnFileReadDone(uint64_t readerSerial)
{
    // The end of an earlier reader leaves the one reading now alone.
    int deleted;
    {
        platform::GuiCallScope waiting;
        // Only a nonzero result, meaning a reader was deleted, refreshes the status bar.
        deleted = store_.DeleteFileReader(readerSerial);
    }
    if (deleted != 0)
        UpdateStatusBar(false, 0);
}

void CMarlinexDlg::OnCacheSize()
{
    CBufferSizeDlg dialog(this);
    // Nothing changes on Cancel, on a result of 0 or less, or while the store's parsed length is
    // 0.
    if (RunModalDialog(dialog) != CModalDlg::IDOK || dialog.Result() <= 0 || store_.ParsedLength() == 0)
        return;
    int allocated;
    {
        platform::GuiCallScope waiting;
        // The store gives the packets it holds, and a filter's matches, an index of the new
        // block size: they stay.
        allocated = store_.SetCacheSize(static_cast<uint16_t>(dialog.Result()));
    }
    // Start is enabled only when the new cache was allocated.
    toolBar_->SetEnabled(command::kStart, allocated != 0);
    if (allocated != 0) {
        toolBar_->SetEnabled(command::kFlushOnStart, true);
        // The views read every packet anew, from the new cache.
        shownPacketCount_ = 0;
        packetList_->UpdateScrollBars();
        packetList_->viewport()->update();
        TimeLine()->UpdateScrollBars();
        TimeLine()->viewport()->update();
        UpdateStatusBar(false, 0);
        return;
    }
    // Without a cache the packets cannot be shown: they go, once the user could save them.
    if (SaveBeforeDiscarding())
        ResetData();
}

void CMarlinexDlg::OnClockMultiplier()
{
    CClockMultiplierDlg dialog(this);
    if (RunModalDialog(dialog) != CModalDlg::IDOK)
        return;
    clockMultiplier_ = dialog.Result();
    // The value is kept in clockMultiplier_ and handed to the store at once.
    store_.SetClockMultiplier(clockMultiplier_);
}

void CMarlinexDlg::OnPacketBroadcast()
{
    CPacketBroadcastDlg dialog(this);
    // The dialog starts from the current values; on Cancel they stay as they were.
    dialog.SetValues(broadcastOn_, broadcastOnly_, udpAddress_, udpPort_);
    if (RunModalDialog(dialog) != CModalDlg::IDOK)
        return;
    // The engine takes them at the next start, the settings on close.
    broadcastOn_ = dialog.GetEnabled();
    broadcastOnly_ = dialog.GetOnly();
    udpPort_ = dialog.GetPort();
    udpAddress_ = dialog.GetAddress();
    UpdateBroadcastStatus();
}

void CMarlinexDlg::OnFileFormatHelp()
{
    platform::MessageBoxRequest request;
    // For example, a raw length of 270 shows a payload of [256].
    request.text = platform::FormatText(kFileFormatText, static_cast<int>(store_.RawLength()) - 14);
    request.caption = kFileFormatCaption;
    request.icon = platform::MessageIcon::None;
    platform::ShowMessageBox(request);
}

std::string CMarlinexDlg::ManualPath() const
{
    // The strings are joined with no separator added, so programFolder_ must end in one; for
    // example, /a/b/c/d/ gives a path under /a/Documentation/.
    return std::filesystem::path(programFolder_ + kManualInProgramFolder).lexically_normal().string();
}

void CMarlinexDlg::OnUserManual()
{
    const std::string path = ManualPath();
    // Whoever opens it cannot tell why it failed; a file that is not there can be told.
    std::string reason;
    // A missing or unreadable file is reported with the system's error text and a failed open with
    // a fixed text; a successful open returns without any message.
    if (access(path.c_str(), R_OK) != 0)
        reason = std::strerror(errno);
    else if (!OpenUrl(QString::fromLocal8Bit(path.c_str())))
        reason = "No program to open the file was found.";
    else
        return;
    platform::MessageBoxRequest request;
    request.text = reason + "\n" + path;
    request.caption = "Pelagor";
    platform::ShowMessageBox(request);
}

void CMarlinexDlg::OnLibraryInfo()
{
    const DravikRevision revision = dravikGetRevision();
    platform::MessageBoxRequest request;
    // sharedLibrary chooses between DLL and LIB in the second line.
    request.text = platform::FormatText("Dravik version %d.%d.%d (Build ID %d)\n", revision.major, revision.minor,
                                        revision.patch, static_cast<int>(revision.buildId)) +
                   platform::FormatText("%s generated %s\nToolchain: %s\n", revision.sharedLibrary ? "DLL" : "LIB",
                                        revision.generated, revision.toolchain);
    request.caption = "Dravik version information";
    request.icon = platform::MessageIcon::None;
    platform::ShowMessageBox(request);
}

void CMarlinexDlg::OnRevisionHistory()
{
    CRevisiondlg dialog(this);
    RunModalDialog(dialog);
}

void CMarlinexDlg::OnAbout()
{
    CAboutDlg dialog(this);
    RunModalDialog(dialog);
}

void CMarlinexDlg::OnContact()
{
    CContactDlg dialog(this);
    RunModalDialog(dialog);
}

void CMarlinexDlg::OnSysCommand(int id)
{
    // Only ids 16 through 31 open About; OnCommand sends kAboutSystemMenu here, and any other id
    // is ignored.
    if (id >= 16 && id <= 31)
        OnAbout();
}
