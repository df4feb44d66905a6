// The 802.15.4 address book through the loaded plug-in: registration from frames, the two
// match rules with fill-in and overwrite, duplicate removal, notices and the exports.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugin/tolvane/TolvaneBookUnderTest.h"
#include "tests/plugin/tolvane/TolvaneTestPlugin.h"
#include "tests/plugin/tolvane/TolvaneFrames.h"

using namespace testsupport;

namespace {

// PAN id of every test frame; the book shows it as the text "0x1234".
constexpr uint16_t kPan = 0x1234;
// Texts the book shows for a 16-bit or 64-bit value it does not have, such as a node's unknown
// short address or a notice field that brings nothing new.
constexpr const char* kNone16 = "0xFFFF";
constexpr const char* kNone64 = "0xFFFFFFFFFFFFFFFF";

// One book for the whole fixture, built around the shared plug-in on first use; SetUp resets it
// before each test.
TolvaneBook& Book()
{
    static TolvaneBook book(Tolvane());
    return book;
}

// Formats values as the book does: "0x" and then four upper-case hex digits, e.g. 0x41 gives
// "0x0041". Eight bytes hold those six characters and the terminator.
std::string Hex16(uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

// The same for 64-bit values with sixteen digits, e.g. Ext(1) in the first test gives
// "0x00124B0000010001".
std::string Hex64(uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, v);
    return text;
}

using testsupport::AssociationResponse;
using testsupport::AssociationResponseToShort;
using testsupport::ExtendedData;
using testsupport::ShortData;

// Decodes one MAC frame with the book updated as a side effect. Chip type 0 is set before every
// frame. The record's status byte is 0x80 unless a test passes another one; with 0x7F, crcOk reads
// 0.
Decoded Receive(const std::vector<uint8_t>& mac, uint8_t statusByte = 0x80, int capacity = 4096)
{
    Tolvane().setChipType(0);
    auto record = MakeMacRecord(2, 0, mac, 0xC0, statusByte);
    return Tolvane().Decode(record, MacLength(record), capacity);
}

// Expected Nodes() entry: kind and id stay zero there, and the index is the node's place in the
// list.
BookEntry Node(uint16_t index, const std::string& name, const std::string& pan, const std::string& shortAddress,
               const std::string& extended)
{
    return {0, index, 0, name, pan, shortAddress, extended};
}

// Expected Notices() entry. Kind 1 comes with an added node and kind 2 with a changed one. The id
// is the node's own, so after a removal it can differ from its index.
BookEntry Notice(uint32_t kind, uint16_t index, uint32_t id, const std::string& name, const std::string& pan,
                 const std::string& shortAddress, const std::string& extended)
{
    return {kind, index, id, name, pan, shortAddress, extended};
}

// Kind-3 notice for a removed node: the node's index and id, an empty name and all-zero addresses.
BookEntry Removed(uint16_t index, uint32_t id)
{
    return {3, index, id, "", "0x0000", "0x0000", "0x0000000000000000"};
}

// Kind-4 notice for values seen in a frame with no node to hold them; fields the frame brought
// nothing new for carry the none texts.
BookEntry Seen(const std::string& pan, const std::string& shortAddress, const std::string& extended)
{
    return {4, 0, 0, "", pan, shortAddress, extended};
}

// Each test gets extended addresses of its own: the name memory outlives every clear.
class TolvaneBookTest : public ::testing::Test {
protected:
    // serial counts the fixture's tests and is shifted above bit 16 of base_, so each test draws
    // extended addresses no earlier test used; e.g. the third test gets 0x00124B0000030000. The
    // shift binds before the OR.
    void SetUp() override
    {
        static uint64_t serial = 0;
        base_ = 0x00124B0000000000ull | ++serial << 16;
        Book().Reset(true);
    }

    // n lands in the low bits, e.g. Ext(0xD) in the first test is 0x00124B000001000D.
    uint64_t Ext(int n) const { return base_ | static_cast<uint64_t>(n); }

    uint64_t base_ = 0;
};

TEST_F(TolvaneBookTest, DataFrameRegistersBothEnds)
{
    // ShortData(pan, destination, source): the destination is registered before the source, so it
    // gets id 0 and the source gets id 1.
    Decoded d = Receive(ShortData(kPan, 0x0002, 0x0001));
    EXPECT_EQ(d.data.nodeIdsChanged, 1);
    EXPECT_EQ(d.data.dstNodeId, 0);
    EXPECT_EQ(d.data.srcNodeId, 1);
    // It reads 1 while two notices wait, so here it is not their count.
    EXPECT_EQ(d.data.noticesWaiting, 1);
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", "0x0002", kNone64),
                                                      Node(1, "Auto-registered 1", "0x1234", "0x0001", kNone64)}));
    // The node notices carry the new PAN id and short addresses: no notice of kind 4.
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Notice(1, 0, 0, "Auto-registered 0", "0x1234", "0x0002", kNone64),
                                      Notice(1, 1, 1, "Auto-registered 1", "0x1234", "0x0001", kNone64)}));

    // Notices() above drained the queue. The same pair now matches both nodes by PAN id and short
    // address, so the ids repeat and nothing is queued.
    Decoded again = Receive(ShortData(kPan, 0x0002, 0x0001));
    EXPECT_EQ(again.data.nodeIdsChanged, 0);
    EXPECT_EQ(again.data.dstNodeId, 0);
    EXPECT_EQ(again.data.srcNodeId, 1);
    EXPECT_EQ(again.data.noticesWaiting, 0);
    EXPECT_TRUE(Book().Notices().empty());
}

TEST_F(TolvaneBookTest, BroadcastDestinationIsNoNodeAndNoNotice)
{
    // Short destination 0xFFFF is broadcast: it gets id -1 and no node. The source, the first node
    // registered, takes id 0.
    Decoded d = Receive(ShortData(kPan, 0xFFFF, 0x0001));
    EXPECT_EQ(d.data.dstNodeId, -1);
    EXPECT_EQ(d.data.srcNodeId, 0);
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", "0x0001", kNone64)}));
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Notice(1, 0, 0, "Auto-registered 0", "0x1234", "0x0001", kNone64)}));
}

TEST_F(TolvaneBookTest, WithoutAutoRegistrationNewAddressesAreAnnouncedOnce)
{
    // With auto-registration off, no node is made and both ids are -1, but each new value is
    // queued once in a kind-4 notice.
    Book().setAutoRegister(0);
    Decoded d = Receive(ShortData(kPan, 0x0002, 0x0001));
    EXPECT_EQ(d.data.nodeIdsChanged, 0);
    EXPECT_EQ(d.data.dstNodeId, -1);
    EXPECT_EQ(d.data.srcNodeId, -1);
    EXPECT_EQ(d.data.noticesWaiting, 1);
    EXPECT_TRUE(Book().Nodes().empty());
    // The source's PAN id was the destination's, so only its short address is new.
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Seen("0x1234", "0x0002", kNone64), Seen(kNone16, "0x0001", kNone64)}));

    // Both values are in the seen set now, so the repeat frame queues nothing.
    EXPECT_EQ(Receive(ShortData(kPan, 0x0002, 0x0001)).data.noticesWaiting, 0);
    EXPECT_TRUE(Book().Notices().empty());

    // Clearing the book forgets what was seen.
    Book().removeAll();
    EXPECT_EQ(Receive(ShortData(kPan, 0x0002, 0x0001)).data.noticesWaiting, 1);
    EXPECT_EQ(Book().Notices().size(), 2u);
}

TEST_F(TolvaneBookTest, ExtendedSourceIsAnnouncedWithAllItsValues)
{
    Book().setAutoRegister(0);
    // The destination 0xFFFF is broadcast, so only the PAN id 0x00AB and the source's extended
    // address are announced, each in a notice of its own.
    Receive(ExtendedData(0x00AB, 0xFFFF, Ext(1)));
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Seen("0x00AB", kNone16, kNone64), Seen(kNone16, kNone16, Hex64(Ext(1)))}));
}

TEST_F(TolvaneBookTest, BadCrcRegistersAndNotesNothing)
{
    // With status byte 0x7F, crcOk is 0: no id is given and no notice is queued.
    Decoded d = Receive(ShortData(kPan, 0x0002, 0x0001), 0x7F);
    EXPECT_EQ(d.data.crcOk, 0);
    EXPECT_EQ(d.data.nodeIdsChanged, 0);
    EXPECT_EQ(d.data.dstNodeId, -1);
    EXPECT_EQ(d.data.srcNodeId, -1);
    EXPECT_EQ(d.data.noticesWaiting, 0);
    EXPECT_TRUE(Book().Nodes().empty());
    EXPECT_TRUE(Book().Notices().empty());

    // Nothing was noted: a good copy of the frame is news.
    Book().setAutoRegister(0);
    Receive(ShortData(kPan, 0x0002, 0x0001));
    EXPECT_EQ(Book().Notices().size(), 2u);
}

TEST_F(TolvaneBookTest, BadCrcStillReportsWaitingNotices)
{
    Book().setAutoRegister(0);
    Receive(ShortData(kPan, 0x0002, 0x0001));
    // The second frame, with status byte 0x00, adds no notice, yet noticesWaiting still reports
    // that the first frame's two wait.
    EXPECT_EQ(Receive(ShortData(kPan, 0x0003, 0x0004), 0x00).data.noticesWaiting, 1);
    EXPECT_EQ(Book().Notices().size(), 2u);
}

TEST_F(TolvaneBookTest, FullFieldBufferLeavesTheBookAlone)
{
    // srcNodeId 42 marks the caller's struct. A field capacity of 40 fails with
    // PARSE_FIELD_BUFFER_FULL, the book stays empty, and the node fields come back as given.
    PARSED_DATA before{};
    before.srcNodeId = 42;
    auto record = MakeMacRecord(2, 0, ShortData(kPan, 0x0002, 0x0001), 0xC0, 0x80);
    Decoded d = Tolvane().Decode(record, MacLength(record), 40, 1.0, &before);
    EXPECT_EQ(d.data.status, PARSE_FIELD_BUFFER_FULL);
    EXPECT_EQ(d.data.noticesWaiting, 0);
    EXPECT_EQ(d.data.srcNodeId, 42);
    EXPECT_TRUE(Book().Nodes().empty());
    EXPECT_TRUE(Book().Notices().empty());
}

TEST_F(TolvaneBookTest, AssociationResponseGivesAShortAddressNodeItsExtendedAddress)
{
    // A device known by its short address only...
    Receive(ShortData(kPan, 0xFFFF, 0x0042));
    // ...is the one the coordinator K gave that address to: it gains the extended address D.
    Book().Notices();
    const uint64_t device = Ext(0xD), coordinator = Ext(0xC);
    // The coordinator is new and becomes node 1. The device matches node 0 by the assigned short
    // address 0x0042 in the response's PAN and gains its extended address, so its notice is kind
    // 2, queued after the coordinator's kind 1.
    Decoded d = Receive(AssociationResponse(kPan, device, coordinator, 0x0042));
    EXPECT_EQ(d.data.nodeIdsChanged, 1);
    EXPECT_EQ(d.data.srcNodeId, 1);
    EXPECT_EQ(d.data.dstNodeId, 0);
    EXPECT_EQ(Book().Nodes(),
              (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", "0x0042", Hex64(device)),
                                      Node(1, "Auto-registered 1", "0x1234", kNone16, Hex64(coordinator))}));
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Notice(1, 1, 1, "Auto-registered 1", "0x1234", kNone16, Hex64(coordinator)),
                                      Notice(2, 0, 0, "Auto-registered 0", "0x1234", "0x0042", Hex64(device))}));
}

TEST_F(TolvaneBookTest, AssociationResponseRegistersCoordinatorAndDevice)
{
    const uint64_t device = Ext(0xD), coordinator = Ext(0xC);
    // On an empty book the source, the coordinator, is registered first, with no short address.
    // The device gets id 1 with the assigned short address and its extended one.
    Receive(AssociationResponse(kPan, device, coordinator, 0x0007));
    EXPECT_EQ(Book().Nodes(),
              (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", kNone16, Hex64(coordinator)),
                                      Node(1, "Auto-registered 1", "0x1234", "0x0007", Hex64(device))}));
}

// A device addressed by a short address has no extended address in the frame: it is
// registered by the short address it is given, in the coordinator's PAN.
TEST_F(TolvaneBookTest, AssociationResponseToAShortAddressRegistersTheAssignedAddress)
{
    struct Case {
        const char* title;
        std::vector<std::vector<uint8_t>> before; // frames received first
        uint16_t device;                          // the destination's short address
        // Short address the response assigns; 0xFFFF in the refused case.
        uint16_t assigned;
        // Expected dstNodeId; -1 where no node is made.
        int32_t destinationId;
        std::vector<BookEntry> nodes; // the coordinator's node is added last
    };
    const uint64_t coordinator = Ext(0xC);
    // In "a new address for the device" no node holds 0x0042, so the device's node is keyed by the
    // assigned 0x0077. In "the device known by that address", node 0 from the broadcast frame
    // matches, so the coordinator comes second.
    const std::vector<Case> cases = {
        {"a new device", {}, 0x0042, 0x0042, 1,
         {Node(0, "Auto-registered 0", "0x1234", kNone16, Hex64(coordinator)),
          Node(1, "Auto-registered 1", "0x1234", "0x0042", kNone64)}},
        {"a new address for the device", {}, 0x0042, 0x0077, 1,
         {Node(0, "Auto-registered 0", "0x1234", kNone16, Hex64(coordinator)),
          Node(1, "Auto-registered 1", "0x1234", "0x0077", kNone64)}},
        {"the device known by that address", {ShortData(kPan, 0xFFFF, 0x0042)}, 0x0042, 0x0042, 0,
         {Node(0, "Auto-registered 0", "0x1234", "0x0042", kNone64),
          Node(1, "Auto-registered 1", "0x1234", kNone16, Hex64(coordinator))}},
        // A refused association assigns no address: nothing is known to key a node by.
        {"no address assigned", {}, 0x0042, 0xFFFF, -1,
         {Node(0, "Auto-registered 0", "0x1234", kNone16, Hex64(coordinator))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts from an empty book so its ids begin at 0; Notices() below drops the
        // notices of the before frames.
        Book().Reset(true);
        for (const std::vector<uint8_t>& frame : c.before)
            Receive(frame);
        Book().Notices();
        Decoded d = Receive(AssociationResponseToShort(kPan, c.device, coordinator, c.assigned));
        EXPECT_EQ(d.data.nodeIdsChanged, 1);
        EXPECT_EQ(d.data.dstNodeId, c.destinationId);
        EXPECT_EQ(Book().Nodes(), c.nodes);
        for (const BookEntry& notice : Book().Notices())
            EXPECT_NE(notice.type, 3u) << "a node was removed";
    }
}

TEST_F(TolvaneBookTest, AssociationResponseWithoutPanIdRegistersNoNode)
{
    const uint64_t device = Ext(0xD), coordinator = Ext(0xC);
    // With PAN id 0xFFFF no node is made and nodeIdsChanged stays 0, yet both extended addresses
    // are announced.
    Decoded d = Receive(AssociationResponse(0xFFFF, device, coordinator, 0x0007));
    EXPECT_EQ(d.data.nodeIdsChanged, 0);
    EXPECT_EQ(d.data.noticesWaiting, 1);
    EXPECT_TRUE(Book().Nodes().empty());
    // The broadcast PAN id enters the seen set without a notice of its own.
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Seen(kNone16, kNone16, Hex64(device)),
                                      Seen(kNone16, kNone16, Hex64(coordinator))}));
}

TEST_F(TolvaneBookTest, FilledInNodeRemovesItsLaterDuplicate)
{
    Receive(ShortData(kPan, 0xFFFF, 0x0042)); // node 0: short address only
    Receive(ExtendedData(kPan, 0xFFFF, Ext(0xE))); // node 1: extended address only
    Book().Notices();
    // The association response shows both to be one node.
    Receive(AssociationResponse(kPan, Ext(0xE), Ext(0xC), 0x0042));
    // Node 0 matches the device by short address and takes Ext(0xE). Node 1, which held that
    // extended address, is removed. The coordinator got id 2, so ids are not reused, and it now
    // sits at index 1.
    EXPECT_EQ(Book().Nodes(),
              (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", "0x0042", Hex64(Ext(0xE))),
                                      Node(1, "Auto-registered 2", "0x1234", kNone16, Hex64(Ext(0xC)))}));
    // The coordinator's notice keeps index 2 from when it was added, before the removal; the
    // removal notice is queued last.
    EXPECT_EQ(Book().Notices(),
              (std::vector<BookEntry>{Notice(1, 2, 2, "Auto-registered 2", "0x1234", kNone16, Hex64(Ext(0xC))),
                                      Notice(2, 0, 0, "Auto-registered 0", "0x1234", "0x0042", Hex64(Ext(0xE))),
                                      Removed(1, 1)}));
}

TEST_F(TolvaneBookTest, ExtendedMatchFillsInTheShortAddress)
{
    Receive(ExtendedData(kPan, 0xFFFF, Ext(1)));
    Book().Notices();
    // The same node, now seen with its short address in an association response as device.
    Decoded d = Receive(AssociationResponse(kPan, Ext(1), Ext(0xC), 0x0099));
    // The device matches node 0 by extended address and takes the assigned 0x0099; its name and
    // PAN id stay.
    EXPECT_EQ(d.data.dstNodeId, 0);
    EXPECT_EQ(Book().Nodes()[0], Node(0, "Auto-registered 0", "0x1234", "0x0099", Hex64(Ext(1))));
}

TEST_F(TolvaneBookTest, UnknownExtendedAddressMakesNoNode)
{
    // An all-ones extended source gets no id and no node, on the first frame or on the repeat.
    Decoded d = Receive(ExtendedData(kPan, 0xFFFF, ~uint64_t{0}));
    EXPECT_EQ(d.data.srcNodeId, -1);
    EXPECT_EQ(d.data.nodeIdsChanged, 0);
    Receive(ExtendedData(kPan, 0xFFFF, ~uint64_t{0}));
    EXPECT_TRUE(Book().Nodes().empty());
}

TEST_F(TolvaneBookTest, SetNodeAdrBAddsAndOverwrites)
{
    const std::string ext = Hex64(Ext(5));
    // SetNode returns 1 both when it adds and when it overwrites; a new node queues a kind-1
    // notice.
    EXPECT_EQ(Book().SetNode("Kitchen", "0x1234", "0x0005", ext), 1);
    EXPECT_EQ(Book().Notices(), (std::vector<BookEntry>{Notice(1, 0, 0, "Kitchen", "0x1234", "0x0005", ext)}));

    // By extended address: an unknown short address keeps the node's.
    EXPECT_EQ(Book().SetNode("Lamp", "0x4321", "0xFFFF", ext), 1);
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Lamp", "0x4321", "0x0005", ext)}));
    // An overwrite queues a kind-2 notice with the merged values.
    EXPECT_EQ(Book().Notices(), (std::vector<BookEntry>{Notice(2, 0, 0, "Lamp", "0x4321", "0x0005", ext)}));

    // By PAN id and short address: renamed, the extended address stays.
    EXPECT_EQ(Book().SetNode("Hall", "0x4321", "0x0005", kNone64), 1);
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Hall", "0x4321", "0x0005", ext)}));
}

TEST_F(TolvaneBookTest, NameSliceKeepsTwentyNineCharacters)
{
    Book().SetNode("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "0x0001", "0x0002", kNone64);
    // 30 characters go in and the first 29 are kept.
    EXPECT_EQ(Book().Nodes()[0].name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
}

TEST_F(TolvaneBookTest, AddressTextsWithoutDigitsReadAsZero)
{
    // Three texts without hex digits: each field reads as zero.
    Book().SetNode("Zero", "none", "", "0x");
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Zero", "0x0000", "0x0000", "0x0000000000000000")}));
}

TEST_F(TolvaneBookTest, NamesGivenToExtendedAddressesOutliveAClear)
{
    const std::string named = Hex64(Ext(1));
    Book().SetNode("Thermostat", "0x1234", "0x0010", named);
    Book().SetNode("Thermostat", "0xFFFF", "0xFFFF", named); // matched by extended address: remembered
    Receive(ExtendedData(kPan, 0xFFFF, Ext(2)));              // a new node's name is not remembered
    Book().removeAll();
    Book().Notices();

    // After the clear, ids and automatic names restart. Ext(2) becomes Auto-registered 0, while
    // Ext(1) gets back its remembered name even though a frame registered it.
    Receive(ExtendedData(kPan, 0xFFFF, Ext(2)));
    Receive(ExtendedData(kPan, 0xFFFF, Ext(1)));
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", kNone16, Hex64(Ext(2))),
                                                      Node(1, "Thermostat", "0x1234", kNone16, named)}));
}

TEST_F(TolvaneBookTest, ClearRestartsIdsAndAutomaticNames)
{
    Receive(ShortData(kPan, 0x0002, 0x0001));
    Book().removeAll();
    Book().Notices();
    // Ids 0 and 1 were used before the clear, yet the new source gets id 0 again.
    Decoded d = Receive(ShortData(kPan, 0xFFFF, 0x0003));
    EXPECT_EQ(d.data.srcNodeId, 0);
    EXPECT_EQ(Book().Nodes(), (std::vector<BookEntry>{Node(0, "Auto-registered 0", "0x1234", "0x0003", kNone64)}));
}

TEST_F(TolvaneBookTest, GetNodeAdrBOutOfRangeLeavesTheRecord)
{
    Book().SetNode("One", "0x0001", "0x0001", kNone64);
    ADDR_BOOK_REC rec = Book().Record();
    // Marker values: each refused call below must leave all of them in place.
    rec.type = 77;
    rec.index = 88;
    std::memset(rec.text, 'q', kNodeTextSize);
    // Only index 0 exists, so 1 and -1 fail with 0, as does a null record.
    EXPECT_EQ(Book().getNodeAdrB(1, &rec), 0);
    EXPECT_EQ(Book().getNodeAdrB(-1, &rec), 0);
    EXPECT_EQ(rec.type, 77u);
    EXPECT_EQ(rec.index, 88);
    EXPECT_EQ(rec.text[0], 'q');
    EXPECT_EQ(rec.text[kNodeTextSize - 1], 'q');
    EXPECT_EQ(Book().getNodeAdrB(0, nullptr), 0);
}

TEST_F(TolvaneBookTest, GetPendingRecWithoutBufferKeepsTheNotice)
{
    Book().SetNode("One", "0x0001", "0x0001", kNone64);
    ADDR_BOOK_REC rec{};
    // A zero-initialised record is refused like a null one, and the notice stays queued for
    // Notices().
    EXPECT_EQ(Book().getPendingRec(&rec), 0);
    EXPECT_EQ(Book().getPendingRec(nullptr), 0);
    EXPECT_EQ(Book().Notices().size(), 1u);
}

TEST_F(TolvaneBookTest, RemoveAndMoveNodes)
{
    for (const char* name : {"A", "B", "C", "D"})
        Book().SetNode(name, "0x0001", Hex16(static_cast<uint16_t>(name[0])), kNone64);
    Book().Notices();
    // Node names in list order, "ABCD" at the start.
    auto names = [] {
        std::string all;
        for (const BookEntry& node : Book().Nodes())
            all += node.name;
        return all;
    };
    // Moves off either end or outside 0..3 return 0 and change nothing. moveDown(0) swaps the
    // first two nodes and moveUp(3) swaps the last two.
    EXPECT_EQ(Book().moveDown(3), 0);
    EXPECT_EQ(Book().moveDown(-1), 0);
    EXPECT_EQ(Book().moveUp(0), 0);
    EXPECT_EQ(Book().moveUp(4), 0);
    EXPECT_EQ(Book().moveDown(0), 1);
    EXPECT_EQ(names(), "BACD");
    EXPECT_EQ(Book().moveUp(3), 1);
    EXPECT_EQ(names(), "BADC");

    // removeNode returns nonzero even for -1, which removes nothing, and for 99, which removes the
    // last node.
    EXPECT_NE(Book().removeNode(-1), 0);
    EXPECT_EQ(names(), "BADC");
    EXPECT_NE(Book().removeNode(99), 0); // past the end: the last node
    EXPECT_EQ(names(), "BAD");
    EXPECT_NE(Book().removeNode(1), 0);
    EXPECT_EQ(names(), "BD");
    // Neither the moves nor removeNode queued a notice.
    EXPECT_TRUE(Book().Notices().empty());
    Book().removeAll();
    // On an empty book removeNode still returns nonzero.
    EXPECT_NE(Book().removeNode(0), 0);
    EXPECT_TRUE(Book().Nodes().empty());
}

TEST_F(TolvaneBookTest, InvalidLengthLeavesTheCallersNodeFields)
{
    // The caller's node fields are set to markers. A length of 3 fails with PARSE_INVALID_LENGTH,
    // and they come back unchanged.
    PARSED_DATA before{};
    before.nodeIdsChanged = 3;
    before.srcNodeId = 4;
    before.dstNodeId = 5;
    before.noticesWaiting = 6;
    auto record = MakeMacRecord(2, 0, {0x02, 0x00}, 0xC0, 0x80);
    Decoded d = Tolvane().Decode(record, 3, 4096, 1.0, &before);
    EXPECT_EQ(d.data.status, PARSE_INVALID_LENGTH);
    EXPECT_EQ(d.data.nodeIdsChanged, 3);
    EXPECT_EQ(d.data.srcNodeId, 4);
    EXPECT_EQ(d.data.dstNodeId, 5);
    EXPECT_EQ(d.data.noticesWaiting, 6);
}

TEST_F(TolvaneBookTest, SetAddrBookAutoRegisterReturnsItsArgument)
{
    EXPECT_EQ(Book().setAutoRegister(1), 1);
    EXPECT_EQ(Book().setAutoRegister(0), 0);
}

} // namespace
