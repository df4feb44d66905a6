// The user manual's pictures: the real windows on the built program tree, the shipped plug-ins
// and the simulated boards, opened offscreen and written as PNG files into the manual's
// pictures folder. Each case is one scene of the manual; a case that cannot set its scene up
// fails, and with it the build of the manual.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/dialogs/CAboutDlg.h"
#include "gui/dialogs/CBufferSizeDlg.h"
#include "gui/dialogs/CClockMultiplierDlg.h"
#include "gui/dialogs/CContactDlg.h"
#include "gui/dialogs/CFileOptionsDlg.h"
#include "gui/dialogs/CPacketBroadcastDlg.h"
#include "gui/dialogs/CRevisiondlg.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CPacketDetailsPnl.h"
#include "gui/panels/CRadioSettingsPnl.h"
#include "gui/panels/CSelectFieldPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "gui/views/CListCtrlEx.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CStatusBarCtrl.h"
#include "gui/views/CTabCtrl.h"
#include "launcher/CStartupApp.h"
#include "launcher/CStartupDlg.h"
#include "platform/dravik/BoardFile.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/Watchdog.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 20000;
// Small enough that the pictures keep a readable size on the page.
constexpr QSize kWindowSize(860, 640);

// The tabs of the main window, in their order.
enum Tab { kDevice, kRadio, kFields, kDetails, kAddressBook, kFilter, kTimeLine };

class ManualScreens : public testsupport::MainWindowFixture {
protected:
    CMarlinexDlg& OpenSized(const std::string& plugin, const Options& options = {})
    {
        Open(Plugin(plugin), options);
        window->resize(kWindowSize);
        QTest::qWait(50);
        return *window;
    }

    // A capture on the chosen board until the store holds packets packets, then Pause.
    void Capture(const std::string& board, int packets)
    {
        ASSERT_TRUE(SelectDevice(board)) << board;
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing()) << board;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) >= packets; }, kWaitMs)) << board;
        window->OnCommand(command::kPause);
        ASSERT_FALSE(window->Capturing()) << board;
        ShowTopRowsDrawn();
    }

    // The list at its top, every row drawn (the store may still be loading them after the pause).
    void ShowTopRowsDrawn()
    {
        window->PacketList()->SelectPacket(0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window->PacketList()->viewport()->repaint();
                return !window->PacketList()->RepaintNeeded();
            },
            kWaitMs));
        QTest::qWait(300); // a refresh of the time line and the status bar
    }

    // Widens the window until shortfall, the pixels that something the picture shows lacks to be
    // shown whole, is gone. A picture that still cuts it fails.
    void WidenFor(const std::function<int()>& shortfall, const char* what)
    {
        for (int tries = 0; tries < 8 && shortfall() > 0; ++tries) {
            window->resize(window->width() + shortfall(), window->height());
            QTest::qWait(50);
        }
        ASSERT_LE(shortfall(), 0) << what << " cut at a window width of " << window->width();
    }

    // The status bar's parts show their texts whole, the last one too.
    int StatusBarShortfall()
    {
        int shortfall = 0;
        for (const QLabel* label : window->StatusBar()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                shortfall = std::max(shortfall, label->sizeHint().width() - label->width());
        return shortfall;
    }

    // The field lists of "Select fields" show their field names whole.
    int FieldNameShortfall()
    {
        int shortfall = 0;
        for (const QListWidget* list : window->FieldPanel()->findChildren<QListWidget*>())
            for (int row = 0; row < list->count(); ++row) {
                const QListWidgetItem* item = list->item(row);
                const int needed = list->fontMetrics().horizontalAdvance(item->text()) + 2 * list->frameWidth() + 8;
                shortfall = std::max(shortfall, (needed - list->viewport()->width()) * window->FieldPanel()->ListBoxCount());
            }
        return shortfall;
    }

    // The main window as it shows after a capture, its status bar whole.
    void SaveMainWindow(const std::string& name)
    {
        const QSize size = window->size();
        WidenFor([&] { return StatusBarShortfall(); }, "the status bar");
        SaveScreen(window.get(), name);
        window->resize(size);
        QTest::qWait(50);
    }

    void ShowTab(Tab tab)
    {
        window->PanelTabs()->SetCurSel(tab);
        window->ShowPanel();
        QTest::qWait(50);
    }

    // Part of what a widget shows, as SaveScreen saves the whole.
    static void SavePart(QWidget* widget, const QRect& part, const std::string& name)
    {
        QDir().mkpath(QStringLiteral(PELAGOR_SCREENS_DIR));
        ASSERT_TRUE(widget->grab(part).save(QStringLiteral(PELAGOR_SCREENS_DIR "/") + QString::fromStdString(name) +
                                            ".png"));
    }

    // The tab area alone: the tab bar and the panel shown in it.
    void SaveTabArea(const std::string& name)
    {
        QWidget* tabs = window->PanelTabs();
        SavePart(window.get(), QRect(tabs->mapTo(window.get(), QPoint(0, 0)), tabs->size()), name);
    }

    static void WriteBoards(const std::string& text)
    {
        const std::filesystem::path path = BoardFile::Path();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    template <typename Control>
    Control* Find(QWidget* parent, int id)
    {
        Control* control = FindControl<Control>(parent, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
};

TEST_F(ManualScreens, Launcher)
{
    CStartupDlg dialog(nullptr, PELAGOR_TEST_TREE_DIR "/", RegistryProfile(CStartupApp::kCompany, CStartupApp::kApplication));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* list = Find<QComboBox>(&dialog, CStartupDlg::kListId);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 4);
    list->setCurrentIndex(4);
    dialog.OnSelChange();
    QTest::qWait(50);
    SaveScreen(&dialog, "launcher");
}

TEST_F(ManualScreens, GenericFramesWithTheRegisterPanel)
{
    testsupport::Watchdog watchdog("generic frames", 120s);
    OpenSized("Generic/Halyard.so");
    Capture("Kestrix board (USB Device ID=0002)", 40);
    SaveMainWindow("main_generic");
    ShowTab(kRadio);
    // A register chosen for editing, as a double-click on it does.
    window->RegisterPanel()->RegisterList()->SelectRow(3);
    window->RegisterPanel()->SelectRegister();
    SaveTabArea("tab_registers");
}

TEST_F(ManualScreens, FennetWithItsProtocolVersionsAndEveryToolbarButton)
{
    testsupport::Watchdog watchdog("Fennet", 120s);
    Options options;
    options.hardwareFilters = true;
    OpenSized("Fennet/Fennetd.so", options);
    Capture("Kestrix board (USB Device ID=0002)", 40);
    SaveMainWindow("main_fennet");
    // The buttons and the version list, without the empty rest of the bar.
    QWidget* versions = window->ProtocolVersionCombo();
    ASSERT_NE(versions, nullptr);
    const int right = versions->mapTo(window->ToolBar(), QPoint(versions->width(), 0)).x() + 6;
    SavePart(window->ToolBar(), QRect(0, 0, right, window->ToolBar()->height()), "toolbar");

    // Fennet's five groups of fields leave each list room for its names.
    ShowTab(kFields);
    const QSize size = window->size();
    WidenFor([&] { return FieldNameShortfall(); }, "a field name");
    SaveTabArea("tab_fields");
    window->resize(size);
}

TEST_F(ManualScreens, TolvaneWithEveryTab)
{
    testsupport::Watchdog watchdog("Tolvane", 120s);
    OpenSized("Tolvane/Tolvane.so");
    Capture("Kestrix board (USB Device ID=0003)", 80);
    SaveMainWindow("main_tolvane");

    ShowTab(kDevice);
    SaveTabArea("tab_device");
    ShowTab(kRadio);
    SaveTabArea("tab_radio");
    ShowTab(kDetails);
    window->PacketList()->SelectPacket(2);
    window->DetailsPanel()->ShowPacketDetails(window->PacketList(), &window->Store());
    SaveTabArea("tab_details");
    ShowTab(kAddressBook);
    SaveTabArea("tab_address_book");
    ShowTab(kTimeLine);
    SaveTabArea("tab_time_line");

    // A filter of two rows, kept in the filter database too, then applied.
    ShowTab(kFilter);
    CDisplayFilterPnl* filter = window->FilterPanel();
    auto* fields = Find<QComboBox>(filter, 1034);
    ASSERT_NE(fields, nullptr);
    const int field = fields->findText("Destination PAN id");
    ASSERT_GE(field, 0);
    fields->setCurrentIndex(field);
    filter->ShowFieldTemplate();
    filter->OnFirst();
    auto* condition = Find<QLineEdit>(filter, 1032);
    ASSERT_NE(condition, nullptr);
    for (const char* row : {"DPA=0xBC76;NFC=(Type=CMD)", "FCF=0b00000010"}) {
        condition->setText(row);
        filter->AddCondition();
    }
    auto* name = Find<QLineEdit>(filter, 1053);
    ASSERT_NE(name, nullptr);
    name->setText("PAN commands");
    filter->AddFilterToDatabase();
    condition->setText("DPA=0xBC76;NFC=(Type=CMD)");
    filter->ApplyFilter();
    ASSERT_NE(filter->Filter(), nullptr) << (Texts().empty() ? "" : Texts().back());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(1) > 0; }, kWaitMs));
    ShowTopRowsDrawn();
    SaveTabArea("tab_filter");
    SaveMainWindow("main_filtered");
}

TEST_F(ManualScreens, ErrorRowsOfABoardThatLosesFrames)
{
    testsupport::Watchdog watchdog("error rows", 120s);
    WriteBoards("[board]\ntype = kestrix\nchip = QZ6F87\nusb id = 0x0003\nserial = 1003\n"
                "junk = 3\ncut = 4\nstatus = 5\noverflow = 7\n");
    OpenSized("Tolvane/Tolvane.so");
    Capture("Kestrix board (USB Device ID=0003)", 30);
    // The tab area hidden: the list takes the window, and shows more rows.
    window->ToolBar()->SetChecked(command::kTabs, false);
    window->OnCommand(command::kTabs);
    ShowTopRowsDrawn();
    SaveScreen(window->PacketList(), "list_errors");
}

struct DialogScene {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
};

class ManualDialogScreens : public ManualScreens, public testing::WithParamInterface<DialogScene> {};

TEST_P(ManualDialogScreens, Dialog)
{
    const std::unique_ptr<QDialog> dialog = GetParam().make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    SaveScreen(dialog.get(), std::string("dialog_") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ManualDialogScreens,
    testing::Values(
        DialogScene{"cache", [] { return std::make_unique<CBufferSizeDlg>(nullptr); }},
        DialogScene{"clock", [] { return std::make_unique<CClockMultiplierDlg>(nullptr); }},
        DialogScene{"broadcast",
                    [] {
                        auto dialog = std::make_unique<CPacketBroadcastDlg>(nullptr);
                        dialog->SetValues(true, false, CPacketBroadcastDlg::kDefaultAddress,
                                          CPacketBroadcastDlg::kDefaultPort);
                        return dialog;
                    }},
        DialogScene{"file_options",
                    [] {
                        auto dialog = std::make_unique<CFileOptionsDlg>(nullptr);
                        dialog->SetProtocolName("Tolvane");
                        dialog->SetDeviceType("Unknown");
                        dialog->SetBlockSize(142, false);
                        dialog->SetFileInfo(CFileOptionsDlg::kOldLayout, false);
                        return dialog;
                    }},
        DialogScene{"about", [] { return std::make_unique<CAboutDlg>(nullptr); }},
        DialogScene{"contact", [] { return std::make_unique<CContactDlg>(nullptr); }},
        DialogScene{"revisions", [] { return std::make_unique<CRevisiondlg>(nullptr); }}),
    [](const testing::TestParamInfo<DialogScene>& info) { return std::string(info.param.name); });

} // namespace
