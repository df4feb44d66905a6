/*
 * Tests the main window against the shipped protocol plug-ins: loading each one, the toolbar,
 * menu, tabs and status bar, loads that fail on copied or damaged folders, stored settings,
 * protocol versions and keys. Every test opens the window through the fixture, reads its state
 * through accessors and checks the raised boxes through Texts. Settings are written with Store
 * before Open and read back with Stored after Close, since the window reads them when it opens and
 * writes them when it closes. Screens are saved for inspection as the tests go.
 */
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/device/Pelagor.h"
#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/GuiStartup.h"
#include "gui/ProcessWindows.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CPacketDetailsPnl.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CSelectFieldPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/panels/CTimeLinePnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CStatusBarCtrl.h"
#include "gui/views/CTabCtrl.h"
#include "platform/RegistryRoot.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/TempFolder.h"

using testsupport::TempFolder;

namespace {

// Titles are built as kTitleStart plus a suffix; kNotLoaded is the suffix a failed load leaves
// after the prefix.
constexpr const char* kTitleStart = "Korvath Lumetra Pelagor ";
constexpr const char* kNotLoaded = " * Protocol plug-in not loaded.";

// The whole file is read in binary so bytes compare exactly; a file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of a shipped protocol folder (with common.plt beside it) that a test may damage.
std::string CopyProtocolFolder(const TempFolder& temp, const std::string& folder)
{
    namespace fs = std::filesystem;
    // The copy goes under the temp folder with common.plt beside it; copy_file fails when
    // common.plt is already there, so each TempFolder takes one copy only.
    const fs::path source = fs::path(PELAGOR_TEST_PROTOCOLS_DIR) / folder;
    fs::copy(source, temp.Path() / folder, fs::copy_options::recursive);
    fs::copy_file(fs::path(PELAGOR_TEST_PROTOCOLS_DIR) / "common.plt", temp.Path() / "common.plt");
    return (temp.Path() / folder).string() + "/";
}

// Only the first occurrence is replaced; the ASSERT leaves this helper alone when the text is
// absent, and the calling test goes on.
void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the helper returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class MainWindowTest : public testsupport::MainWindowFixture {};

// ---------------------------------------------------------------- loading each plug-in

struct PluginCase {
    const char* name;
    const char* plugin;
    const char* title;
    // Tells whether the plug-in brings a protocol-version combo.
    bool versions;
};

// Failure messages name a case by its name field.
void PrintTo(const PluginCase& c, std::ostream* os) { *os << c.name; }

class MainWindowPlugins : public MainWindowTest, public ::testing::WithParamInterface<PluginCase> {};

TEST_P(MainWindowPlugins, LoadsThePluginWithItsTablesAndIsReadyToCapture)
{
    const PluginCase& c = GetParam();
    CMarlinexDlg& w = Open(Plugin(c.plugin));
    // The streamed front() runs only when the expectation fails, that is, only when at least one
    // text exists.
    EXPECT_TRUE(Texts().empty()) << Texts().front();
    EXPECT_TRUE(w.PluginLoaded());
    EXPECT_EQ(Title(), c.title);
    EXPECT_TRUE(w.ToolBar()->Action(command::kStart)->isEnabled());
    EXPECT_FALSE(w.ToolBar()->Action(command::kPause)->isEnabled());
    EXPECT_TRUE(w.ToolBar()->Action(command::kFlushOnStart)->isEnabled());
    EXPECT_TRUE(w.RefreshTimer().isActive());
    EXPECT_EQ(w.RefreshTimer().interval(), 250);
    EXPECT_EQ(w.ProtocolVersionCombo() != nullptr, c.versions);
    EXPECT_GT(w.Fields().GetFieldDefCount(), 0);
    EXPECT_GT(w.FieldPanel()->ListBoxCount(), 0);
    EXPECT_GT(w.Store().RecordLength(), 0);
    EXPECT_EQ(MainWindowHandle(), w.Handle());
    EXPECT_EQ(StandardRadioWindowHandle(), w.StandardRadioPanel()->Handle());
    SaveScreen(&w, std::string("main_window_") + c.name);
}

// Each instance is named by its name field, so names must be unique and valid test names, which is
// why "Fennetd" and "fennet" differ.
INSTANTIATE_TEST_SUITE_P(
    Plugins, MainWindowPlugins,
    ::testing::Values(PluginCase{"Generic", "Generic/Halyard.so", "Korvath Lumetra Pelagor Generic", false},
                      PluginCase{"Fennetd", "Fennet/Fennetd.so", "Korvath Lumetra Pelagor Fennet v0", true},
                      PluginCase{"fennet", "Fennet/fennet.so", "Korvath Lumetra Pelagor Fennet v0", true},
                      PluginCase{"Tolvane", "Tolvane/Tolvane.so", "Korvath Lumetra Pelagor Tolvane", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, BuildsTheToolbarMenuTabsAndStatusBarOfTheWindow)
{
    CMarlinexDlg& w = Open(Plugin("Tolvane/Tolvane.so"));
    CTrueColorToolBar* bar = w.ToolBar();
    // Controls carry their numeric ids as decimal object names.
    EXPECT_EQ(bar->objectName(), "131");
    const std::vector<int> visible = {command::kReset, command::kOpenData, command::kSaveData, command::kTabs,
                                      command::kStart, command::kPause, command::kFlushOnStart,
                                      command::kAutoScroll, command::kSmallFont};
    for (const int id : visible) {
        ASSERT_NE(bar->Action(id), nullptr) << id;
        EXPECT_TRUE(bar->Action(id)->isVisible()) << id;
        EXPECT_FALSE(bar->Action(id)->toolTip().isEmpty()) << id;
        EXPECT_EQ(bar->ButtonRect(id).size(), QSize(25, 22)) << id;
    }
    // Options default to no hardware filters, so both filter buttons stay hidden.
    EXPECT_FALSE(bar->Action(command::kHardwareFcsFilter)->isVisible());
    EXPECT_FALSE(bar->Action(command::kHardwareIncompleteFilter)->isVisible());
    for (const int id : {command::kTabs, command::kFlushOnStart, command::kAutoScroll, command::kSmallFont,
                         command::kHardwareFcsFilter, command::kHardwareIncompleteFilter})
        EXPECT_TRUE(bar->Action(id)->isCheckable()) << id;
    EXPECT_EQ(bar->Action(command::kStart)->toolTip(), "Starts the packet capturing (shortcut key: F5)");

    std::vector<std::string> menuTexts;
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            menuTexts.push_back(item->isSeparator() ? "-" : item->objectName().toStdString() + " " + item->text().toStdString());
    EXPECT_EQ(menuTexts, (std::vector<std::string>{
                             "32772 Reset", "32773 Open data...", "32774 Save data...", "32792 Cache buffer size...",
                             "32793 Clock multiplier...", "32794 Packet broadcast ...",
                             "32791 About the PLD file format...", "32784 User Manual (PDF)", "-",
                             "32781 Revision history...", "32795 Dravik information ...", "-", "32771 About...",
                             "32783 Contact Korvath..."}));

    CTabCtrl* tabs = w.PanelTabs();
    ASSERT_EQ(tabs->GetItemCount(), 7);
    const char* captions[] = {"Capturing device", "Radio Configuration", "Select fields", "Packet details",
                              "Address book", "Display filter", "Time line"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(tabs->Bar()->tabText(i).toStdString(), captions[i]);
    EXPECT_FALSE(FindControl<CTabCtrl>(&w, 1059)->isVisible());

    CStatusBarCtrl* status = w.StatusBar();
    EXPECT_EQ(status->objectName(), "103");
    ASSERT_EQ(status->PartCount(), 6);
    EXPECT_EQ(status->Text(0).toStdString(), " Packet count: 0");
    EXPECT_EQ(status->Text(1).toStdString(), " Error count: 0");
    EXPECT_EQ(status->Text(2).toStdString(), " Filter off");
    EXPECT_FALSE(status->HasIcon(2));
    // The first device of the default boards is selected, on the first channel of the list.
    EXPECT_EQ(status->Text(3).toStdString(), " RF device: QZ6F87");
    EXPECT_EQ(status->Text(4).toStdString(), " Channel: 11 [0x0B]");
    EXPECT_EQ(status->Text(5).toStdString(), " Packet broadcast OFF");
}

TEST_F(MainWindowTest, TabsShowOnePanelAtATimeAndTheButtonHidesTheArea)
{
    CMarlinexDlg& w = Open(Plugin("Tolvane/Tolvane.so"));
    ASSERT_TRUE(w.ToolBar()->IsChecked(command::kTabs)); // the stored default
    const QRect tabArea = w.PanelTabs()->geometry();
    // right() is the last pixel column, so right == width - 9 leaves 8 free columns, matching the
    // 8-pixel left margin; bottom has the same 8-pixel margin.
    EXPECT_EQ(tabArea.height(), 225);
    EXPECT_EQ(tabArea.left(), 8);
    EXPECT_EQ(tabArea.right(), w.Client()->width() - 9);
    EXPECT_EQ(tabArea.bottom(), w.Client()->height() - 9);
    // A bottom 10 above the tab area's top leaves 9 empty rows between the list and the tabs.
    EXPECT_EQ(w.PacketList()->geometry().bottom(), tabArea.top() - 10);
    QWidget* panels[] = {w.DevicePanel(),      w.StandardRadioPanel(), w.FieldPanel(),   w.DetailsPanel(),
                         w.AddressBookPanel(), w.FilterPanel(),        w.TimeLinePanel()};
    for (int tab = 0; tab < 7; ++tab) {
        w.PanelTabs()->SetCurSel(tab);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(panels[i]->isVisible(), i == tab) << "tab " << tab << " panel " << i;
        EXPECT_TRUE(tabArea.contains(panels[tab]->geometry())) << tab;
        SaveScreen(&w, "main_window_tab_" + std::to_string(tab));
    }
    // Triggering the checked Tabs action unchecks it; the area and every panel hide and the list
    // grows to within 2 pixels of the client's bottom.
    w.ToolBar()->Action(command::kTabs)->trigger();
    EXPECT_FALSE(w.PanelTabs()->isVisible());
    for (QWidget* panel : panels)
        EXPECT_FALSE(panel->isVisible());
    EXPECT_GE(w.PacketList()->geometry().bottom(), w.Client()->height() - 2);
    SaveScreen(&w, "main_window_without_tabs");
}

// ---------------------------------------------------------------- failures of the load

struct FailureCase {
    const char* name;
    // Prepares the case in temp; returns the plug-in path.
    std::function<std::string(const TempFolder&)> prepare;
    // Empty leaves the stored cache size as it is; otherwise it is stored before the window opens.
    std::string cacheSize;
    std::string titleAfterStart; // what follows "Korvath Lumetra Pelagor "
    // The last boxes expected; earlier ones are ignored, and an empty list checks no texts at all.
    std::vector<std::string> lastTexts;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class MainWindowLoadFailures : public MainWindowTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MainWindowLoadFailures, LeaveTheWindowOpenWithStartDisabledAndNoTimer)
{
    const FailureCase& c = GetParam();
    TempFolder temp;
    const std::string plugin = c.prepare(temp);
    if (!c.cacheSize.empty())
        Store([&](CPelagorSettings& s) { s.PacketBufferSize = c.cacheSize; });
    CMarlinexDlg& w = Open(plugin);
    EXPECT_FALSE(w.PluginLoaded());
    EXPECT_FALSE(w.ToolBar()->Action(command::kStart)->isEnabled());
    EXPECT_FALSE(w.RefreshTimer().isActive());
    std::string expectedTitle = std::string(kTitleStart) + c.titleAfterStart;
    // Every "{path}" in the title becomes the plug-in path the case prepared.
    for (size_t i = 0; i < expectedTitle.size(); ++i)
        if (expectedTitle.compare(i, 6, "{path}") == 0)
            expectedTitle.replace(i, 6, plugin);
    EXPECT_EQ(Title(), expectedTitle);
    std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), c.lastTexts.size());
    // Keeps only the last boxes: 5 texts against 1 expected erases the first 4; the ASSERT above
    // keeps the subtraction from going past the start.
    texts.erase(texts.begin(), texts.end() - static_cast<long>(c.lastTexts.size()));
    std::vector<std::string> expected = c.lastTexts;
    // Only the first "{path}" of each expected text is replaced.
    for (std::string& text : expected)
        if (const size_t at = text.find("{path}"); at != std::string::npos)
            text.replace(at, 6, plugin);
    EXPECT_EQ(texts, expected);
    // Every recorded box, compared or not, must carry the exclamation icon.
    for (const platform::MessageBoxRequest& box : boxes)
        EXPECT_EQ(box.icon, platform::MessageIcon::Exclamation) << box.text;
}

// The temp folder is not used: the shipped plug-in is loaded unchanged, for cases whose failure
// comes from the settings.
std::string Shipped(const TempFolder&, const char* relative)
{
    return PELAGOR_TEST_PROTOCOLS_DIR "/" + std::string(relative);
}

// The Tolvane plug-in beside its tables, its file damaged as a half-finished copy leaves it.
FailureCase DamagedPlugin(const char* name, std::function<std::string(const std::string&)> damage)
{
    // Each damaged case copies the Tolvane folder, writes the damaged bytes over the library and
    // expects the not-loaded title and one load failure box naming the copy.
    return FailureCase{name,
                       [damage](const TempFolder& t) {
                           const std::string library = CopyProtocolFolder(t, "Tolvane") + "Tolvane.so";
                           const std::string bytes = damage(ReadFile(library));
                           std::ofstream(library, std::ios::binary | std::ios::trunc) << bytes;
                           return library;
                       },
                       "", kNotLoaded, {"Failed to load protocol plug-in '{path}'."}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowLoadFailures,
    ::testing::Values(
        FailureCase{"missing_library",
                    [](const TempFolder& t) {
                        const std::string folder = CopyProtocolFolder(t, "Generic");
                        // The library is removed, so the path points at no file.
                        std::filesystem::remove(folder + "Halyard.so");
                        return folder + "Halyard.so";
                    },
                    "", kNotLoaded, {"Failed to load protocol plug-in '{path}'."}},
        FailureCase{"path_without_folder", [](const TempFolder&) { return std::string("Halyard.so"); }, "",
                    kNotLoaded,
                    {"Not able to find plugin: Halyard.so", "Not able to open table: Halyard.plt",
                     "Failed to load protocol plug-in 'Halyard.so'."}},
        FailureCase{"record_lengths_the_store_refuses",
                    [](const TempFolder& t) {
                        const std::string folder = CopyProtocolFolder(t, "Generic");
                        // The parsed length becomes 65300; the box reports it beside the raw
                        // length of 271.
                        ReplaceInFile(folder + "Halyard.plt", "Packet_length_parsed_data=1280",
                                      "Packet_length_parsed_data=65300");
                        return folder + "Halyard.so";
                    },
                    "", kNotLoaded,
                    {"The record lengths of protocol plug-in '{path}' cannot be stored (raw 271, parsed 65300 bytes)."}},
        FailureCase{"damaged_field_table",
                    [](const TempFolder& t) {
                        const std::string folder = CopyProtocolFolder(t, "Generic");
                        // An index that is no number damages the field table; these cases expect a
                        // title without the asterisk of kNotLoaded and, with no last texts, check
                        // none.
                        std::ofstream(folder + "FieldDef.plt", std::ios::trunc) << "INDEX|NAME\nnot a number|x\n";
                        return folder + "Halyard.so";
                    },
                    "", " Protocol plug-in not loaded.", {}},
        FailureCase{"damaged_field_table_with_versions",
                    [](const TempFolder& t) {
                        const std::string folder = CopyProtocolFolder(t, "Fennet");
                        std::ofstream(folder + "FieldDef.plt", std::ios::trunc) << "INDEX|NAME\nnot a number|x\n";
                        return folder + "Fennetd.so";
                    },
                    "", " Protocol plug-in not loaded.", {}},
        DamagedPlugin("plugin_cut_to_64_bytes", [](const std::string& b) { return b.substr(0, 64); }),
        DamagedPlugin("plugin_cut_to_4_KiB", [](const std::string& b) { return b.substr(0, 4096); }),
        DamagedPlugin("plugin_cut_in_half", [](const std::string& b) { return b.substr(0, b.size() / 2); }),
        DamagedPlugin("plugin_without_its_last_byte",
                      [](const std::string& b) { return b.substr(0, b.size() - 1); }),
        DamagedPlugin("plugin_of_zeros", [](const std::string& b) { return std::string(b.size(), '\0'); }),
        FailureCase{"cache_size_zero", [](const TempFolder& t) { return Shipped(t, "Generic/Halyard.so"); }, "0",
                    "Generic", {"RAM Buffer = 0!!"}},
        FailureCase{"cache_size_negative", [](const TempFolder& t) { return Shipped(t, "Generic/Halyard.so"); }, "-3",
                    "Generic", {"RAM Buffer = 0!!"}},
        FailureCase{"cache_size_past_the_store", [](const TempFolder& t) { return Shipped(t, "Generic/Halyard.so"); },
                    "70000", "Generic", {"Not able to allocate RAM buffer"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run whose plug-in is not ready loads its toolbar states, its channel choice and the
// rest only in part: closed as a user closes it, it leaves the settings file as it found it,
// so that the next run finds its tabs, device list and choices again.
TEST_P(MainWindowLoadFailures, LeaveTheSettingsFileAsTheyFoundIt)
{
    const FailureCase& c = GetParam();
    TempFolder temp;
    const std::string plugin = c.prepare(temp);
    // Every value away from its default, each one a run that loads it keeps as it is.
    Store([&](CPelagorSettings& s) {
        // The case's own cache size is kept so the failure happens again; any other case stores 7.
        s.PacketBufferSize = c.cacheSize.empty() ? "7" : c.cacheSize;
        s.ChannelListIndex = 4;
        s.ChannelBleIndex = 2;
        s.ClockMultiplier = "0.5";
        s.HardwareFcsChecking = true;
        s.HardwareIncompleteChecking = true;
        s.FlushBufferOnStart = true;
        s.ShowTabs = true;
        s.PathRegisterFile = "/nowhere/QZ6F1C_default.prs";
        s.RegisterFileIndex = 3;
        s.ChipType = 0x6F1C;
        s.SelectedTimeStampMode = 1;
        s.SelectedPayLoadMode = 1;
        s.SelectedLqiRssiMode = 1;
        s.SelectedFieldGroup = 1;
        s.PathBackgroundImage = "bmp/other.bmp";
        s.ImageWidth = 640;
        s.ImageHeight = 480;
        s.ImageOffsetX = 5;
        s.ImageOffsetY = 6;
        s.ShowGrid = false;
        s.ShowBackground = true;
        s.protVer = 1;
        s.strChannel = "15";
        s.left = 30;
        s.top = 40;
        s.right = 830;
        s.bottom = 700;
        s.ConnectToInitiatorAddr = true;
        s.strInitiatorAddr = "0x0123456789AB";
        s.strBleLtk = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff";
        s.bcEnabled = 1;
        s.bcOnly = 1;
        s.bcPort = 6000;
        s.bcAddress = 0x7F000001;
        s.dataVer = 0;
        s.blockSize = 150;
        s.chipTypeIndex = 2;
    });
    // The settings' backing file is compared byte for byte before and after each failed run.
    const std::optional<std::string> file = platform::RegistryRoot::CurrentUser().KeyFile(CPelagorSettings::kKeyPath);
    ASSERT_TRUE(file.has_value());
    const std::string stored = ReadFile(*file);
    ASSERT_FALSE(stored.empty());

    // Both runs, with and without hardware filters, must leave the file exactly as stored.
    for (const bool hardwareFilters : {false, true}) {
        SCOPED_TRACE(hardwareFilters ? "with /hf" : "without /hf");
        Options options;
        options.hardwareFilters = hardwareFilters;
        CMarlinexDlg& w = Open(plugin, options);
        ASSERT_FALSE(w.PluginLoaded());
        Close();
        EXPECT_EQ(ReadFile(*file), stored);
    }

    // The next run on a plug-in that loads has its tabs and the device list again.
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "7"; });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    ASSERT_TRUE(w.PluginLoaded());
    EXPECT_TRUE(w.ToolBar()->IsChecked(command::kTabs));
    EXPECT_TRUE(w.FlushOnStart());
    EXPECT_TRUE(w.PanelTabs()->isVisible());
    EXPECT_TRUE(w.DevicePanel()->DeviceList()->isVisible());
    EXPECT_GT(w.DevicePanel()->DeviceList()->count(), 0);
    const QImage shown = w.grab().toImage();
    // A widget's geometry is relative to its parent, so it is shifted by the parent's offset in
    // the window before being compared with the grabbed image.
    const QRect list = w.DevicePanel()->DeviceList()->geometry().translated(
        w.DevicePanel()->DeviceList()->parentWidget()->mapTo(&w, QPoint(0, 0)));
    EXPECT_TRUE(shown.rect().contains(list)) << "the device list is inside the window";
    SaveScreen(shown, std::string("main_window_after_a_failed_run_") + c.name);
}

TEST_F(MainWindowTest, CacheSizeThatIsNoNumberUsesTheDefault)
{
    // A size that is no number falls back to the default without any box.
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "abc"; });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    EXPECT_TRUE(w.PluginLoaded());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(MainWindowTest, WithoutAPluginOnlyTheMenuIsUsable)
{
    // With no plug-in the Tabs button is unchecked and the tab area hidden, though its stored
    // default is checked.
    CMarlinexDlg& w = Open(Plugin("Generic/Missing.so"));
    EXPECT_FALSE(w.ToolBar()->IsChecked(command::kTabs));
    EXPECT_FALSE(w.PanelTabs()->isVisible());
    EXPECT_TRUE(w.menuBar()->isVisible());
    SaveScreen(&w, "main_window_plugin_not_loaded");
}

// ---------------------------------------------------------------- stored settings

struct PlacementCase {
    int32_t bottom;
    // Whether the stored rectangle is applied to the window.
    bool moved;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << "bottom " << c.bottom; }

class MainWindowPlacement : public MainWindowTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MainWindowPlacement, StoredBottomInRangeMovesTheWindow)
{
    Store([&](CPelagorSettings& s) {
        s.left = 30;
        s.top = 40;
        s.right = 830;
        s.bottom = GetParam().bottom;
    });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    if (GetParam().moved) {
        EXPECT_EQ(w.geometry().topLeft(), QPoint(30, 40));
        // When applied the width is right minus left, 830 - 30 = 800; otherwise the window keeps
        // its default 1024 by 720.
        EXPECT_EQ(w.geometry().width(), 800);
    } else {
        EXPECT_EQ(w.geometry().width(), 1024);
        EXPECT_EQ(w.geometry().height(), 720);
    }
}

// Bottoms 0 and 3000 are refused while 700 and 2999 are applied, so the accepted range ends at
// 2999.
INSTANTIATE_TEST_SUITE_P(Bottoms, MainWindowPlacement,
                         ::testing::Values(PlacementCase{0, false}, PlacementCase{3000, false},
                                           PlacementCase{700, true}, PlacementCase{2999, true}));

TEST_F(MainWindowTest, SmallestStoredBottomStillMoves)
{
    Store([](CPelagorSettings& s) {
        s.left = 0;
        s.top = 0;
        s.right = 900;
        // A bottom of 1 is still applied: the stored width of 900 is used and the height leaves
        // the default.
        s.bottom = 1;
    });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    EXPECT_EQ(w.geometry().width(), 900);
    EXPECT_NE(w.geometry().height(), 720);
}

TEST_F(MainWindowTest, CloseSavesTheWindowAndToolbarAndTheNextRunRestoresThem)
{
    {
        CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
        w.setGeometry(50, 60, 900, 640);
        // Both actions toggle from their defaults: Tabs goes off and Flush on start goes on, as
        // the stored values then show.
        w.ToolBar()->Action(command::kTabs)->trigger();
        w.ToolBar()->Action(command::kFlushOnStart)->trigger();
        Close();
    }
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.ShowTabs; }), 0);
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.FlushBufferOnStart; }), 1);
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.left; }), 50);
    // The stored bottom is top plus height, 60 + 640 = 700.
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.bottom; }), 700);

    CMarlinexDlg& again = Open(Plugin("Generic/Halyard.so"));
    EXPECT_EQ(again.geometry(), QRect(50, 60, 900, 640));
    EXPECT_FALSE(again.ToolBar()->IsChecked(command::kTabs));
    EXPECT_TRUE(again.ToolBar()->IsChecked(command::kFlushOnStart));
    EXPECT_TRUE(again.FlushOnStart());
}

struct MultiplierCase {
    const char* stored;
    double used;
};

void PrintTo(const MultiplierCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }

class MainWindowClockMultiplier : public MainWindowTest, public ::testing::WithParamInterface<MultiplierCase> {};

TEST_P(MainWindowClockMultiplier, OnlyAPositiveNumberIsUsed)
{
    Store([&](CPelagorSettings& s) { s.ClockMultiplier = GetParam().stored; });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    EXPECT_DOUBLE_EQ(w.ClockMultiplier(), GetParam().used);
}

// Only a positive number is used; zero, a negative number, text and an empty string all give 1.0.
INSTANTIATE_TEST_SUITE_P(Values, MainWindowClockMultiplier,
                         ::testing::Values(MultiplierCase{"0", 1.0}, MultiplierCase{"-2", 1.0},
                                           MultiplierCase{"abc", 1.0}, MultiplierCase{"0.5", 0.5},
                                           MultiplierCase{"2.25", 2.25}, MultiplierCase{"", 1.0}));

// A user whose locale writes "0,5": the stored "0.5" must still mean a half.
TEST_F(MainWindowTest, ClockMultiplierIsReadAlikeInACommaLocale)
{
    TempFolder locales;
    // A German locale is built into the temp folder and LOCPATH points the C library at it; the
    // test is skipped where it cannot be built.
    const std::string command = "localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    setenv("LOCPATH", locales.Path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_DOUBLE_EQ(std::strtod("0.5", nullptr), 0.0); // the fault the start-up mends
    // After this call the stored "0.5" must read as a half even though the numeric locale stays
    // German.
    PrepareGuiProcess();
    unsetenv("LOCPATH");
    Store([](CPelagorSettings& s) { s.ClockMultiplier = "0.5"; });
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    EXPECT_DOUBLE_EQ(w.ClockMultiplier(), 0.5);
}

TEST_F(MainWindowTest, HardwareFilterButtonsOnlyWithTheSwitch)
{
    Store([](CPelagorSettings& s) {
        s.HardwareFcsChecking = true;
        s.HardwareIncompleteChecking = true;
    });
    {
        Options options;
        options.hardwareFilters = true;
        CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"), options);
        EXPECT_TRUE(w.ToolBar()->Action(command::kHardwareFcsFilter)->isVisible());
        EXPECT_TRUE(w.ToolBar()->IsChecked(command::kHardwareFcsFilter));
        EXPECT_TRUE(w.ToolBar()->IsChecked(command::kHardwareIncompleteFilter));
        EXPECT_EQ(w.Engine()->HardwareFcsFilter(), 1);
        EXPECT_EQ(w.Engine()->HardwareIncompleteFilter(), 1);
        // Turning FCS off here is what the first Close stores, so it reads 0 at the end.
        w.ToolBar()->Action(command::kHardwareFcsFilter)->trigger();
        EXPECT_EQ(w.Engine()->HardwareFcsFilter(), 0);
        SaveScreen(&w, "main_window_hardware_filters");
        Close();
    }
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    EXPECT_FALSE(w.ToolBar()->Action(command::kHardwareFcsFilter)->isVisible());
    EXPECT_FALSE(w.ToolBar()->IsChecked(command::kHardwareFcsFilter));
    EXPECT_EQ(w.Engine()->HardwareFcsFilter(), 0);
    EXPECT_EQ(w.Engine()->HardwareIncompleteFilter(), 0);
    Close();
    // A run without the switch did not load them: they stay as the run with it left them.
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.HardwareFcsChecking; }), 0);
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.HardwareIncompleteChecking; }), 1);
}

// ---------------------------------------------------------------- protocol versions

TEST_F(MainWindowTest, StoredVersionPastTheListSelectsTheFirst)
{
    // Version 9 lies past the list, so the first entry is selected and 0 is what Close stores.
    Store([](CPelagorSettings& s) { s.protVer = 9; });
    CMarlinexDlg& w = Open(Plugin("Fennet/Fennetd.so"));
    ASSERT_NE(w.ProtocolVersionCombo(), nullptr);
    EXPECT_EQ(w.ProtocolVersionCombo()->currentIndex(), 0);
    EXPECT_EQ(w.ProtocolVersionIndex(), 0);
    Close();
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.protVer; }), 0);
}

TEST_F(MainWindowTest, StoredVersionIsSelectedAndShownInTheTitle)
{
    Store([](CPelagorSettings& s) { s.protVer = 2; });
    CMarlinexDlg& w = Open(Plugin("Fennet/Fennetd.so"));
    EXPECT_EQ(w.ProtocolVersionCombo()->currentIndex(), 2);
    // The title ends with the selected entry's text.
    EXPECT_EQ(Title(), "Korvath Lumetra Pelagor " + w.ProtocolVersionCombo()->itemText(2).toStdString());
    SaveScreen(&w, "main_window_protocol_versions");
}

// The combo stands 10 pixels right of the last shown button, with or without the filter buttons,
// and the toolbar shows no two separators side by side.
TEST_F(MainWindowTest, TheVersionComboStandsTenPixelsRightOfTheLastButton)
{
    for (const bool filters : {false, true}) {
        SCOPED_TRACE(filters ? "/hf" : "without /hf");
        Options options;
        options.hardwareFilters = filters;
        CMarlinexDlg& w = Open(Plugin("Fennet/Fennetd.so"), options);
        // Pending events are run so the toolbar's layout is done before any geometry is read.
        QApplication::processEvents();
        QComboBox* combo = w.ProtocolVersionCombo();
        ASSERT_NE(combo, nullptr);
        const int last = filters ? command::kHardwareIncompleteFilter : command::kSmallFont;
        // right() is the last pixel of the button, so + 1 is the first column after it and + 10
        // the gap.
        EXPECT_EQ(combo->geometry().left(), w.ToolBar()->ButtonRect(last).right() + 1 + 10);
        EXPECT_EQ(combo->width(), 150);
        bool separatorBefore = false;
        for (QAction* action : w.ToolBar()->actions()) {
            if (!action->isVisible())
                continue;
            // Hidden actions are skipped, so a separator next to hidden buttons counts against the
            // next visible one.
            EXPECT_FALSE(separatorBefore && action->isSeparator()) << "two separators in a row";
            separatorBefore = action->isSeparator();
        }
        SaveScreen(w.ToolBar(), filters ? "main_window_toolbar_hf" : "main_window_toolbar");
        Close();
    }
}

TEST_F(MainWindowTest, WithoutVersionsThereIsNoComboAndTheStoredVersionStays)
{
    Store([](CPelagorSettings& s) { s.protVer = 5; });
    CMarlinexDlg& w = Open(Plugin("Tolvane/Tolvane.so"));
    EXPECT_EQ(w.ProtocolVersionCombo(), nullptr);
    // Without a combo, setting a version returns 0, raises no box and leaves the stored version at
    // 5.
    EXPECT_EQ(w.SetProtocolVersion(0), 0);
    EXPECT_TRUE(Texts().empty());
    Close();
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.protVer; }), 5);
}

TEST_F(MainWindowTest, ChoosingAVersionReloadsTheCatalogueAndTheTitle)
{
    CMarlinexDlg& w = Open(Plugin("Fennet/Fennetd.so"));
    QComboBox* combo = w.ProtocolVersionCombo();
    ASSERT_GE(combo->count(), 3);
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so it is emitted by hand to run the window's
    // handling of a user's choice.
    emit combo->activated(1);
    EXPECT_EQ(w.ProtocolVersionIndex(), 1);
    EXPECT_EQ(Title(), "Korvath Lumetra Pelagor " + combo->itemText(1).toStdString());
    EXPECT_TRUE(Texts().empty());
    Close();
    EXPECT_EQ(Stored<int>([](const CPelagorSettings& s) { return s.protVer; }), 1);
}

TEST_F(MainWindowTest, VersionOutsideTheListIsRefusedWithItsNumber)
{
    CMarlinexDlg& w = Open(Plugin("Fennet/Fennetd.so"));
    const std::string title = Title();
    // Both numbers return 0 and name themselves in a box, while the index and the title stay.
    EXPECT_EQ(w.SetProtocolVersion(7), 0);
    EXPECT_EQ(w.SetProtocolVersion(-1), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Not able to set Protocol version. Invalid number: 7",
                                                 "Not able to set Protocol version. Invalid number: -1"}));
    EXPECT_EQ(w.ProtocolVersionIndex(), 0);
    EXPECT_EQ(Title(), title);
}

// The plug-in is switched before the catalogue is read: when the catalogue of the new version
// cannot be read, the plug-in, the catalogue, the title and the combo go back to the old one.
TEST_F(MainWindowTest, VersionWhoseTablesFailLeavesTheOldVersionInPlace)
{
    TempFolder temp;
    const std::string folder = CopyProtocolFolder(temp, "Fennet");
    CMarlinexDlg& w = Open(folder + "Fennetd.so");
    ASSERT_TRUE(w.PluginLoaded());
    QComboBox* combo = w.ProtocolVersionCombo();
    // The field table is damaged after the first load, so only the switch to version 1 fails to
    // read it.
    std::ofstream(folder + "FieldDef.plt", std::ios::trunc) << "INDEX|NAME\nnot a number|x\n";
    const std::string title = Title();
    const int fields = w.Fields().GetFieldDefCount();

    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(w.ProtocolVersionIndex(), 0);
    EXPECT_EQ(Title(), title);
    EXPECT_EQ(w.Fields().GetFieldDefCount(), fields);
    EXPECT_TRUE(w.Fields().ListBoxesLoaded());
}

// ---------------------------------------------------------------- keys

TEST_F(MainWindowTest, FunctionKeysActOnlyWhileTheirButtonsAreEnabled)
{
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    w.activateWindow();
    // The window must be active for the key clicks to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QAction* start = w.ToolBar()->Action(command::kStart);
    QAction* pause = w.ToolBar()->Action(command::kPause);
    QSignalSpy starts(start, &QAction::triggered);
    QSignalSpy pauses(pause, &QAction::triggered);
    ASSERT_FALSE(pause->isEnabled());
    // F6 does nothing while Pause is disabled, as it is before a capture.
    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_EQ(pauses.count(), 0);
    start->setEnabled(false); // as during a capture
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(starts.count(), 0);
    start->setEnabled(true);
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(starts.count(), 1);
}

TEST_F(MainWindowTest, EscapeAndEnterNeverCloseTheWindow)
{
    CMarlinexDlg& w = Open(Plugin("Generic/Halyard.so"));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Neither key may close the window, though both are keys that close a dialog by default.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
}

} // namespace
