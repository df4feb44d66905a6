// The generic decoder through the real boundary: Halyard.so loaded with dlopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/GenericRecord.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/support/RadioCase.h"

using testsupport::Decoded;
using testsupport::MakeGenericRecord;
using testsupport::DumpedBytes;
using testsupport::MakeRecordWithLength;
using testsupport::PluginUnderTest;

namespace {

// The tables below give chip 0 32 ticks per microsecond and whole-dB RSSI at offset 72: 0xA0 is
// -96, which gives -168.
constexpr int kDefaultChip = 0;

PluginUnderTest& Halyard()
{
    // The plug-in is loaded once on first use and kept for the run. All tests share its chip
    // setting and its record of earlier packets, which the time distances depend on.
    static PluginUnderTest plugin(HALYARD_PATH);
    return plugin;
}

Decoded DecodeWithChip(int chip, const std::vector<uint8_t>& record, int captured,
                       int capacity = 4096, double multiplier = 1.0,
                       const PARSED_DATA* before = nullptr)
{
    // The chip is set on every call because the setting outlasts the call and other tests change
    // it.
    Halyard().setChipType(chip);
    return Halyard().Decode(record, captured, capacity, multiplier, before);
}

int CapturedFromDevice(const std::vector<uint8_t>& record)
{
    // The device count is 10 plus the record's declared length. A 6-byte payload declares 8, the
    // payload plus the RSSI and status bytes, and so gives 18.
    return 10 + ReadRawPacketHeader(record.data()).length;
}

// RSSI (7) comes before LQI (6). kNoDumpOrder leaves out the hex dump (4) and the character dump
// (5), as for a frame of only its two status bytes.
const std::vector<int32_t> kNormalOrder = {0, 1, 2, 3, 4, 5, 7, 6, 8};
const std::vector<int32_t> kNoDumpOrder = {0, 1, 2, 3, 7, 6, 8};

} // namespace

TEST(HalyardExports, SettersReturnTheirArgument)
{
    EXPECT_EQ(Halyard().setPacketLength(1234), 1234);
    EXPECT_EQ(Halyard().setProtocolVersion(3), 3);
    EXPECT_EQ(Halyard().setProtocolVersion(0), 0);
    // The last call below restores kDefaultChip after this chip change.
    EXPECT_EQ(Halyard().setChipType(0x6F86), 0x6F86);
    EXPECT_EQ(Halyard().setChipType(kDefaultChip), kDefaultChip);
}

TEST(HalyardFields, OrderAndTextsOfANormalFrame)
{
    const std::vector<uint8_t> payload = {'H', 'i', 0x09, 0x00, 0x80, '~'};
    auto record = MakeGenericRecord(1, 48000, payload, 0xD8, 0x9A, 64);
    Decoded d = DecodeWithChip(kDefaultChip, record, CapturedFromDevice(record));

    // The hex dump puts three bytes on a line, as "48 69 09\n00 80 7E" shows.
    EXPECT_EQ(d.Ids(), kNormalOrder);
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {0, "1"},
        {1, "+0\n=0"},
        {2, "+0\n=0"},
        {3, "8"},
        {4, "48 69 09\n00 80 7E"},
        {5, "Hi\xAF\n**~"},
        {7, "-112"}, // 0xD8 is -40, whole dB, offset 72
        {6, "26"},   // 0x9A & 0x7F
        {8, "OK"},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(d.Text(id), text) << "field " << id;

    EXPECT_EQ(d.data.packetNumber, 1u);
    // 48000 ticks at 32 ticks per microsecond are 1500 us.
    EXPECT_EQ(d.data.time, 1500u);
    EXPECT_EQ(d.data.status, PARSE_OK);
    EXPECT_EQ(d.data.fieldCount, 9);
    // Six payload bytes plus the RSSI and status bytes.
    EXPECT_EQ(d.data.frameLength, 8);
    EXPECT_EQ(d.data.rssi, -112);
    EXPECT_EQ(d.data.crcOk, 1);
    // On chip 0 correlation stays 0 even though the status byte is 0x9A. Only the chips with
    // infoFlags 0x13 in the radio table report it.
    EXPECT_EQ(d.data.correlation, 0);
    // The length cases add 0x04 to this value when the frame is clipped or the capture count is
    // not positive.
    EXPECT_EQ(d.data.infoFlags, 0x11);
    EXPECT_EQ(d.data.frameClass, 0);
    EXPECT_EQ(d.data.indent, 0);
    EXPECT_EQ(d.data.noticesWaiting, 0);

    // The same cost rule as the Fennet frames: 8 bytes, plus the text, plus one.
    int32_t expectedBytes = 0;
    for (const auto& f : d.fields)
        expectedBytes += 8 + static_cast<int32_t>(f.text.size()) + 1;
    EXPECT_EQ(d.data.bytesUsed, expectedBytes);
}

TEST(HalyardFields, NodeFieldsAreLeftToTheCaller)
{
    // Each value set here comes back unchanged, because the decoder writes none of these members.
    PARSED_DATA before{};
    before.nodeIdsChanged = 4;
    before.srcNodeId = 5;
    before.dstNodeId = 6;
    before.indexed = 1;
    before.reserved = 0xABCD;
    auto record = MakeGenericRecord(3, 0, {1, 2, 3}, 0x10, 0x80);
    Decoded d = DecodeWithChip(kDefaultChip, record, CapturedFromDevice(record), 4096, 1.0, &before);
    EXPECT_EQ(d.data.nodeIdsChanged, 4);
    EXPECT_EQ(d.data.srcNodeId, 5);
    EXPECT_EQ(d.data.dstNodeId, 6);
    EXPECT_EQ(d.data.indexed, 1);
    EXPECT_EQ(d.data.reserved, 0xABCDu);
}

namespace {

struct DivisorCase {
    int chip;
    uint64_t divisor;
};

void PrintTo(const DivisorCase& c, std::ostream* os)
{
    *os << "chip 0x" << std::hex << c.chip;
}

class HalyardDivisor : public ::testing::TestWithParam<DivisorCase> {};

} // namespace

TEST_P(HalyardDivisor, TicksPerMicrosecond)
{
    const DivisorCase& c = GetParam();
    // 19968017 divides to 768000, 832000 and 624000 by 26, 24 and 32, with the 17 dropped in each
    // case.
    const uint64_t ticks = 26ull * 24 * 32 * 1000 + 17;
    auto record = MakeGenericRecord(1, ticks, {0x55}, 0, 0x80);
    Decoded d = DecodeWithChip(c.chip, record, CapturedFromDevice(record));
    EXPECT_EQ(d.data.time, ticks / c.divisor);
}

// Unlike the Fennet plug-in, 0x3A02 and 0x3B92 divide by 24 here. The names use the chip in
// decimal, e.g. chip_0.
INSTANTIATE_TEST_SUITE_P(
    Chips, HalyardDivisor,
    ::testing::Values(DivisorCase{0x6F1C, 26}, DivisorCase{0x3A1E, 26}, DivisorCase{0x0E61, 26},
                      DivisorCase{0x6F1D, 24}, DivisorCase{0x3A1F, 24}, DivisorCase{0x3A02, 24},
                      DivisorCase{0x3A0B, 24}, DivisorCase{0x3A0C, 24}, DivisorCase{0x3A5C, 24},
                      DivisorCase{0x3B92, 24}, DivisorCase{0x3BC6, 24}, DivisorCase{0x6F48, 24},
                      DivisorCase{0x6F86, 32}, DivisorCase{0x6FB3, 32}, DivisorCase{0x6E7A, 32},
                      DivisorCase{0, 32}, DivisorCase{0x3B94, 32}),
    [](const auto& info) { return "chip_" + std::to_string(info.param.chip); });

TEST(HalyardTime, SplitTimeStampChip)
{
    // High part 1 (x 5000 ticks) and low part 16: 5016 ticks, 156 us at 32 ticks/us.
    auto record = MakeGenericRecord(1, 65552, {0x01}, 0, 0x80);
    EXPECT_EQ(DecodeWithChip(0x6FB2, record, CapturedFromDevice(record)).data.time, 156u);
    // 0x6FB3 does not split its time stamp: 65552 / 32 is 2048.
    EXPECT_EQ(DecodeWithChip(0x6FB3, record, CapturedFromDevice(record)).data.time, 65552u / 32);
}

TEST(HalyardTime, DistancesAndClockMultiplier)
{
    struct Step {
        uint32_t number;
        uint64_t ticks;
        double multiplier;
        const char* us;
        const char* ms;
        uint64_t time;
    };
    // Step 3: 1616000 / 32 is 50500, and doubled that is 101000. This equals step 2, giving +0,
    // and is 100000 past step 1's 1000 us. Step 4 at 500 us lies before the first packet, and its
    // texts fix what the decoder reports then.
    const Step steps[] = {
        {1, 32000, 1.0, "+0\n=0", "+0\n=0", 1000},
        {2, 3232000, 1.0, "+100000\n=100000", "+100\n=100", 101000},
        {3, 1616000, 2.0, "+0\n=100000", "+0\n=100", 101000}, // 50500 x 2
        {4, 16000, 1.0, "+500\n=0", "+0\n=0", 500},           // below the first time
    };
    for (const Step& s : steps) {
        // Failures are labelled with the step's packet number.
        SCOPED_TRACE(s.number);
        auto record = MakeGenericRecord(s.number, s.ticks, {0xAA, 0xBB}, 0, 0x80);
        Decoded d = DecodeWithChip(kDefaultChip, record, CapturedFromDevice(record), 4096, s.multiplier);
        EXPECT_EQ(d.Text(1), s.us);
        EXPECT_EQ(d.Text(2), s.ms);
        EXPECT_EQ(d.data.time, s.time);
    }
}

TEST(HalyardTime, MultiplierThatIsNoNumberDoesNotTrap)
{
    auto record = MakeGenericRecord(1, 32000, {0x01}, 0, 0x80);
    // A NaN multiplier still leaves PARSE_OK. The time then reads as the value with only the top
    // bit set.
    Decoded d = DecodeWithChip(kDefaultChip, record, CapturedFromDevice(record), 4096, std::nan(""));
    EXPECT_EQ(d.data.status, PARSE_OK);
    EXPECT_EQ(d.data.time, 0x8000000000000000ull);
}

namespace {

using testsupport::RadioCase;

class HalyardRadio : public ::testing::TestWithParam<RadioCase> {};

} // namespace

TEST_P(HalyardRadio, StatusBytes)
{
    const RadioCase& c = GetParam();
    // Packet 5, time 0, four payload bytes, and the case's two status bytes.
    auto record = MakeGenericRecord(5, 0, {1, 2, 3, 4}, c.rssiByte, c.statusByte);
    Decoded d = DecodeWithChip(c.chip, record, CapturedFromDevice(record));
    EXPECT_EQ(d.data.status, PARSE_OK);
    // For half-dB chips the signed byte is halved toward zero, then 72 is subtracted: 0xA0 gives
    // -48 and then -120, 0x81 gives -63 and then -135, and 0xFF gives 0 and then -72. Whole-dB
    // chips subtract 102 or 72 from the signed byte. The LQI chips subtract 73 (0x6F86/87/89), 45
    // (0x6E7A/7B) or 76 (0x6F48).
    EXPECT_EQ(d.data.rssi, c.rssi);
    EXPECT_EQ(d.Text(7), std::to_string(c.rssi));
    // Where correlation is 0, the LQI text is the status byte & 0x7F: 0x85 gives 5 and 0x7F gives
    // 127. The other chips clamp the LQI to 0..255.
    EXPECT_EQ(d.Text(6), c.lqi);
    // On the 0x13 chips this is the status byte & 0x7F: 0xD5 gives 0x55, 0xFF gives 0x7F and 0xA0
    // gives 0x20.
    EXPECT_EQ(d.data.correlation, c.correlation);
    EXPECT_EQ(d.data.infoFlags, c.infoFlags);
    // CRC follows the status byte's high bit: 0x80 and 0x85 read OK, while 0x7F, 0x01 and 0x00
    // read ERR.
    EXPECT_EQ(d.Text(8), c.crc);
    EXPECT_EQ(d.data.crcOk, std::string(c.crc) == "OK" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Chips, HalyardRadio,
    ::testing::Values(
        // Half dB, offset 72.
        RadioCase{"half_db_3A1E", 0x3A1E, 0xA0, 0x85, -120, "5", 0, 0x11, "OK"},
        RadioCase{"half_db_raw_FF", 0x6F1C, 0xFF, 0x85, -72, "5", 0, 0x11, "OK"},
        RadioCase{"half_db_raw_81", 0x6FB6, 0x81, 0x85, -135, "5", 0, 0x11, "OK"},
        RadioCase{"half_db_positive", 0x0E61, 0x21, 0x7F, 16 - 72, "127", 0, 0x11, "ERR"},
        RadioCase{"half_db_3A02", 0x3A02, 0xA0, 0x80, -120, "0", 0, 0x11, "OK"},
        RadioCase{"half_db_3A0B", 0x3A0B, 0xA0, 0x80, -120, "0", 0, 0x11, "OK"},
        RadioCase{"half_db_3A0C", 0x3A0C, 0xA0, 0x80, -120, "0", 0, 0x11, "OK"},
        RadioCase{"half_db_3A1F", 0x3A1F, 0xA0, 0x80, -120, "0", 0, 0x11, "OK"},
        RadioCase{"half_db_6F1D", 0x6F1D, 0xA0, 0x80, -120, "0", 0, 0x11, "OK"},
        // Whole dB exceptions: offset 102, or 72 for the last three.
        RadioCase{"whole_db_3A5C", 0x3A5C, 0xA0, 0x80, -198, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3A5D", 0x3A5D, 0xA0, 0x80, -198, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3A5F", 0x3A5F, 0xA0, 0x80, -198, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3B90", 0x3B90, 0xA0, 0x80, -198, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3B91", 0x3B91, 0xA0, 0x80, -198, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3B92", 0x3B92, 0xA0, 0x80, -168, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3B93", 0x3B93, 0xA0, 0x80, -168, "0", 0, 0x11, "OK"},
        RadioCase{"whole_db_3BC6", 0x3BC6, 0xA0, 0x80, -168, "0", 0, 0x11, "OK"},
        // Next to the sets: neither half nor whole dB by exception.
        RadioCase{"plain_3A5E", 0x3A5E, 0xA0, 0x80, -168, "0", 0, 0x11, "OK"},
        RadioCase{"default_chip", 0, 0xA0, 0x00, -168, "0", 0, 0x11, "ERR"},
        // LQI from RSSI; the status byte carries correlation.
        RadioCase{"lqi_6F86", 0x6F86, 33, 0xD5, -40, "123", 0x55, 0x13, "OK"},
        RadioCase{"lqi_6F87_low_end", 0x6F87, 0xF2, 0x01, -87, "0", 1, 0x13, "ERR"},
        RadioCase{"lqi_6F89_high_end", 0x6F89, 83, 0xFF, 10, "255", 0x7F, 0x13, "OK"},
        RadioCase{"lqi_6F86_above_range", 0x6F86, 93, 0x80, 20, "255", 0, 0x13, "OK"},
        RadioCase{"lqi_6F86_below_range", 0x6F86, 0xE5, 0x80, -100, "0", 0, 0x13, "OK"},
        RadioCase{"lqi_6E7A", 0x6E7A, 0, 0xA0, -45, "107", 0x20, 0x13, "OK"},
        RadioCase{"lqi_6E7B", 0x6E7B, 0, 0xA0, -45, "107", 0x20, 0x13, "OK"},
        RadioCase{"lqi_6F48", 0x6F48, 0, 0x80, -76, "32", 0, 0x13, "OK"},
        // Far below the range: -145 dBm is LQI 0, not a wrapped byte.
        RadioCase{"lqi_6E7A_far_below_range", 0x6E7A, 0x9C, 0x80, -145, "0", 0, 0x13, "OK"},
        RadioCase{"lqi_6F86_weakest_byte", 0x6F86, 0x80, 0x80, -201, "0", 0, 0x13, "OK"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct LengthCase {
    const char* name;
    // The declared length N counts the RSSI and status bytes, so the dump shows N - 2 bytes.
    uint16_t declared;   // N of the record
    size_t bytesPresent; // frame bytes the record holds
    int captured;
    int32_t status;
    int infoFlags;
    std::vector<int32_t> ids;
    int payloadDumped; // payload bytes in the hex dump, -1 none
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class HalyardLength : public ::testing::TestWithParam<LengthCase> {};

} // namespace

TEST_P(HalyardLength, LengthRules)
{
    const LengthCase& c = GetParam();
    PARSED_DATA before{};
    before.rssi = 77;
    before.crcOk = 5;
    before.correlation = 9;
    before.noticesWaiting = 3;
    auto record = MakeRecordWithLength(2, 0, c.declared, c.bytesPresent);
    // At 16384 bytes of room, no case here runs out of field space.
    Decoded d = DecodeWithChip(kDefaultChip, record, c.captured, 16384, 1.0, &before);

    EXPECT_EQ(d.data.status, c.status);
    EXPECT_EQ(d.data.infoFlags, c.infoFlags);
    // frameLength and field 3 keep the declared length even when the frame is clipped to fewer
    // bytes.
    EXPECT_EQ(d.data.frameLength, c.declared);
    EXPECT_EQ(d.Text(3), std::to_string(c.declared));
    EXPECT_EQ(d.Ids(), c.ids);
    EXPECT_EQ(d.data.fieldCount, c.ids.size());
    if (c.payloadDumped >= 0) {
        EXPECT_EQ(DumpedBytes(d.Text(4)), c.payloadDumped);
    }
    // In the invalid cases only fields 0 to 3 are written before decoding stops.
    if (c.status == PARSE_INVALID_LENGTH) {
        // Decoding stopped before the status bytes: the caller's values stay.
        EXPECT_EQ(d.data.rssi, 77);
        EXPECT_EQ(d.data.crcOk, 5);
        EXPECT_EQ(d.data.correlation, 9);
        EXPECT_EQ(d.data.noticesWaiting, 3);
    } else {
        EXPECT_EQ(d.data.noticesWaiting, 0);
    }
}

// A declared 22 against a capture of 20 is within two bytes, so it is kept whole: 20 bytes dumped,
// flags 0x11. A declared 23 is clipped to 20 bytes, 18 are dumped, and 0x04 is added. 2048 is the
// longest accepted length, but 65535 clipped to 100 passes and dumps 98.
INSTANTIATE_TEST_SUITE_P(
    Rules, HalyardLength,
    ::testing::Values(
        LengthCase{"two_bytes_no_dumps", 2, 2, 12, PARSE_OK, 0x11, kNoDumpOrder, -1},
        LengthCase{"complete", 20, 20, 30, PARSE_OK, 0x11, kNormalOrder, 18},
        // Clipped to what arrived; the length field keeps the declared 20.
        LengthCase{"clipped_to_captured", 20, 5, 5, PARSE_OK, 0x15, kNormalOrder, 3},
        LengthCase{"captured_unknown", 20, 20, 0, PARSE_OK, 0x15, kNormalOrder, 18},
        // Up to two bytes beyond the captured length are still the frame's.
        LengthCase{"captured_plus_two", 22, 22, 20, PARSE_OK, 0x11, kNormalOrder, 20},
        LengthCase{"captured_plus_three", 23, 20, 20, PARSE_OK, 0x15, kNormalOrder, 18},
        LengthCase{"one_byte", 1, 1, 11, PARSE_INVALID_LENGTH, 0x11, {0, 1, 2, 3}, -1},
        LengthCase{"zero_bytes", 0, 0, 10, PARSE_INVALID_LENGTH, 0x11, {0, 1, 2, 3}, -1},
        LengthCase{"clipped_below_two", 300, 1, 1, PARSE_INVALID_LENGTH, 0x15, {0, 1, 2, 3}, -1},
        LengthCase{"negative_captured", 40, 0, -1, PARSE_INVALID_LENGTH, 0x15, {0, 1, 2, 3}, -1},
        LengthCase{"longest", 2048, 2048, 2058, PARSE_OK, 0x11, kNormalOrder, 2046},
        LengthCase{"too_long", 2049, 0, 2059, PARSE_INVALID_LENGTH, 0x11, {0, 1, 2, 3}, -1},
        LengthCase{"too_long_unknown_capture", 65535, 0, 0, PARSE_INVALID_LENGTH, 0x15,
                   {0, 1, 2, 3}, -1},
        LengthCase{"too_long_clipped_into_range", 65535, 100, 100, PARSE_OK, 0x15, kNormalOrder, 98}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HalyardCapacity, ExactFitAndOneByteShort)
{
    // 40 bytes of 'A'. The RSSI byte 0xC0 is -64, and minus 72 on chip 0 that gives -136.
    auto record = MakeGenericRecord(1, 0, std::vector<uint8_t>(40, 0x41), 0xC0, 0x80);
    const int captured = CapturedFromDevice(record);
    Decoded full = DecodeWithChip(kDefaultChip, record, captured, 8192);
    ASSERT_EQ(full.data.status, PARSE_OK);
    const int32_t needed = full.data.bytesUsed;

    Decoded exact = DecodeWithChip(kDefaultChip, record, captured, needed);
    EXPECT_EQ(exact.data.status, PARSE_OK);
    EXPECT_EQ(exact.fields, full.fields);
    EXPECT_EQ(exact.data.fieldCount, 9);

    Decoded shortBy1 = DecodeWithChip(kDefaultChip, record, captured, needed - 1);
    EXPECT_EQ(shortBy1.data.status, PARSE_FIELD_BUFFER_FULL);
    EXPECT_EQ(shortBy1.data.fieldCount, 9);
    EXPECT_EQ(shortBy1.data.bytesUsed, needed);
    // The field left out is the last one, 8, the CRC text.
    ASSERT_EQ(shortBy1.fields.size(), 8u);
    EXPECT_TRUE(std::equal(shortBy1.fields.begin(), shortBy1.fields.end(), full.fields.begin()));
    // Decoding went on: the status bytes were still read.
    EXPECT_EQ(shortBy1.data.crcOk, 1);
    EXPECT_EQ(shortBy1.data.rssi, -136);
}

TEST(HalyardCapacity, LaterFieldsFailOnceOneDidNot)
{
    auto record = MakeGenericRecord(1, 0, std::vector<uint8_t>(100, 0x41), 0xC0, 0x80);
    const int captured = CapturedFromDevice(record);
    Decoded full = DecodeWithChip(kDefaultChip, record, captured, 8192);
    int32_t throughLength = 0;
    // The cost of fields 0 to 3, the ones before the hex dump.
    for (int i = 0; i < 4; ++i)
        throughLength += 8 + static_cast<int32_t>(full.fields[i].text.size()) + 1;

    // Room for the short fields after the dump, but not for the dump itself.
    Decoded d = DecodeWithChip(kDefaultChip, record, captured, throughLength + 40);
    EXPECT_EQ(d.data.status, PARSE_FIELD_BUFFER_FULL);
    // Once the dump fails, fields 7, 6 and 8 are skipped even though they would fit.
    EXPECT_EQ(d.Ids(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(d.data.fieldCount, 9);
    // bytesUsed still reports what the whole decode needs.
    EXPECT_EQ(d.data.bytesUsed, full.data.bytesUsed);

    // With no room at all, no field is written, yet fieldCount still counts all nine.
    Decoded none = DecodeWithChip(kDefaultChip, record, captured, 0);
    EXPECT_EQ(none.data.status, PARSE_FIELD_BUFFER_FULL);
    EXPECT_TRUE(none.fields.empty());
    EXPECT_EQ(none.data.fieldCount, 9);
}

TEST(HalyardCapacity, InvalidLengthWinsOverFullBuffer)
{
    auto record = MakeRecordWithLength(1, 0, 1, 1);
    // Declared length 1, captured 11, no field room: the length error is reported, and fieldCount
    // 4 counts fields 0 to 3.
    Decoded d = DecodeWithChip(kDefaultChip, record, 11, 0);
    EXPECT_EQ(d.data.status, PARSE_INVALID_LENGTH);
    EXPECT_EQ(d.data.fieldCount, 4);
}
