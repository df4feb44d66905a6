/*
 * Drives CPacketListCtrl against a real PacketManager, filled through a scripted plug-in that
 * SetUp copies into a temporary folder and loads. Add encodes a Script as five header bytes
 * followed by id/length/text records and stores it as a raw packet. The list draws each packet as
 * a row of boxes styled by the kFields catalogue, which SetUp enters into a FieldInfo before the
 * list is created and given the store and fields. Render grabs the viewport until no row is still
 * waiting for the cache. At then reads pixels as ColorRef values, at heights computed from the row
 * pitch and the list's top row. The tests cover box drawing, error rows, keyboard, wheel,
 * scroll-bar and mouse navigation, auto-scroll, filtering, cached and file-backed stores, and text
 * fitting.
 */
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "core/host/PacketFilter.h"
#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"
#include "core/store/ReadFileThread.h"
#include "core/tables/FieldInfo.h"
#include "core/tables/PelagorTable.h"
#include "gui/ColorRef.h"
#include "gui/views/CPacketListCtrl.h"
#include "plugin/frame/RawPacketRec.h"
#include "tests/gui/PacketListPixels.h"
#include "tests/gui/ScreenShot.h"
#include "tests/gui/ShownImage.h"
#include "tests/support/StoreSetUp.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"
#include "tests/support/FieldFilter.h"

using namespace std::chrono_literals;
using Scroll = CPacketListCtrl::Scroll;
using testsupport::TempFolder;

namespace {

// Vertical distance between rows. Row positions, click points and window heights are all multiples
// of it.
constexpr int kPitch = CPacketListCtrl::kRowPitch;
// Colours of a box's frame, of the shadow line that closes a box, and of the error box, compared
// in the ColorRef form that At returns.
constexpr uint32_t kFrame = 0x606060;
constexpr uint32_t kShadow = 0x303030;
constexpr uint32_t kError = 0xF947F9;

// One field record of a scripted packet. The id picks a catalogue entry, and the text's length is
// written as a single byte.
struct FieldText {
    uint8_t id;
    std::string text;
};

// What the scripted plug-in makes of a packet.
struct Script {
    // The first five frame bytes, in this order. The tests show that indent moves the first box, a
    // nonzero status turns the row into an error box, flag 0x04 swaps fill and ink, and extraCount
    // and extraBytes feed the field-count test.
    uint8_t indent = 0;
    uint8_t status = 0;
    uint8_t flags = 0;
    uint8_t extraCount = 0;
    uint8_t extraBytes = 0;
    std::vector<FieldText> fields;
};

// The catalogue of the tests: one field of every box kind, each with a colour of its own.
struct FieldCase {
    // Copied into TAB_FIELD_DEF_REC by SetUp: type is the box kind, fill and ink are the colours,
    // addToWidth becomes ADDTOPKTWIDTH and show becomes SHOW.
    int id;
    int type;
    uint32_t fill;
    uint32_t ink;
    const char* header;
    const char* subheader;
    bool addToWidth;
    bool show;
};

// Entry i has id i, so tests index kFields directly by field id. Id 5 is hidden, id 6 is left out
// of the packet width, and id 8 has a subheading longer than its value.
constexpr FieldCase kFields[] = {
    {0, 1, 0xE0E0E0, 0x000000, "Nbr", "", true, true},
    {1, 0, 0xC0F0FF, 0x000000, "Heading only", "", true, true},
    {2, 2, 0xA0FFA0, 0x202020, "Centred", "", true, true},
    {3, 3, 0xFFC0C0, 0x400000, "Params", "sub", true, true},
    {4, 4, 0xC0C0FF, 0x000040, "Two\nlines", "", true, true},
    {5, 1, 0x00FFFF, 0x000000, "Hidden", "", true, false},
    {6, 1, 0xFF00FF, 0x000000, "No width", "", false, true},
    {7, 1, 0x30A030, 0xFFFFFF, "Green", "", true, true},
    {8, 3, 0xD0E0FF, 0x000000, "Long subheading", "Mode     Kind       Bits0-3      Bit 7   Bits 8-15   Reserved", true,
     true},
};

class PacketListTest : public ::testing::Test {
protected:
    // These lengths are written into RowScript.plt and passed to the store. Add also checks each
    // frame against kRawLength.
    static constexpr uint16_t kRawLength = 200;
    static constexpr uint16_t kParsedLength = 600;

    // Declared first, so it is destroyed last, after the plug-in host and the store that use its
    // files.
    TempFolder temp;
    PluginHandler host;
    PacketManager store;
    FieldInfo fields;
    std::unique_ptr<CPacketListCtrl> list;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The plug-in gets a folder of its own holding its .so and its .plt, with common.plt one
        // level up.
        fs::create_directories(temp.Path() / "Rows");
        fs::copy_file(fs::path(PELAGOR_TEST_PROTOCOLS_DIR) / "common.plt", temp.Path() / "common.plt");
        fs::copy_file(ROW_SCRIPT_PLUGIN, temp.Path() / "Rows" / "RowScript.so");
        // Writes the protocol's name and its raw and parsed record lengths into the plug-in's
        // table file.
        std::ofstream(temp / "Rows/RowScript.plt") << "Protocol_name=Rows\nPacket_length_raw_data=" << kRawLength
                                                    << "\nPacket_length_parsed_data=" << kParsedLength << "\n";
        // Load returns 1 when the plug-in is loaded.
        ASSERT_EQ(host.Load((temp / "Rows/RowScript.so").c_str(), ""), 1);
        ASSERT_TRUE(testsupport::SetUpStore(store, &host, kRawLength, kParsedLength, temp.Path().string(), 20));
        for (const FieldCase& f : kFields) {
            // Zero-initialised, so every definition member not set below is zero.
            TAB_FIELD_DEF_REC def{};
            def.INDEX = f.id;
            def.TYPE = f.type;
            def.BACKGRCOLOUR = static_cast<int>(f.fill);
            def.TEXTCOLOUR = static_cast<int>(f.ink);
            // snprintf cuts the heading to the buffer size and always ends it with a terminator.
            std::snprintf(def.HEADER, sizeof def.HEADER, "%s", f.header);
            std::snprintf(def.SUBHEADER, sizeof def.SUBHEADER, "%s", f.subheader);
            def.ADDTOPKTWIDTH = f.addToWidth;
            def.SHOW = f.show;
            ASSERT_EQ(fields.AddFieldDef(f.id, def), 1);
        }
        // No parent, so the list is a top-level window of its own.
        list = std::make_unique<CPacketListCtrl>(nullptr);
        // Six rows plus a margin. The navigation test asserts that this gives exactly six rows per
        // page.
        list->resize(1000, 6 * kPitch + 40);
        list->SetPacketManager(&store);
        list->SetFieldInfo(&fields);
        // Sized to the parsed record length. One test shrinks it on purpose to check that it
        // grows.
        list->AllocFieldBuffer(kParsedLength);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }

    // Destroys the list while the store and field catalogue it points to are still alive.
    void TearDown() override { list.reset(); }

    void Add(const Script& script)
    {
        // For example, a script with no flags and the single field {0, "12"} yields the bytes 0 0
        // 0 0 0 0 2 '1' '2'.
        std::vector<uint8_t> frame = {script.indent, script.status, script.flags, script.extraCount, script.extraBytes};
        for (const FieldText& field : script.fields) {
            frame.push_back(field.id);
            frame.push_back(static_cast<uint8_t>(field.text.size()));
            frame.insert(frame.end(), field.text.begin(), field.text.end());
        }
        // The frame must fit in the record after the raw header, or the memcpy below would overrun
        // it.
        ASSERT_LE(frame.size(), kRawLength - kRawPacketHeaderSize);
        std::vector<uint8_t> record(kRawLength, 0);
        // The record stays kRawLength bytes long. The header gives the real frame length, and the
        // rest stays zero.
        WriteRawPacketHeader(record.data(), RAW_PACKET_REC{0, 1000, static_cast<uint16_t>(frame.size())});
        std::memcpy(record.data() + kRawPacketHeaderSize, frame.data(), frame.size());
        // AddPacket returns 1 when the packet is stored.
        ASSERT_EQ(store.AddPacket(record.data(), 1, static_cast<int>(frame.size()), 0), 1);
    }
    void AddMany(int count, const Script& script)
    {
        for (int i = 0; i < count; ++i)
            Add(script);
    }

    // The viewport as drawn now; rows not in the cache yet are asked for again until they come.
    QImage Render(bool whole = true)
    {
        // Updates the ranges first, so packets added since the last call are counted before the
        // grab.
        list->UpdateScrollBars();
        QImage image = list->viewport()->grab().toImage();
        testsupport::Watchdog watchdog("rows that never arrive", 20s);
        // With whole false, the first grab is returned as is. Tests use this to see a page whose
        // rows have not yet left the cache.
        while (whole && list->RepaintNeeded()) {
            QTest::qWait(5);
            image = list->viewport()->grab().toImage();
        }
        return image;
    }

    // Converts a pixel to ColorRef so it compares directly with the catalogue colours and the
    // constants above.
    static uint32_t At(const QImage& image, int x, int y) { return ColorRefFromColor(image.pixelColor(x, y)); }
    uint32_t Base() const { return ColorRefFromColor(list->palette().color(QPalette::Base)); }
    uint32_t Highlight() const { return ColorRefFromColor(list->palette().color(QPalette::Highlight)); }
    // The colour of row r's band: the selected row stands out.
    uint32_t Row(int r) const { return r == list->GetSelectedPacket() ? Highlight() : Base(); }
    // Top line of row r's boxes on the page.
    int RowY(int r) const { return 3 + kPitch * (r - list->TopRow()); }
    // The first packets' boxes, page by page: how many there are, and the packets (from 1) with
    // a box whose text comes up to its frame.
    std::pair<int, std::string> CrowdedPackets(int packets)
    {
        int boxes = 0;
        std::string crowded;
        // Walks page by page using the thumb. The inner bound below stops the last page at the
        // final packet.
        for (int top = 0; top < packets; top += list->RowsPerPage()) {
            list->VerticalScroll(Scroll::Thumb, top);
            const QImage page = Render();
            for (int row = top; row < std::min(packets, top + list->RowsPerPage()); ++row) {
                const CrowdedBoxes found = FindCrowdedBoxes(page, RowY(row));
                boxes += found.boxes;
                if (!found.lefts.empty())
                    crowded += std::to_string(row + 1) + " ";
            }
        }
        return {boxes, crowded};
    }
    // The column of the shadow that ends the box starting at x.
    static int BoxRight(const QImage& image, int x, int y)
    {
        for (int at = x + 1; at < image.width(); ++at)
            if (At(image, at, y + 20) == kShadow)
                return at;
        return -1;
    }
};

// ---------------------------------------------------------------- boxes

TEST_F(PacketListTest, FieldBoxesHaveTheirFrameShadowGapAndColours)
{
    // One packet with three boxes: fields 0, 3 and 7.
    Add({0, 0, 0, 0, 0, {{0, "12"}, {3, "value"}, {7, "x"}}});
    const QImage page = Render();
    SaveScreen(list.get(), "packet_list_boxes");
    const int y = RowY(0);
    // The first box's frame starts at x = 3 on the row's top line.
    EXPECT_EQ(At(page, 3, y), kFrame);
    EXPECT_EQ(At(page, 5, y + 5), kFields[0].fill);
    const int right = BoxRight(page, 3, y);
    ASSERT_GT(right, 3);
    // Reading from BoxRight: the frame is one column left of the shadow, then come two gap
    // columns, and the next frame starts three columns past the shadow.
    EXPECT_EQ(At(page, right - 1, y + 20), kFrame); // the frame's right side
    EXPECT_EQ(At(page, 10, y + 46), kShadow);        // the shadow line
    // The shadow line starts one pixel to the right of the frame's left edge, so its first column
    // shows the row colour.
    EXPECT_EQ(At(page, 3, y + 46), Row(0));          // its first pixel is the row's
    EXPECT_EQ(At(page, right, y), Row(0));
    EXPECT_EQ(At(page, right + 1, y + 20), Row(0)); // the gap
    EXPECT_EQ(At(page, right + 2, y + 20), Row(0));
    EXPECT_EQ(At(page, right + 3, y + 20), kFrame); // the next box
    EXPECT_EQ(At(page, right + 5, y + 5), kFields[3].fill);
    // The band above and below the boxes, and what follows the last box, are the row's colour.
    EXPECT_EQ(At(page, 500, y - 2), Row(0));
    EXPECT_EQ(At(page, 500, y + 48), Row(0));
    EXPECT_EQ(At(page, page.width() - 2, y + 20), Row(0));
}

TEST_F(PacketListTest, EveryBoxKindDrawsItsLinesInTheDarkerFillColour)
{
    struct Case {
        uint8_t field;
        std::vector<int> lines; // offsets below the top that hold a dividing line
    };
    // Field 0 (kind 1) divides at 15, field 1 (kind 0) has no line, fields 2 and 4 (kinds 2 and 4)
    // divide at 30, and field 3 (kind 3) divides at both.
    const Case cases[] = {{0, {15}}, {1, {}}, {2, {30}}, {3, {15, 30}}, {4, {30}}};
    for (const Case& c : cases) {
        // One packet per case, so row i holds case i.
        Add({0, 0, 0, 0, 0, {{c.field, "0123456789"}}});
    }
    const QImage page = Render();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].field);
        const FieldCase& f = kFields[cases[i].field];
        // Three quarters of each channel, masked so no bits spill from one channel into the next.
        // For example, 0xE0E0E0 gives 0x383838 after the shift and 0xA8A8A8 after times three.
        const uint32_t line = ((f.fill >> 2) & 0x3F3F3F) * 3;
        const int y = RowY(static_cast<int>(i));
        // Compares "this pixel is the line colour" with "this offset is listed", so a line where
        // none is expected fails too.
        for (const int offset : {15, 30})
            EXPECT_EQ(At(page, 10, y + offset) == line,
                      std::find(cases[i].lines.begin(), cases[i].lines.end(), offset) != cases[i].lines.end())
                << offset;
    }
}

TEST_F(PacketListTest, IncompleteFrameExchangesTheColours)
{
    // Only the first packet sets flag 0x04. The second is drawn normally for comparison.
    Add({0, 0, 0x04, 0, 0, {{7, "x"}}});
    Add({0, 0, 0x00, 0, 0, {{7, "x"}}});
    const QImage page = Render();
    // Where the fill normally shows, the flagged packet shows the ink colour instead.
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[7].ink);
    EXPECT_EQ(At(page, 6, RowY(1) + 5), kFields[7].fill);
}

TEST_F(PacketListTest, IndentMovesTheFirstBoxAndPaintsTheStripInTheRowColour)
{
    Add({2, 0, 0, 0, 0, {{7, "x"}}});
    // Selecting the row makes its indent strip Highlight, which tells it apart from the unselected
    // Base colour.
    list->SelectPacket(0);
    const QImage page = Render();
    const int y = RowY(0);
    EXPECT_EQ(At(page, 40, y + 20), Highlight());
    EXPECT_EQ(At(page, 62, y + 20), Highlight());
    // With indent 2, the first frame starts at x = 63, 60 px right of the unindented x = 3.
    EXPECT_EQ(At(page, 63, y), kFrame);
    EXPECT_EQ(At(page, 66, y + 5), kFields[7].fill);
}

TEST_F(PacketListTest, HiddenFieldsTakeNoRoomAndUnwidenedOnesLeaveTheRangeAlone)
{
    // The hidden field comes first, yet field 7's box still starts where a first box does.
    Add({0, 0, 0, 0, 0, {{5, "hidden"}, {7, "x"}}});
    QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[7].fill);
    // Extent with one packet holding a single visible box.
    const int plain = list->Extent();

    // A 120-character box of field 6 does not count toward the width, so Extent stays the same.
    Add({0, 0, 0, 0, 0, {{7, "x"}, {6, std::string(120, 'w')}}});
    page = Render();
    EXPECT_EQ(list->Extent(), plain);
    const int right = BoxRight(page, 3, RowY(1));
    EXPECT_EQ(At(page, right + 5, RowY(1) + 5), kFields[6].fill); // drawn, though
}

struct ErrorCase {
    uint8_t status;
    const char* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << "status " << int{c.status}; }

// The full list fixture, run once per status code.
class PacketListErrors : public PacketListTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PacketListErrors, StatusRowsAreOneErrorBoxAcrossTheWidth)
{
    Add({0, GetParam().status, 0, 0, 0, {{7, "x"}}});
    const QImage page = Render();
    const int y = RowY(0);
    // One error-coloured box reaches from near the left edge to near the right edge of the
    // viewport.
    EXPECT_EQ(At(page, 6, y + 42), kError);
    EXPECT_EQ(At(page, list->viewport()->width() - 8, y + 42), kError);
    // Codes 10, 11 and 200 all get the same fallback text.
    EXPECT_STREQ(CPacketListCtrl::ErrorText(GetParam().status), GetParam().text);
    // White text inside the box.
    bool white = false;
    // Searches the whole band of the box for a single white pixel.
    for (int x = 0; x < page.width() && !white; ++x)
        for (int row = y + 1; row < y + 40 && !white; ++row)
            white = At(page, x, row) == 0xFFFFFF;
    EXPECT_TRUE(white);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PacketListErrors,
    ::testing::Values(ErrorCase{1, "Buffer Overflow!"}, ErrorCase{2, "Parsed data too long!"},
                      ErrorCase{3, "Communication error!"}, ErrorCase{4, "Unknown Data type!"},
                      ErrorCase{5, "USB read timeout!"}, ErrorCase{6, "Incomplete packet received. Data is discarded."},
                      ErrorCase{7, "The sniffer encountered a communication syncronization error. Data is discarded."},
                      ErrorCase{8, "The sniffer encountered a communication syncronization error. Displaying data "
                                   "sucsessfully received:"},
                      ErrorCase{9, "Invalid length!"}, ErrorCase{10, "Unknown Error type!"},
                      ErrorCase{11, "Unknown Error type!"}, ErrorCase{200, "Unknown Error type!"}));

TEST_F(PacketListTest, CaptureEventRecordsAreErrorRows)
{
    // Capture event records draw the same error box as packets with a nonzero status.
    store.AddErrorRecord(1);
    store.AddErrorRecord(7);
    const QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 42), kError);
    EXPECT_EQ(At(page, 6, RowY(1) + 42), kError);
    SaveScreen(list.get(), "packet_list_errors");
}

TEST_F(PacketListTest, FieldIdOutsideTheCatalogueEndsTheRowWithoutAskingForItAgain)
{
    // Id 40 is past the last catalogue id, 8. The field 0 record after it follows an id the
    // catalogue does not know.
    Add({0, 0, 0, 0, 0, {{7, "x"}, {40, "?"}, {0, "1"}}});
    Render(); // would wait for ever if the row counted as not drawn
    const QImage page = Render(false);
    const int right = BoxRight(page, 3, RowY(0));
    // Right after field 7's box comes an error box in place of id 40's box.
    EXPECT_EQ(At(page, right + 6, RowY(0) + 42), kError);
    EXPECT_FALSE(list->RepaintNeeded());
}

// The count also counts records that did not fit: the walk ends with the buffer.
TEST_F(PacketListTest, FieldCountPastTheBufferEndsWithTheBuffer)
{
    // Both headers claim 255 more records than the frame holds, yet the one real record must still
    // be drawn.
    Add({0, 0, 0, 255, 255, {{7, "x"}}});
    Add({0, 0, 0, 255, 0, {{7, "x"}}});
    const QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[7].fill);
    EXPECT_EQ(At(page, 6, RowY(1) + 5), kFields[7].fill);
}

TEST_F(PacketListTest, BufferSmallerThanTheStoresIsGrownBeforeAPacketIsCopied)
{
    // Smaller than the 150-character field below. The row still shows its fill, so the list must
    // grow the buffer before copying the packet.
    list->AllocFieldBuffer(16);
    Add({0, 0, 0, 0, 0, {{3, std::string(150, 'p')}, {7, "x"}}});
    const QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[3].fill);
}

TEST_F(PacketListTest, EmptyStoreFillsEveryBandAndHasNoRanges)
{
    const QImage page = Render();
    // Every band of an empty list is Base, including the ones near the top and bottom edges.
    for (const int y : {1, 60, 200, page.height() - 2})
        EXPECT_EQ(At(page, 500, y), Base()) << y;
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->Extent(), 0);
    // Selecting a row that does not exist leaves the selection at 0.
    list->SelectPacket(5);
    EXPECT_EQ(list->GetSelectedPacket(), 0);
}

// ---------------------------------------------------------------- scrolling and selection

struct NavigationCase {
    // The name becomes the test's name. The packets are added first, act runs with the list
    // focused, and top and selected are the expected TopRow and selection; the scroll bar must
    // match the top row.
    const char* name;
    int packets;
    std::function<void(CPacketListCtrl&)> act;
    int top;
    int selected;
};

void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

class PacketListNavigation : public PacketListTest, public ::testing::WithParamInterface<NavigationCase> {};

void Key(CPacketListCtrl& list, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&list, key);
}

// An angle delta of 120 is one wheel notch, and negative values scroll down. The event goes
// straight to the viewport, where the list takes wheel input.
void Wheel(CPacketListCtrl& list, int delta)
{
    QWheelEvent event(QPointF(50, 50), list.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &event);
}

TEST_P(PacketListNavigation, MovesTheSelectionAndKeepsItInView)
{
    const NavigationCase& c = GetParam();
    ASSERT_EQ(list->RowsPerPage(), 6);
    AddMany(c.packets, {0, 0, 0, 0, 0, {{7, "x"}}});
    // Updates the ranges so the keys act on the full set of packets.
    list->UpdateScrollBars();
    list->setFocus();
    c.act(*list);
    EXPECT_EQ(list->TopRow(), c.top);
    EXPECT_EQ(list->GetSelectedPacket(), c.selected);
    EXPECT_EQ(list->verticalScrollBar()->value(), c.top);
}

// With six rows and 100 packets, the last top row is 94. PageDown from row 0 selects 6 and lifts
// the top to 1, so row 6 is the last row shown. Down eight times selects 8 with top 3.
// SelectPacket(50) on 10 packets stops at 9 with top 4.
INSTANTIATE_TEST_SUITE_P(
    Actions, PacketListNavigation,
    ::testing::Values(
        NavigationCase{"end", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_End); }, 94, 99},
        NavigationCase{"end_then_home", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_End); Key(l, Qt::Key_Home); }, 0, 0},
        NavigationCase{"page_down", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_PageDown); }, 1, 6},
        NavigationCase{"page_down_on_the_last_page", 100,
                       [](CPacketListCtrl& l) { Key(l, Qt::Key_End); Key(l, Qt::Key_Up, 2); Key(l, Qt::Key_PageDown); }, 94, 99},
        NavigationCase{"page_up_from_the_end", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_End); Key(l, Qt::Key_PageUp); }, 93, 93},
        NavigationCase{"down_past_the_page", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_Down, 8); }, 3, 8},
        NavigationCase{"up_at_the_top", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_Up, 3); }, 0, 0},
        NavigationCase{"down_past_the_end", 4, [](CPacketListCtrl& l) { Key(l, Qt::Key_Down, 9); }, 0, 3},
        NavigationCase{"wheel_down_and_up", 100, [](CPacketListCtrl& l) { for (int i = 0; i < 9; ++i) Wheel(l, -120); Wheel(l, 120); }, 4, 8},
        NavigationCase{"select_minus_one", 100, [](CPacketListCtrl& l) { Key(l, Qt::Key_End); l.SelectPacket(-1); }, 0, 0},
        NavigationCase{"select_past_the_end", 10, [](CPacketListCtrl& l) { l.SelectPacket(50); }, 4, 9},
        NavigationCase{"scroll_bar_page_and_line", 100,
                       [](CPacketListCtrl& l) {
                           // A page step and then a line step move the top to 7. Scrolling with
                           // the bar leaves the selection at 0.
                           l.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
                           l.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                       },
                       7, 0},
        NavigationCase{"scroll_bar_to_the_end", 100,
                       [](CPacketListCtrl& l) { l.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); },
                       94, 0},
        NavigationCase{"click_on_the_third_row", 100,
                       [](CPacketListCtrl& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(100, 2 * kPitch + 20)); },
                       0, 2},
        NavigationCase{"click_below_the_rows", 2,
                       [](CPacketListCtrl& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(100, 4 * kPitch)); },
                       0, 0},
        NavigationCase{"drag_down_past_the_page", 100,
                       [](CPacketListCtrl& l) {
                           // Pressed on row 0 and moved to row 7 with the left button held, built
                           // by hand so the move carries the button state. The selection follows
                           // to 7 and the top moves to 2, keeping it the last row shown.
                           QTest::mousePress(l.viewport(), Qt::LeftButton, {}, QPoint(100, 20));
                           QMouseEvent move(QEvent::MouseMove, QPointF(100, 7 * kPitch + 5), l.viewport()->mapToGlobal(QPointF(100, 7 * kPitch + 5)),
                                            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                           QApplication::sendEvent(l.viewport(), &move);
                           QTest::mouseRelease(l.viewport(), Qt::LeftButton, {}, QPoint(100, 7 * kPitch + 5));
                       },
                       2, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketListTest, DisabledListSwallowsKeys)
{
    AddMany(20, {0, 0, 0, 0, 0, {{7, "x"}}});
    // While the list is disabled, End must leave the selection at 0. Once enabled again, End
    // reaches the last of the 20 packets.
    list->setEnabled(false);
    Key(*list, Qt::Key_End);
    EXPECT_EQ(list->GetSelectedPacket(), 0);
    list->setEnabled(true);
    Key(*list, Qt::Key_End);
    EXPECT_EQ(list->GetSelectedPacket(), 19);
}

TEST_F(PacketListTest, AutoScrollFollowsTheNewestUntilTheUserScrollsByHand)
{
    QSignalSpy stopped(list.get(), &CPacketListCtrl::autoScrollStopped);
    list->SetAutoScroll(true);
    AddMany(30, {0, 0, 0, 0, 0, {{7, "x"}}});
    ASSERT_TRUE(testsupport::CacheNewest(store));
    list->UpdateScrollBars();
    // One step shows the newest page: 30 packets minus six rows gives top 24.
    list->AutoScrollStep();
    EXPECT_EQ(list->TopRow(), 24);
    EXPECT_EQ(list->GetSelectedPacket(), 0); // the selection stays
    Key(*list, Qt::Key_Down); // keys and the wheel leave it on
    Wheel(*list, -120);
    EXPECT_TRUE(list->AutoScroll());
    AddMany(10, {0, 0, 0, 0, 0, {{7, "x"}}});
    ASSERT_TRUE(testsupport::CacheNewest(store));
    list->UpdateScrollBars();
    list->AutoScrollStep();
    // Still following: 40 packets give top 34, and no stop was signalled.
    EXPECT_EQ(list->TopRow(), 34);
    EXPECT_EQ(stopped.count(), 0);

    // A line step up by the bar turns auto-scroll off and emits the signal once.
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_FALSE(list->AutoScroll());
    EXPECT_EQ(stopped.count(), 1);
    AddMany(10, {0, 0, 0, 0, 0, {{7, "x"}}});
    list->UpdateScrollBars();
    list->AutoScrollStep();
    // Ten more packets do not move the view. The top stays at 33, one line above 34.
    EXPECT_EQ(list->TopRow(), 33);
}

TEST_F(PacketListTest, HorizontalThumbSnapsToStepsExceptAtTheFarRight)
{
    list->resize(500, list->height());
    Add({0, 0, 0, 0, 0, {{3, std::string(120, 'w')}, {7, std::string(40, 'v')}}});
    Render();
    // Largest horizontal position: the widest packet's extent minus the viewport width, plus one.
    const int limit = list->Extent() - list->viewport()->width() + 1;
    ASSERT_GT(limit, 300);
    struct Case {
        int position;
        int expected;
    };
    // Thumb positions snap down to multiples of 64 (100 and 127 give 64, 128 stays). The exact
    // limit is kept, values past it stop at the limit, and negative values become 0.
    for (const Case& c : {Case{100, 64}, Case{127, 64}, Case{128, 128}, Case{limit, limit}, Case{limit + 500, limit},
                          Case{-5, 0}}) {
        list->HorizontalScroll(Scroll::Thumb, c.position);
        EXPECT_EQ(list->HorizontalPosition(), c.expected) << c.position;
    }
    list->HorizontalScroll(Scroll::Thumb, 0);
    // The arrow keys move by one 64-pixel step. Left from 0 stays at 0.
    Key(*list, Qt::Key_Right);
    EXPECT_EQ(list->HorizontalPosition(), 64);
    Key(*list, Qt::Key_Left);
    Key(*list, Qt::Key_Left);
    EXPECT_EQ(list->HorizontalPosition(), 0);
}

TEST_F(PacketListTest, FilterThatShrinksTheStoreBringsTheViewBack)
{
    for (int i = 0; i < 200; ++i)
        Add({0, 0, 0, 0, 0, {{static_cast<uint8_t>(i % 10 == 0 ? 0 : 7), "x"}}});
    store.Stop(1);
    Key(*list, Qt::Key_End);
    // End on 200 packets puts the top at 194.
    ASSERT_EQ(list->TopRow(), 194);
    const auto filter = testsupport::FieldFilter(kParsedLength, 0, "x");
    store.SetFilter(filter.get());
    ASSERT_TRUE(store.WaitForScan(10000));
    // The 20 left after the scan match the field 0 packets.
    ASSERT_EQ(store.GetPacketCount(1), 20);
    list->UpdateScrollBars();
    // After the store shrinks, selecting -1 brings the top back to 0.
    list->SelectPacket(-1);
    EXPECT_EQ(list->TopRow(), 0);
    const QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[0].fill);
    store.FilterOff();
}

// A jump in a large store: the rows are not in the cache at first. They must not show what
// was drawn there before, and they come by themselves, without any other repaint.
TEST_F(PacketListTest, RowsNotInTheCacheShowTheirBackgroundAndArriveByThemselves)
{
    ASSERT_EQ(store.SetCacheSize(1), 1);
    // The first 100 packets carry field 0 and the rest field 7, so a leftover end row cannot pass
    // for a top row.
    for (int i = 0; i < 20000; ++i)
        Add({0, 0, 0, 0, 0, {{static_cast<uint8_t>(i < 100 ? 0 : 7), "x"}}});
    store.Stop(1);
    Key(*list, Qt::Key_End);
    QImage page = Render();
    EXPECT_EQ(At(page, 6, RowY(list->TopRow()) + 5), kFields[7].fill);

    Key(*list, Qt::Key_Home);
    // A single grab right after the jump. While rows are still pending, row 0 may show field 0's
    // fill or the background, but never field 7's fill left from the end page.
    page = Render(false);
    if (list->RepaintNeeded()) {
        const uint32_t shown = At(page, 6, RowY(0) + 5);
        EXPECT_TRUE(shown == kFields[0].fill || shown == Highlight() || shown == Base()) << std::hex << shown;
        EXPECT_NE(shown, kFields[7].fill);
    }
    {
        testsupport::Watchdog watchdog("rows after a jump", 20s);
        while (list->RepaintNeeded())
            QTest::qWait(5); // only the list's own poll repaints here
    }
    // A plain grab, since the waiting above already let the list repaint itself.
    page = list->viewport()->grab().toImage();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[0].fill);
    SaveScreen(list.get(), "packet_list_after_a_jump");

    // A second round trip, made once the cache has already held both ends.
    Key(*list, Qt::Key_End);
    Render();
    Key(*list, Qt::Key_Home);
    page = Render();
    EXPECT_EQ(At(page, 6, RowY(0) + 5), kFields[0].fill);
}

// A data file being read: the list goes to its end and back while the reader adds packets
// and the loader fills the cache.
TEST_F(PacketListTest, OpenedFileScrolledToItsEndAndBackWhileItIsRead)
{
    ASSERT_EQ(store.SetCacheSize(1), 1);
    for (int i = 0; i < 30000; ++i)
        Add({0, 0, 0, 0, 0, {{static_cast<uint8_t>(i < 100 ? 0 : 7), "x"}}});
    store.Stop(1);
    const std::string file = temp / "rows.pld";
    store.SaveToFile(file);
    // Empties the store before it reopens the saved file.
    store.Reset();
    ASSERT_EQ(store.OpenFile(file, 0, true, "Rows", 0), 1);
    testsupport::Watchdog watchdog("an opened file's pages", 60s);
    int turns = 0;
    // Each turn jumps to the end and back while the reader is still adding packets. Row 0 is
    // checked only once at least one packet has arrived.
    while (store.FileReader() != nullptr && store.FileReader()->Running()) {
        Key(*list, Qt::Key_End);
        Render();
        Key(*list, Qt::Key_Home);
        const int shown = store.GetPacketCount(1); // the reader may not have added one yet
        const QImage top = Render();
        if (shown > 0) {
            EXPECT_EQ(At(top, 6, RowY(0) + 5), kFields[0].fill);
        }
        ++turns;
    }
    // The file was still being read for at least one turn.
    EXPECT_GT(turns, 0);
    Key(*list, Qt::Key_End);
    const QImage end = Render();
    // All 30000 packets were read, so End selects index 29999.
    EXPECT_EQ(list->GetSelectedPacket(), 29999);
    EXPECT_EQ(At(end, 6, RowY(29999) + 5), kFields[7].fill);
    Key(*list, Qt::Key_Home);
    const QImage top = Render();
    EXPECT_EQ(At(top, 6, RowY(0) + 5), kFields[0].fill);
}

TEST_F(PacketListTest, LeftDoubleClickOnARowAsksForItsDetails)
{
    AddMany(2, {0, 0, 0, 0, 0, {{7, "x"}}});
    QSignalSpy details(list.get(), &CPacketListCtrl::packetDoubleClicked);
    // The point 50,20 lies on row 0. Only this left double-click emits the signal, and the right
    // button, space below the two rows and a disabled list do not.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(details.count(), 1);
    QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, QPoint(50, 20));
    EXPECT_EQ(details.count(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 4 * kPitch));
    EXPECT_EQ(details.count(), 1);
    list->setEnabled(false);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(details.count(), 1);
}

// The main window's refresh only updates the ranges when the count changes (a file being
// read, a filter scan, a capture): the rows counted since are painted all the same.
TEST_F(PacketListTest, RowsCountedSinceTheLastPaintArePaintedWhenTheRangesAreUpdated)
{
    list->viewport()->repaint();
    // Before any packet the three rows read "...". After three packets and a range update they
    // must read "XXX" without any other repaint.
    ASSERT_EQ(ShownRows(ShownImage(list->viewport()), 3), "...");
    AddMany(3, {0, 0, 0, 0, 0, {{7, "x"}}});
    list->UpdateScrollBars();
    // Polls for up to 5000 ms and prints the rows found when it fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownRows(ShownImage(list->viewport()), 3) == "XXX"; }, 5000))
        << ShownRows(ShownImage(list->viewport()), 3);
    // Counted later, below the rows shown: the page fills.
    AddMany(10, {0, 0, 0, 0, 0, {{7, "x"}}});
    list->UpdateScrollBars();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownRows(ShownImage(list->viewport()), 6) == "XXXXXX"; }, 5000))
        << ShownRows(ShownImage(list->viewport()), 6);
}

TEST_F(PacketListTest, HorizontalBarEndsWhereTheListStopsScrolling)
{
    list->resize(500, list->height());
    QScrollBar* bar = list->horizontalScrollBar();
    // Text length grows by one per packet, and the loop below stops adding once it reaches 58.
    int length = 1;
    for (const int overflow : {10, 200, 700}) {
        SCOPED_TRACE(overflow);
        // Wider packets until the widest is that much wider than the list.
        while (list->Extent() - list->viewport()->width() < overflow && length < 58) {
            const std::string text(static_cast<size_t>(length++), 'w');
            Add({0, 0, 0, 0, 0, {{7, text}, {7, text}, {7, text}}});
            // Selecting the newest packet keeps it on the page, so the Render that follows draws
            // it.
            list->SelectPacket(list->RowCount() - 1);
            Render();
        }
        const int limit = list->Extent() - list->viewport()->width() + 1;
        ASSERT_GT(limit, overflow);
        // The limit, the bar's maximum and the list's own limit agree, and a page step is one
        // horizontal step.
        EXPECT_EQ(list->HorizontalLimit(), limit);
        EXPECT_EQ(bar->maximum(), limit);
        EXPECT_EQ(bar->pageStep(), CPacketListCtrl::kHorizontalStep);
        // The bar's end positions map exactly to the list's limit and to 0.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(list->HorizontalPosition(), limit);
        EXPECT_EQ(bar->value(), bar->maximum());
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(list->HorizontalPosition(), 0);
    }
}

// A hex dump of length characters, as the decoders write them.
std::string Dump(int length)
{
    std::string text;
    // One character per turn, so the text is exactly length long. Every third character is a
    // space, and the others step through the hex digits by seven. For example, Dump(5) is "07 5C".
    for (int i = 0; static_cast<int>(text.size()) < length; ++i)
        text += i % 3 == 2 ? ' ' : "0123456789ABCDEF"[(i * 7) % 16];
    return text;
}

// Texts are measured as their fonts draw them: a fixed-pitch glyph does not advance by a
// whole pixel, so a box sized by whole advances cuts a long text off at both ends.
TEST_F(PacketListTest, TextsOfEveryLengthFitTheirBoxesInBothFontSizes)
{
    // Twenty rows per page, so CrowdedPackets checks many boxes per grab.
    list->resize(1400, 20 * kPitch + 40);
    int packets = 0;
    // 13 lengths times 5 field kinds times 2 packets gives 130 packets, each with one box.
    for (const int length : {1, 2, 3, 7, 12, 20, 33, 47, 64, 80, 99, 120, 150})
        for (const uint8_t field : {0, 2, 3, 4, 8}) {
            Add({0, 0, 0, 0, 0, {{field, Dump(length)}}});
            // The second packet of each pair holds a two-line text.
            Add({0, 0, 0, 0, 0, {{field, "two\n" + Dump(length)}}});
            packets += 2;
        }
    for (const int small : {0, 1}) {
        SCOPED_TRACE(small);
        list->SetSmallFont(small);
        const auto [boxes, crowded] = CrowdedPackets(packets);
        EXPECT_EQ(crowded, "");
        // Exactly one box per packet was found, so none were lost.
        EXPECT_EQ(boxes, packets);
    }
    list->SetSmallFont(0);
    list->VerticalScroll(Scroll::Thumb, 90); // from 80 characters on
    Render();
    SaveScreen(list.get(), "packet_list_long_texts");
}

// Every field of a shipped protocol's catalogue, shown, with its heading and subheading.
class ShippedCatalogue : public PacketListTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        {
            // Tolvane's tables name the fields by its plug-in's own names.
            PluginHandler names;
            // The Tolvane catalogue is read with its plug-in registered in PelagorTable. The
            // registration is cleared right after loading, whether or not the load succeeded.
            if (GetParam() == "Tolvane") {
                const std::string plugin = std::string(PELAGOR_TEST_PROTOCOLS_DIR) + "/Tolvane/Tolvane.so";
                ASSERT_EQ(names.Load(plugin.c_str(), ""), 1) << names.LoadErrorText();
                PelagorTable::SetPluginHandler(&names);
            }
            FieldInfo loaded;
            const int read = loaded.Load(std::string(PELAGOR_TEST_PROTOCOLS_DIR) + "/" + GetParam());
            PelagorTable::SetPluginHandler(nullptr);
            ASSERT_EQ(read, 1);
            // The definitions are copied out before the FieldInfo they came from goes out of
            // scope.
            defs = loaded.FieldDefs();
        }
        // The base SetUp runs after the catalogue is read, so a failed load stops the test before
        // any plug-in or store is set up.
        PacketListTest::SetUp();
        for (size_t id = 0; id < defs.size(); ++id) {
            TAB_FIELD_DEF_REC def = defs[id];
            // Every field is forced to show, so each one gets its box.
            def.SHOW = 1;
            ASSERT_EQ(shipped.AddFieldDef(static_cast<int>(id), def), 1);
        }
        // Replaces kFields as the catalogue the list draws from.
        list->SetFieldInfo(&shipped);
    }

    std::vector<TAB_FIELD_DEF_REC> defs;
    FieldInfo shipped;
};

TEST_P(ShippedCatalogue, HeadingsAndSubheadingsFitTheirBoxes)
{
    list->resize(1400, 20 * kPitch + 40);
    ASSERT_GT(defs.size(), 5u);
    // Ids are written as one byte in Add, so at most 256 fields fit.
    ASSERT_LE(defs.size(), 256u);
    for (size_t id = 0; id < defs.size(); ++id)
        Add({0, 0, 0, 0, 0, {{static_cast<uint8_t>(id), "0"}}});
    const int packets = static_cast<int>(defs.size());
    // Packet n shows field n - 1.
    const auto [boxes, crowded] = CrowdedPackets(packets);
    EXPECT_EQ(crowded, "");
    EXPECT_EQ(boxes, packets);
}

// Each case is named after its protocol folder.
INSTANTIATE_TEST_SUITE_P(Protocols, ShippedCatalogue, ::testing::Values("Generic", "Fennet", "Tolvane"),
                         [](const auto& info) { return info.param; });

TEST_F(PacketListTest, PageOfEveryKindOfRow)
{
    list->resize(1200, 12 * kPitch + 30);
    // One packet per kind: every box type, indent 1, indent 2 with swapped colours, status rows 2
    // and 9, two capture event records, a two-line text beside an unwidened box, and an id outside
    // the catalogue.
    Add({0, 0, 0, 0, 0, {{0, "1"}, {1, ""}, {2, "centred"}, {3, "value"}, {4, "two"}, {7, "x"}}});
    Add({1, 0, 0, 0, 0, {{0, "2"}, {2, "indented once"}, {3, "-42"}}});
    Add({2, 0, 0x04, 0, 0, {{0, "3"}, {2, "incomplete"}, {7, "y"}}});
    Add({0, 2, 0, 0, 0, {}});
    Add({0, 9, 0, 0, 0, {}});
    store.AddErrorRecord(1);
    store.AddErrorRecord(6);
    Add({0, 0, 0, 0, 0, {{0, "8"}, {2, "line one\nline two"}, {6, "no width"}}});
    Add({0, 0, 0, 0, 0, {{0, "9"}, {40, "?"}}});
    // Selecting row 1 puts the highlighted band into the screenshot.
    list->SelectPacket(1);
    Render();
    SaveScreen(list.get(), "packet_list_every_kind");
}

} // namespace
