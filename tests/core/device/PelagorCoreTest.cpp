// The capture engine against a scripted device-access object: the start sequence, what it
// sends to the device, the reader thread's handling of every framing result, and stopping.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/device/PelagorCore.h"
#include "platform/WindowMessageRecorder.h"
#include "tests/support/ScriptedAccess.h"
#include "tests/support/UdpReceiver.h"

namespace {

using testsupport::AccessScript;
using Bytes = std::vector<uint8_t>;

constexpr platform::WindowHandle kWindow = 0x77;

// An engine whose device is scripted and whose callbacks are recorded.
class RecordingEngine : public PelagorCore {
public:
    // The fixed program folder makes both firmware folders predictable for the path checks. The
    // script is shared with the fixture, so its counters cover every device object this engine
    // creates.
    explicit RecordingEngine(std::shared_ptr<AccessScript> script)
        : PelagorCore("/opt/pelagor/General/"), script_(std::move(script))
    {
    }
    // Stopping here, while the recording members still exist, covers an engine destroyed
    // mid-capture. Callbacks that lock mutex_ and append to the vectors can come from the reader
    // thread.
    ~RecordingEngine() override { Shutdown(); }

    // One OnPacket call as the engine made it, copied so the test can inspect it after the reader
    // has moved on.
    struct Packet {
        Bytes record; // from the packet number on
        // Counts the whole device record, header included. A 5-byte packet arrives as a 15-byte
        // record, so the copy in record is 19 bytes: the 4-byte number, then the record.
        int length;
        uint8_t broadcastOnly;
    };

    // Each accessor returns a copy taken under mutex_, because the reader thread may still be
    // appending while the test reads.
    std::vector<Packet> Packets()
    {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    std::vector<int> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> Messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<int> Progress()
    {
        std::lock_guard lock(mutex_);
        return progress_;
    }

    // Knobs a test sets before Start. acceptPackets is what OnPacket returns, infoByte is written
    // through its info pointer, and answer is what AskUser returns.
    bool acceptPackets = true;
    uint8_t infoByte = 0x11;
    bool answer = true;
    std::vector<std::string> questions;

protected:
    // Numbers the packet in the 4 bytes the engine leaves ahead of the device record. It keeps
    // number and record, hands back infoByte, and accepts or refuses the packet by acceptPackets.
    bool OnPacket(uint8_t* record, uint8_t, int length, uint8_t broadcastOnly, uint8_t* info) override
    {
        std::lock_guard lock(mutex_);
        // The store numbers the packet in place, the way the datagram then carries it.
        const uint32_t number = static_cast<uint32_t>(packets_.size()) + 1;
        // Host byte order, so on a little-endian host the first packet's number reads 1,0,0,0,
        // which is what the record and datagram checks expect.
        std::memcpy(record, &number, 4);
        packets_.push_back({Bytes(record, record + 4 + length), length, broadcastOnly});
        *info = infoByte;
        return acceptPackets;
    }
    // Event codes are kept in arrival order; the reader test compares the whole sequence.
    void OnCaptureEvent(int code) override
    {
        std::lock_guard lock(mutex_);
        events_.push_back(code);
    }
    // Each progress switch is recorded as 1 or 0. An update run is expected to give exactly {1,
    // 0}.
    void OnProgress(uint8_t on) override
    {
        std::lock_guard lock(mutex_);
        progress_.push_back(on);
    }
    bool AskUser(const char* question) override
    {
        std::lock_guard lock(mutex_);
        questions.emplace_back(question);
        return answer;
    }
    // Every text the engine would show ends up here. Tests compare the exact list, trailing
    // newlines included, so an added or reworded message fails them.
    void ShowMessage(const char* text) override
    {
        std::lock_guard lock(mutex_);
        messages_.emplace_back(text);
    }
    // Every open of the device builds a fresh scripted object on the one shared script and passes
    // it the engine's own firmware folders. So created and destroyed count across repeated starts.
    std::unique_ptr<PelagorAccess> CreateAccess(const DravikEbInfo&) override
    {
        return std::make_unique<testsupport::ScriptedAccess>(script_, BoardFirmwareFolder().c_str(),
                                                             ChipFirmwareFolder().c_str());
    }

private:
    std::shared_ptr<AccessScript> script_;
    // Guards the four recording vectors and, inside the callbacks, questions.
    std::mutex mutex_;
    std::vector<Packet> packets_;
    std::vector<int> events_;
    std::vector<std::string> messages_;
    std::vector<int> progress_;
};

// chipName is "QZ" plus the chip code in hex, so 0x6F1C gives "QZ6F1C", the name the register
// refusal text prints. The USB id defaults to a nonzero value because 0 is refused before any
// device is made.
DravikEbInfo Device(uint16_t chip, uint16_t usbId = 0x1234)
{
    DravikEbInfo info;
    info.boardType = 5;
    info.chipCode = chip;
    info.usbDeviceId = usbId;
    std::snprintf(info.chipName, sizeof info.chipName, "QZ%X", chip);
    std::snprintf(info.deviceText, sizeof info.deviceText, "Kestrix board");
    return info;
}

// The firmware file is a bare name. Start joins it to ChipFirmwareFolder, as the path check in
// StartConfiguresAndRuns shows.
CAPTURE_START_PARAM Param(uint8_t channel = 15)
{
    CAPTURE_START_PARAM param;
    param.notifyWindow = kWindow;
    param.channel = channel;
    param.firmwareFile = "sniffer_fw_qz6f1c.hex";
    return param;
}

// A framed record as the device layer hands it out: [u32 ticks][u32 wrap][u16 N][N bytes].
Bytes DeviceRecord(uint32_t ticks, const Bytes& packet)
{
    // 10-byte header with the wrap word left zero. A 5-byte packet gives 15 bytes, with N at
    // offset 8.
    Bytes record(10 + packet.size());
    std::memcpy(record.data(), &ticks, 4);
    const uint16_t n = static_cast<uint16_t>(packet.size());
    std::memcpy(record.data() + 8, &n, 2);
    std::copy(packet.begin(), packet.end(), record.begin() + 10);
    return record;
}

// A read with 0 in both leading fields and a record: the only form the reader turns into a packet.
// The default 5-byte packet is used wherever the contents don't matter.
AccessScript::Read PacketRead(uint32_t ticks, const Bytes& packet = {0x05, 0x41, 0x88, 0x30, 0x80})
{
    return {0, 0, DeviceRecord(ticks, packet)};
}

// script is declared before engine because engine's initializer takes a copy of it. Members are
// destroyed in reverse, so the engine shuts down before the script goes.
class PelagorCoreTest : public ::testing::Test {
protected:
    std::shared_ptr<AccessScript> script = std::make_shared<AccessScript>();
    RecordingEngine engine{script};
    // Records the window messages the engine posts, such as WM_CAPTURE_STOPPED, for the tests that
    // wait on them.
    platform::WindowMessageRecorder windows;

    // Start fails without packet limits. The first limit reappears as the length sent with the
    // device start (128 in StartConfiguresAndRuns).
    void SetUp() override { engine.SetPacketLimits(128, 11); }

    int StartWith(uint16_t chip, CAPTURE_START_PARAM param = Param())
    {
        return engine.Start(Device(chip), param);
    }
    // Copied under the script's own mutex because the device-access side may record parameters
    // from another thread.
    std::vector<AccessScript::Parameter> Parameters()
    {
        std::lock_guard lock(script->mutex);
        return script->parameters;
    }
};

// The board firmware lies three levels above the program folder, and the chip firmware in a
// subfolder of it. Constructing the engine also makes it the one Instance() returns.
TEST_F(PelagorCoreTest, FirmwareFoldersFollowTheProgramFolder)
{
    EXPECT_EQ(engine.BoardFirmwareFolder(), "/opt/pelagor/General/../../../firmware/");
    EXPECT_EQ(engine.ChipFirmwareFolder(), "/opt/pelagor/General/firmware/");
    EXPECT_EQ(PelagorCore::Instance(), &engine);
}

// Default construction takes the folder from the running program. Only its form is checked:
// non-empty, ending in '/', with the chip firmware beneath it.
TEST(PelagorCoreProgram, FoldersOfTheRunningProgram)
{
    PelagorCore core;
    ASSERT_FALSE(core.ProgramFolder().empty());
    EXPECT_EQ(core.ProgramFolder().back(), '/');
    EXPECT_EQ(core.ChipFirmwareFolder(), core.ProgramFolder() + "firmware/");
}

// Missing limits are checked before anything else: no message is shown and no device object is
// created.
TEST_F(PelagorCoreTest, StartBeforePacketLimitsFailsSilently)
{
    engine.SetPacketLimits(0, 0);
    EXPECT_EQ(StartWith(0x6F1C), PelagorCore::kStartFailed);
    EXPECT_TRUE(engine.Messages().empty());
    EXPECT_EQ(script->created, 0);
}

// A USB id of 0 is refused before a device object exists. The id is shown as four hex digits.
TEST_F(PelagorCoreTest, DeviceWithoutUsbIdIsRefused)
{
    EXPECT_EQ(engine.Start(Device(0x6F1C, 0), Param()), PelagorCore::kStartFailed);
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{"Invalid USB device ID: 0x0000\n"});
    EXPECT_EQ(script->created, 0);
}

// A 300-character name pushes the full path over 260. Only the prefix of the message is compared,
// rfind at position 0, and no connect is attempted.
TEST_F(PelagorCoreTest, TooLongFirmwarePathShowsTheAccessLayersText)
{
    const std::string name(300, 'f');
    CAPTURE_START_PARAM param = Param();
    param.firmwareFile = name.c_str();
    EXPECT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartFailed);
    ASSERT_EQ(engine.Messages().size(), 1u);
    EXPECT_EQ(engine.Messages()[0].rfind("The full path name to the \"FW\" file exceeds the maximum of 260 characters:\n", 0), 0u);
    EXPECT_EQ(script->connects, 0);
}

struct ConnectCase {
    int connectResult;
    int startResult;
};

void PrintTo(const ConnectCase& c, std::ostream* os) { *os << "connect " << c.connectResult; }

class PelagorCoreConnect : public PelagorCoreTest, public ::testing::WithParamInterface<ConnectCase> {};

// Any nonzero connect result closes the device again at once. No parameter is sent and the engine
// shows nothing itself. Result 5 fails the start, while 4 and 1 report an update in progress.
TEST_P(PelagorCoreConnect, NonZeroResultClosesTheDevice)
{
    script->connectResult = GetParam().connectResult;
    EXPECT_EQ(StartWith(0x6F1C), GetParam().startResult);
    EXPECT_EQ(script->destroyed, 1);
    EXPECT_FALSE(engine.Running());
    EXPECT_TRUE(Parameters().empty());
    EXPECT_TRUE(engine.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Results, PelagorCoreConnect,
                         ::testing::Values(ConnectCase{5, PelagorCore::kStartFailed},
                                           ConnectCase{4, PelagorCore::kStartUpdating},
                                           ConnectCase{1, PelagorCore::kStartUpdating}),
                         [](const auto& info) { return "connect_" + std::to_string(info.param.connectResult); });

// Start blocks for at least 200 ms. It then sends the channel as type 0 (one byte), the initiator
// address as type 6 (six bytes), and the registers as type 4 with subtype -1, one low byte each.
// 0x130 becomes 0x30 and 0x2FF becomes 0xFF for this chip.
TEST_F(PelagorCoreTest, StartConfiguresAndRuns)
{
    CAPTURE_START_PARAM param = Param(20);
    const uint8_t address[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(param.initiatorAddress, address, 6);
    param.initiatorPresent = 1;
    const int registers[] = {0x2E, 0x01, 0x130, 0x2FF};
    param.registerList = registers;
    param.registerCount = 4;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartRunning);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    EXPECT_TRUE(engine.Running());
    EXPECT_EQ(engine.Channel(), 20);
    EXPECT_EQ(script->firmwarePath, "/opt/pelagor/General/firmware/sniffer_fw_qz6f1c.hex");
    const auto sent = Parameters();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, 0);
    EXPECT_EQ(sent[0].bytes, Bytes{20});
    EXPECT_EQ(sent[1].type, 6);
    EXPECT_EQ(sent[1].bytes, Bytes(address, address + 6));
    EXPECT_EQ(sent[2].type, 4);
    EXPECT_EQ(sent[2].subtype, -1);
    EXPECT_EQ(sent[2].bytes, (Bytes{0x2E, 0x01, 0x30, 0xFF}));
    EXPECT_EQ(script->starts, 1);
    // The device start carries the first packet limit set in SetUp.
    EXPECT_EQ(script->startLength, 128);

    // A second start changes nothing.
    EXPECT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartRunning);
    EXPECT_EQ(script->created, 1);
    EXPECT_EQ(Parameters().size(), 3u);

    // Stop stops the device once and destroys the device object once.
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
    EXPECT_EQ(script->stops, 1);
    EXPECT_EQ(script->destroyed, 1);
    EXPECT_FALSE(engine.Running());
}

struct ChipCase {
    uint16_t chip;
    bool channelSent;
    bool wideRegisters;
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << std::hex << c.chip; }

class PelagorCoreChips : public PelagorCoreTest, public ::testing::WithParamInterface<ChipCase> {};

// Two register forms. Narrow (subtype -1) keeps each entry's low byte: {0x1234, 0xAB, 0x56, 0x1CD}
// gives 34 AB 56 CD. Wide (subtype 16) takes entries as pairs, a 16-bit address high byte first,
// then a value's low byte: (0x1234, 0xAB) gives 12 34 AB, and (0x56, 0x1CD) gives 00 56 CD.
TEST_P(PelagorCoreChips, ChannelAndRegisterForm)
{
    const int registers[] = {0x1234, 0xAB, 0x0056, 0x1CD};
    CAPTURE_START_PARAM param = Param(7);
    param.registerList = registers;
    param.registerCount = 4;
    ASSERT_EQ(StartWith(GetParam().chip, param), PelagorCore::kStartRunning);
    auto sent = Parameters();
    ASSERT_EQ(sent.size(), GetParam().channelSent ? 2u : 1u);
    if (GetParam().channelSent) {
        EXPECT_EQ(sent.front().type, 0);
    }
    const auto& registerWrite = sent.back();
    EXPECT_EQ(registerWrite.type, 4);
    if (GetParam().wideRegisters) {
        EXPECT_EQ(registerWrite.subtype, 16);
        EXPECT_EQ(registerWrite.bytes, (Bytes{0x12, 0x34, 0xAB, 0x00, 0x56, 0xCD}));
    } else {
        EXPECT_EQ(registerWrite.subtype, -1);
        EXPECT_EQ(registerWrite.bytes, (Bytes{0x34, 0xAB, 0x56, 0xCD}));
    }
}

// 0x6F1C and 0x6E7A get a channel and narrow registers. The 0x3A5x and 0x3B9x chips get no channel
// and wide registers. 0x3BC6 gets no channel and narrow registers.
INSTANTIATE_TEST_SUITE_P(Chips, PelagorCoreChips,
                         ::testing::Values(ChipCase{0x6F1C, true, false}, ChipCase{0x6E7A, true, false},
                                           ChipCase{0x3A5C, false, true}, ChipCase{0x3A5D, false, true},
                                           ChipCase{0x3A5F, false, true}, ChipCase{0x3B90, false, true},
                                           ChipCase{0x3B93, false, true}, ChipCase{0x3BC6, false, false}),
                         [](const auto& info) {
                             // "chip_" plus four hex digits plus the terminator fits in 16 bytes.
                             char name[16];
                             std::snprintf(name, sizeof name, "chip_%04X", info.param.chip);
                             return std::string(name);
                         });

// 70 narrow registers go out as a 60-byte write and then a 10-byte write, after the channel
// parameter. The last write holds entries 60 to 69, so the order is kept across writes.
TEST_F(PelagorCoreTest, RegistersGoInChunksOfTheDevicesLimit)
{
    std::vector<int> registers(70);
    for (int i = 0; i < 70; ++i)
        registers[i] = i;
    CAPTURE_START_PARAM param = Param();
    param.registerList = registers.data();
    param.registerCount = 70 | 0x30000; // only the low 16 bits count
    ASSERT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartRunning);
    const auto sent = Parameters();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].bytes.size(), 60u);
    EXPECT_EQ(sent[2].bytes.size(), 10u);
    EXPECT_EQ(sent[2].bytes.front(), 60);
    EXPECT_EQ(sent[2].bytes.back(), 69);
}

// 70 wide entries make 35 pairs of 3 bytes, 105 bytes in all. They go out as 30 pairs (90 bytes)
// and 5 pairs (15 bytes), again 60 entries per write. No channel is sent for this chip, so there
// are only two writes.
TEST_F(PelagorCoreTest, WideRegistersGoInChunksOfPairs)
{
    std::vector<int> registers(70, 0x0102);
    CAPTURE_START_PARAM param = Param();
    param.registerList = registers.data();
    param.registerCount = 70;
    ASSERT_EQ(StartWith(0x3A5C, param), PelagorCore::kStartRunning);
    const auto sent = Parameters();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes.size(), 90u);
    EXPECT_EQ(sent[1].bytes.size(), 15u);
}

struct RefusalCase {
    const char* name;
    // Matches the ScriptedAccess type number of the parameter it refuses: 0 channel, 6 initiator,
    // 4 registers.
    int failType;      // refused parameter type, -1 none
    bool failStart;
    int udpPort;       // with broadcast on when not 0
    std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PelagorCoreRefusals : public PelagorCoreTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each refused step shows exactly one text and fails the start, but the device object stays alive
// until Stop destroys it. Stop still reports kStopped afterward.
TEST_P(PelagorCoreRefusals, ShowTheirTextAndKeepTheDeviceOpen)
{
    const RefusalCase& c = GetParam();
    script->failParameterType = c.failType;
    script->startOk = !c.failStart;
    CAPTURE_START_PARAM param = Param(26);
    param.initiatorPresent = 1;
    const int registers[] = {1, 2};
    param.registerList = registers;
    param.registerCount = 2;
    if (c.udpPort != 0) {
        param.broadcastOn = 1;
        param.udpAddress = 0x7F000001;
        param.udpPort = c.udpPort;
    }
    EXPECT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartFailed);
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{c.text});
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(script->destroyed, 0);
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
    EXPECT_EQ(script->destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PelagorCoreRefusals,
    ::testing::Values(RefusalCase{"channel", 0, false, 0, "Not able to set channel: 26\n"},
                      RefusalCase{"initiator", 6, false, 0, "Not able to set the initiator address"},
                      RefusalCase{"registers", 4, false, 0, "Not able to set radio registers for QZ6F1C\n"},
                      RefusalCase{"udp", -1, false, 70000, "Not able to create UDP data channel"},
                      RefusalCase{"start", -1, true, 0, "Not able to start the sniffer.\n Try to upgrade USB firmware."}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChipNameCase {
    const char* name;
    std::string field; // the bytes of the chip-name field, at most its size, unterminated when full
    std::string shown;
};

void PrintTo(const ChipNameCase& c, std::ostream* os) { *os << c.name; }

class PelagorCoreChipName : public PelagorCoreTest, public ::testing::WithParamInterface<ChipNameCase> {};

// The name is printed from its field alone: a full field has no terminator, and what follows it
// in the record (the port name) or past the record must not reach the text.
TEST_P(PelagorCoreChipName, RegisterRefusalNamesTheChipWithinItsField)
{
    const ChipNameCase& c = GetParam();
    // A full field is copied without a terminator. The ASSERT_LE allows all 32 bytes of the "full"
    // case to be used.
    auto device = std::make_unique<DravikEbInfo>(Device(0x6F1C));
    ASSERT_LE(c.field.size(), sizeof device->chipName);
    std::memset(device->chipName, 0, sizeof device->chipName);
    std::memcpy(device->chipName, c.field.data(), c.field.size());
    std::memset(device->portName, 'P', sizeof device->portName); // no terminator up to the record's end
    script->failParameterType = 4;
    const int registers[] = {1, 2};
    CAPTURE_START_PARAM param = Param();
    param.registerList = registers;
    param.registerCount = 2;
    EXPECT_EQ(engine.Start(*device, param), PelagorCore::kStartFailed);
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{"Not able to set radio registers for " + c.shown + "\n"});
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PelagorCoreChipName,
    ::testing::Values(ChipNameCase{"short", "QZ3A5C", "QZ3A5C"}, ChipNameCase{"empty", "", ""},
                      ChipNameCase{"one_short_of_full", std::string(31, 'N'), std::string(31, 'N')},
                      ChipNameCase{"full", "QZ" + std::string(30, 'F'), "QZ" + std::string(30, 'F')}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a start can end, and whether the owner was asked to make room for the packets by then:
// only a start the device has taken all the way, before its first record is read.
struct RoomCase {
    const char* name;
    std::function<void(AccessScript&, RecordingEngine&, DravikEbInfo&, CAPTURE_START_PARAM&)> arrange;
    int result;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class PelagorCoreRoom : public PelagorCoreTest, public ::testing::WithParamInterface<RoomCase> {};

// A single read is queued so the callback can see whether reading had begun. When the start is
// accepted, the callback runs once, after the device start was sent and before that read was
// consumed or any packet stored. On every other end it never runs.
TEST_P(PelagorCoreRoom, IsMadeOnlyForAStartTheDeviceAccepted)
{
    const RoomCase& c = GetParam();
    DravikEbInfo device = Device(0x6F1C);
    CAPTURE_START_PARAM param = Param(26);
    // Each case changes only what it needs, on top of a start that would otherwise succeed.
    c.arrange(*script, engine, device, param);
    script->Add(PacketRead(0x1000));

    struct Seen {
        int calls = 0;
        int startsSent = 0;
        size_t readsLeft = 0;
        size_t packets = 0;
    } seen;
    const int result = engine.Start(device, param, [&] {
        ++seen.calls;
        std::lock_guard lock(script->mutex);
        seen.startsSent = script->starts;
        seen.readsLeft = script->reads.size();
        seen.packets = engine.Packets().size();
        return true;
    });
    EXPECT_EQ(result, c.result);
    if (c.result == PelagorCore::kStartRunning) {
        EXPECT_EQ(seen.calls, 1);
        // The device captures already; nothing of it has been read.
        EXPECT_EQ(seen.startsSent, 1);
        EXPECT_EQ(seen.readsLeft, 1u);
        EXPECT_EQ(seen.packets, 0u);
        // The reader goes on after the callback: the queued read is still consumed.
        ASSERT_TRUE(script->WaitUntilReadsDone(5000));
    } else {
        EXPECT_EQ(seen.calls, 0);
        EXPECT_FALSE(engine.Running());
    }
    engine.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PelagorCoreRoom,
    ::testing::Values(
        RoomCase{"no_packet_limits", [](auto&, auto& e, auto&, auto&) { e.SetPacketLimits(0, 0); },
                 PelagorCore::kStartFailed},
        RoomCase{"usb_id_0", [](auto&, auto&, auto& d, auto&) { d.usbDeviceId = 0; }, PelagorCore::kStartFailed},
        RoomCase{"firmware_path_too_long",
                 [](auto&, auto&, auto&, auto& p) {
                     // The parameter keeps only the c_str pointer, so the string is static to
                     // outlive this call.
                     static const std::string name(300, 'f');
                     p.firmwareFile = name.c_str();
                 },
                 PelagorCore::kStartFailed},
        RoomCase{"connect_failed", [](auto& s, auto&, auto&, auto&) { s.connectResult = 5; },
                 PelagorCore::kStartFailed},
        RoomCase{"firmware_update", [](auto& s, auto&, auto&, auto&) { s.connectResult = 4; },
                 PelagorCore::kStartUpdating},
        RoomCase{"channel", [](auto& s, auto&, auto&, auto&) { s.failParameterType = 0; }, PelagorCore::kStartFailed},
        RoomCase{"initiator",
                 [](auto& s, auto&, auto&, auto& p) {
                     s.failParameterType = 6;
                     p.initiatorPresent = 1;
                 },
                 PelagorCore::kStartFailed},
        RoomCase{"registers",
                 [](auto& s, auto&, auto&, auto& p) {
                     // Static for the same reason: registerList points into this array after the
                     // lambda returns.
                     static const int registers[] = {1, 2};
                     s.failParameterType = 4;
                     p.registerList = registers;
                     p.registerCount = 2;
                 },
                 PelagorCore::kStartFailed},
        RoomCase{"udp",
                 [](auto&, auto&, auto&, auto& p) {
                     p.broadcastOn = 1;
                     p.udpAddress = 0x7F000001;
                     p.udpPort = 70000;
                 },
                 PelagorCore::kStartFailed},
        RoomCase{"start", [](auto& s, auto&, auto&, auto&) { s.startOk = false; }, PelagorCore::kStartFailed},
        RoomCase{"accepted", [](auto&, auto&, auto&, auto&) {}, PelagorCore::kStartRunning}),
    [](const auto& info) { return std::string(info.param.name); });

// The owner cannot take the capture after all: the device stops capturing again, nothing is
// read or forwarded, and the owner's own word stands (no message of the engine's).
TEST_F(PelagorCoreTest, AStartItsOwnerCannotTakeStopsTheDeviceAgain)
{
    // Port 0 lets the system pick a free loopback port, read back through Port().
    testsupport::UdpReceiver receiver;
    ASSERT_EQ(receiver.Bind(htonl(INADDR_LOOPBACK), 0, false), 0);
    script->Add(PacketRead(0x2000));
    CAPTURE_START_PARAM param = Param();
    param.broadcastOn = 1;
    param.udpAddress = 0x7F000001;
    param.udpPort = receiver.Port();
    // A callback returning false fails the start after the device was started once. The engine
    // stops the device again, shows no message, leaves the queued read untouched, and sends no
    // datagram within 200 ms.
    EXPECT_EQ(engine.Start(Device(0x6F1C), param, [] { return false; }), PelagorCore::kStartFailed);
    EXPECT_FALSE(engine.Running());
    EXPECT_TRUE(engine.Messages().empty());
    EXPECT_EQ(script->starts, 1);
    EXPECT_EQ(script->stops, 1);
    EXPECT_FALSE(script->ReadsDone());
    EXPECT_FALSE(receiver.Receive(200).has_value());
    EXPECT_TRUE(engine.Packets().empty());

    // The next start the owner takes captures as ever.
    EXPECT_EQ(engine.Start(Device(0x6F1C), param, [] { return true; }), PelagorCore::kStartRunning);
    ASSERT_TRUE(receiver.Receive().has_value());
    EXPECT_EQ(engine.Packets().size(), 1u);
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
}

// The failed start left its device open. The next start destroys that object and creates a new
// one, so 2 are created and 1 is destroyed.
TEST_F(PelagorCoreTest, StartAfterAFailedStartOpensTheDeviceAgain)
{
    script->failParameterType = 0;
    EXPECT_EQ(StartWith(0x6F1C), PelagorCore::kStartFailed);
    script->failParameterType = -1;
    EXPECT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    EXPECT_EQ(script->created, 2);
    EXPECT_EQ(script->destroyed, 1);
}

// A mix of status and data results. Only the two status-0, kind-0 records become packets, while
// the others yield the exact event sequence checked below. The broadcastOnly flag from the start
// parameter reaches OnPacket unchanged.
TEST_F(PelagorCoreTest, ReaderTurnsResultsIntoPacketsAndEvents)
{
    script->Add({9, 0, {}});
    script->Add({7, 3, {}});
    script->Add({2, 0, DeviceRecord(5, {1, 2})});
    script->Add({6, 0, {}});
    script->Add({8, 5, {}});
    script->Add({10, 0, DeviceRecord(5, {1, 2})});
    script->Add({1, 0, {}});
    script->Add(PacketRead(100));
    script->Add({0, 4, DeviceRecord(101, {9})}); // data of an unknown kind
    script->Add({0, 10, DeviceRecord(102, {9})}); // data of kind 10: ignored
    script->Add({0, 3, {}});                      // device overflow without data
    script->Add({0, 10, {}});                     // communication error
    script->Add({0, 7, {}});                      // no data, no meaning
    script->Add(PacketRead(200, {0x03, 0xAA, 0x40, 0x80}));
    CAPTURE_START_PARAM param = Param();
    param.broadcastOnly = 1;
    ASSERT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartRunning);
    // Waiting until every scripted read is consumed makes the event list complete before Stop.
    ASSERT_TRUE(script->WaitUntilReadsDone(5000));
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);

    EXPECT_EQ(engine.Events(), (std::vector<int>{1, 6, 7, 10, 4, 1, 3}));
    const auto packets = engine.Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].length, 15);
    EXPECT_EQ(packets[0].broadcastOnly, 1);
    // The stored record is the 4-byte number written in place, followed by the device record byte
    // for byte: 19 bytes for a 15-byte record.
    Bytes expected = {1, 0, 0, 0};
    const Bytes device = DeviceRecord(100, {0x05, 0x41, 0x88, 0x30, 0x80});
    expected.insert(expected.end(), device.begin(), device.end());
    EXPECT_EQ(packets[0].record, expected);
    EXPECT_TRUE(engine.Messages().empty());
    // None of these results ends the capture by itself.
    EXPECT_EQ(windows.Count(platform::WM_CAPTURE_STOPPED), 0u);
}

struct CommunicationCase {
    const char* name;
    std::vector<AccessScript::Read> reads;
    bool stops;
};

AccessScript::Read CommunicationError()
{
    return {0, 10, {}};
}

// count communication errors, each followed by a copy of between. Errors(2, {x}) gives error, x,
// error, x.
std::vector<AccessScript::Read> Errors(int count, std::vector<AccessScript::Read> between = {})
{
    std::vector<AccessScript::Read> reads;
    for (int i = 0; i < count; ++i) {
        reads.push_back(CommunicationError());
        reads.insert(reads.end(), between.begin(), between.end());
    }
    return reads;
}

std::vector<AccessScript::Read> Join(std::vector<AccessScript::Read> a, const std::vector<AccessScript::Read>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void PrintTo(const CommunicationCase& c, std::ostream* os) { *os << c.name; }

class PelagorCoreCommunication : public PelagorCoreTest, public ::testing::WithParamInterface<CommunicationCase> {};

// Ten communication errors stop the capture even with other non-data results between them. A
// packet or data of an unknown kind resets the count, so 9 + 9 does not stop. A stop posts
// WM_CAPTURE_STOPPED to kWindow with both parameters 0 and shows "Communication error".
TEST_P(PelagorCoreCommunication, TenInARowStopTheCapture)
{
    for (const auto& read : GetParam().reads)
        script->Add(read);
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    if (GetParam().stops) {
        ASSERT_TRUE(windows.WaitFor(platform::WM_CAPTURE_STOPPED, 5000));
        EXPECT_FALSE(engine.Running());
        EXPECT_EQ(engine.Messages(), std::vector<std::string>{"Communication error"});
        const auto messages = windows.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].target, kWindow);
        EXPECT_EQ(messages[0].wParam, 0u);
        EXPECT_EQ(messages[0].lParam, 0);
    } else {
        ASSERT_TRUE(script->WaitUntilReadsDone(5000));
        EXPECT_TRUE(engine.Running());
        EXPECT_TRUE(engine.Messages().empty());
    }
    // A later Stop still succeeds and stops the device exactly once, whether or not the reader
    // ended the capture.
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
    EXPECT_EQ(script->stops, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PelagorCoreCommunication,
    ::testing::Values(
        CommunicationCase{"ten", Errors(10), true},
        CommunicationCase{"ten_with_other_results_between",
                          Errors(10, {{9, 0, {}}, {2, 0, {}}, {6, 0, {}}, {8, 5, {}}, {0, 3, {}}}), true},
        CommunicationCase{"nine_then_a_packet_then_nine", Join(Join(Errors(9), {PacketRead(1)}), Errors(9)), false},
        CommunicationCase{"nine_then_unknown_data_then_nine",
                          Join(Join(Errors(9), {{0, 4, DeviceRecord(1, {1})}}), Errors(9)), false}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown status ends the capture at once: the packet queued after it is never stored.
TEST_F(PelagorCoreTest, UnknownStatusEndsTheCapture)
{
    script->Add(PacketRead(1));
    script->Add({-7, 0, {}});
    script->Add(PacketRead(2));
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    ASSERT_TRUE(windows.WaitFor(platform::WM_CAPTURE_STOPPED, 5000));
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{"Unknown return status from Dravik"});
    EXPECT_EQ(engine.Packets().size(), 1u);
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
}

// A refused packet is still sent as a datagram and then ends the capture. The datagram is the info
// byte 0x15, number 1, ticks 0x01020304 as 04 03 02 01, a zero wrap, N = 4 as 04 00, and the 4
// packet bytes: 19 bytes.
TEST_F(PelagorCoreTest, RefusedPacketIsStillForwarded)
{
    testsupport::UdpReceiver receiver;
    ASSERT_EQ(receiver.Bind(htonl(INADDR_LOOPBACK), 0, false), 0);
    engine.acceptPackets = false;
    engine.infoByte = 0x15;
    script->Add(PacketRead(0x01020304, {0x03, 0xAA, 0x40, 0x80}));
    script->Add(PacketRead(0x01020305));
    CAPTURE_START_PARAM param = Param();
    param.broadcastOn = 1;
    param.udpAddress = 0x7F000001;
    param.udpPort = receiver.Port();
    ASSERT_EQ(StartWith(0x6F1C, param), PelagorCore::kStartRunning);
    ASSERT_TRUE(windows.WaitFor(platform::WM_CAPTURE_STOPPED, 5000));
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram.has_value());
    const Bytes expected = {0x15, 1, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 4, 0, 0x03, 0xAA, 0x40, 0x80};
    EXPECT_EQ(*datagram, expected);
    EXPECT_FALSE(receiver.Receive(100).has_value()); // the capture ended with the refused packet
    EXPECT_EQ(engine.Packets().size(), 1u);
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
}

// Holding the script keeps the reader from finishing. Stop waits kStopWaitMs, gives up with
// kStopFailed, and leaves the device started and its object alive. Once released, a second Stop
// completes and destroys it.
TEST_F(PelagorCoreTest, StopWaitsForTheReaderAtMostItsBound)
{
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    script->Hold(true);
    // Gives the reader thread time to reach the held script before Stop is called.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopFailed);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(PelagorCore::kStopWaitMs));
    // The upper bound allows 2 s of scheduling slack past the wait.
    EXPECT_LT(waited, std::chrono::milliseconds(PelagorCore::kStopWaitMs + 2000));
    // The device stays open under the reader that still runs.
    EXPECT_EQ(script->stops, 0);
    EXPECT_EQ(script->destroyed, 0);
    script->Hold(false);
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
    EXPECT_EQ(script->destroyed, 1);
}

// A device that refuses to stop yields kStopFailed and one message. The capture can still be
// stopped afterward.
TEST_F(PelagorCoreTest, FailedStopShowsItsText)
{
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    script->stopOk = false;
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopFailed);
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{"Not able to stop the sniffer"});
    script->stopOk = true;
    EXPECT_EQ(engine.Stop(), PelagorCore::kStopped);
}

// After the reader ended the capture itself, a new start opens a fresh device: 2 are created and 1
// is destroyed by then.
TEST_F(PelagorCoreTest, StartAfterTheReaderStoppedOnItsOwn)
{
    script->Add({-7, 0, {}});
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    ASSERT_TRUE(windows.WaitFor(platform::WM_CAPTURE_STOPPED, 5000));
    EXPECT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    EXPECT_EQ(script->created, 2);
    EXPECT_EQ(script->destroyed, 1);
}

// The update path runs on a worker started during connect. The question reaches AskUser, whose
// false comes back to the device as 0. Progress turns on then off, and the device's text is shown.
TEST_F(PelagorCoreTest, DeviceCallbacksReachTheEngine)
{
    script->connectQuestion = "Update?";
    script->connectStartsWorker = true;
    script->connectResult = 4;
    engine.answer = false;
    EXPECT_EQ(StartWith(0x6F1C), PelagorCore::kStartUpdating);
    // The worker's callbacks are only complete once it has been joined, so the checks must come
    // after this.
    PelagorCore::JoinWorkerThreads();
    EXPECT_EQ(engine.questions, std::vector<std::string>{"Update?"});
    EXPECT_EQ(script->questionAnswer, 0);
    EXPECT_EQ(engine.Progress(), (std::vector<int>{1, 0}));
    EXPECT_EQ(engine.Messages(), std::vector<std::string>{"update finished"});
}

// The filter setters only store their values. The start still sends just the channel parameter.
TEST_F(PelagorCoreTest, HardwareFiltersAreOnlyStored)
{
    engine.SetHardwareFcsFilter(1);
    engine.SetHardwareIncompleteFilter(1);
    EXPECT_EQ(engine.HardwareFcsFilter(), 1);
    EXPECT_EQ(engine.HardwareIncompleteFilter(), 1);
    ASSERT_EQ(StartWith(0x6F1C), PelagorCore::kStartRunning);
    EXPECT_EQ(Parameters().size(), 1u);
}

// A separate script keeps the fixture's counters apart. Leaving the scope runs the destructor on a
// running engine, which stops the device and destroys it once.
TEST_F(PelagorCoreTest, DestroyingARunningEngineStopsIt)
{
    auto other = std::make_shared<AccessScript>();
    {
        RecordingEngine running(other);
        running.SetPacketLimits(64, 11);
        ASSERT_EQ(running.Start(Device(0x6F1C), Param()), PelagorCore::kStartRunning);
    }
    EXPECT_EQ(other->stops, 1);
    EXPECT_EQ(other->destroyed, 1);
}

} // namespace
