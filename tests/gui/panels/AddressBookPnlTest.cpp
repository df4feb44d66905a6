// The address-book panel against the real plug-ins' books: frames added through a real store with
// auto-registration on, notices delivered as posted window messages, and the user's own edits in
// between. After every step the panel's rows must be the plug-in's book, and the time-line rows
// (a recording sink in place of the view) must be the panel's nodes under their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"
#include "core/tables/AddressBook.h"
#include "core/tables/PelagorTable.h"
#include "gui/ControlId.h"
#include "gui/GuiPlatform.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/NodeRowSink.h"
#include "gui/views/CListCtrlEx.h"
#include "gui/views/CToolTipCtrlEx.h"
#include "gui/views/HelpTip.h"
#include "tests/gui/ScreenShot.h"
#include "tests/plugin/fennet/FennetRecord.h"
#include "tests/plugin/tolvane/MacFrameBuilder.h"
#include "tests/support/StoreSetUp.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"
#include "tests/plugin/tolvane/TolvaneFrames.h"

using testsupport::FrameBytes;
using testsupport::FrameControl;
using testsupport::TempFolder;

namespace {

const std::string kProtocols = PELAGOR_TEST_PROTOCOLS_DIR;
constexpr uint16_t kPan = 0x1234;

// What the time line was told, kept as its node rows would be.
class RecordingRows : public NodeRowSink {
public:
    // Each call gives the source and the destination a row with an empty name, unless the value is
    // 0xFFFFFFFF or already has a row; an existing row keeps its name. The adds counter counts
    // calls, not rows, so a frame between two known nodes still counts once.
    void AddNodes(uint32_t source, uint32_t destination) override
    {
        for (uint32_t v : {source, destination}) {
            if (v != 0xFFFFFFFF && names.find(v) == names.end())
                names[v] = "";
        }
        ++adds;
    }
    // A name for a value that has no row is still stored, so the mirror check compares it. The
    // namesWithoutRow counter records it, and ExpectMirror requires that counter to stay at zero.
    void SetNodeName(uint32_t value, const char* name) override
    {
        // A name for a node without a row would be lost by the view.
        if (names.find(value) == names.end())
            ++namesWithoutRow;
        names[value] = name;
    }
    void RemoveNode(uint32_t value) override
    {
        // The map's erase returns 0 when the value had no row. That case is counted, not ignored,
        // so a removal sent twice or for the wrong node shows up in ExpectMirror.
        if (names.erase(value) == 0)
            ++removalsWithoutRow;
    }
    // Unlike RemoveNode, clearing is never counted: clearing an empty time line is not an error.
    void RemoveAllNodes() override { names.clear(); }
    void Refresh() override { ++refreshes; }

    // Node value to name, exactly what ExpectMirror builds from the panel's rows and compares
    // whole.
    std::map<uint32_t, std::string> names;
    int adds = 0;
    int namesWithoutRow = 0;
    int removalsWithoutRow = 0;
    int refreshes = 0;
};

// Posted window messages are handled only while events are processed. Three passes give a notice
// that is posted while an earlier one is handled its turn too, before the test looks.
void Deliver()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Bytes go least significant first: 0x44332211 gives "11223344". This way Fennet() can write
// addresses into the frame in that byte order.
std::string Hex32(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24);
    return text;
}

using testsupport::AssociationResponse;
using testsupport::ExtendedData;
using testsupport::ShortData;

// One plug-in with its shipped folder, a store that parses through it and the panel.
class BookRig {
public:
    // The steps run in this order: load the plug-in, set its chip type, register the host with
    // PelagorTable, load the layout from the same folder, then set up the store through the host.
    // EXPECT is used, so a failed step is reported and construction goes on.
    explicit BookRig(const std::string& protocol) : protocol_(protocol)
    {
        const std::string folder = kProtocols + "/" + protocol;
        // Any protocol other than "Fennet" loads Tolvane.so from its folder.
        const std::string plugin = folder + (protocol == "Fennet" ? "/Fennetd.so" : "/Tolvane.so");
        EXPECT_EQ(host_.Load(plugin.c_str(), ""), 1) << host_.LoadErrorText();
        EXPECT_EQ(host_.SetChipType(protocol == "Fennet" ? "QZ6F1C" : "QZ6F86"), 1);
        // Only Fennet also gets a protocol version.
        if (protocol == "Fennet")
            host_.SetProtocolVersion(1);
        PelagorTable::SetPluginHandler(&host_);
        EXPECT_EQ(layout_.Load(folder), 1);
        EXPECT_TRUE(testsupport::SetUpStore(store_, &host_, host_.RawLength(), host_.ParsedLength(),
                                            temp_.Path().string() + "/", 1));
        // The book lives in the library for the whole process: start from an empty one.
        host_.RemoveAllNodesAddrBook();
        // The empty loop drains records until GetPendingRec returns 0, so that nothing queued
        // before this rig reaches the new panel.
        while (host_.GetPendingRec(&layout_.Record()) != 0) {
        }
        // Store notices are posted to the panel's window. They reach the panel only when events
        // are processed, which is what Deliver does.
        store_.SetAddressBookWindow(panel_.Handle());
        panel_.SetPluginHandler(&host_);
        panel_.SetNodeRowSink(&rows_);
        panel_.resize(1000, 190);
        // Builds one entry control per layout column and the auto-register box. Its state follows
        // the plug-in's HasAutoRegister.
        panel_.CreateEntryControls(&layout_, host_.HasAutoRegister());
        panel_.show();
    }
    ~BookRig()
    {
        // The store is stopped first so no new notices are posted. Deliver then hands the ones
        // already posted to the panel while it still exists. Only after that is the process-wide
        // book emptied for the next rig.
        store_.Stop(1);
        Deliver();
        host_.RemoveAllNodesAddrBook();
        while (host_.GetPendingRec(&layout_.Record()) != 0) {
        }
        PelagorTable::SetPluginHandler(nullptr);
    }

    void AddRecord(std::vector<uint8_t> record)
    {
        // The first resize pads with zeros to at least RawLength and the second cuts to exactly
        // RawLength. With RawLength 64, a 40-byte record becomes 64 bytes with 24 zeros, and an
        // 80-byte one loses its last 16.
        record.resize(std::max<size_t>(record.size(), store_.RawLength()), 0);
        record.resize(store_.RawLength());
        ASSERT_EQ(store_.AddPacket(record.data(), 1, testsupport::CapturedFromDevice(record), 0), 1);
    }
    // A Fennet frame from source to destination (32-bit addresses, as the book shows them).
    void Fennet(uint32_t destination, uint32_t source)
    {
        // The destination comes before the source, each as Hex32 bytes, followed by fixed frame
        // bytes and a final 0x80.
        auto frame = testsupport::HexBytes(Hex32(destination) + Hex32(source) + "02 A5 7E 01 07 78563412 09 02 10");
        frame.push_back(0x80);
        AddRecord(testsupport::MakeFennetRecord(0x6F1C, 1, 0, frame));
    }
    void Mac(const std::vector<uint8_t>& mac) { AddRecord(testsupport::MakeMacRecord(1, 0, mac, 0xC0, 0x80)); }

    // Fills the entry controls and clicks "Add".
    void Add(const std::vector<std::string>& texts)
    {
        // Texts go to entry controls 0, 1, … in order. A control that is not a line edit fails the
        // test and is skipped, and Add is still clicked.
        for (size_t i = 0; i < texts.size(); ++i) {
            auto* edit = qobject_cast<QLineEdit*>(panel_.EntryControl(static_cast<int>(i)));
            EXPECT_NE(edit, nullptr);
            if (edit != nullptr)
                edit->setText(QString::fromLatin1(texts[i].c_str()));
        }
        Click(CAddressBookPnl::kAddId);
    }
    void Click(int id)
    {
        // ASSERT only leaves Click, so the calling step goes on after a missing button.
        auto* button = FindControl<QPushButton>(&panel_, id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Select(int row) { panel_.NodeList()->SelectRow(row); }

    // The book as the plug-in gives it, one row text per node.
    std::vector<std::string> Book()
    {
        // Reads node i through GetNodeAdrB until it returns 0. The layout then gives each column's
        // text for the record just read.
        std::vector<std::string> book;
        ADDR_BOOK_REC& rec = layout_.Record();
        for (int i = 0; host_.GetNodeAdrB(i, &rec) != 0; ++i) {
            std::string text;
            // Every column is followed by a tab, including the last: a name and an address give
            // "Renamed\t0x88776655\t". A null column counts as empty, so the text matches the
            // panel's row text.
            for (uint16_t c = 0; c < layout_.GetColumnCount(); ++c) {
                const char* column = layout_.GetColumnText(c);
                text += column != nullptr ? column : "";
                text += '\t';
            }
            book.push_back(text);
        }
        return book;
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < panel_.NodeList()->GetRowCount(); ++i)
            rows.push_back(panel_.NodeList()->GetRowText(i));
        return rows;
    }

    // The mirror: rows = book, one node value per row, time line = the rows' nodes by name.
    void ExpectMirror(const std::string& step)
    {
        // The checks: the list rows equal the book; the panel's RowCount equals the list's; no
        // node value sits on two rows; and the time line holds exactly those values, each named by
        // its row's first column (the text before the first tab).
        SCOPED_TRACE(protocol_ + ": after " + step);
        const std::vector<std::string> rows = Rows();
        EXPECT_EQ(rows, Book());
        ASSERT_EQ(panel_.RowCount(), static_cast<int>(rows.size()));
        std::map<uint32_t, std::string> expected;
        for (int i = 0; i < panel_.RowCount(); ++i) {
            const std::string& row = rows[static_cast<size_t>(i)];
            // emplace returns false in .second when the value is already present, so a duplicate
            // node value fails here.
            EXPECT_TRUE(expected.emplace(panel_.NodeValue(i), row.substr(0, row.find('\t'))).second)
                << "node value " << panel_.NodeValue(i) << " on two rows";
        }
        EXPECT_EQ(rows_.names, expected);
        EXPECT_EQ(rows_.removalsWithoutRow, 0);
        EXPECT_EQ(rows_.namesWithoutRow, 0);
    }

    PluginHandler& Host() { return host_; }
    PacketManager& Store() { return store_; }
    AddressBook& Layout() { return layout_; }
    CAddressBookPnl& Panel() { return panel_; }
    RecordingRows& TimeLine() { return rows_; }

private:
    std::string protocol_;
    // temp_ is declared before store_, so the folder exists when the store is set up and is
    // removed only after the store is gone.
    TempFolder temp_;
    PluginHandler host_;
    AddressBook layout_;
    PacketManager store_;
    CAddressBookPnl panel_{nullptr};
    RecordingRows rows_;
};

class AddressBookPnlTest : public ::testing::Test {
protected:
    // Every message box the panel asks for is recorded in order. Answers are taken from the front
    // of answers; once it is empty, the platform's default for the box's buttons is returned.
    std::vector<platform::MessageBoxRequest> boxes;
    std::vector<platform::MessageAnswer> answers;
    GuiPlatform platform{[this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        if (answers.empty())
            return platform::DefaultAnswer(request.buttons);
        const platform::MessageAnswer answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }};
};

struct Step {
    std::string name;
    std::function<void(BookRig&)> act;
    // Compared with the panel's RowCount after the step's act has run.
    int rows; // rows expected afterwards
};

struct ScriptedRun {
    std::string protocol;
    std::vector<Step> steps;
};

} // namespace

TEST_F(AddressBookPnlTest, RowsMirrorTheBookThroughScriptedRuns)
{
    // Extended addresses for the Tolvane run: e is the device, c the coordinator in the
    // association response, and d is typed by the user.
    const uint64_t e = 0x00124B00000000E0ull, c = 0x00124B00000000C0ull, d = 0x00124B00000000D0ull;
    // Expected counts for Fennet: each new frame adds both of its ends, and a frame between known
    // nodes adds none. Adding with an address already in the book renames that node, so the count
    // stays at 5. Moves keep the count. Moving past the first or last row changes nothing.
    const std::vector<ScriptedRun> runs = {
        {"Fennet",
         {
             {"a frame registers both ends", [](BookRig& r) { r.Fennet(0x44332211, 0x88776655); Deliver(); }, 2},
             {"a second frame", [](BookRig& r) { r.Fennet(0x10203040, 0x50607080); Deliver(); }, 4},
             {"the same frame again", [](BookRig& r) { r.Fennet(0x10203040, 0x50607080); Deliver(); }, 4},
             {"the user adds a node", [](BookRig& r) { r.Add({"Gateway", "0x0A0B0C0D"}); }, 5},
             {"the user renames a node", [](BookRig& r) { r.Add({"Sensor", "0x88776655"}); }, 5},
             {"remove row 1", [](BookRig& r) { r.Select(1); r.Click(CAddressBookPnl::kRemoveId); }, 4},
             {"move row 0 down", [](BookRig& r) { r.Select(0); r.Click(CAddressBookPnl::kMoveDownId); }, 4},
             {"move the last row up", [](BookRig& r) { r.Select(3); r.Click(CAddressBookPnl::kMoveUpId); }, 4},
             {"move row 0 up: nothing", [](BookRig& r) { r.Select(0); r.Click(CAddressBookPnl::kMoveUpId); }, 4},
             {"move the last row down: nothing",
              [](BookRig& r) { r.Select(3); r.Click(CAddressBookPnl::kMoveDownId); }, 4},
             // The notices of this frame wait while the user edits: their indexes predate the edits.
             {"a frame, then remove and move before its notices arrive",
              [](BookRig& r) {
                  // This frame's notices stay queued while row 0 is removed and row 1 is moved up.
                  // Deliver then applies them to the changed rows: 4 − 1 + 2 = 5.
                  r.Fennet(0x0D0C0B0A, 0x01020304);
                  r.Select(0);
                  r.Click(CAddressBookPnl::kRemoveId);
                  r.Select(1);
                  r.Click(CAddressBookPnl::kMoveUpId);
                  Deliver();
              },
              5},
             {"remove the last row", [](BookRig& r) { r.Select(4); r.Click(CAddressBookPnl::kRemoveId); }, 4},
             {"remove all, with a frame's notices still queued",
              [](BookRig& r) {
                  // The confirmation is answered Ok from the step's answers. The frame's queued
                  // notices, delivered after the clear, must leave no rows behind.
                  r.Fennet(0x0E0F1011, 0x12131415);
                  r.Click(CAddressBookPnl::kRemoveAllId);
                  Deliver();
              },
              0},
             {"frames after the clear", [](BookRig& r) { r.Fennet(0x21222324, 0x31323334); Deliver(); }, 2},
         }},
        {"Tolvane",
         {
             {"a short-address node", [](BookRig& r) { r.Mac(ShortData(kPan, 0xFFFF, 0x0042)); Deliver(); }, 1},
             {"an extended-address node", [e](BookRig& r) { r.Mac(ExtendedData(kPan, 0xFFFF, e)); Deliver(); }, 2},
             {"a data frame between two more", [](BookRig& r) { r.Mac(ShortData(kPan, 0x0002, 0x0001)); Deliver(); },
              4},
             {"the user moves the extended node down",
              [](BookRig& r) { r.Select(1); r.Click(CAddressBookPnl::kMoveDownId); }, 4},
             // The response shows the short node and the extended one to be one: a kind-3 notice
             // for the later one, which the user has moved to another row.
             {"association response removes the duplicate",
              [e, c](BookRig& r) { r.Mac(AssociationResponse(kPan, e, c, 0x0042)); Deliver(); }, 4},
             {"the user adds a node",
              [d](BookRig& r) {
                  // Formats the extended address as "0x" followed by 16 upper-case hex digits.
                  // That is 18 characters plus the terminator, so it fits in 24.
                  char ext[24];
                  std::snprintf(ext, sizeof ext, "0x%016llX", static_cast<unsigned long long>(d));
                  r.Add({"Coordinator", "0x1234", "0x0000", ext});
              },
              5},
             {"remove row 0", [](BookRig& r) { r.Select(0); r.Click(CAddressBookPnl::kRemoveId); }, 4},
             {"a frame, then move before its notices arrive",
              [](BookRig& r) {
                  // The new frame's two short-address ends arrive after row 2 has moved up, taking
                  // the count from 4 to 6.
                  r.Mac(ShortData(kPan, 0x0007, 0x0008));
                  r.Select(2);
                  r.Click(CAddressBookPnl::kMoveUpId);
                  Deliver();
              },
              6},
             {"remove all during the capture",
              [](BookRig& r) {
                  r.Mac(ShortData(kPan, 0x0017, 0x0018));
                  r.Click(CAddressBookPnl::kRemoveAllId);
                  Deliver();
              },
              0},
             {"a frame after the clear", [](BookRig& r) { r.Mac(ShortData(kPan, 0x0002, 0x0001)); Deliver(); }, 2},
         }},
    };
    // Each run builds its own rig, and the rig's destructor empties the book, so the Tolvane run
    // starts from an empty book as well.
    for (const ScriptedRun& run : runs) {
        SCOPED_TRACE(run.protocol);
        BookRig rig(run.protocol);
        ASSERT_TRUE(rig.Host().HasAutoRegister());
        EXPECT_TRUE(FindControl<QCheckBox>(&rig.Panel(), CAddressBookPnl::kAutoRegisterId)->isChecked());
        rig.ExpectMirror("start");
        for (const Step& step : run.steps) {
            // Each step gets a single Ok, so a "Remove all" in the step is confirmed. The
            // assignment also discards an answer an earlier step left unused.
            answers = {platform::MessageAnswer::Ok};
            step.act(rig);
            EXPECT_EQ(rig.Panel().RowCount(), step.rows) << step.name;
            rig.ExpectMirror(step.name);
            // A fatal failure inside ExpectMirror only returns from that function, so the test is
            // ended here instead of going on from a broken state.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(AddressBookPnlTest, KindThreeForTheSelectedLastRowLeavesNothingSelected)
{
    const uint64_t c = 0x00124B00000001C0ull, e = 0x00124B00000001E0ull;
    BookRig rig("Tolvane");
    rig.Mac(ExtendedData(kPan, 0xFFFF, c)); // row 0: the coordinator by its extended address
    rig.Mac(ShortData(kPan, 0xFFFF, 0x0042)); // row 1: a device by its short address
    rig.Mac(ExtendedData(kPan, 0xFFFF, e)); // row 2: the same device by its extended address
    Deliver();
    ASSERT_EQ(rig.Panel().RowCount(), 3);
    rig.Select(2);
    // The response joins rows 1 and 2: row 2, the selected last one, goes by a kind-3 notice.
    rig.Mac(AssociationResponse(kPan, e, c, 0x0042));
    Deliver();
    rig.ExpectMirror("the duplicate went");
    ASSERT_EQ(rig.Panel().RowCount(), 2);
    EXPECT_EQ(rig.Panel().NodeList()->GetCurSel(), -1);
    for (int id : {CAddressBookPnl::kRemoveId, CAddressBookPnl::kMoveUpId, CAddressBookPnl::kMoveDownId}) {
        rig.Click(id);
        EXPECT_EQ(rig.Book().size(), 2u) << id;
        rig.ExpectMirror("a button with no row selected");
    }
}

TEST_F(AddressBookPnlTest, KindThreeInTheMiddleKeepsTheOtherRowsAndTheirNodes)
{
    const uint64_t e = 0x00124B00000002E0ull, c = 0x00124B00000002C0ull;
    BookRig rig("Tolvane");
    rig.Mac(ExtendedData(kPan, 0xFFFF, c));
    rig.Mac(ShortData(kPan, 0xFFFF, 0x0042));
    rig.Mac(ExtendedData(kPan, 0xFFFF, e)); // row 2 of 5: the duplicate-to-be
    rig.Mac(ShortData(kPan, 0x0005, 0x0006));
    Deliver();
    ASSERT_EQ(rig.Panel().RowCount(), 5);
    const std::vector<std::string> before = rig.Rows();
    const uint32_t lastValues[] = {rig.Panel().NodeValue(3), rig.Panel().NodeValue(4)};
    rig.Mac(AssociationResponse(kPan, e, c, 0x0042));
    Deliver();
    rig.ExpectMirror("the kind-3 notice");
    ASSERT_EQ(rig.Panel().RowCount(), 4);
    EXPECT_EQ(rig.Rows()[2], before[3]);
    EXPECT_EQ(rig.Rows()[3], before[4]);
    EXPECT_EQ(rig.Panel().NodeValue(2), lastValues[0]);
    EXPECT_EQ(rig.Panel().NodeValue(3), lastValues[1]);
    // The removed node's id went with its row: removing row 2 removes that node's time-line row.
    rig.Select(2);
    // Row 2 now holds the node that was at row 3. Removing it must also remove that node's
    // time-line row, which shows the shifted node values stayed with their rows.
    rig.Click(CAddressBookPnl::kRemoveId);
    rig.ExpectMirror("removing the row after the removed one");
    EXPECT_EQ(rig.TimeLine().names.count(lastValues[0]), 0u);
}

TEST_F(AddressBookPnlTest, HandAddedNodeGetsItsTimeLineRowAtOnce)
{
    // No Deliver is called, so the time-line row and its name must come from the Add click itself.
    BookRig rig("Fennet");
    rig.Add({"Gateway", "0x0A0B0C0D"});
    ASSERT_EQ(rig.Panel().RowCount(), 1);
    EXPECT_EQ(rig.TimeLine().names, (std::map<uint32_t, std::string>{{rig.Panel().NodeValue(0), "Gateway"}}));
    EXPECT_EQ(rig.TimeLine().namesWithoutRow, 0);
}

TEST_F(AddressBookPnlTest, AddWithAnEmptyEditSendsNothing)
{
    struct Case {
        std::vector<std::string> texts;
        size_t nodes;
    };
    const Case cases[] = {{{"", "0x01020304"}, 0}, {{"Name", ""}, 0}, {{"Name", "0x01020304"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[0] + "|" + c.texts[1]);
        BookRig rig("Fennet");
        rig.Add(c.texts);
        EXPECT_EQ(rig.Book().size(), c.nodes);
        rig.ExpectMirror("add");
    }
}

TEST_F(AddressBookPnlTest, RemoveAllAsksAndCancelChangesNothing)
{
    BookRig rig("Fennet");
    // Two nodes are in the book before the confirmation is asked for.
    rig.Fennet(0x44332211, 0x88776655);
    Deliver();
    answers = {platform::MessageAnswer::Cancel};
    rig.Click(CAddressBookPnl::kRemoveAllId);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This will delete the entire address book. Do you want to proceed?");
    EXPECT_EQ(boxes[0].caption, "Pelagor");
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Question);
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::OkCancel);
    // Cancel must leave both rows and the book as they were.
    EXPECT_EQ(rig.Panel().RowCount(), 2);
    rig.ExpectMirror("cancel");
    answers = {platform::MessageAnswer::Ok};
    rig.Click(CAddressBookPnl::kRemoveAllId);
    EXPECT_EQ(rig.Panel().RowCount(), 0);
    rig.ExpectMirror("ok");
}

TEST_F(AddressBookPnlTest, AutoRegisterBoxSwitchesRegistration)
{
    BookRig rig("Fennet");
    // The box starts checked, because Fennet has auto-registration, so one click switches
    // registration off.
    auto* box = FindControl<QCheckBox>(&rig.Panel(), CAddressBookPnl::kAutoRegisterId);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    rig.Fennet(0x61626364, 0x71727374);
    Deliver();
    EXPECT_EQ(rig.Panel().RowCount(), 0); // only kind-4 notices: no node
    rig.ExpectMirror("registration off");
    QTest::mouseClick(box, Qt::LeftButton);
    // Turned back on, the same frame registers both ends.
    rig.Fennet(0x61626364, 0x71727374);
    Deliver();
    EXPECT_EQ(rig.Panel().RowCount(), 2);
    rig.ExpectMirror("registration on");
}

TEST_F(AddressBookPnlTest, CopyToTheEntryControlsAndKeys)
{
    BookRig rig("Fennet");
    rig.Fennet(0x44332211, 0x88776655);
    Deliver();
    rig.Select(1);
    // Return on the list copies the selected row into the entry controls and selects the whole
    // name, so typing replaces it.
    QTest::keyClick(rig.Panel().NodeList(), Qt::Key_Return);
    auto* name = qobject_cast<QLineEdit*>(rig.Panel().EntryControl(0));
    auto* address = qobject_cast<QLineEdit*>(rig.Panel().EntryControl(1));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(address->text().toStdString(), "0x88776655");
    EXPECT_EQ(name->selectedText(), name->text());
    // Enter in the name field adds (here: renames) the node.
    name->setText(QStringLiteral("Renamed"));
    // The address edit still holds 0x88776655, so Return in the name field adds that address with
    // the new name. Because the address is already in the book, this renames row 1.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(rig.Rows()[1], "Renamed\t0x88776655\t");
    rig.ExpectMirror("enter in the name field");
    // Delete on the list removes the selected node.
    rig.Select(0);
    // Unlike Remove all, Delete asks nothing; the final check that boxes is empty shows this.
    QTest::keyClick(rig.Panel().NodeList(), Qt::Key_Delete);
    EXPECT_EQ(rig.Panel().RowCount(), 1);
    rig.ExpectMirror("delete");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AddressBookPnlTest, DecodingThreadAddsWhileTheUserEdits)
{
    // The watchdog bounds the test at 60 seconds.
    testsupport::Watchdog watchdog("address book with a decoding thread", std::chrono::seconds(60));
    BookRig rig("Fennet");
    std::atomic<bool> done{false};
    // Each frame from the decoding thread has two addresses no other frame uses: i = 1 gives
    // 0x10000101 and 0x20000102. Its notices are posted to the panel's window while this thread
    // edits.
    std::thread decoder([&] {
        for (uint32_t i = 1; i <= 150; ++i) {
            rig.Fennet(0x10000000u | i << 8 | 0x01, 0x20000000u | i << 8 | 0x02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        done = true;
    });
    int edits = 0;
    // Edits go on while frames arrive, and at least 40 of them, however the threads are scheduled.
    while (!done || edits < 40) {
        // Notices are handled between edits, so removes and moves run on rows that the decoding
        // thread keeps adding to.
        QCoreApplication::processEvents();
        CAddressBookPnl& panel = rig.Panel();
        const int rows = panel.RowCount();
        // With no rows, only an Add is possible; an edit with nothing selected would change
        // nothing.
        if (rows == 0) {
            ++edits;
            // The decimal digits 10 to 99 are read as hex: edits = 1 gives 0x7F000011. The
            // addresses repeat every 90 edits, and a repeat renames instead of adding.
            rig.Add({"Hand " + std::to_string(edits), "0x7F0000" + std::to_string(10 + edits % 90)});
        } else {
            // Edits cycle through removing the middle row, moving the first row down, moving the
            // last row up, and adding.
            switch (edits++ % 4) {
            case 0: rig.Select(rows / 2); rig.Click(CAddressBookPnl::kRemoveId); break;
            case 1: rig.Select(0); rig.Click(CAddressBookPnl::kMoveDownId); break;
            case 2: rig.Select(rows - 1); rig.Click(CAddressBookPnl::kMoveUpId); break;
            default: rig.Add({"Hand " + std::to_string(edits), "0x7F0000" + std::to_string(10 + edits % 90)}); break;
            }
        }
    }
    // Join first, so that no notice is posted after the last Deliver and the final mirror check
    // sees all 150 frames.
    decoder.join();
    Deliver();
    EXPECT_GE(edits, 40);
    rig.ExpectMirror("the decoding thread ended");
}

TEST_F(AddressBookPnlTest, LayoutAtThePanelsSizes)
{
    for (const std::string protocol : {"Fennet", "Tolvane"}) {
        BookRig rig(protocol);
        if (protocol == "Fennet") {
            rig.Fennet(0x44332211, 0x88776655);
            rig.Add({"Gateway", "0x0A0B0C0D"});
        } else {
            rig.Mac(ShortData(kPan, 0x0002, 0x0001));
            // Gives Tolvane at least two rows, so that Select(1) below selects a row.
            rig.Mac(AssociationResponse(kPan, 0x00124B00000003D0ull, 0x00124B00000003C0ull, 0x0007));
        }
        Deliver();
        rig.Select(1);
        for (int width : {1000, 700}) {
            SCOPED_TRACE(protocol + " " + std::to_string(width));
            CAddressBookPnl& panel = rig.Panel();
            panel.resize(width, 190);
            Deliver();
            const QRect list = panel.NodeList()->geometry();
            const QRect add = FindControl<QPushButton>(&panel, CAddressBookPnl::kAddId)->geometry();
            // The list starts 32 pixels down, at the left edge, and reaches the bottom: 189 is the
            // last row of a 190-pixel panel.
            EXPECT_EQ(list.top(), 32);
            EXPECT_EQ(list.left(), 0);
            EXPECT_EQ(list.bottom(), 189);
            // QRect's right() is inclusive, so right() + 1 is the first pixel past the list. The
            // buttons start 10 pixels after it.
            EXPECT_EQ(list.right() + 1 + 10, add.left());
            for (int id : {CAddressBookPnl::kAddId, CAddressBookPnl::kRemoveId, CAddressBookPnl::kRemoveAllId,
                           CAddressBookPnl::kMoveUpId, CAddressBookPnl::kMoveDownId,
                           CAddressBookPnl::kAutoRegisterId}) {
                QWidget* control = FindControl<QWidget>(&panel, id);
                EXPECT_TRUE(panel.rect().contains(control->geometry())) << id;
                EXPECT_GE(control->geometry().left(), list.right()) << id;
            }
            int x = 0;
            // The entry controls tile the list's width from x = 0 with no gaps. Each one starts at
            // the pixel after the previous one ends, and the last one ends where the list ends.
            for (int i = 0; i < rig.Layout().GetColumnCount(); ++i) {
                const QRect entry = panel.EntryControl(i)->geometry();
                EXPECT_EQ(entry.left(), x) << i;
                EXPECT_EQ(entry.height(), 22);
                EXPECT_LE(entry.right(), list.right());
                x = entry.right() + 1;
            }
            EXPECT_EQ(x, list.right() + 1);
            // Column names and the edits' hints are read whole, not cut.
            CListCtrlEx* nodes = panel.NodeList();
            for (int i = 0; i < nodes->GetColumnCount(); ++i) {
                const COLUMN_INFO& column = nodes->GetColumn(i);
                const QString name = QString::fromLatin1(column.name.c_str());
                // A header needs its text's width plus 5 pixels, and a hint its width plus 10, to
                // count as shown whole.
                EXPECT_LE(QFontMetrics(nodes->GetListFont()).horizontalAdvance(name) + 5, column.rect.width())
                    << column.name;
                auto* edit = qobject_cast<QLineEdit*>(panel.EntryControl(i));
                if (edit != nullptr && !edit->placeholderText().isEmpty()) {
                    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 10, edit->width())
                        << edit->placeholderText().toStdString();
                }
            }
            SaveScreen(&panel, "address_book_" + protocol + "_" + std::to_string(width));
        }
    }
}

namespace {

struct TipCase {
    int id;
    const char* text;
};

// Compared exactly with what the panel's tips hold, including the \r\n line breaks in the node
// list's tip.
const TipCase kTips[] = {
    {CAddressBookPnl::kAddId, "Click this button to add a node to the address book."},
    {CAddressBookPnl::kMoveDownId, "Moves a node entry down in the control. This will also affect the order in "
                                   "which the network nodes are displayed in the time line panel."},
    {CAddressBookPnl::kMoveUpId, "Moves a node entry up in the control. This will also affect the order in which "
                                 "the network nodes are displayed in the time line panel."},
    {CAddressBookPnl::kRemoveId, "Click this button to remove the selected node from the address book."},
    {CAddressBookPnl::kRemoveAllId, "Click this button to delete the entire address book."},
    {CAddressBookPnl::kAutoRegisterId,
     "Check this box to automatically register network nodes as they become known to the Pelagor."},
    {CAddressBookPnl::kNodeListId,
     "Registered network nodes. Hit\r\n[Esc] to move back to the node name field\r\n[Return] or left double-click "
     "to move back to the node name field and copy the selected node's data for quick editing\r\n[Delete] or right "
     "double-click to remove the selected node"},
};

// The panel as the user sees it, with its tip over it.
void SaveWithTip(QWidget* panel, CToolTipCtrlEx& tip, const std::string& name)
{
    // The shot covers the union of the panel's and the tip's rectangles. Each grab is drawn offset
    // by that union's top-left corner, and uncovered parts stay white.
    const QRect area = QRect(panel->pos(), panel->size()).united(QRect(tip.pos(), tip.size()));
    QPixmap shot(area.size());
    shot.fill(Qt::white);
    {
        // The painter is kept in its own scope, so that painting ends before the pixmap is handed
        // to the label.
        QPainter painter(&shot);
        painter.drawPixmap(panel->pos() - area.topLeft(), panel->grab());
        painter.drawPixmap(tip.pos() - area.topLeft(), tip.grab());
    }
    // The label wraps the composed pixmap because SaveScreen takes a widget.
    QLabel label;
    label.setPixmap(shot);
    label.resize(shot.size());
    SaveScreen(&label, name);
}

} // namespace

TEST_F(AddressBookPnlTest, EveryControlHasItsTipAlsoAfterTheListIsMadeAgain)
{
    BookRig rig("Fennet");
    CAddressBookPnl& panel = rig.Panel();
    // The second round runs after CreateEntryControls has built the controls again, so every tip
    // must be attached again then, not only at first creation.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first list" : "list made again for the next plug-in");
        for (const TipCase& t : kTips) {
            QWidget* control = FindControl<QWidget>(&panel, t.id);
            ASSERT_NE(control, nullptr) << t.id;
            EXPECT_EQ(panel.Tips().TextOf(control).toStdString(), t.text) << t.id;
        }
        panel.CreateEntryControls(&rig.Layout(), rig.Host().HasAutoRegister());
    }
}

TEST_F(AddressBookPnlTest, TheNodeListsTipTellsItsKeysAndGoesWithAKey)
{
    BookRig rig("Fennet");
    CAddressBookPnl& panel = rig.Panel();
    rig.Fennet(0x44332211, 0x88776655);
    Deliver();
    // The panel is moved and waited for until shown, so that hovering over its controls can bring
    // up the tip.
    panel.move(40, 40);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    CToolTipCtrlEx& tip = panel.Tips().Tip();

    struct Hover {
        const char* name;
        QWidget* control;
        int lines; // at least
    };
    const Hover hovers[] = {
        {"address_book_tip_node_list", panel.NodeList(), 4},
        {"address_book_tip_move_down", FindControl<QWidget>(&panel, CAddressBookPnl::kMoveDownId), 2},
    };
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.name);
        // The cursor goes to the control's centre, and the tip is waited for up to 5000 ms.
        const QPoint cursor = h.control->mapToGlobal(QPoint(h.control->width() / 2, h.control->height() / 2));
        QCursor::setPos(cursor);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isVisible(); }, 5000));
        EXPECT_EQ(tip.CurrentControl(), h.control);
        // Width 400: the long lines break, so the node list's four lines take more than four.
        EXPECT_LE(tip.width(), 400 - 1 + 2 * CToolTipCtrlEx::kMarginX);
        EXPECT_GE(tip.height(), h.lines * QFontMetrics(tip.font()).height() + 4);
        SaveWithTip(&panel, tip, h.name);

        // A key hides it, and it stays away while the mouse stays.
        QTest::keyClick(h.control, Qt::Key_Shift);
        // A small mouse move after the key, waited past the tip's delay, must not bring it back.
        EXPECT_FALSE(tip.isVisible());
        QCursor::setPos(cursor + QPoint(3, 2));
        QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
        EXPECT_FALSE(tip.isVisible());
        // Moving the cursor far away ends the hover, so the next control's tip starts fresh.
        QCursor::setPos(QPoint(1500, 1000));
        QApplication::processEvents();
    }
    EXPECT_TRUE(boxes.empty());
}
