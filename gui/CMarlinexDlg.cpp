/*
 * Builds and runs the program's main window: the constructor makes the capture engine and the
 * refresh timer, and Create runs OnInitDialog once to build the toolbar, status bar, packet list,
 * tabs and eight panels, then wires them all to the shared packet store (store_), plug-in host
 * (host_) and field catalogue (fields_). LoadPlugin then brings up the protocol plug-in step by
 * step; only a run with no failure enables Start and sets pluginLoaded_, which later decides what
 * OnInitDialog restores and what SaveSettings stores. SetProtocolVersion switches the decoded
 * version and rolls the host back when the new catalogue cannot be read. closeEvent saves settings
 * and stops the store; the destructor ends capture and the store's threads before it deletes any
 * panel.
 */
#include "gui/CMarlinexDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>

#include "core/device/Pelagor.h"
#include "core/host/CPelagorSettings.h"
#include "core/tables/PelagorTable.h"
#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/ProcessWindows.h"
#include "gui/ProgramIcons.h"
#include "gui/dialogs/CClockMultiplierDlg.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CPacketDetailsPnl.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CRadioSettingsPnl.h"
#include "gui/panels/CSelectFieldPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/panels/CTimeLinePnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "gui/views/CStatusBarCtrl.h"
#include "gui/views/CTabCtrl.h"
#include "platform/GuiCallScope.h"
#include "platform/PathText.h"
#include "platform/ProgramFolder.h"
#include "platform/TextFormat.h"
#include "platform/dravik/SimulatedAir.h"

// The window's start, plug-in loading, layout, settings and close; the capture commands and
// the status bar are in CMarlinexDlgCapture.cpp, the file and menu commands in
// CMarlinexDlgCommands.cpp.

namespace {

// The window title until LoadPlugin replaces it with one built from kTitleStart and the plug-in's
// protocol name.
constexpr const char* kCaption = "Korvath General Pelagor";
constexpr const char* kTitleStart = "Korvath Lumetra Pelagor ";
// Appended to the title whenever the plug-in or the store refuses to start, so the title shows the
// failure.
constexpr const char* kNotLoaded = " * Protocol plug-in not loaded.";
// Shown by EnterProgramFolder, and by SetProtocolVersion when it cannot return to the folder it
// saved.
constexpr const char* kDirectoryFailed =
    "Not able to restore current directory.\r\nThis can cause failiure on closing of the Pelagor.";
// In pixels: kTabAreaHeight is the height of the tab control while tabs are shown, kMargin the gap
// around it, kPanelInset the gap between the tab frame and the panels inside it.
constexpr int kTabAreaHeight = 225;
constexpr int kMargin = 8;
constexpr int kPanelInset = 12;

// The resource size of the window; a stored placement replaces it.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 720;

// The order gives the tab indices that ShowPanel switches on; index 1 is shared by the register
// panel and the standard radio panel.
constexpr const char* kTabCaptions[] = {"Capturing device", "Radio Configuration", "Select fields",
                                        "Packet details", "Address book", "Display filter", "Time line"};

} // namespace

// An empty programFolder falls back to the executable's folder; programFolder_ is then used for
// chdir, the engine and the register panel.
CMarlinexDlg::CMarlinexDlg(QWidget* parent, const std::string& programFolder, const EngineFactory& engineFactory)
    : QMainWindow(parent), programFolder_(programFolder.empty() ? GetProgramDirectory() : programFolder)
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(ProgramIcon());
    resize(kDefaultWidth, kDefaultHeight);
    // A test factory, when given, replaces the real engine; either way engine_ is owned by the
    // window and deleted in the destructor.
    engine_ = engineFactory ? engineFactory(Handle(), programFolder_) : new Pelagor(Handle(), programFolder_);
    refreshTimer_.setInterval(kRefreshPeriodMs);
    refreshTimer_.setObjectName(QString::number(kRefreshTimerId));
    // The timer is only connected here; OnInitDialog starts it only after the plug-in loaded.
    connect(&refreshTimer_, &QTimer::timeout, this, &CMarlinexDlg::OnTimer);
}

CMarlinexDlg::~CMarlinexDlg()
{
    {
        platform::GuiCallScope waiting;
        // Capture is stopped while engine_ still exists, since the engine is deleted a few lines
        // below.
        if (capturing_) {
            engine_->Stop();
            capturing_ = false;
        }
        // The store's threads use the filter and the time line: they end before any panel goes.
        store_.DeleteFileReader();
        store_.FilterOff();
        store_.SetNodeSink(nullptr);
        store_.SetAddressBookWindow(0);
        refreshTimer_.stop();
        delete protocolVersionCombo_;
        protocolVersionCombo_ = nullptr;
        delete engine_;
        engine_ = nullptr;
    }
    // Clears the process-wide packet manager only if it still points at this window's store.
    if (Pelagor::GetPacketManager() == &store_)
        Pelagor::SetPacketManager(nullptr);
    // The tables' handler points at host_, which goes with this window, so it is cleared before
    // the members are destroyed.
    PelagorTable::SetPluginHandler(nullptr);
    ClearProcessWindows(Handle());
    // Panels and views are deleted only now, after the store's threads, the node sink and the
    // global pointers are gone.
    delete statusBar_;
    delete toolBar_;
    delete panelTabs_;
    delete hiddenTabs_;
    delete displayFilterPnl_;
    delete timeLinePnl_;
    delete addressBookPnl_;
    delete packetDetailsPnl_;
    delete selectFieldPnl_;
    delete radioConfStandardPnl_;
    delete radioSettingsPnl_;
    delete setupPnl_;
    delete packetList_;
    delete client_;
}

std::string CMarlinexDlg::GetProgramDirectory()
{
    return platform::ProgramFolder();
}

CPacketTimeLineCtrl* CMarlinexDlg::TimeLine()
{
    // Null before OnInitDialog has made the time-line panel.
    return timeLinePnl_ != nullptr ? timeLinePnl_->View() : nullptr;
}

bool CMarlinexDlg::Create()
{
    // created_ is set before OnInitDialog runs, so a second call returns true without building the
    // window again.
    if (created_)
        return true;
    created_ = true;
    return OnInitDialog();
}

int CMarlinexDlg::DoModal()
{
    // The local event loop runs until closeEvent quits it; if the window was already closed, the
    // loop is skipped. The result is 1 in every case.
    Create();
    show();
    if (!closed_)
        loop_.exec();
    return 1;
}

bool CMarlinexDlg::OnInitDialog()
{
    BuildMenu();
    // Linux windows have no system menu: the window's context menu takes its About entry.
    auto* about = new QAction(QStringLiteral("&About Marlinex..."), this);
    SetControlId(about, command::kAboutSystemMenu);
    connect(about, &QAction::triggered, this, [this] { OnCommand(command::kAboutSystemMenu); });
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    toolBar_ = new CTrueColorToolBar(this);
    toolBar_->AddMainButtons();
    addToolBar(Qt::TopToolBarArea, toolBar_);
    connect(toolBar_, &CTrueColorToolBar::command, this, &CMarlinexDlg::OnCommand);
    // F5 and F6 are the buttons' own shortcuts: they act only while the button is enabled.
    toolBar_->Action(command::kStart)->setShortcut(QKeySequence(Qt::Key_F5));
    toolBar_->Action(command::kPause)->setShortcut(QKeySequence(Qt::Key_F6));
    // Start, Pause and flush-on-start stay disabled until LoadPlugin succeeds, which enables Start
    // and flush-on-start only.
    toolBar_->SetEnabled(command::kStart, false);
    toolBar_->SetEnabled(command::kPause, false);
    toolBar_->SetEnabled(command::kFlushOnStart, false);
    // The hardware filter buttons are hidden unless the hardwareFilters_ switch is on.
    if (hardwareFilters_) {
        toolBar_->SetHidden(command::kHardwareFcsFilter, false);
        toolBar_->SetHidden(command::kHardwareIncompleteFilter, false);
    }

    statusBar_ = new CStatusBarCtrl(this);
    SetControlId(statusBar_, 103);
    // Counts of eight digits stay whole.
    statusBar_->SetParts({150, 300, 420, 540, 660, -1},
                         {QStringLiteral(" Packet count: 99999999"), QStringLiteral(" Error count: 99999999"),
                          QStringLiteral(" Filtered packet count: 99999999"), QString(),
                          QStringLiteral(" Channel: 26 [0x1A]")});
    setStatusBar(statusBar_);

    client_ = new QWidget(this);
    setCentralWidget(client_);

    packetList_ = new CPacketListCtrl(client_);
    // A starting size only; Layout sets the real geometry from the client area.
    packetList_->setGeometry(0, 0, 1200, 500);
    packetList_->SetSmallFont(0);
    connect(packetList_, &CPacketListCtrl::autoScrollStopped, this, &CMarlinexDlg::ClearAutoScroll);
    // A double-click on a row shows that packet in the details tab.
    connect(packetList_, &CPacketListCtrl::packetDoubleClicked, this,
            [this] { packetDetailsPnl_->ShowPacketDetails(packetList_, &store_); });

    // This tab control is made but kept hidden.
    hiddenTabs_ = new CTabCtrl(client_, 1059);
    hiddenTabs_->hide();
    panelTabs_ = new CTabCtrl(client_, 1000);
    for (const char* caption : kTabCaptions)
        panelTabs_->InsertItem(panelTabs_->GetItemCount(), QString::fromLatin1(caption));
    connect(panelTabs_, &CTabCtrl::selectionChanged, this, [this] { ShowPanel(); });

    setupPnl_ = new CSetupPnl(client_);
    radioSettingsPnl_ = new CRadioSettingsPnl(client_);
    radioConfStandardPnl_ = new CRadioConfStandardPnl(client_);
    selectFieldPnl_ = new CSelectFieldPnl(client_);
    packetDetailsPnl_ = new CPacketDetailsPnl(client_);
    addressBookPnl_ = new CAddressBookPnl(client_);
    timeLinePnl_ = new CTimeLinePnl(client_);
    displayFilterPnl_ = new CDisplayFilterPnl(client_);
    // Every panel starts hidden; ShowPanel later shows at most one.
    for (QWidget* panel : Panels())
        panel->hide();

    CPacketTimeLineCtrl* timeLine = timeLinePnl_->View();
    timeLine->SetPacketList(packetList_);
    timeLine->SetPacketManager(&store_);
    packetList_->SetPacketManager(&store_);
    packetList_->SetPluginHandler(&host_);
    packetList_->SetFieldInfo(&fields_);
    packetList_->SetTimeLine(timeLine);
    store_.SetPluginHandler(&host_);
    // The tables name the plug-in's fields by the plug-in's own names.
    PelagorTable::SetPluginHandler(&host_);
    store_.SetNodeSink(timeLine);
    store_.SetAddressBookWindow(addressBookPnl_->Handle());
    Pelagor::SetPacketManager(&store_);
    addressBookPnl_->SetPluginHandler(&host_);
    addressBookPnl_->SetTimeLine(timeLine);
    selectFieldPnl_->SetPacketList(packetList_);
    // The device list is not refreshed while a capture runs or while busy_ is set.
    setupPnl_->SetRefreshBlocked([this] { return store_.CaptureRunning() || busy_; });
    setupPnl_->SetDeviceSelectedHandler([this](const std::string& name) { OnDeviceSelected(name); });
    radioSettingsPnl_->SetProgramFolder(programFolder_);
    displayFilterPnl_->SetPacketList(packetList_);
    displayFilterPnl_->SetPacketManager(&store_);

    EnterProgramFolder();
    Layout();

    // The buffer file is keyed by this process's id.
    store_.CreateBufferFile(static_cast<int>(getpid()));

    CPelagorSettings settings;
    settings.Load();
    // Runs after EnterProgramFolder, so the working directory is the program folder while the
    // plug-in loads.
    LoadPlugin(settings.PacketBufferSize.c_str(), settings.protVer);

    // A stored placement is used only when its bottom lies in 1..2999; a bottom of 0 keeps the
    // 1024 by 720 default.
    if (settings.bottom >= 1 && settings.bottom <= 2999)
        setGeometry(settings.left, settings.top, settings.right - settings.left, settings.bottom - settings.top);

    // Tabs, flush and filter states, clock multiplier, device polling, the timer and the protocol
    // version are restored only when LoadPlugin fully succeeded.
    if (pluginLoaded_) {
        toolBar_->SetChecked(command::kTabs, settings.ShowTabs);
        Layout();
        ShowPanel();
        toolBar_->SetChecked(command::kFlushOnStart, settings.FlushBufferOnStart);
        flushOnStart_ = settings.FlushBufferOnStart;
        if (hardwareFilters_) {
            toolBar_->SetChecked(command::kHardwareFcsFilter, settings.HardwareFcsChecking);
            engine_->SetHardwareFcsFilter(settings.HardwareFcsChecking ? 1 : 0);
            toolBar_->SetChecked(command::kHardwareIncompleteFilter, settings.HardwareIncompleteChecking);
            engine_->SetHardwareIncompleteFilter(settings.HardwareIncompleteChecking ? 1 : 0);
        }
        // Read as the dialog reads it, in the "C" locale: a damaged value ("inf", "1.5x") is 1.
        clockMultiplier_ = CClockMultiplierDlg::ReadFactor(settings.ClockMultiplier.View()).value_or(1.0);
        store_.SetClockMultiplier(clockMultiplier_);
        setupPnl_->RefreshDeviceList();
        setupPnl_->StartDevicePoll();
        UpdateStatusBar(false, 0);
        refreshTimer_.start();
        // Applies the index LoadPlugin chose; without a version combo this returns 0 and does
        // nothing.
        SetProtocolVersion(protocolVersionIndex_);
    }

    // The broadcast settings are restored whether or not the plug-in loaded.
    broadcastOn_ = settings.bcEnabled != 0;
    broadcastOnly_ = settings.bcOnly != 0;
    udpPort_ = settings.bcPort;
    udpAddress_ = settings.bcAddress;
    UpdateBroadcastStatus();

    SetProcessWindows(Handle(), radioConfStandardPnl_->Handle());
    return true;
}

void CMarlinexDlg::EnterProgramFolder()
{
    // A failure only warns; the window keeps running in the current directory.
    if (chdir(programFolder_.c_str()) != 0)
        ShowWarning(kDirectoryFailed);
}

bool CMarlinexDlg::LoadFieldCatalogue(const std::string& versionName)
{
    std::string folder;
    // The catalogue folder is the plug-in path up to its last separator, e.g. "/opt/p/plug.so"
    // gives "/opt/p"; a path with no separator is used whole.
    if (const size_t cut = platform::LastPathSeparator(pluginPath_); cut != std::string::npos)
        folder = pluginPath_.substr(0, cut);
    else
        folder = pluginPath_;
    // Read into a copy: a catalogue that cannot be read leaves the one in use as it is.
    FieldInfo next = fields_;
    if (next.Load(folder, versionName) == 0)
        return false;
    fields_ = next;
    return true;
}

// Each step depends on the one before; any failure returns early with pluginLoaded_ false and
// Start still disabled.
void CMarlinexDlg::LoadPlugin(const char* cacheSize, int versionIndex)
{
    std::string title = kTitleStart;
    std::string folder = pluginPath_;
    // A path without a separator only warns and goes on with the whole path as folder.
    if (const size_t cut = platform::LastPathSeparator(pluginPath_); cut != std::string::npos)
        folder = pluginPath_.substr(0, cut);
    else
        ShowWarning(platform::FormatText("Not able to find plugin: %s", pluginPath_.c_str()));
    setupPnl_->SetPluginFolder(folder);

    if (host_.Load(pluginPath_.c_str(), deviceName_) == 0) {
        title += kNotLoaded;
        setWindowTitle(QString::fromLatin1(title.c_str()));
        ShowWarning("Failed to load protocol plug-in '" + pluginPath_ + "'.");
        return;
    }
    // The simulated boards stand for a desk among networks of the protocol the user decodes.
    SimulatedAir::Decoding(host_.ProtocolName());

    const uint16_t rawLength = host_.RawLength();
    const uint16_t parsedLength = host_.ParsedLength();
    int initialised;
    {
        platform::GuiCallScope waiting;
        initialised = store_.Init(rawLength, parsedLength);
    }
    // Returns before any length is handed to the packet list, filter panel or engine.
    if (initialised == 0) {
        // A store that refuses these lengths would refuse every packet.
        title += kNotLoaded;
        setWindowTitle(QString::fromLatin1(title.c_str()));
        ShowWarning(platform::FormatText(
            "The record lengths of protocol plug-in '%s' cannot be stored (raw %d, parsed %d bytes).",
            pluginPath_.c_str(), rawLength, parsedLength));
        return;
    }
    packetList_->AllocFieldBuffer(parsedLength);
    displayFilterPnl_->SetParsedLength(parsedLength);
    engine_->SetPacketLimits(rawLength, host_.HexPageSize());

    const std::vector<std::string>& versions = host_.ProtocolVersions();
    protocolVersionName_.clear();
    // The combo exists only when the plug-in lists versions; otherwise protocolVersionName_ stays
    // empty and the catalogue is loaded under that empty name.
    if (!versions.empty()) {
        protocolVersionCombo_ = new QComboBox(toolBar_);
        SetControlId(protocolVersionCombo_, command::kProtocolVersion);
        protocolVersionCombo_->setToolTip(QStringLiteral("Select required protocol version"));
        protocolVersionCombo_->setFixedWidth(150);
        for (const std::string& name : versions)
            protocolVersionCombo_->addItem(QString::fromLatin1(name.c_str()));
        // The toolbar's last separator, 10 pixels wide, is the gap after the last shown button.
        toolBar_->addWidget(protocolVersionCombo_);
        // A stored index out of range falls back to 0, e.g. a stored 5 with three versions selects
        // the first.
        const int index = versionIndex < 0 || versionIndex >= static_cast<int>(versions.size()) ? 0 : versionIndex;
        protocolVersionCombo_->setCurrentIndex(index);
        protocolVersionIndex_ = index;
        protocolVersionName_ = versions[static_cast<size_t>(index)];
        connect(protocolVersionCombo_, &QComboBox::activated, this, &CMarlinexDlg::OnProtocolVersionSelected);
    }

    if (!LoadFieldCatalogue(protocolVersionName_)) {
        title += " Protocol plug-in not loaded.";
        setWindowTitle(QString::fromLatin1(title.c_str()));
        return;
    }
    selectFieldPnl_->BuildListBoxes(&fields_);
    // Entry controls are made only when the address book in the plug-in folder loads.
    if (addressBook_.Load(folder) != 0)
        addressBookPnl_->CreateEntryControls(&addressBook_, host_.HasAutoRegister());

    const std::string& protocol = host_.ProtocolName();
    if (protocol.empty()) {
        title += " Protocol unknown";
    } else {
        title += protocol;
        std::string upper = protocol;
        // Upper-casing makes the check case-blind: "Bluetooth LE" becomes "BLUETOOTH LE" and
        // selects the Bluetooth channel list.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        radioConfStandardPnl_->FillChannelList(upper.find("BLUETOOTH") != std::string::npos, extendedChannels_);
    }
    setWindowTitle(QString::fromLatin1(title.c_str()));

    // "%d": the number the text begins with; a text that begins with none keeps the default.
    int megabytes = 20;
    // "64 MB" gives 64; "-3" or "0" reach the warning below.
    std::sscanf(cacheSize, "%d", &megabytes);
    if (megabytes <= 0) {
        ShowWarning("RAM Buffer = 0!!");
        return;
    }
    int allocated = 0;
    // A size above 65535, e.g. 70000, skips SetCacheSize, leaves allocated at 0 and gets the same
    // warning as a failed allocation.
    if (megabytes <= UINT16_MAX) {
        platform::GuiCallScope waiting;
        allocated = store_.SetCacheSize(static_cast<uint16_t>(megabytes));
    }
    if (allocated == 0) {
        ShowWarning("Not able to allocate RAM buffer");
        return;
    }

    // Reached only when every step above succeeded.
    toolBar_->SetEnabled(command::kStart, true);
    toolBar_->SetEnabled(command::kFlushOnStart, true);
    pluginLoaded_ = true;
    displayFilterPnl_->LoadFieldNames(folder.c_str());
    timeLinePnl_->LoadFrameDefinitions(folder.c_str());
}

// Returns 1 on success, 0 otherwise. The host switches first, so every later failure switches it
// back to previousIndex.
int CMarlinexDlg::SetProtocolVersion(int index)
{
    if (protocolVersionCombo_ == nullptr)
        return 0;
    if (index < 0 || index >= protocolVersionCombo_->count()) {
        ShowWarning(platform::FormatText("Not able to set Protocol version. Invalid number: %d", index));
        return 0;
    }
    const int previousIndex = protocolVersionIndex_;
    if (host_.SetProtocolVersion(index) == 0) {
        ShowWarning("Not able to set Protocol version");
        return 0;
    }
    // The current directory is saved so it can be restored after the catalogue is read from the
    // program folder.
    char saved[1024];
    if (getcwd(saved, sizeof saved) == nullptr) {
        // The plug-in already decodes the new version: back to the one the window shows.
        host_.SetProtocolVersion(previousIndex);
        ShowWarning("Not able to retrieve current working directory.\r\nNot able to set new protocol version.");
        return 0;
    }
    EnterProgramFolder();

    const std::string name = protocolVersionCombo_->itemText(index).toLatin1().toStdString();
    const std::string oldTitle = windowTitle().toLatin1().toStdString();
    std::string word = name;
    // The title's version part is found by the name's first word; e.g. an old title ending "Proto
    // 1" with name "Proto 2" uses word "Proto" and becomes the same title ending "Proto 2". When
    // the word is absent from the title, the title becomes just the name.
    if (const size_t blank = name.find(' '); blank != std::string::npos && blank != 0)
        word = name.substr(0, blank);
    std::string title = oldTitle;
    if (const size_t at = title.find(word); at != std::string::npos)
        title = title.substr(0, at) + name;
    else
        title = name;

    int result = 0;
    // The index, name, title and field list boxes change together only when the new catalogue
    // reads.
    if (LoadFieldCatalogue(name)) {
        setWindowTitle(QString::fromLatin1(title.c_str()));
        protocolVersionIndex_ = index;
        protocolVersionName_ = name;
        selectFieldPnl_->ClearListBoxes();
        selectFieldPnl_->BuildListBoxes(&fields_);
        result = 1;
    } else {
        // Keep what the window shows: the old version, its catalogue and its title.
        host_.SetProtocolVersion(previousIndex);
    }
    // Runs on both branches; a failed restore only warns.
    if (chdir(saved) != 0)
        ShowWarning(kDirectoryFailed);
    return result;
}

void CMarlinexDlg::OnProtocolVersionSelected(int index)
{
    // On failure the combo goes back to the version still in use.
    if (SetProtocolVersion(index) == 0 && protocolVersionCombo_ != nullptr)
        protocolVersionCombo_->setCurrentIndex(protocolVersionIndex_);
}

void CMarlinexDlg::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Layout();
}

void CMarlinexDlg::Layout()
{
    // Returns before OnInitDialog has made the tabs, and while minimized.
    if (panelTabs_ == nullptr || isMinimized())
        return;
    const int clientWidth = client_->width();
    const int clientHeight = client_->height();
    // The client ends at the status bar.
    QRect tabArea;
    if (toolBar_->IsChecked(command::kTabs)) {
        const int bottom = clientHeight - kMargin;
        // E.g. a 1000 by 600 client gives a tab area from y 367 to 592, 984 wide, and a packet
        // list 358 high.
        tabArea = QRect(kMargin, bottom - kTabAreaHeight, clientWidth - 2 * kMargin, kTabAreaHeight);
        panelTabs_->setGeometry(tabArea);
        panelTabs_->show();
    } else {
        panelTabs_->hide();
        // With tabs hidden the area lies below the client with zero height, so the packet list
        // becomes clientHeight - 1 high.
        tabArea = QRect(kMargin, clientHeight + kMargin, clientWidth - 2 * kMargin, 0);
    }
    // Leaves a 9-pixel gap between the packet list and the tabs.
    packetList_->setGeometry(0, 0, clientWidth, std::max(0, tabArea.top() - 9));

    // All panels share one rectangle inside the tab frame, below the tab row; the max calls keep a
    // small client from giving negative sizes.
    const QRect panelArea(tabArea.left() + kPanelInset, tabArea.top() + panelTabs_->ItemHeight() + kPanelInset,
                          std::max(0, tabArea.width() - 2 * kPanelInset),
                          std::max(0, tabArea.height() - panelTabs_->ItemHeight() - 2 * kPanelInset));
    for (QWidget* panel : Panels()) {
        panel->setGeometry(panelArea);
        panel->raise();
    }
    client_->update();
}

std::array<QWidget*, 8> CMarlinexDlg::Panels() const
{
    // In the order of the layout.
    return {setupPnl_,         radioSettingsPnl_, radioConfStandardPnl_, selectFieldPnl_,
            packetDetailsPnl_, addressBookPnl_,   timeLinePnl_,          displayFilterPnl_};
}

void CMarlinexDlg::ShowPanel()
{
    if (panelTabs_ == nullptr)
        return;
    const int selected = panelTabs_->GetCurSel();
    QWidget* shown = nullptr;
    // A selection outside 0..6 leaves shown null, so every panel is hidden.
    switch (selected) {
    case 0: shown = setupPnl_; break;
    case 1: shown = registerPanelInUse_ ? static_cast<QWidget*>(radioSettingsPnl_) : radioConfStandardPnl_; break;
    case 2: shown = selectFieldPnl_; break;
    case 3: shown = packetDetailsPnl_; break;
    case 4: shown = addressBookPnl_; break;
    case 5: shown = displayFilterPnl_; break;
    case 6: shown = timeLinePnl_; break;
    default: break;
    }
    const bool tabsShown = toolBar_->IsChecked(command::kTabs);
    for (QWidget* panel : Panels())
        panel->setVisible(tabsShown && panel == shown);
}

void CMarlinexDlg::SaveSettings()
{
    const QRect window = geometry();
    CPelagorSettings settings;
    // Settings are loaded first so that values not written below keep their stored state.
    settings.Load();
    // The buttons hold the stored states only when the plug-in loaded (the hardware filters only
    // with their switch); otherwise the stored states stay for the next run that uses them.
    if (pluginLoaded_) {
        settings.FlushBufferOnStart = toolBar_->IsChecked(command::kFlushOnStart);
        settings.ShowTabs = toolBar_->IsChecked(command::kTabs);
        if (hardwareFilters_) {
            settings.HardwareFcsChecking = toolBar_->IsChecked(command::kHardwareFcsFilter);
            settings.HardwareIncompleteChecking = toolBar_->IsChecked(command::kHardwareIncompleteFilter);
        }
    }
    if (protocolVersionCombo_ != nullptr)
        settings.protVer = protocolVersionCombo_->currentIndex();
    settings.bcEnabled = broadcastOn_ ? 1 : 0;
    settings.bcOnly = broadcastOnly_ ? 1 : 0;
    settings.bcPort = udpPort_;
    settings.bcAddress = udpAddress_;
    settings.top = window.top();
    settings.left = window.left();
    // Stored as edges: a window at 10,20 of 1024 by 720 stores right 1034 and bottom 740, which
    // OnInitDialog accepts and turns back into the same size.
    settings.bottom = window.top() + window.height();
    settings.right = window.left() + window.width();
    settings.Save();
}

void CMarlinexDlg::closeEvent(QCloseEvent* event)
{
    // Settings are saved and the store stopped only on the first close after Create; later calls
    // just accept and quit the loop.
    if (!closed_ && created_) {
        SaveSettings();
        selectFieldPnl_->SaveSettings();
        radioSettingsPnl_->SaveChannel();
        radioConfStandardPnl_->SaveSettings();
        platform::GuiCallScope waiting;
        store_.Stop(1, true);
    }
    closed_ = true;
    event->accept();
    // Ends the loop DoModal runs; closed_ makes a later DoModal skip it.
    loop_.quit();
}
