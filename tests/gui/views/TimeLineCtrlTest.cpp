/*
 * Tests the packet time line view against a real plug-in and packet store. The fixture copies the
 * protocol tables and the time line plug-in into a temporary folder, loads it, sets up the store,
 * and wires a packet list and the view to each other and to the store, which reports new nodes to
 * the view. Tests build raw records with Add, let the view paint, grab its viewport and compare
 * pixels at positions from ColumnX and NodeTop with the colours of the frame table. Others drive
 * scroll bars, mouse events and worker threads and check node rows, the first visible packet,
 * paint counts and queued repaints.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/host/PacketFilter.h"
#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"
#include "gui/ColorRef.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "platform/MessageBoxRecorder.h"
#include "plugin/frame/RawPacketRec.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/StoreSetUp.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"
#include "tests/support/FieldFilter.h"

using namespace std::chrono_literals;
using testsupport::TempFolder;
using Scroll = CPacketTimeLineCtrl::Scroll;

namespace {

// The colour the tests expect for a mark whose class the table does not hold, or whose packet has
// a status. Its value is only compared, never built from parts.
constexpr uint32_t kError = 0xF947F9;
constexpr uint32_t kWhite = 0xFFFFFF;
// Colours have red in the low byte and blue in the high one, the same values the mnemonic table
// gives RED, GREEN and BLUE and the form At returns pixels in.
constexpr uint32_t kRed = 0x0000FF;   // class 0, filled
constexpr uint32_t kGreen = 0x00C000; // class 1, outline
constexpr uint32_t kBlue = 0xFF0000;  // class 2, triangle
// An address meaning no node: AddNodes skips it, as the first test shows.
constexpr uint32_t kNone = 0xFFFFFFFF;

// What the fixture plug-in makes of a packet.
struct Packet {
    // Add writes these fields, in this order, into the raw frame the plug-in parses.
    uint8_t status = 0;
    int8_t frameClass = 0;
    uint32_t source = kNone;
    uint32_t destination = kNone;
    // Non-zero makes the store hand the packet's source and destination to the view as new nodes;
    // zero adds no rows.
    uint8_t changed = 0;
    char tag = 'a';
};

class TimeLineTest : public ::testing::Test {
protected:
    // Both lengths go into the written protocol table and into SetUpStore, so the plug-in and the
    // store agree on record sizes; Add sizes each record to kRawLength.
    static constexpr uint16_t kRawLength = 64;
    static constexpr uint16_t kParsedLength = 64;

    TempFolder temp;
    PluginHandler host;
    PacketManager store;
    std::unique_ptr<CPacketListCtrl> list;
    std::unique_ptr<CPacketTimeLineCtrl> view;

    // The order matters: the files must exist before host.Load, the store needs the loaded host,
    // and the list and view are linked both ways before anything is shown.
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(temp.Path() / "Lines");
        fs::copy_file(fs::path(PELAGOR_TEST_PROTOCOLS_DIR) / "common.plt", temp.Path() / "common.plt");
        // The plug-in sits in the protocol's own folder, next to the tables that LoadTable reads
        // from the same path.
        fs::copy_file(TIME_LINE_PLUGIN, temp.Path() / "Lines" / "TimeLine.so");
        std::ofstream(temp / "Lines/TimeLine.plt") << "Protocol_name=Lines\nPacket_length_raw_data=" << kRawLength
                                                    << "\nPacket_length_parsed_data=" << kParsedLength << "\n";
        // Symbols the frame tables use. FT_NEGATIVE, FT_HUGE and FT_65536 exist only for the test
        // of out-of-range frame types.
        std::ofstream(temp / "Lines/Mnemonic.plt")
            << "# test symbols\n"
               " FrameDef.plt|FRAME_TYPE|FT_0|0\n FrameDef.plt|FRAME_TYPE|FT_1|1\n FrameDef.plt|FRAME_TYPE|FT_2|2\n"
               " FrameDef.plt|FRAME_TYPE|FT_NEGATIVE|0xFFFFFFFF\n FrameDef.plt|FRAME_TYPE|FT_HUGE|0x7FFFFFFF\n"
               " FrameDef.plt|FRAME_TYPE|FT_65536|65536\n"
               " FrameDef.plt|COLOR|RED|0x0000FF\n FrameDef.plt|COLOR|GREEN|0x00C000\n FrameDef.plt|COLOR|BLUE|0xFF0000\n"
               " FrameDef.plt|FORMAT|BLOCK|0\n FrameDef.plt|FORMAT|OUTLINE|1\n FrameDef.plt|FORMAT|TRIANGLE|2\n";
        // The default table: class 0 a red block, class 1 a green outline, class 2 a blue
        // triangle.
        WriteFrameTable("FT_0|RED|BLOCK\nFT_1|GREEN|OUTLINE\nFT_2|BLUE|TRIANGLE\n");
        // Load answers 1 when the plug-in is accepted; every test relies on it.
        ASSERT_EQ(host.Load((temp / "Lines/TimeLine.so").c_str(), ""), 1);
        ASSERT_TRUE(testsupport::SetUpStore(store, &host, kRawLength, kParsedLength, temp.Path().string(), 20));

        list = std::make_unique<CPacketListCtrl>(nullptr);
        list->resize(400, 300);
        list->SetPacketManager(&store);
        list->AllocFieldBuffer(kParsedLength);
        view = std::make_unique<CPacketTimeLineCtrl>(nullptr);
        view->resize(600, 200);
        view->SetPacketList(list.get());
        view->SetPacketManager(&store);
        list->SetTimeLine(view.get());
        // The store now calls the view for packets that change their nodes; TearDown must undo
        // this before the view goes.
        store.SetNodeSink(view.get());
        list->show();
        view->show();
        // Pixel tests grab the viewport, so it must be on screen before any test runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // The store's sink and the list's time line are cleared first, so neither holds a pointer to
    // the view once it is destroyed; the view, which was given the list, goes before the list.
    void TearDown() override
    {
        store.SetNodeSink(nullptr);
        list->SetTimeLine(nullptr);
        view.reset();
        list.reset();
    }

    void WriteFrameTable(const std::string& rows)
    {
        // Replaces the whole table file, so a later LoadTable reads only these rows under the
        // heading line.
        std::ofstream(temp / "Lines/FrameDef.plt") << "# FRAME_TYPE|COLOR|FORMAT\n" << rows;
    }
    // Answers what LoadFrameDefinitions does: the tests see 1 for a table read and 0 for one that
    // failed.
    int LoadTable() { return view->LoadFrameDefinitions((temp / "Lines").c_str()); }

    void Add(const Packet& p)
    {
        // Frame layout: status, class, changed, then source and destination as four bytes each,
        // low byte first, then the tag. Packet{0, 0, 0x10, 0x20, 1} gives 00 00 01 10 00 00 00 20
        // 00 00 00 61, twelve bytes.
        std::vector<uint8_t> frame = {p.status, static_cast<uint8_t>(p.frameClass), p.changed};
        for (const uint32_t id : {p.source, p.destination})
            for (int shift = 0; shift < 32; shift += 8)
                frame.push_back(static_cast<uint8_t>(id >> shift));
        frame.push_back(static_cast<uint8_t>(p.tag));
        std::vector<uint8_t> record(kRawLength, 0);
        // The header comes first, with the frame's length, and the frame is copied right after it;
        // the rest of the record stays zero.
        WriteRawPacketHeader(record.data(), RAW_PACKET_REC{0, 1000, static_cast<uint16_t>(frame.size())});
        std::memcpy(record.data() + kRawPacketHeaderSize, frame.data(), frame.size());
        // AddPacket answers 1 for a packet taken into the store.
        ASSERT_EQ(store.AddPacket(record.data(), 1, static_cast<int>(frame.size()), 0), 1);
    }

    // The viewport once every column is drawn; packets not in the cache yet are asked for again.
    QImage Render()
    {
        // Pending events run first so the view knows the current packet count before scroll bars
        // and the wanted column count are worked out.
        QCoreApplication::processEvents();
        view->UpdateScrollBars();
        QImage image = view->viewport()->grab().toImage();
        // The last column that can be painted: with seven packets, first visible 0 and, say, 96
        // columns, it waits until seven are painted.
        const int want = std::min(store.GetPacketCount(1), view->FirstVisiblePacket() + view->VisiblePacketColumns());
        testsupport::Watchdog watchdog("columns that never arrive", 20s);
        // A paint stops at a packet not loaded yet, so the viewport is grabbed again until the
        // count is reached or the watchdog gives up after 20 seconds.
        while (view->PaintedUpTo() < want) {
            QTest::qWait(5);
            image = view->viewport()->grab().toImage();
        }
        return image;
    }
    // The list's selection bar would cover the first column: the mark tests hide it.
    void HideListMarkers() { view->SetAutoScroll(true); }
    // Pixels come back as ColorRef values so they compare straight with kRed and the other
    // constants.
    static uint32_t At(const QImage& image, int x, int y) { return ColorRefFromColor(image.pixelColor(x, y)); }
    // Left edge of the column that shows packet (0-based) and the top of node row j's band.
    int ColumnX(int packet) const { return 120 + 5 * (packet - view->FirstVisiblePacket()); }
    // Each band is 13 pixels high: with vertical position 0, row 0 starts at 26 and row 2 at 52; a
    // packet's column is 5 pixels wide, so packet 3 starts at x 135.
    int NodeTop(int j) const { return 26 + 13 * (j - view->VerticalPosition()); }
    // The band of packets that belong to no node row or carry a status, one band above node row 0.
    static constexpr int kUnregisteredTop = 13;

    // Node addresses in the view's row order, which the tests expect sorted as unsigned values.
    std::vector<uint32_t> Addresses() const
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < view->NodeCount(); ++i)
            out.push_back(view->NodeAt(i).address);
        return out;
    }
    // Sent straight to the viewport, so a press, move and release happen in order with the buttons
    // held exactly as given, and the view's state can be checked at once.
    void Send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y)
    {
        QMouseEvent event(type, QPointF(x, y), view->viewport()->mapToGlobal(QPointF(x, y)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
};

// ---------------------------------------------------------------- node rows

TEST_F(TimeLineTest, AddNodesNamesSortsUnsignedAndSkipsNoneAndDuplicates)
{
    struct Step {
        uint32_t source, destination;
        std::vector<uint32_t> rows;
    };
    // Each step lists every row after it. kNone and repeated addresses add nothing, and the sort
    // is unsigned, so 0x80000000 comes after 7 and 0xFFFFFFFE last.
    const Step steps[] = {
        {kNone, 5, {5}},
        {kNone, 5, {5}},
        {5, kNone, {5}},
        {0x80000000, 1, {1, 5, 0x80000000}},
        {7, 7, {1, 5, 7, 0x80000000}},
        {kNone, kNone, {1, 5, 7, 0x80000000}},
        {0xFFFFFFFE, 0, {0, 1, 5, 7, 0x80000000, 0xFFFFFFFE}},
    };
    for (const Step& step : steps) {
        view->AddNodes(step.source, step.destination);
        EXPECT_EQ(Addresses(), step.rows) << std::hex << step.source << " " << step.destination;
    }
    // Row 2 of 0, 1, 5, 7, 0x80000000, 0xFFFFFFFE is address 5, named in eight hex digits.
    EXPECT_STREQ(view->NodeAt(2).name, "Node 0x00000005");
    EXPECT_STREQ(view->NodeAt(4).name, "Node 0x80000000");
}

// Rows sort to 10, 20, 30, so row 1 is address 20 with its name cut to 31 characters; renaming and
// removing an address that has no row change nothing.
TEST_F(TimeLineTest, RenameKeepsThirtyOneCharactersAndRemoveFindsItsRow)
{
    for (uint32_t id : {30u, 10u, 20u})
        view->AddNodes(id, kNone);
    view->SetNodeName(20, "a name of more than thirty-one characters");
    view->SetNodeName(99, "nobody");
    EXPECT_STREQ(view->NodeAt(1).name, "a name of more than thirty-one ");
    view->RemoveNode(99);
    view->RemoveNode(10);
    EXPECT_EQ(Addresses(), (std::vector<uint32_t>{20, 30}));
    view->RemoveAllNodes();
    EXPECT_EQ(view->NodeCount(), 0);
}

TEST_F(TimeLineTest, TheStoreAddsTheNodesOfPacketsThatChangedThem)
{
    // Only packets with changed set add rows; the third packet repeats 0x20 and has no
    // destination, so it adds none.
    Add({0, 0, 0x10, 0x20, 1});
    Add({0, 0, 0x30, 0x40, 0}); // unchanged: no rows
    Add({0, 0, 0x20, kNone, 1});
    EXPECT_EQ(Addresses(), (std::vector<uint32_t>{0x10, 0x20}));
}

// ---------------------------------------------------------------- marks

TEST_F(TimeLineTest, MarksTakeTheShapeAndColourOfTheirFrameClass)
{
    // Captures message boxes so none blocks the test; the test ends by requiring that none was
    // shown.
    platform::MessageBoxRecorder boxes;
    ASSERT_EQ(LoadTable(), 1);
    ASSERT_EQ(view->FrameClassCount(), 3);
    view->AddNodes(0x10, kNone);
    struct Case {
        Packet packet;
        int top;
        uint32_t corner;     // top-left pixel of the mark
        uint32_t centre;     // (x + 1, top + 5)
        uint32_t bottomLeft; // (x, top + 9)
        uint32_t apex;       // (x + 2, top + 3)
    };
    // Case k is packet k, drawn in column k. A status or an address without a row puts the mark in
    // the band at kUnregisteredTop; a class outside the table or below zero draws in the error
    // colour.
    const Case cases[] = {
        {{0, 0, 0x10}, 26, kRed, kRed, kRed, kRed},
        {{0, 1, 0x10}, 26, kGreen, kWhite, kGreen, kGreen},
        {{0, 2, 0x10}, 26, kWhite, kBlue, kBlue, kBlue}, // its left side passes (x + 1, top + 5)
        {{0, 3, 0x10}, 26, kError, kError, kError, kError},  // one past the table
        {{0, -1, 0x10}, 26, kError, kError, kError, kError}, // negative class
        {{3, 0, 0x10}, kUnregisteredTop, kError, kError, kError, kError}, // a status
        {{0, 0, 0x55}, kUnregisteredTop, kRed, kRed, kRed, kRed},         // no row for the node
    };
    for (const Case& c : cases)
        Add(c.packet);
    HideListMarkers();
    const QImage page = Render();
    SaveScreen(view.get(), "time_line_marks");
    // The unregistered band is painted in the button colour, node bands in white.
    const uint32_t face = ColorRefFromColor(view->palette().color(QPalette::Button));
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const Case& c = cases[k];
        const int x = ColumnX(k);
        EXPECT_EQ(At(page, x, c.top + 3), c.corner) << k;
        EXPECT_EQ(At(page, x + 1, c.top + 5), c.centre) << k;
        EXPECT_EQ(At(page, x, c.top + 9), c.bottomLeft) << k;
        EXPECT_EQ(At(page, x + 2, c.top + 3), c.apex) << k;
        // Neither the gap after the mark nor the lines above and below it are drawn.
        const uint32_t band = c.top == kUnregisteredTop ? face : kWhite;
        EXPECT_EQ(At(page, x + 4, c.top + 5), band) << k;
        EXPECT_EQ(At(page, x + 1, c.top + 2), band) << k;
        EXPECT_EQ(At(page, x + 1, c.top + 10), band) << k;
    }
    // Nothing is drawn in the other row.
    EXPECT_EQ(At(page, ColumnX(0) + 1, kUnregisteredTop + 5), ColorRefFromColor(view->palette().color(QPalette::Button)));
    // All seven columns were painted in the pass that Render waited for.
    EXPECT_EQ(view->PaintedUpTo(), 7);
    EXPECT_TRUE(boxes.Texts().empty());
}

// The table is read row by row: the third row names an unknown colour, so reading stops with a
// message and a count of 2, classes 0 and 1 stay black, and class 2 is outside the table.
TEST_F(TimeLineTest, ATableThatFailsLeavesItsFirstRowsBlackAndTheRestInTheErrorColour)
{
    platform::MessageBoxRecorder boxes;
    WriteFrameTable("FT_0|RED|BLOCK\nFT_1|GREEN|OUTLINE\nFT_2|NO_SUCH_COLOUR|BLOCK\n");
    EXPECT_EQ(LoadTable(), 0);
    ASSERT_FALSE(boxes.Texts().empty());
    EXPECT_EQ(boxes.Texts().back(), "Not able to read table FrameDef.plt");
    EXPECT_EQ(view->FrameClassCount(), 2);
    for (int8_t frameClass : {0, 1, 2})
        Add({0, frameClass, kNone});
    HideListMarkers();
    const QImage page = Render();
    const uint32_t expected[] = {0x000000, 0x000000, kError};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(At(page, ColumnX(k) + 1, kUnregisteredTop + 5), expected[k]) << k;
}

TEST_F(TimeLineTest, FrameTypesOutsideTheirRangeAreIgnoredAndInsertionShifts)
{
    // The negative, huge and 65536 frame types are out of range and add no class; FT_2 first grows
    // the table to three classes and FT_0 then goes in front.
    WriteFrameTable("FT_2|BLUE|TRIANGLE\nFT_NEGATIVE|GREEN|BLOCK\nFT_HUGE|GREEN|BLOCK\nFT_65536|GREEN|BLOCK\n"
                    "FT_0|RED|BLOCK\n");
    ASSERT_EQ(LoadTable(), 1);
    // Class 2 grew the table with zeroed classes, then class 0 was inserted before them.
    ASSERT_EQ(view->FrameClassCount(), 4);
    // After the insertion class 1 is one of the zeroed classes, and the blue triangle of FT_2 sits
    // at class 3.
    EXPECT_EQ(view->FrameClass(0).colour, kRed);
    EXPECT_EQ(view->FrameClass(1).colour, 0u);
    EXPECT_EQ(view->FrameClass(3).colour, kBlue);
    EXPECT_EQ(view->FrameClass(3).format, 2);
    // A second table replaces the first.
    WriteFrameTable("FT_1|GREEN|OUTLINE\n");
    ASSERT_EQ(LoadTable(), 1);
    EXPECT_EQ(view->FrameClassCount(), 2);
}

// The packet comes from node 0x10 (row 0) and goes to 0x20 (row 1); its mark moves between these
// rows when the source or destination side is shown.
TEST_F(TimeLineTest, DoubleClickInTheNameColumnSwitchesToTheDestinations)
{
    ASSERT_EQ(LoadTable(), 1);
    Add({0, 0, 0x10, 0x20, 1});
    HideListMarkers();
    QImage page = Render();
    ASSERT_TRUE(view->ShowSource());
    EXPECT_EQ(At(page, ColumnX(0) + 1, NodeTop(0) + 5), kRed);
    EXPECT_NE(At(page, ColumnX(0) + 1, NodeTop(1) + 5), kRed);
    SaveScreen(view.get(), "time_line_source");

    // x 200 lies in the packet columns, which start at 120, so only a double click at x 50
    // switches sides.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(200, 40)); // not the name column
    EXPECT_TRUE(view->ShowSource());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(view->ShowSource());
    page = Render();
    SaveScreen(view.get(), "time_line_destination");
    EXPECT_NE(At(page, ColumnX(0) + 1, NodeTop(0) + 5), kRed);
    EXPECT_EQ(At(page, ColumnX(0) + 1, NodeTop(1) + 5), kRed);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(view->ShowSource());
}

// ---------------------------------------------------------------- scrolling

TEST_F(TimeLineTest, ScrollArrowsJumpToTheStartOrMoveEightAndRightDragMovesLater)
{
    // 500 packets give room to scroll well past one page in each direction.
    for (int i = 0; i < 500; ++i)
        Add({});
    view->UpdateScrollBars();
    ASSERT_GT(view->VisiblePacketColumns(), 0);
    QScrollBar* bar = view->horizontalScrollBar();
    view->ScrollTo(100);
    ASSERT_EQ(view->FirstVisiblePacket(), 100);
    // The left arrow jumps straight to 0 rather than 8 back; each right arrow then moves 8
    // columns, 0 to 16.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->FirstVisiblePacket(), 0);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->FirstVisiblePacket(), 16);
    EXPECT_EQ(bar->value(), 16);

    // Dragging with the right button: 10 pixels left shows two packets later.
    struct Drag {
        int dx;
        int expected;
    };
    // Columns are 5 pixels wide: dragging 10 left shows 2 later, 4 is less than a column and moves
    // nothing, 10 right shows 2 earlier, and 1000 right stops at 0.
    for (const Drag& d : {Drag{-10, 18}, Drag{-4, 16}, Drag{+10, 14}, Drag{+1000, 0}}) {
        view->ScrollTo(16);
        Send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 300, 50);
        Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 300 + d.dx, 50);
        Send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 300 + d.dx, 50);
        EXPECT_EQ(view->FirstVisiblePacket(), d.expected) << d.dx;
    }
    // After the release a move does nothing.
    Send(QEvent::MouseMove, Qt::NoButton, Qt::RightButton, 100, 50);
    EXPECT_EQ(view->FirstVisiblePacket(), 0);
    // The far right stops where the last page is full.
    view->ScrollTo(100000);
    EXPECT_EQ(view->FirstVisiblePacket(), 500 - view->VisiblePacketColumns());
}

TEST_F(TimeLineTest, ClickSelectsInThePacketListAndStopsAutoScroll)
{
    for (int i = 0; i < 300; ++i)
        Add({});
    list->UpdateScrollBars();
    view->UpdateScrollBars();
    view->ScrollTo(40);
    list->SetAutoScroll(true);
    view->SetAutoScroll(true);
    // x 137 is in column 3, so with first visible 40 the click selects packet 43.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(120 + 5 * 3 + 2, 60));
    EXPECT_EQ(list->GetSelectedPacket(), 43);
    EXPECT_FALSE(view->AutoScroll());
    EXPECT_FALSE(list->AutoScroll());
    // Dragging with the left button follows the mouse.
    Send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 140, 60);
    Send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 160, 60);
    EXPECT_EQ(list->GetSelectedPacket(), 48);
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 160, 60);
}

// The view has no keys of its own: a click leaves the focus where it was, and an arrow key
// that reaches the view anyway does not move it.
TEST_F(TimeLineTest, TakesNoFocusAndNoKeys)
{
    for (int i = 0; i < 300; ++i)
        Add({});
    list->UpdateScrollBars();
    view->UpdateScrollBars();
    view->ScrollTo(100);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // x 60 is in the names column and x 200 in the packet columns; neither click gives focus to
    // any widget.
    for (const int x : {60, 200}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, 60));
        EXPECT_EQ(QApplication::focusWidget(), nullptr) << x;
    }
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp}) {
        QTest::keyClick(view.get(), key);
        EXPECT_EQ(view->FirstVisiblePacket(), 100) << key;
    }
}

TEST_F(TimeLineTest, TheListsAutoScrollStepMovesTheViewAndKeepsAutoScrollOn)
{
    for (int i = 0; i < 300; ++i)
        Add({});
    ASSERT_TRUE(testsupport::CacheNewest(store));
    list->UpdateScrollBars();
    view->UpdateScrollBars();
    list->SetAutoScroll(true);
    view->SetAutoScroll(true);
    list->AutoScrollStep();
    // The list's step takes the view to its last full page, with the view's auto scroll left on.
    EXPECT_EQ(view->FirstVisiblePacket(), 300 - view->VisiblePacketColumns());
    EXPECT_TRUE(list->AutoScroll());
    EXPECT_TRUE(view->AutoScroll());
}

TEST_F(TimeLineTest, ListMarkersAreHiddenWhileAutoScrolling)
{
    for (int i = 0; i < 60; ++i)
        Add({});
    list->UpdateScrollBars();
    list->SelectPacket(5);
    const uint32_t highlight = ColorRefFromColor(view->palette().color(QPalette::Highlight));
    const int rowsPerPage = list->RowsPerPage();
    ASSERT_GT(rowsPerPage, 0);
    struct Case {
        bool autoScroll;
        uint32_t bar;
        bool greyLines;
    };
    // With auto scroll off, selected packet 5 gets a highlight bar in its column and grey lines
    // mark the list's first and last page rows; with it on, none of them are drawn. The bar value
    // in the second case is not checked.
    for (const Case& c : {Case{false, highlight, true}, Case{true, 0, false}}) {
        view->SetAutoScroll(c.autoScroll);
        const QImage page = Render();
        if (!c.autoScroll)
            SaveScreen(view.get(), "time_line_list_markers");
        // Row 1's band below its marks, and a node band below.
        for (int y : {24, 60}) {
            const uint32_t bar = At(page, ColumnX(5) + 1, y);
            if (c.autoScroll)
                EXPECT_NE(bar, highlight) << y;
            else
                EXPECT_EQ(bar, c.bar) << y;
            // The grey line lies one pixel left of the column of the list's top row.
            EXPECT_EQ(At(page, 119 + 5 * list->TopRow(), y) == 0xE0E0E0, c.greyLines) << y;
            EXPECT_EQ(At(page, 119 + 5 * (list->TopRow() + rowsPerPage), y) == 0xE0E0E0, c.greyLines) << y;
        }
    }
}

TEST_F(TimeLineTest, RefreshNewPacketsRepaintsOnlyWhatTheLastPaintDidNotReach)
{
    ASSERT_EQ(LoadTable(), 1);
    for (int i = 0; i < 5; ++i)
        Add({});
    Render();
    // All five packets are painted, so a refresh with nothing new must not paint.
    ASSERT_EQ(view->PaintedUpTo(), 5);
    QCoreApplication::processEvents();
    int paints = view->PaintCount();
    view->RefreshNewPackets();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->PaintCount(), paints) << "nothing new, nothing to paint";

    // Three class-1 packets, columns 5 to 7, beyond what the last paint reached.
    for (int i = 0; i < 3; ++i)
        Add({0, 1});
    view->RefreshNewPackets();
    QTest::qWait(20);
    EXPECT_GT(view->PaintCount(), paints);
    {
        // As the main window's timer does: a paint that met a packet not loaded yet is
        // continued from where it stopped.
        testsupport::Watchdog watchdog("new packets that never arrive", 20s);
        while (view->PaintedUpTo() < 8) {
            view->RefreshNewPackets();
            QTest::qWait(5);
        }
    }
    const QImage page = view->viewport()->grab().toImage();
    // Class 1 is a green outline, so the corner of packet 7's mark is green.
    EXPECT_EQ(At(page, ColumnX(7), kUnregisteredTop + 3), kGreen);

    // While auto-scrolling the list's step moves the view instead, unless forced.
    for (int i = 0; i < 200; ++i)
        Add({});
    view->UpdateScrollBars();
    view->SetAutoScroll(true);
    QCoreApplication::processEvents();
    paints = view->PaintCount();
    // With auto scroll on, the refresh paints nothing unless the area is given and forced, as the
    // next call does.
    view->RefreshNewPackets();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->PaintCount(), paints);
    const QRect area(0, 0, 300, 100);
    view->RefreshNewPackets(&area, true);
    QTest::qWait(20);
    EXPECT_GT(view->PaintCount(), paints);
}

TEST_F(TimeLineTest, AFilterThatShrinksTheStoreBringsTheViewBack)
{
    ASSERT_EQ(LoadTable(), 1);
    // Every tenth packet has tag x, so the filter keeps 40 of the 400.
    for (int i = 0; i < 400; ++i)
        Add({0, 0, kNone, kNone, 0, i % 10 == 0 ? 'x' : 'y'});
    store.Stop(1);
    view->UpdateScrollBars();
    view->ScrollTo(350);
    ASSERT_GT(view->FirstVisiblePacket(), 200);
    const auto filter = testsupport::FieldFilter(kParsedLength, 0, "x");
    store.SetFilter(filter.get());
    ASSERT_TRUE(store.WaitForScan(10000));
    ASSERT_EQ(store.GetPacketCount(1), 40);
    view->UpdateScrollBars();
    // The first visible packet is pulled back to the last full page of 40, or to 0 when all fit.
    EXPECT_EQ(view->FirstVisiblePacket(), std::max(0, 40 - view->VisiblePacketColumns()));
    const QImage page = Render();
    // Packets without nodes and with class 0 show a red block in the unregistered band.
    EXPECT_EQ(At(page, ColumnX(view->FirstVisiblePacket()) + 1, kUnregisteredTop + 5), kRed);
    store.FilterOff();
}

TEST_F(TimeLineTest, RemovedRowsBringTheVerticalPositionBack)
{
    for (uint32_t id = 1; id <= 40; ++id)
        view->AddNodes(id, kNone);
    view->UpdateScrollBars();
    // A thumb position beyond the end stops at the last full page of rows.
    view->VerticalScroll(Scroll::Thumb, 1000);
    ASSERT_EQ(view->VerticalPosition(), 40 - view->VisibleRows());
    for (uint32_t id = 1; id <= 35; ++id)
        view->RemoveNode(id);
    view->UpdateScrollBars();
    // After 35 of the 40 rows go, the position is brought back so the five that remain fill the
    // view when they can.
    EXPECT_EQ(view->VerticalPosition(), std::max(0, 5 - view->VisibleRows()));
}

// After a scroll down the marks of the rows above the first one shown are not drawn at all:
// not in the "Unregistered/broadcast" row, not over the heading.
TEST_F(TimeLineTest, MarksOfRowsScrolledOutAboveAreNotDrawn)
{
    ASSERT_EQ(LoadTable(), 1);
    // 30 rows, so a scroll of 3 keeps rows 4 to 6 in view; packets 0 to 5 come from rows 0 to 5
    // and packet 6 from no row.
    for (uint32_t id = 1; id <= 30; ++id)
        view->AddNodes(id, kNone);
    constexpr int kRows = 6;
    for (uint32_t id = 1; id <= kRows; ++id)
        Add({0, 0, id}); // packet k from row k
    Add({0, 0, 0x55});   // from no row
    HideListMarkers();
    view->UpdateScrollBars();
    view->VerticalScroll(Scroll::Thumb, 3);
    ASSERT_EQ(view->VerticalPosition(), 3);
    const QImage page = Render();
    SaveScreen(view.get(), "time_line_scrolled_down");
    for (int k = 0; k < kRows; ++k) {
        const int x = ColumnX(k);
        int redRows = 0;
        // Counts red mark centres band by band over the whole viewport, heading and unregistered
        // band included, so a mark drawn anywhere is found.
        for (int y = 0; y + 5 < page.height(); y += 13)
            redRows += At(page, x + 1, y + 5) == kRed;
        if (k < 3) {
            EXPECT_EQ(redRows, 0) << "packet " << k << " of a row scrolled out";
        } else {
            EXPECT_EQ(At(page, x + 1, NodeTop(k) + 5), kRed) << k;
            EXPECT_EQ(redRows, 1) << k;
        }
    }
    // The packet from an unknown address still draws in the unregistered band after the scroll.
    EXPECT_EQ(At(page, ColumnX(kRows) + 1, kUnregisteredTop + 5), kRed);
}

// ---------------------------------------------------------------- threads

TEST_F(TimeLineTest, ManyAddNodesFromAWorkerQueueOneRepaint)
{
    QCoreApplication::processEvents();
    const int before = view->QueuedRepaints();
    // 1000 calls add 2000 distinct rows, sources 0 to 999 and destinations 5000 to 5999, but queue
    // only one repaint.
    std::thread worker([this] {
        for (uint32_t id = 0; id < 1000; ++id)
            view->AddNodes(id, id + 5000);
    });
    worker.join();
    EXPECT_EQ(view->QueuedRepaints(), before + 1);
    EXPECT_EQ(view->NodeCount(), 2000);
    const int paints = view->PaintCount();
    QTest::qWait(30);
    EXPECT_EQ(view->PaintCount(), paints + 1);
    // The repaint ran: the next new node asks again; a known one does not.
    std::thread([this] { view->AddNodes(3, 3); }).join();
    EXPECT_EQ(view->QueuedRepaints(), before + 1);
    std::thread([this] { view->AddNodes(9999, kNone); }).join();
    EXPECT_EQ(view->QueuedRepaints(), before + 2);
    QCoreApplication::processEvents();
}

TEST_F(TimeLineTest, AddNodesFromAThreadWhileTheGuiPaints)
{
    ASSERT_EQ(LoadTable(), 1);
    for (int i = 0; i < 200; ++i)
        Add({0, static_cast<int8_t>(i % 3), static_cast<uint32_t>(i % 50), static_cast<uint32_t>(i % 7)});
    view->AddNodes(0, kNone);
    view->viewport()->repaint();
    // Two paints in a row must use the same row copy, at the same capacity.
    const void* buffer = view->PaintBuffer();
    const size_t capacity = view->PaintBufferCapacity();
    view->viewport()->repaint();
    EXPECT_EQ(view->PaintBuffer(), buffer) << "the copy of the rows is kept between paints";
    EXPECT_EQ(view->PaintBufferCapacity(), capacity);

    testsupport::Watchdog watchdog("adding nodes while painting", 30s);
    std::atomic<bool> done{false};
    // Sources id * 7919 are distinct and fit in 32 bits; destinations cycle through 0 to 49.
    constexpr uint32_t kCount = 20000;
    std::thread worker([&] {
        for (uint32_t id = 0; id < kCount; ++id)
            view->AddNodes(id * 7919u, id % 50);
        done = true;
    });
    int passes = 0;
    // The GUI thread paints, renames row 0 and runs events while the worker adds rows, so painting
    // and adding overlap.
    while (!done) {
        view->viewport()->repaint();
        view->SetNodeName(0, "renamed");
        QCoreApplication::processEvents();
        ++passes;
    }
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->NodeCount(), static_cast<int>(kCount + 49)); // 0 is both a multiple of 7919 and below 50
    // Each pass runs at most one queued repaint, so queued repaints stay within the passes plus a
    // few.
    EXPECT_LE(view->QueuedRepaints(), passes + 3) << "at most one repaint waits at a time";
    // Address 0 stays row 0, so the rename made during the adding is still there.
    EXPECT_STREQ(view->NodeAt(0).name, "renamed");
    const std::vector<uint32_t> rows = Addresses();
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
}

} // namespace
