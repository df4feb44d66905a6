/*
 * Turns one network-layer payload into display fields through writer_. It reads the control byte
 * and the counter, then the profile id and vendor id where the frame type has them. Unsecured
 * command frames are dispatched by command id through kCommands to a Parse method. Each Parse
 * method takes the position after the previous field and returns the position after its own, so
 * they chain into shared node-description blocks.
 */
#include "plugin/tolvane/NwkDecoder.h"

#include "plugin/frame/TextWriter.h"
#include "plugin/tolvane/TolvaneField.h"

namespace {

constexpr int kFrameTypeStandardData = 1;
constexpr int kFrameTypeCommand = 2;
constexpr int kFrameTypeVendorData = 3;

// Both tables have four rows and are indexed by 2-bit fields, so no index can fall outside them.
const char* const kFrameTypeNames[4] = {"RESV ", "SDATA", "CMD  ", "VDATA"};
const char* const kChannelNames[4] = {"NONE", "CH15", "CH20", "CH25"};

} // namespace

// Row index = command id; row 0 also stands for every id without a row.
const NwkDecoder::Command NwkDecoder::kCommands[9] = {
    {"Reserved", nullptr},
    {"Discovery\nrequest", &NwkDecoder::ParseDiscoveryRequest},
    {"Discovery\nresponse", &NwkDecoder::ParseDiscoveryResponse},
    {"Pair\nrequest", &NwkDecoder::ParsePairRequest},
    {"Pair\nrepsonse", &NwkDecoder::ParsePairResponse},
    {"Unpair\nrequest", &NwkDecoder::ParseUnpairRequest},
    {"Key seed", &NwkDecoder::ParseKeySeed},
    {"Ping\nrequest", &NwkDecoder::ParsePing},
    {"Ping\nresponse", &NwkDecoder::ParsePing},
};

NwkDecoder::NwkDecoder(FieldAppender& appender, PARSED_DATA& out, const uint8_t* payload, int length)
    : out_(out), writer_(appender, BoundedBytes(payload, length))
{
}

void NwkDecoder::DecodeNwkFrame()
{
    out_.frameClass = 4;
    const BoundedBytes& bytes = writer_.Bytes();
    if (!bytes.Holds(0, 1))
        return;
    // Example: control 0x46 gives frame type 2 (command), secured 1, digit 0 from bits 3-4 and
    // channel row 1, which shows as "CMD    1   0  CH15".
    const uint8_t control = bytes.U8(0);
    const int frameType = control & 3;
    const bool secured = (control >> 2 & 1) != 0;
    char text[64];
    TextWriter fcf(text, sizeof text);
    fcf.Put(kFrameTypeNames[frameType]).Put("  ").Put(secured ? '1' : '0').Put("   ");
    fcf.Put(static_cast<char>('0' + (control >> 3 & 3))).Put("  ").Put(kChannelNames[control >> 6]);
    writer_.Text(FI_NWK_FCF, fcf.View());
    // The 4-byte counter starts at offset 1, and the returned position, 5, is where the next field
    // starts.
    int pos = writer_.Value(FI_NWK_COUNTER, 1, 4, kHex8Value);
    if (frameType == kFrameTypeStandardData || frameType == kFrameTypeVendorData)
        pos = writer_.Value(FI_NWK_PID, pos, 1, kHex2Value);
    if (frameType == kFrameTypeVendorData)
        pos = writer_.Value(FI_NWK_VID, pos, 2, kHexValue);
    // A secured command's body is encrypted, so only unsecured commands are parsed; pos advances
    // by the byte count that DecodeNwkCommand returns.
    if (frameType == kFrameTypeCommand && !secured)
        pos += DecodeNwkCommand(pos);
    // Secured frames have 4 further header bytes, and everything after them is shown as encrypted
    // payload.
    if (secured) {
        writer_.HexDump(FI_NWK_NFR_FIELDS, pos, 4, 1);
        pos += 4;
    }
    // left is zero or negative when the fields above reached or passed the end, and then no
    // payload is dumped.
    const int left = bytes.Size() - pos;
    if (left > 0)
        writer_.HexDump(secured ? FI_NWK_ENC_PAYLOAD : FI_NWK_PAYLOAD, pos, left, 2);
}

// Returns the number of bytes the command used, counting the id byte. That is 1 when the id is
// missing, unknown or has no reader, and otherwise the reader's end minus pos. For a ping with id
// 7 at pos 5, ParsePing(6) returns 7, giving 2.
int NwkDecoder::DecodeNwkCommand(int pos)
{
    const BoundedBytes& bytes = writer_.Bytes();
    if (!bytes.Holds(pos, 1)) {
        writer_.Text(FI_NWK_CMD, kMissingBytesText);
        return 1;
    }
    const uint8_t id = bytes.U8(pos);
    const Command* command = &kCommands[0];
    // Id 0 and ids 9 to 255 fall back to row 0, whose reader is null, and are shown as "reserved"
    // with their hex value.
    if (id >= 1 && id <= 8) {
        command = &kCommands[id];
        writer_.Text(FI_NWK_CMD, command->name);
    } else {
        char text[24];
        TextWriter reserved(text, sizeof text);
        reserved.Put("reserved(").Hex(id, 2, HexLetters::Lower).Put(')');
        writer_.Text(FI_NWK_CMD, reserved.View());
    }
    if (command->reader == nullptr)
        return 1;
    return (this->*command->reader)(pos + 1) - pos;
}

int NwkDecoder::ParseNodeCapabilities(int pos)
{
    return writer_.Value(FI_NWK_NODECAP, pos, 1, kLowerHex2Value);
}

int NwkDecoder::ParseVendorInfo(int pos)
{
    pos = writer_.Value(FI_NWK_VID, pos, 2, kHexValue);
    // The vendor string is a fixed 7 bytes after the 2-byte vendor id.
    return writer_.String(FI_NWK_VENDSTR, pos, 7);
}

// Bit 0 adds a 15-byte user string, bits 1-2 count device-type bytes and bits 4-6 count profile-id
// bytes. For 0x35 that means the string, 2 device types and 3 profiles: 20 bytes after the
// capability byte.
int NwkDecoder::ParseAppCapabilities(int pos)
{
    const BoundedBytes& bytes = writer_.Bytes();
    const bool known = bytes.Holds(pos, 1);
    const uint8_t capabilities = bytes.U8(pos);
    pos = writer_.Value(FI_NWK_APPCAP, pos, 1, kHexValue);
    // Without the capability byte nothing tells what follows it.
    if (!known)
        return pos;
    if (capabilities & 1)
        pos = writer_.String(FI_NWK_USERSTR, pos, 15);
    const int deviceTypes = capabilities >> 1 & 3;
    if (deviceTypes > 0) {
        writer_.HexDump(FI_NWK_DTLIST, pos, deviceTypes, 2);
        pos += deviceTypes;
    }
    const int profiles = capabilities >> 4 & 7;
    if (profiles > 0) {
        writer_.HexDump(FI_NWK_PIDLIST, pos, profiles, 2);
        pos += profiles;
    }
    return pos;
}

int NwkDecoder::ParseNodeDescription(int pos)
{
    // Node capabilities, then vendor id and string, then application capabilities; both discovery
    // parsers and both pair parsers embed this block.
    pos = ParseNodeCapabilities(pos);
    pos = ParseVendorInfo(pos);
    return ParseAppCapabilities(pos);
}

int NwkDecoder::ParseDiscoveryRequest(int pos)
{
    pos = ParseNodeDescription(pos);
    return writer_.Value(FI_NWK_REQDEVT, pos, 1, kHex2Value);
}

int NwkDecoder::ParseDiscoveryResponse(int pos)
{
    pos = writer_.Value(FI_NWK_RESP_STATUS, pos, 1, kLowerHex2Value);
    pos = ParseNodeDescription(pos);
    return writer_.Value(FI_NWK_DR_LQI, pos, 1, kDecimalValue);
}

int NwkDecoder::ParsePairRequest(int pos)
{
    pos = writer_.Value(FI_NWK_ADDR, pos, 2, kHexValue);
    pos = ParseNodeDescription(pos);
    return writer_.Value(FI_NWK_KEYEXCH_TCNT, pos, 1, kHex2Value);
}

int NwkDecoder::ParsePairResponse(int pos)
{
    pos = writer_.Value(FI_NWK_RESP_STATUS, pos, 1, kLowerHex2Value);
    pos = writer_.Value(FI_NWK_ALLOC_ADDR, pos, 2, kHexValue);
    pos = writer_.Value(FI_NWK_ADDR, pos, 2, kHexValue);
    return ParseNodeDescription(pos);
}

int NwkDecoder::ParseUnpairRequest(int pos)
{
    // Unpair has no fields of its own, so the command uses only its id byte.
    return pos;
}

int NwkDecoder::ParseKeySeed(int pos)
{
    return writer_.Value(FI_NWK_SEED_SEQNO, pos, 1, kLowerHex2Value);
}

int NwkDecoder::ParsePing(int pos)
{
    // Ping request and ping response share this one-byte layout.
    return writer_.Value(FI_NWK_PING_OPT, pos, 1, kLowerHex2Value);
}
