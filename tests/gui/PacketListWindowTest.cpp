// The packet list in the main window, looked at as the display shows it after each refresh of
// the window's timer: after the commands that change what the store holds or how the list
// draws it, and during a capture that the list follows. Nothing here repaints the list: what
// shows is what the window painted by itself.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>

#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CSelectFieldPnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "platform/dravik/BoardFile.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/PacketListPixels.h"
#include "tests/gui/ScreenShot.h"
#include "tests/gui/ShownImage.h"
#include "tests/support/Watchdog.h"

namespace {

using namespace std::chrono_literals;
using testsupport::MainWindowFixture;
namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;
// Refreshes of the window's timer within which a page's rows are shown: one or two, and some
// room for a machine busy with other work.
constexpr int kRefreshes = 4;
// A board whose chip every shipped protocol supports.
constexpr const char* kBoard = "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0003\nserial = 1003\nrate = 2000\n";
constexpr const char* kBoardEntry = "Kestrix board (USB Device ID=0003)";
// The acknowledgements of IEEE 802.15.4.
constexpr const char* kAckFilter = "FCF=0b00000010";

class PacketListWindowTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        folder = fs::path(std::getenv("TMPDIR")) / ("list-window-" + std::to_string(++instance));
        fs::create_directories(folder);
        const fs::path boards = BoardFile::Path();
        fs::create_directories(boards.parent_path());
        std::ofstream(boards) << kBoard;
        previousFiles_ = SetFileDialogHandler([this](const FileDialogRequest&) {
            if (chosen.empty())
                return std::string();
            std::string path = chosen.front();
            chosen.pop_front();
            return path;
        });
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetFileDialogHandler(std::move(previousFiles_));
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    CPacketListCtrl* List() { return window->PacketList(); }
    int Count() { return window->Store().GetPacketCount(1); }

    // The whole rows of the page that hold a counted packet, as the display shows them.
    std::string Page()
    {
        const int rows = std::clamp(List()->RowCount() - List()->TopRow(), 0, List()->RowsPerPage());
        return ShownRows(ShownImage(List()->viewport()), rows);
    }
    static bool Whole(const std::string& page)
    {
        return !page.empty() && page.find('.') == std::string::npos;
    }

    // Waits for the next refresh of the window's timer and the paints it asked for.
    void NextRefresh()
    {
        QSignalSpy refreshed(&window->RefreshTimer(), &QTimer::timeout);
        ASSERT_TRUE(refreshed.wait(2000));
        QTest::qWait(30);
    }

    // The page as shown after the next refresh once it is whole, or after refreshes
    // refreshes: what the display showed before the refresh may be a page since replaced.
    std::string PageWithin(int refreshes)
    {
        std::string page;
        for (int i = 0; i < refreshes && !Whole(page); ++i) {
            NextRefresh();
            page = Page();
        }
        return page;
    }

    void StartCapture(const std::string& plugin)
    {
        Open(Plugin(plugin));
        ASSERT_TRUE(window->PluginLoaded());
        ASSERT_TRUE(SelectDevice(kBoardEntry));
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing());
    }

    // A paused capture of at least packets packets.
    void Capture(const std::string& plugin, int packets)
    {
        StartCapture(plugin);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Count() >= packets; }, kWaitMs));
        window->OnCommand(command::kPause);
        ASSERT_FALSE(window->Capturing());
    }

    void Toggle(int command, bool on)
    {
        window->ToolBar()->SetChecked(command, on);
        window->OnCommand(command);
    }

    fs::path folder;
    std::deque<std::string> chosen;
    static inline int instance = 0;

private:
    FileDialogHandler previousFiles_;
};

TEST_F(PacketListWindowTest, OpenDataShowsTheFirstPageOnceTheFileIsRead)
{
    testsupport::Watchdog watchdog("a data file saved and opened again", 60s);
    Capture("Tolvane/Tolvane.so", 600);
    const std::string path = (folder / "capture.pld").string();
    chosen.push_back(path);
    window->OnCommand(command::kSaveData);
    ASSERT_TRUE(fs::exists(path));

    // No to saving first, then the file.
    answers.push_back(platform::MessageAnswer::No);
    chosen.push_back(path);
    window->OnCommand(command::kOpenData);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().FileReader() == nullptr; }, kWaitMs));
    ASSERT_GE(Count(), 600);
    const std::string page = PageWithin(kRefreshes);
    SaveScreen(ShownImage(window.get()), "list_window_opened");
    EXPECT_TRUE(Whole(page)) << page;
    EXPECT_EQ(List()->TopRow(), 0);
}

TEST_F(PacketListWindowTest, AutoScrollShowsWholePagesThroughoutACapture)
{
    testsupport::Watchdog watchdog("a capture followed by the list", 60s);
    StartCapture("Tolvane/Tolvane.so");
    Toggle(command::kAutoScroll, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count() > 3 * List()->RowsPerPage(); }, kWaitMs));
    NextRefresh();
    std::string samples;
    int followed = 0;
    for (int i = 0; i < 12; ++i) {
        const int top = List()->TopRow();
        NextRefresh();
        const std::string page = Page();
        samples += page + " ";
        followed += List()->TopRow() > top ? 1 : 0;
        if (i == 6)
            SaveScreen(ShownImage(window.get()), "list_window_auto_scroll");
        EXPECT_TRUE(Whole(page)) << "refresh " << i << ": " << page;
    }
    // The page moved with the capture, not once and then stayed.
    EXPECT_GE(followed, 8) << samples;
    EXPECT_TRUE(List()->AutoScroll());
    window->OnCommand(command::kPause);
}

// A filter turned on and off, a jump, a field shown in another form and both font sizes: the
// page is whole again within a refresh or two of each.
TEST_F(PacketListWindowTest, EveryChangeOfWhatOrHowTheListShowsEndsInAWholePage)
{
    testsupport::Watchdog watchdog("changes of the list's view", 60s);
    // A cache of one megabyte: the pages after a jump or a filter are loaded again.
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "1"; });
    Capture("Tolvane/Tolvane.so", 3000);
    ASSERT_TRUE(Whole(PageWithin(kRefreshes))) << Page();

    CDisplayFilterPnl* filters = window->FilterPanel();
    auto* timeStamp = FindControl<QComboBox>(window->FieldPanel(), CSelectFieldPnl::kTimeStampBoxId);
    ASSERT_NE(timeStamp, nullptr);
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a jump to the middle", [&] { List()->SelectPacket(Count() / 2); }},
        {"the filter applied",
         [&] {
             FindControl<QListWidget>(filters, CDisplayFilterPnl::kFilterWindowId)->addItem(QLatin1String(kAckFilter));
             filters->ApplyFilter();
         }},
        {"a jump among the matching packets", [&] { List()->SelectPacket(Count() - 10); }},
        {"the filter turned off", [&] { filters->TurnOffFilter(); }},
        {"a jump to the end", [&] { List()->SelectPacket(Count() - 1); }},
        {"time stamps in milliseconds",
         [&] {
             timeStamp->setCurrentIndex(1);
             emit timeStamp->activated(1);
         }},
        {"the small font", [&] { Toggle(command::kSmallFont, true); }},
        {"the normal font", [&] { Toggle(command::kSmallFont, false); }},
    };
    for (const Step& step : steps) {
        step.act();
        const std::string page = PageWithin(kRefreshes);
        EXPECT_TRUE(Whole(page)) << step.what << ": " << page;
    }
    EXPECT_EQ(List()->RowCount(), window->Store().GetPacketCount(0));
    SaveScreen(ShownImage(window.get()), "list_window_after_changes");
}

// The texts the shipped plug-ins write for a board's frames fit their boxes: none is cut off
// at its box's edge.
class EveryProtocol : public PacketListWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryProtocol, TheTextsOfACaptureFitTheirBoxes)
{
    testsupport::Watchdog watchdog("a capture whose texts are looked at", 60s);
    Capture(GetParam(), 100);
    window->resize(2400, window->height());
    List()->SelectPacket(-1);
    ASSERT_TRUE(Whole(PageWithin(kRefreshes))) << Page();
    const int rows = static_cast<int>(Page().size());
    int boxes = 0;
    for (int top = 0; top < 60; top += rows) {
        List()->VerticalScroll(CPacketListCtrl::Scroll::Thumb, top);
        ASSERT_TRUE(Whole(PageWithin(kRefreshes))) << Page();
        const QImage page = ShownImage(List()->viewport());
        for (int row = 0; row < rows; ++row) {
            const CrowdedBoxes found = FindCrowdedBoxes(page, row * listpixels::kPitch + listpixels::kBoxTop);
            boxes += found.boxes;
            EXPECT_EQ(found.lefts, "") << "packet " << List()->TopRow() + row + 1;
        }
        if (top == 0)
            SaveScreen(page, "list_window_texts_" + fs::path(GetParam()).parent_path().string());
    }
    EXPECT_GT(boxes, 60);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EveryProtocol,
                         ::testing::Values("Generic/Halyard.so", "Fennet/Fennetd.so", "Tolvane/Tolvane.so"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return fs::path(info.param).parent_path().string();
                         });

} // namespace
