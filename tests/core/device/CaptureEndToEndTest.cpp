// A capture from start to stop without a window: a scripted board's byte stream goes through
// the real device layer and framing into the packet store, decoded by the real Halyard plug-in.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/device/Pelagor.h"
#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/WindowMessageRecorder.h"
#include "platform/dravik/BoardFile.h"
#include "platform/dravik/SimulatedBoardSource.h"
#include "plugin/frame/ParsedData.h"
#include "plugin/frame/RawPacketRec.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/StoreSetUp.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpReceiver.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::TempFolder;

// Window handles are plain numbers that the recorders only compare. That lets the tests tell
// messages to the main window (busy state) from messages to the notify window (capture stopped).
constexpr platform::WindowHandle kMainWindow = 0x10;
constexpr platform::WindowHandle kNotifyWindow = 0x20;
// Board() reports this id and revision, and SetUp writes the same pair into the board firmware
// file, so a start finds the board current and asks nothing. The update test changes the revision
// to force the question.
constexpr uint16_t kBoardFirmwareId = 0x0E05;
constexpr uint16_t kBoardRevision = 0x0112;

// A packet frame of the new layout: kind 0x10, length, ticks, their XOR, the packet bytes.
Bytes PacketFrame(uint32_t ticks, const Bytes& packet)
{
    // The length counts the five bytes after it (four tick bytes and the check) plus the packet. A
    // five-byte GenericPacket gives 10, written low byte first as 0x0A 0x00.
    const uint16_t length = static_cast<uint16_t>(5 + packet.size());
    Bytes frame = {0x10, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    // The check is the XOR of the four tick bytes, written little-endian. Ticks 0x100 give bytes
    // 00 01 00 00 and check 0x01; ticks 0x01020304 give 04 03 02 01 and check 0x04.
    uint8_t check = 0;
    for (int i = 0; i < 4; ++i) {
        frame.push_back(static_cast<uint8_t>(ticks >> (8 * i)));
        check ^= frame.back();
    }
    frame.push_back(check);
    frame.insert(frame.end(), packet.begin(), packet.end());
    return frame;
}

// A generic frame as the radio delivers it: payload, RSSI byte, status byte (bit 7: CRC ok).
Bytes GenericPacket(uint8_t first, uint8_t status = 0x85)
{
    // The payload is first, 0x41, 0x42, and 0xC0 is the RSSI byte. The default status 0x85 has bit
    // 7 set, so the CRC is ok; 0x05 clears it, which the first test expects as crcOk 0.
    return {first, 0x41, 0x42, 0xC0, status};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    // Concatenates the parts in order, so several frames and junk can be delivered in one read of
    // the scripted pipe.
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The program tree of a capture: firmware for the board and the chip, a packet store that
// Halyard decodes into, and the engine with a scripted board behind it.
class CaptureEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = folder / "Tools/Pelagor/General/";
        folder.Write("firmware/Kestrix/dravik_fw_kestrixeb.hex",
                     testsupport::BoardFirmwareHexText(kBoardFirmwareId, kBoardRevision));
        folder.Write("Tools/Pelagor/General/firmware/sniffer_fw_qz6f1c.hex",
                     testsupport::IntelHexText({{0, {0x02, 0x00, 0x10, 0x75, 0x81, 0x30}}}));
        // The Halyard plug-in must load (result 1) before the store is set up, because the store
        // takes its raw and parsed record lengths from it.
        ASSERT_EQ(host.Load(HALYARD_PATH, ""), 1);
        ASSERT_TRUE(testsupport::SetUpStore(store, &host, host.RawLength(), host.ParsedLength(),
                                            folder.Path().string() + "/", 1));
        // The engine finds the store through this static setting. TearDown clears it so that no
        // later test reaches this fixture's destroyed store.
        Pelagor::SetPacketManager(&store);
        source.Pipe().idleMicroseconds = 200;
        source.Pipe().recordRequests = false;
    }
    void TearDown() override { Pelagor::SetPacketManager(nullptr); }

    // The firmware id and revision match the file written in SetUp, and the chip code matches the
    // chip firmware file named in Param().
    DravikEbInfo Board() const
    {
        DravikEbInfo info;
        info.boardType = DravikEb::kBoardKestrix;
        info.chipCode = 0x6F1C;
        info.usbDeviceId = 0x0A1B;
        info.firmwareId = kBoardFirmwareId;
        info.firmwareRevision = kBoardRevision;
        std::strcpy(info.deviceText, "Kestrix board");
        std::strcpy(info.chipName, "QZ6F1C");
        return info;
    }
    // Channel 3 goes to the board as the data of the first 0xD2 command, which the first test
    // checks.
    CAPTURE_START_PARAM Param() const
    {
        CAPTURE_START_PARAM param;
        param.notifyWindow = kNotifyWindow;
        param.channel = 3;
        param.firmwareFile = "sniffer_fw_qz6f1c.hex";
        return param;
    }
    // Waits until the store holds count records (packets and error records).
    bool WaitForRecords(int32_t count, int timeoutMs = 5000) const
    {
        // Polls once a millisecond. GetPacketCount counts event records too, so count includes
        // status, resync and overflow records. Returns false after timeoutMs, so a stalled capture
        // fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (store.GetPacketCount(0) < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    struct Stored {
        RAW_PACKET_REC head;
        Bytes bytes;
        PARSED_DATA parsed;
    };
    Stored Record(int32_t n)
    {
        // Reads record n (numbered from 1) into one buffer: the raw header, then the packet bytes,
        // then the parsed data starting at host.RawLength().
        Bytes record(store.RecordLength());
        EXPECT_EQ(store.GetParsedData(n, record.data()), 1) << "record " << n;
        Stored stored{ReadRawPacketHeader(record.data()), {}, {}};
        // Clamps the copied bytes to the raw area. Without it, a header length larger than the
        // room after the header would read into the parsed data or past the record.
        const size_t used = std::min<size_t>(stored.head.length, host.RawLength() - kRawPacketHeaderSize);
        stored.bytes.assign(record.begin() + kRawPacketHeaderSize, record.begin() + kRawPacketHeaderSize + used);
        LoadParsedData(stored.parsed, record.data() + host.RawLength());
        return stored;
    }

    TempFolder folder;
    std::string program;
    PluginHandler host;
    PacketManager store;
    testsupport::ScriptedBoardSource source;
    platform::MessageBoxRecorder boxes;
    platform::WindowMessageRecorder windows;
};

TEST_F(CaptureEndToEnd, PacketsArriveNumberedAndDecodedBesideTheirEvents)
{
    Pelagor capture(kMainWindow, program);
    capture.SetPacketLimits(host.RawLength(), 11);
    // The first read carries two good packets, a CRC-error packet and a status frame. The status
    // frame must become its own record between packets 2 and 3.
    source.Pipe().Add({0, Join({PacketFrame(0x100, GenericPacket(1)),
                                PacketFrame(0x200, GenericPacket(2, 0x05)), // CRC error
                                Bytes{0x05, 0x02, 0x00, 0xEE, 0xEE},        // status frame
                                PacketFrame(0x300, GenericPacket(3))})});
    source.Pipe().Add({0, Bytes{0x77, 0x66}});                              // junk before the next frame
    source.Pipe().Add({0, PacketFrame(0x400, GenericPacket(4))});

    ASSERT_EQ(capture.Start(Board(), Param()), PelagorCore::kStartRunning);
    // Six records are expected: four packets, the status-frame event and the resync event for the
    // two junk bytes.
    ASSERT_TRUE(WaitForRecords(6));
    const auto before = std::chrono::steady_clock::now();
    // Stop must return within kStopWaitMs, that is, without waiting out its timeout.
    EXPECT_EQ(capture.Stop(), PelagorCore::kStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(PelagorCore::kStopWaitMs));

    ASSERT_EQ(store.GetPacketCount(0), 6);
    const struct {
        int status; // 0: a packet with this first payload byte follows in `first`
        uint8_t first;
        int crcOk;
    } expected[] = {{0, 1, 1}, {0, 2, 0}, {PelagorCore::kEventStatusFrame, 0, 0}, {0, 3, 1},
                    {PelagorCore::kEventResync, 0, 0}, {0, 4, 1}};
    // Packet timestamps must rise strictly from one packet to the next. Event records are skipped
    // and take no part in this check.
    uint64_t lastTime = 0;
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const Stored stored = Record(n);
        // Packets and event records share one numbering, so record n carries packet number n.
        EXPECT_EQ(stored.head.packetNumber, static_cast<uint32_t>(n));
        const auto& e = expected[n - 1];
        EXPECT_EQ(stored.parsed.status, e.status);
        if (e.status != 0)
            continue;
        EXPECT_EQ(stored.head.length, 5);
        ASSERT_EQ(stored.bytes.size(), 5u);
        EXPECT_EQ(stored.bytes[0], e.first);
        EXPECT_EQ(stored.parsed.crcOk, e.crcOk);
        EXPECT_EQ(stored.parsed.frameLength, 5);
        const uint64_t time = stored.head.timeStamp;
        EXPECT_GT(time, lastTime);
        lastTime = time;
    }
    EXPECT_EQ(store.ErrorCount(), 1);
    EXPECT_TRUE(boxes.Texts().empty());
    // A capture that ran until Stop posts no WM_CAPTURE_STOPPED. Only a capture that ends on its
    // own posts it, as the next test shows.
    EXPECT_EQ(windows.Count(platform::WM_CAPTURE_STOPPED), 0u);

    // The board was booted, tuned, started and stopped.
    std::vector<uint8_t> commands;
    for (const auto& command : source.Recorded().commands)
        commands.push_back(command.command);
    // The board gets 0xC9 first, then two 0xD2 parameter commands, then 0xD0, and 0xD1 last.
    // ParametersAndStopAreBoardCommands checks 0xD2 as the parameter command and 0xD1 as stop.
    EXPECT_EQ(commands, (std::vector<uint8_t>{0xC9, 0xD2, 0xD2, 0xD0, 0xD1}));
    // commands[1] is the first 0xD2, and its data is the channel 3 from Param().
    EXPECT_EQ(source.Recorded().commands[1].data, Bytes{3});
    // Every board that was opened is closed again by the time Stop returns.
    EXPECT_EQ(source.Recorded().boardsOpen, 0);
}

TEST_F(CaptureEndToEnd, RefusedPacketStillGoesOutAndEndsTheCapture)
{
    testsupport::UdpReceiver receiver;
    ASSERT_EQ(receiver.Bind(htonl(INADDR_LOOPBACK), 0, false), 0);
    Pelagor capture(kMainWindow, program);
    capture.SetPacketLimits(host.RawLength(), 11);
    store.SetPluginHandler(nullptr); // the store can no longer decode: it refuses every packet
    // Two packets arrive in one read. Only the first may go out, because refusing it ends the
    // capture before the second is handled.
    source.Pipe().Add({0, Join({PacketFrame(0x01020304, GenericPacket(9)), PacketFrame(0x01020400, GenericPacket(10))})});
    CAPTURE_START_PARAM param = Param();
    param.broadcastOn = 1;
    param.udpAddress = 0x7F000001;
    param.udpPort = receiver.Port();

    ASSERT_EQ(capture.Start(Board(), param), PelagorCore::kStartRunning);
    // The capture stops itself after the refusal and tells the notify window, without any Stop
    // call.
    ASSERT_TRUE(windows.WaitFor(platform::WM_CAPTURE_STOPPED, 5000));
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram.has_value());
    // The datagram carries the ticks 0x01020304 little-endian (04 03 02 01), then the packet
    // length 5 as two bytes, then the five bytes of GenericPacket(9) unchanged.
    const Bytes expected = {0x00, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 5, 0, 9, 0x41, 0x42, 0xC0, 0x85};
    EXPECT_EQ(*datagram, expected);
    // Nothing more arrives within 100 ms, so the second packet is not broadcast.
    EXPECT_FALSE(receiver.Receive(100).has_value());
    // The refused packet was broadcast but not stored.
    EXPECT_EQ(store.GetPacketCount(0), 0);
    const auto messages = windows.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().target, kNotifyWindow);
    // Stop still reports kStopped after the capture has already ended on its own.
    EXPECT_EQ(capture.Stop(), PelagorCore::kStopped);
}

TEST_F(CaptureEndToEnd, UpdateQuestionAndBusyStateGoToTheMainWindow)
{
    Pelagor capture(kMainWindow, program);
    capture.SetPacketLimits(host.RawLength(), 11);
    DravikEbInfo board = Board();
    // 0xBAAD differs from the 0x0112 in the board firmware file, so Start asks whether to update.
    // The queued Yes starts the update, and Start returns kStartUpdating instead of running.
    board.firmwareRevision = 0xBAAD;
    boxes.QueueAnswer(platform::MessageAnswer::Yes);
    EXPECT_EQ(capture.Start(board, Param()), PelagorCore::kStartUpdating);
    // The update runs on a worker thread. Joining it makes the busy-state messages and the
    // recorded update final before they are checked.
    PelagorCore::JoinWorkerThreads();
    const auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Firmware on Kestrix board [rev. 0xBAAD] is out of date. Update to most recent [rev. 0x0112]? ");
    EXPECT_EQ(requests[0].buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(requests[0].icon, platform::MessageIcon::Exclamation);
    const auto messages = windows.Messages();
    // Exactly two messages are posted, both to the main window and not the notify window: busy
    // state on (wParam 1) when the update begins and off (wParam 0) when it ends.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].target, kMainWindow);
    EXPECT_EQ(messages[0].message, platform::WM_BUSY_STATE);
    EXPECT_EQ(messages[0].wParam, 1u);
    EXPECT_EQ(messages[1].wParam, 0u);
    EXPECT_EQ(source.Recorded().updates.size(), 1u);
}

TEST_F(CaptureEndToEnd, CaptureEventsBecomeErrorRecords)
{
    Pelagor capture(kMainWindow, program);
    capture.SetPacketLimits(host.RawLength(), 11);
    // The device sends what it still holds after an overflow in the reads that follow.
    source.Pipe().Add({0, Join({PacketFrame(1, GenericPacket(1)), Bytes{0x13, 0x00, 0x00}})});
    source.Pipe().Add({0, PacketFrame(2, GenericPacket(2))});
    ASSERT_EQ(capture.Start(Board(), Param()), PelagorCore::kStartRunning);
    // Three records are expected: packet 1, the overflow event and packet 2.
    ASSERT_TRUE(WaitForRecords(3));
    EXPECT_EQ(capture.Stop(), PelagorCore::kStopped);
    // The overflow notice in the stream becomes record 2, an event record. The packet after it
    // keeps the shared numbering as record 3.
    EXPECT_EQ(Record(2).parsed.status, PelagorCore::kEventOverflow);
    EXPECT_EQ(Record(3).head.packetNumber, 3u);
}

} // namespace

// A board by what tells it from the others in the set, not by its bytes.
static void PrintTo(const SimulatedBoardConfig& board, std::ostream* os)
{
    // Names each parameter by board type, chip code and serial number, and
    // INSTANTIATE_TEST_SUITE_P turns these names into test names. The format uses only letters,
    // digits and underscores, as gtest requires of such names, and snprintf cuts the name at 47
    // characters.
    char name[48];
    std::snprintf(name, sizeof name, "board_%04X_chip_%04X_serial_%u", board.boardType, board.chipCode,
                  board.serialNumber);
    *os << name;
}

namespace {

// The default simulated boards through the shipped program tree and firmware: each board of
// the set captures, and what arrives is numbered without a gap and decoded.
class SimulatedCapture : public ::testing::TestWithParam<SimulatedBoardConfig> {};

TEST_P(SimulatedCapture, PacketsArriveFromEveryDefaultBoard)
{
    // Each parameter builds its own folder, plug-in host and store, so the boards of the set share
    // nothing.
    TempFolder folder;
    PluginHandler host;
    PacketManager store;
    ASSERT_EQ(host.Load(HALYARD_PATH, ""), 1);
    ASSERT_TRUE(testsupport::SetUpStore(store, &host, host.RawLength(), host.ParsedLength(),
                                        folder.Path().string() + "/", 1));
    SimulatedBoardConfig board = GetParam();
    // 1000 frames a second over the 300 ms below leaves room for the more than 100 records the
    // test expects.
    board.framesPerSecond = 1000;
    board.updateMs = 10;
    SimulatedBoardSource boards({board});
    // The source is installed before enumeration so that EnumEbs sees only this simulated board.
    // It is uninstalled only after the capture object is gone.
    InstallDravikBoardSource(&boards);
    platform::MessageBoxRecorder boxes;
    boxes.QueueAnswer(platform::MessageAnswer::Yes); // an out-of-date board is updated first
    platform::WindowMessageRecorder windows;
    DravikEbInfo device[DravikEb::kMaxBoards];
    // count goes in as the room in device and comes back as the number of boards found; exactly
    // one is expected.
    int count = DravikEb::kMaxBoards;
    ASSERT_EQ(DravikEb::EnumEbs(device, &count, 0xFFFF), 0);
    ASSERT_EQ(count, 1);
    {
        // The block ends the capture object's life before the board source is uninstalled. This
        // test uses the shipped program tree instead of a temporary one.
        Pelagor capture(kMainWindow, PELAGOR_PROGRAM_DIR "/");
        Pelagor::SetPacketManager(&store);
        capture.SetPacketLimits(host.RawLength(), 11);
        CAPTURE_START_PARAM param;
        param.notifyWindow = kNotifyWindow;
        param.channel = 12;
        // The chip firmware name is built from the chip code as four lowercase hex digits, so
        // 0x6F1C gives sniffer_fw_qz6f1c.hex.
        const std::string firmware = "sniffer_fw_qz" + [&] {
            char code[8];
            std::snprintf(code, sizeof code, "%04x", board.chipCode);
            return std::string(code);
        }() + ".hex";
        // firmwareFile points into firmware, which must outlive Start.
        param.firmwareFile = firmware.c_str();
        int started = capture.Start(device[0], param);
        // An out-of-date board is updated first. After the update thread ends, the board is
        // enumerated again to pick up its new firmware details, and the capture is started once
        // more.
        if (started == PelagorCore::kStartUpdating) {
            PelagorCore::JoinWorkerThreads();
            count = DravikEb::kMaxBoards;
            DravikEb::EnumEbs(device, &count, 0xFFFF);
            started = capture.Start(device[0], param);
        }
        // On failure the texts of any message boxes are printed, to show why the start failed.
        ASSERT_EQ(started, PelagorCore::kStartRunning) << testing::PrintToString(boxes.Texts());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(capture.Stop(), PelagorCore::kStopped);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
        Pelagor::SetPacketManager(nullptr);
    }
    InstallDravikBoardSource(nullptr);

    const int32_t total = store.GetPacketCount(0);
    EXPECT_GT(total, 100);
    Bytes record(store.RecordLength());
    int packets = 0;
    // Every record must be a decoded packet (status 0, nonzero frame length) numbered n without
    // gaps, so the default boards must produce no event records of any kind.
    for (int32_t n = 1; n <= total; ++n) {
        ASSERT_EQ(store.GetParsedData(n, record.data()), 1);
        const RAW_PACKET_REC head = ReadRawPacketHeader(record.data());
        ASSERT_EQ(head.packetNumber, static_cast<uint32_t>(n));
        PARSED_DATA parsed{};
        LoadParsedData(parsed, record.data() + host.RawLength());
        EXPECT_EQ(parsed.status, 0) << "record " << n;
        if (parsed.status == 0 && parsed.frameLength > 0)
            ++packets;
    }
    EXPECT_EQ(packets, total);
    EXPECT_EQ(windows.Count(platform::WM_CAPTURE_STOPPED), 0u);
}

INSTANTIATE_TEST_SUITE_P(DefaultSet, SimulatedCapture, ::testing::ValuesIn(BoardFile::DefaultBoards()),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

} // namespace
