/*
 * Runs a capture from the window's side. OnStart gathers the selected device, the radio panel's
 * settings and the broadcast settings into startParam_ and hands them to the engine. The engine
 * calls MakeRoomForCapture back only once the board accepts, so the store is restarted only for a
 * start that actually runs. OnPause, OnCaptureStopped and the engine's window messages end a
 * capture and give the controls back through EnableControlsAfterCapture and SetCapturing. On each
 * tick, OnTimer compares the store's filtered packet count with shownPacketCount_ to decide when
 * the list and time line need new scroll bars or a repaint, then rewrites the status bar.
 * registerPanelInUse_ decides whether the register panel or the standard radio panel supplies the
 * channel.
 */
#include "gui/CMarlinexDlg.h"

#include <cstring>
#include <string>

#include <QAction>
#include <QComboBox>
#include <QMenuBar>

#include "core/device/Pelagor.h"
#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/MessageBeep.h"
#include "gui/ProcessWindows.h"
#include "gui/ProgramIcons.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CRadioSettingsPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "gui/views/CStatusBarCtrl.h"
#include "platform/GuiCallScope.h"
#include "platform/PathText.h"
#include "platform/TextFormat.h"
#include "platform/dravik/DravikEb.h"

// The window's capture commands, its refresh timer and its status bar.

void CMarlinexDlg::OnWindowMessage(uint32_t message, uint64_t wParam, int64_t, const std::string&)
{
    // Only the message id and wParam are used; lParam and the text are ignored, and unknown
    // messages are dropped.
    switch (message) {
    case platform::WM_CAPTURE_STOPPED:
        OnCaptureStopped();
        break;
    case platform::WM_BUSY_STATE:
        // The window is busy only when wParam is exactly 1; any other value, 0 or 2 alike, clears
        // the busy state.
        SetBusy(wParam == 1);
        break;
    case platform::WM_FILE_READ_DONE:
        OnFileReadDone(wParam);
        break;
    default:
        break;
    }
}

void CMarlinexDlg::OnStart()
{
    // Everything that can refuse the start is asked before the store is touched, the device by
    // the engine: a refused start must not cost the packets that "flush buffer on start" or a
    // data file would lose, nor the record sizes a data file was read with.
    const DravikEbInfo* selected = setupPnl_->SelectedDevice();
    if (selected == nullptr) {
        MessageBeep();
        return;
    }
    // A copy: a refresh during the start must not change the device under it.
    const DravikEbInfo device = *selected;
    // The name fills its field when it is as long as the field: no terminator to rely on.
    const std::string chipName(device.chipName, strnlen(device.chipName, sizeof device.chipName));
    if (!host_.SupportsChip(chipName.c_str())) {
        ShowWarning(platform::FormatText("The device type is not supported: %s", chipName.c_str()));
        return;
    }
    // These are filled only when the register panel is in use; otherwise the engine gets a null
    // list and a count of 0.
    const int* registerList = nullptr;
    uint16_t registerCount = 0;
    // A zero result means the panel has no register set for this chip code, and the start stops
    // before anything reaches the engine.
    if (registerPanelInUse_ &&
        radioSettingsPnl_->GetRegisterSettings(device.chipCode, &registerList, &registerCount) == 0) {
        ShowWarning(platform::FormatText("Radio Registers not selected for %s\n", chipName.c_str()));
        return;
    }

    uint8_t channel = 0;
    // The result is not checked; channel starts at 0, so a value the panel never writes goes out
    // as channel 0.
    GetChannel(&channel);
    startParam_.channel = channel;
    const bool initiator = IsInitiatorAddressUsed();
    // The initiator address is copied only in BLE mode with the box checked; otherwise startParam_
    // keeps the address an earlier start left, with initiatorPresent 0.
    if (initiator)
        radioConfStandardPnl_->GetInitiatorAddress(startParam_.initiatorAddress);
    startParam_.udpAddress = udpAddress_;
    startParam_.udpPort = udpPort_;
    // firmwareFile_ is a member so that the pointer stored in startParam_.firmwareFile stays valid
    // after this function returns, until the next start replaces the string.
    firmwareFile_ = host_.GetFirmwareFile(device.chipCode, setupPnl_->UsartChoice());
    startParam_.firmwareFile = firmwareFile_.c_str();
    startParam_.usartChoice = setupPnl_->UsartChoice();
    startParam_.initiatorPresent = initiator ? 1 : 0;
    startParam_.broadcastOn = broadcastOn_ ? 1 : 0;
    startParam_.broadcastOnly = broadcastOnly_ ? 1 : 0;
    startParam_.notifyWindow = Handle();
    startParam_.registerList = registerList;
    startParam_.registerCount = registerCount;

    int started;
    {
        // The scope spans the whole engine call, including any MakeRoomForCapture callback the
        // engine makes during it.
        platform::GuiCallScope waiting;
        // The store is restarted only once the board captures, and a start that gets that far
        // runs: a refused start leaves the store as it was (it may still be reading a file).
        started = engine_->Start(device, startParam_, [&] { return MakeRoomForCapture(chipName); });
    }
    // Any result other than kStartRunning only beeps, and the capture controls stay as they were.
    if (started == Pelagor::kStartRunning)
        SetCapturing(true);
    else
        MessageBeep();
    UpdateStatusBar(false, 0);
}

// Order matters: the plug-in record sizes are restored before Restart, and Restart is skipped when
// the restore returns 0. flushOnStart_ is passed as 1 or 0.
bool CMarlinexDlg::MakeRoomForCapture(const std::string& chipName)
{
    // A data file may have sized the store for its records; the board delivers the plug-in's.
    if (store_.RestorePluginSizes() == 0 || store_.Restart(flushOnStart_ ? 1 : 0) == 0)
        return false;
    // Only with flush on start are the packets reset and the views emptied; otherwise ClearViews
    // is not called and shownPacketCount_ keeps its value.
    if (flushOnStart_) {
        store_.Reset();
        ClearViews();
    }
    // The plug-in hears of the chip only now: a file still being read until the restart was
    // decoded for the chip it was opened with.
    host_.SetChipType(chipName.c_str());
    // The keys are handed over after SetChipType, so the plug-in has them before the captured
    // packets are decoded.
    HandKeysToPlugin();
    return true;
}

void CMarlinexDlg::OnDeviceSelected(const std::string& deviceName)
{
    // Default register files are loaded only on the change from the standard panel to the register
    // panel; a later register-capable device keeps the loaded set and only gets its device type.
    if (host_.HasRadioSettings(deviceName)) {
        if (!registerPanelInUse_) {
            registerPanelInUse_ = true;
            radioSettingsPnl_->LoadDefaultRegisterFiles(pluginPath_, configurationFileName_, deviceName);
        }
        radioSettingsPnl_->SetRfDeviceType(deviceName);
    } else {
        // Leaving the register panel clears configurationFileName_, so the next register device
        // loads its defaults with an empty configuration name.
        configurationFileName_.clear();
        registerPanelInUse_ = false;
    }
    deviceName_ = deviceName;
    // This forces the status bar's device, channel and register parts to be rewritten on the next
    // UpdateStatusBar.
    radioStatusDirty_ = true;
    Layout();
    ShowPanel();
}

int CMarlinexDlg::GetChannel(uint8_t* channel, bool report)
{
    // registerPanelInUse_ picks the panel that owns the channel; the register panel takes no
    // report flag.
    if (registerPanelInUse_)
        return radioSettingsPnl_->GetChannel(channel);
    return radioConfStandardPnl_->GetChannel(channel, report);
}

int CMarlinexDlg::TakeRadioSettingsChanged()
{
    // Only the active panel is asked; the other panel's state is left untouched.
    return registerPanelInUse_ ? radioSettingsPnl_->TakeChannelChanged() : radioConfStandardPnl_->TakeChannelChanged();
}

bool CMarlinexDlg::IsInitiatorAddressUsed() const
{
    // Both conditions must hold: a checked initiator box outside BLE mode is ignored.
    return radioConfStandardPnl_->IsBleMode() && radioConfStandardPnl_->InitiatorChecked();
}

void CMarlinexDlg::OnPause()
{
    int stopped;
    {
        platform::GuiCallScope waiting;
        // The store gets Stop(0) before the engine is stopped, and Stop(1) only after the engine
        // returns 0; a failed engine stop beeps and leaves the capture controls in place.
        store_.Stop(0);
        stopped = engine_->Stop();
    }
    if (stopped == 0) {
        store_.Stop(1);
        EnableControlsAfterCapture();
    } else {
        MessageBeep();
    }
}

void CMarlinexDlg::OnCaptureStopped()
{
    {
        platform::GuiCallScope waiting;
        // The engine is stopped only if this window still counts a capture as running; the store
        // gets Stop(1) either way, so a stop the engine reported itself ends like a completed
        // pause.
        if (capturing_)
            engine_->Stop();
        store_.Stop(1);
    }
    EnableControlsAfterCapture();
}

void CMarlinexDlg::EnableControlsAfterCapture()
{
    SetCapturing(false);
    UpdateStatusBar(false, 0);
}

void CMarlinexDlg::SetCapturing(bool on)
{
    // Start and Pause are always set opposite here: during a capture only Pause can be pressed.
    toolBar_->SetEnabled(command::kStart, !on);
    toolBar_->SetEnabled(command::kPause, on);
    // The register panel stays enabled: its set is only read at the start.
    setupPnl_->EnableDeviceList(!on);
    radioConfStandardPnl_->EnableControls(!on);
    // The combo may not exist, so it is checked for null, unlike the panels.
    if (protocolVersionCombo_ != nullptr)
        protocolVersionCombo_->setEnabled(!on);
    // Menu actions are found by the control ids BuildMenu gave them; an id with no action is
    // skipped.
    for (const int id : {command::kReset, command::kOpenData, command::kSaveData, command::kCacheSize,
                         command::kClockMultiplier, command::kPacketBroadcast})
        if (QAction* action = FindControl<QAction>(menuBar(), id))
            action->setEnabled(!on);
    capturing_ = on;
}

void CMarlinexDlg::SetBusy(bool on)
{
    busy_ = on;
    waitCursor_ = on;
    // While busy, both Start and Pause are off. Leaving the busy state enables Start and disables
    // Pause whatever capturing_ holds, then reloads the device list.
    if (on) {
        toolBar_->SetEnabled(command::kStart, false);
        toolBar_->SetEnabled(command::kPause, false);
        setCursor(Qt::WaitCursor);
    } else {
        toolBar_->SetEnabled(command::kStart, true);
        toolBar_->SetEnabled(command::kPause, false);
        unsetCursor();
        setupPnl_->RefreshDeviceList();
    }
}

void CMarlinexDlg::ResetData()
{
    // A reset during a capture only beeps and leaves everything as it is.
    if (store_.CaptureRunning()) {
        MessageBeep();
        return;
    }
    {
        platform::GuiCallScope waiting;
        store_.Reset();
    }
    ClearViews();
    packetList_->viewport()->update();
    UpdateStatusBar(false, 0);
    // Both views repaint after ClearViews, so no stale rows or nodes stay on screen.
    TimeLine()->viewport()->update();
}

void CMarlinexDlg::ClearViews()
{
    // This runs after every store reset; shownPacketCount_ at 0 makes the next OnTimer recompute
    // the scroll bars once packets arrive.
    packetList_->SelectPacket(-1);
    packetList_->UpdateScrollBars();
    addressBookPnl_->ClearAll();
    CPacketTimeLineCtrl* timeLine = TimeLine();
    timeLine->RemoveAllNodes();
    timeLine->UpdateScrollBars();
    timeLine->ScrollTo(0);
    shownPacketCount_ = 0;
}

void CMarlinexDlg::HandKeysToPlugin()
{
    // The 16-byte key starts zeroed, so any bytes the panel does not write reach the plug-in as 0.
    uint8_t key[16] = {};
    uint32_t passKey = 0;
    radioConfStandardPnl_->GetBleLtk(key);
    radioConfStandardPnl_->GetBlePassKey(&passKey);
    host_.SetBleKeys(key, 16, static_cast<int>(passKey));
    // OnBleLtkUpdate is registered again on each hand-over, from both the start and the file-open
    // paths.
    host_.SetBleLtkUpdateCb(OnBleLtkUpdate);
}

void CMarlinexDlg::ClearAutoScroll()
{
    // This may run before the tool bar exists, hence the null check.
    if (toolBar_ != nullptr)
        toolBar_->SetChecked(command::kAutoScroll, false);
}

void CMarlinexDlg::OnTimer()
{
    // When the filter turns on or off, the selection is dropped and shownPacketCount_ set to 0.
    // That forces the update below on the same tick whenever the new filtered count is nonzero.
    if (store_.FilterActive() != filterStateSeen_) {
        filterStateSeen_ = store_.FilterActive();
        packetList_->UpdateScrollBars();
        packetList_->SelectPacket(-1);
        shownPacketCount_ = 0;
    }
    const int count = store_.GetPacketCount(1);
    if (count != shownPacketCount_ || packetList_->RepaintNeeded()) {
        // Undrawn rows are drawn again whenever the list reports them: after a pause and during
        // a file read as much as while capturing.
        if ((capturing_ && shownPacketCount_ < 40) || packetList_->RepaintNeeded())
            packetList_->viewport()->update();
        shownPacketCount_ = count;
        packetList_->UpdateScrollBars();
        TimeLine()->UpdateScrollBars();
    }
    TimeLine()->RefreshNewPackets();
    if (busy_) {
        // Starting from 0, spinnerPosition_ runs 1, 2, 3, 4, 1 and so on, one step per tick, so 4
        // becomes 1.
        spinnerPosition_ = spinnerPosition_ >= 4 ? 1 : spinnerPosition_ + 1;
        UpdateStatusBar(true, spinnerPosition_);
    } else {
        UpdateStatusBar(false, 0);
    }
}

void CMarlinexDlg::UpdateStatusBar(bool busy, int spinnerPosition)
{
    if (statusBar_ == nullptr)
        return;
    static constexpr char kSpinner[] = {'|', '/', '-', '\\'};
    if (busy) {
        // Positions 1 to 4 pick '|', '/', '-' and '\\'; any other value shows '|'.
        const char c = spinnerPosition >= 1 && spinnerPosition <= 4 ? kSpinner[spinnerPosition - 1] : '|';
        statusBar_->SetText(0, QString::fromLatin1(platform::FormatText("Loading firmware...%c", c).c_str()));
    } else {
        // Part 0 shows every stored packet, through GetPacketCount(0); part 2 shows the filtered
        // count, through GetPacketCount(1).
        statusBar_->SetText(
            0, QString::fromLatin1(platform::FormatText(" Packet count: %d", store_.GetPacketCount(0)).c_str()));
    }
    statusBar_->SetText(1, QString::fromLatin1(platform::FormatText(" Error count: %d", store_.ErrorCount()).c_str()));
    if (store_.FilterActive()) {
        statusBar_->SetText(
            2, QString::fromLatin1(platform::FormatText(" Filtered packet count: %d", store_.GetPacketCount(1)).c_str()));
        statusBar_->SetIcon(2, FilterIcon());
    } else {
        statusBar_->SetText(2, QStringLiteral(" Filter off"));
        statusBar_->SetIcon(2, QIcon());
    }
    // TakeRadioSettingsChanged comes first in the condition, so it is called every time. Parts 3
    // to 5 are rewritten only on a change, a set dirty flag, or while part 3 is still empty, as on
    // the first call.
    if (TakeRadioSettingsChanged() != 0 || radioStatusDirty_ || statusBar_->Text(3).isEmpty()) {
        radioStatusDirty_ = false;
        statusBar_->SetText(3, QString::fromLatin1((" RF device: " + deviceName_).c_str()));
        uint8_t channel = 0;
        GetChannel(&channel, false);
        statusBar_->SetText(4, QString::fromLatin1(platform::FormatText(" Channel: %d [0x%02X]", channel, channel).c_str()));
        if (registerPanelInUse_) {
            const std::string& path = radioSettingsPnl_->CurrentRegisterFile();
            // The shown name is the part after the last separator, so /x/regs.cfg shows regs.cfg;
            // a path with no separator is shown whole.
            const size_t cut = platform::LastPathSeparator(path);
            const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
            // configurationFileName_ follows the register panel's current file each time these
            // parts are rewritten.
            configurationFileName_ = path;
            statusBar_->SetText(5, QString::fromLatin1((" Register settings: " + name).c_str()));
            statusBar_->SetTipText(5, QString::fromLatin1(path.c_str()));
        } else {
            statusBar_->SetTipText(5, QString());
            // Without the register panel, part 5 shows the broadcast state instead of a register
            // file.
            UpdateBroadcastStatus();
        }
    }
}

void CMarlinexDlg::UpdateBroadcastStatus()
{
    if (statusBar_ != nullptr)
        statusBar_->SetText(5, broadcastOn_ ? QStringLiteral(" Packet broadcast ON") : QStringLiteral(" Packet broadcast OFF"));
}
