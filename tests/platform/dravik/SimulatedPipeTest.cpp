/*
 * Tests the simulated USB pipe first on its own, fed by a FixedFrameSource with a set gap between
 * frames, then behind boards opened from a board file and read through the framing used for real
 * boards. Bytes arrive only between Start and Stop, paced by real time unless pacing is off, and a
 * full device buffer drops frames and reports the loss in the stream. The board tests count the
 * frames a twin stream source built from the same config produces and check pacing against that
 * count. They also check that faults in the board file surface as framing statuses, and that a
 * command thread and a reader thread can share one pipe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "chips/ChipCodes.h"
#include "platform/dravik/BoardCommands.h"
#include "platform/dravik/DravikEb.h"
#include "platform/dravik/SimulatedBoard.h"
#include "platform/dravik/SimulatedPipe.h"
#include "platform/dravik/SimulatedStreamSource.h"
#include "tests/platform/dravik/BoardTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using boardtest::FixedFrameSource;

// The gap is in microseconds, so PipeOf(1000) gives the thousand frames a second that a test below
// names.
std::unique_ptr<SimulatedPipe> PipeOf(uint32_t gapUs, SimulatedPipeSettings settings = {})
{
    return std::make_unique<SimulatedPipe>(settings, std::make_unique<FixedFrameSource>(gapUs));
}

// Bytes that arrive within the time, read in pieces of up to 4096.
size_t ReadBytes(SimulatedPipe& pipe, std::chrono::milliseconds duration, std::vector<uint8_t>* out = nullptr)
{
    std::vector<uint8_t> buffer(4096);
    size_t total = 0;
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        int received = -1;
        // Each read waits up to 10 ms for data, so the loop can run about that much past the
        // duration.
        EXPECT_EQ(pipe.Read(buffer.data(), static_cast<int>(buffer.size()), &received, 10), 0);
        total += static_cast<size_t>(received);
        // Only the bytes actually received are appended, not the whole buffer.
        if (out != nullptr)
            out->insert(out->end(), buffer.begin(), buffer.begin() + received);
    }
    return total;
}

} // namespace

// A null received pointer, null buffer or negative size gives -1, and where received is given it
// is set to 0; a size of 0 is not an error and reads nothing.
TEST(SimulatedPipe, BadArgumentsReadNothing)
{
    auto pipe = PipeOf(100);
    pipe->Start();
    uint8_t buffer[16];
    int received = 7;
    EXPECT_EQ(pipe->Read(buffer, 16, nullptr, 0), -1);
    EXPECT_EQ(pipe->Read(nullptr, 16, &received, 0), -1);
    EXPECT_EQ(received, 0);
    received = 7;
    EXPECT_EQ(pipe->Read(buffer, -1, &received, 0), -1);
    EXPECT_EQ(received, 0);
    received = 7;
    EXPECT_EQ(pipe->Read(buffer, 0, &received, 0), 0);
    EXPECT_EQ(received, 0);
}

// After 20 ms at one frame per 10 µs about 2000 frames are due, yet a read of 5 fills exactly 5
// bytes; the 0xCC sentinels show bytes 5 to 7 left untouched.
TEST(SimulatedPipe, FillsAtMostWhatIsRequested)
{
    auto pipe = PipeOf(10);
    pipe->Start();
    std::this_thread::sleep_for(20ms);
    uint8_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 0xCC);
    int received = 0;
    ASSERT_EQ(pipe->Read(buffer, 5, &received, 0), 0);
    EXPECT_EQ(received, 5);
    EXPECT_EQ(buffer[5], 0xCC);
    EXPECT_EQ(buffer[7], 0xCC);
    EXPECT_EQ(buffer[0], 0x10) << "the stream begins with a frame";
}

// Before Start even a read with a 500 ms timeout returns nothing, and well within 200 ms; after
// Stop every read returns nothing at once.
TEST(SimulatedPipe, NothingBeforeStartOrAfterStop)
{
    auto pipe = PipeOf(10);
    uint8_t buffer[256];
    int received = -1;
    auto start = Clock::now();
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, &received, 500), 0);
    EXPECT_EQ(received, 0);
    EXPECT_LT(Clock::now() - start, 200ms) << "an idle pipe waits only briefly";

    pipe->Start();
    EXPECT_GT(ReadBytes(*pipe, 30ms), 0u);
    pipe->Stop();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pipe->Read(buffer, sizeof buffer, &received, 0), 0);
        EXPECT_EQ(received, 0);
    }
}

// With a ten-second gap nothing arrives, yet a timeout of 0 must still pause; 5 to 60 reads in 60
// ms means between about 1 and 12 ms per poll.
TEST(SimulatedPipe, PollingWithTimeOutZeroWaitsAMoment)
{
    auto pipe = PipeOf(10'000'000); // nothing is due for ten seconds
    pipe->Start();
    uint8_t buffer[64];
    int reads = 0;
    const auto end = Clock::now() + 60ms;
    while (Clock::now() < end) {
        int received = -1;
        ASSERT_EQ(pipe->Read(buffer, sizeof buffer, &received, 0), 0);
        EXPECT_EQ(received, 0);
        ++reads;
    }
    EXPECT_GE(reads, 5);
    EXPECT_LE(reads, 60) << "a poll loop must not spin";
}

// At 1000 µs per frame 200 frames are due in 200 ms; the window may hold at most 5 more, and the
// whole read must reach 200.
TEST(SimulatedPipe, AThousandFramesASecondArriveAtThatRate)
{
    auto pipe = PipeOf(1000);
    pipe->Start();
    const auto read = boardtest::ReadPaced(pipe.get(), 200ms, 200);
    EXPECT_LE(read.window.Count(0), 205) << "no more than were due";
    EXPECT_GE(read.all.Count(0), 200) << "and the rest comes";
}

// The first frame comes one 40 ms gap after Start, so the read must wait at least 35 ms for it and
// return long before its 2 s timeout.
TEST(SimulatedPipe, AWaitingReadReturnsWhenTheFrameIsDue)
{
    auto pipe = PipeOf(40'000);
    pipe->Start();
    uint8_t buffer[256];
    int received = 0;
    const auto start = Clock::now();
    ASSERT_EQ(pipe->Read(buffer, sizeof buffer, &received, 2000), 0);
    const auto waited = Clock::now() - start;
    EXPECT_GT(received, 0);
    EXPECT_GE(waited, 35ms);
    EXPECT_LT(waited, 500ms);
}

// Nothing is due for ten seconds, so only Stop can end the read: the reader must still be blocked
// after 50 ms and return well inside its 5 s timeout.
TEST(SimulatedPipe, StopWakesAWaitingReader)
{
    auto pipe = PipeOf(10'000'000);
    pipe->Start();
    std::atomic<bool> returned{false};
    Clock::duration waited{};
    std::thread reader([&] {
        uint8_t buffer[64];
        int received = 0;
        const auto start = Clock::now();
        EXPECT_EQ(pipe->Read(buffer, sizeof buffer, &received, 5000), 0);
        waited = Clock::now() - start;
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned.load());
    pipe->Stop();
    reader.join();
    EXPECT_LT(waited, 1000ms);
}

TEST(SimulatedPipe, ASlowReaderLosesFramesAndSeesAnOverflow)
{
    // A 1024-byte buffer holds about 73 frames of 14 bytes, so most of the frames due during the
    // sleep are lost.
    SimulatedPipeSettings settings;
    settings.deviceBufferBytes = 1024;
    auto pipe = PipeOf(20, settings);
    pipe->Start();
    std::this_thread::sleep_for(60ms); // about 3000 frames of 14 bytes are due
    // What the buffer held, the loss, and the stream going on: however long reading them takes.
    int beforeLoss = -1;
    // Notes how many status 0 frames came before the first status 7 one, then stops once ten more
    // status 0 frames follow it; more than 60 before it means nearly the whole buffer was
    // delivered ahead of the loss.
    const auto statuses = boardtest::ReadUntil(pipe.get(), [&](const boardtest::LiveRead& read) {
        if (beforeLoss < 0 && read.Count(7) > 0)
            beforeLoss = read.Count(0);
        return beforeLoss >= 0 && read.Count(0) - beforeLoss >= 10;
    });
    EXPECT_GT(pipe->FramesDropped(), 0u);
    EXPECT_GE(statuses.Count(7), 1);
    EXPECT_GT(beforeLoss, 60) << "what the buffer held comes first";
    EXPECT_GE(statuses.Count(0) - beforeLoss, 10) << "the stream goes on after the loss";
}

// Unpaced, a one-second gap is ignored: frames come as fast as they are read, over 2000 in 100 ms,
// with none dropped.
TEST(SimulatedPipe, UnpacedDeliversAsFastAsRead)
{
    SimulatedPipeSettings settings;
    settings.paced = false;
    auto pipe = PipeOf(1'000'000, settings); // a second per frame, were it paced
    pipe->Start();
    const auto statuses = boardtest::ReadFor(pipe.get(), 100ms);
    EXPECT_GT(statuses.Count(0), 2000);
    EXPECT_EQ(pipe->FramesDropped(), 0u);
}

// Boards of a board file read through the real framing.
class BoardStream : public ::testing::Test {
protected:
    // Writes a file with one board of serial 3 whose section the given lines complete; anything
    // other than exactly one listed board fails the test and gives null.
    std::unique_ptr<DravikEb> Open(const std::string& lines)
    {
        home_.WriteBoards("[board]\nserial = 3\n" + lines + "\n");
        const auto boards = boardtest::Enumerate();
        if (boards.size() != 1) {
            ADD_FAILURE() << "board not listed";
            return nullptr;
        }
        return DravikEb::CreateEb(boards[0], 0);
    }

    boardtest::ConfigHome home_;
    SimulatedBoardSource source_;
    // Refers to source_, declared and so built just before it.
    boardtest::InstalledSource installed_{source_};
};

namespace {

// The board type, chip and layout number written into the board file for one pacing case.
struct PacingCase {
    const char* name;
    const char* type;
    uint16_t chip;
    int layout;
};

void PrintTo(const PacingCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoardPacing : public BoardStream, public ::testing::WithParamInterface<PacingCase> {};

} // namespace

TEST_P(BoardPacing, AThousandFramesASecondArePacedByRealTime)
{
    const PacingCase& c = GetParam();
    char lines[128];
    std::snprintf(lines, sizeof lines, "type = %s\nchip = 0x%04X\nlayout = %d\nrate = 1000", c.type, c.chip, c.layout);
    auto board = Open(lines);
    ASSERT_NE(board, nullptr);
    DravikPipe* pipe = board->GetUsbPipe();
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(boardtest::ReadFor(pipe, 50ms).Count(0), 0) << "nothing before START";

    // What the same stream holds in 200 ms of radio time (a busy channel carries fewer
    // frames than asked for).
    SimulatedStreamSource twin(dynamic_cast<SimulatedBoard&>(*board).Config(), SimulatedBoard::kDefaultChannel);
    std::vector<uint8_t> ignored;
    int expected = 0;
    // Each NextFrame result is added to the radio clock as that frame's time, so expected counts
    // the frames that start before 200 ms; at exactly 1000 µs per frame that is 200.
    for (uint64_t radioUs = 0; radioUs < 200'000; ++expected)
        radioUs += twin.NextFrame(ignored);

    // StartCapture is told whether the chip is a transceiver, which the Transceiver case needs.
    ASSERT_TRUE(boardtest::StartCapture(*board, IsTransceiverChip(c.chip)));
    const auto read = boardtest::ReadPaced(pipe, 200ms, expected);
    EXPECT_LE(read.window.Count(0), expected + 5) << "no more than were due";
    EXPECT_GE(read.all.Count(0), expected) << "and the rest comes";
    EXPECT_GE(expected, 100);
    // At this rate only statuses 0 and 9 may appear; any other status fails the case.
    for (const auto& [status, count] : read.all.statuses)
        EXPECT_TRUE(status == 0 || status == 9) << "status " << status << " x" << count;
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardPacing,
                         ::testing::Values(PacingCase{"SubGhzNewLayout", "kestrix", 0x6F1C, 1},
                                           PacingCase{"SubGhzOldLayout", "kestrix", 0x6F1C, 0},
                                           PacingCase{"DongleOnDalvor", "dalvor", 0x6F87, 1},
                                           PacingCase{"LargeFlashChip", "trennic", 0x6E7A, 0},
                                           PacingCase{"Transceiver", "kestrix", 0x3A5C, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rate 0 turns pacing off, so 200 ms must yield far more than the 200 frames a rate of 1000 would
// give.
TEST_F(BoardStream, RateZeroIsNotPaced)
{
    auto board = Open("type = kestrix\nchip = 0x6F1C\nrate = 0");
    ASSERT_TRUE(boardtest::StartCapture(*board));
    EXPECT_GT(boardtest::ReadFor(board->GetUsbPipe(), 200ms).Count(0), 1000);
}

namespace {

// A fault line for the board file and the framing status it must produce at least once, with good
// frames still following.
struct StreamFaultCase {
    const char* name;
    const char* lines;
    int status; // what the framing then reports
};

void PrintTo(const StreamFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamFaults : public BoardStream, public ::testing::WithParamInterface<StreamFaultCase> {};

} // namespace

TEST_P(StreamFaults, ReachTheFraming)
{
    // Rate 0 removes pacing so that plenty of frames pass within the 100 ms read.
    auto board = Open(std::string("type = kestrix\nchip = 0x6F1C\nrate = 0\n") + GetParam().lines);
    ASSERT_TRUE(boardtest::StartCapture(*board));
    const auto statuses = boardtest::ReadFor(board->GetUsbPipe(), 100ms);
    EXPECT_GT(statuses.Count(GetParam().status), 0);
    EXPECT_GT(statuses.Count(0), 0) << "the stream goes on after the fault";
}

INSTANTIATE_TEST_SUITE_P(Faults, StreamFaults,
                         ::testing::Values(StreamFaultCase{"Junk", "junk = 10", 6},
                                           StreamFaultCase{"CutFrames", "cut = 10", 2},
                                           StreamFaultCase{"StatusFrames", "status = 10", 8},
                                           StreamFaultCase{"Overflow", "overflow = 10", 7},
                                           StreamFaultCase{"ReadErrors", "read errors = 5", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardStream, ChannelCommandReachesTheStream)
{
    // The factory ignores the channel it is handed and gives fixed frames every 100 µs, so the
    // channel found in the bytes must come from the command.
    source_.SetFrameSourceFactory(
        [](const SimulatedBoardConfig&, uint8_t) { return std::make_unique<FixedFrameSource>(100); });
    auto board = Open("type = kestrix\nchip = 0x6F1C");
    ASSERT_TRUE(boardtest::StartCapture(*board));
    const uint8_t channel = 0x17;
    ASSERT_EQ(board->Command(BOARD_CMD_SET_PARAM, SimulatedBoard::kParamChannel, 0, 1, &channel), 0);
    std::vector<uint8_t> bytes;
    ReadBytes(dynamic_cast<SimulatedPipe&>(*board->GetUsbPipe()), 20ms, &bytes);
    // [0x10][L][L][4 ticks][xor][length][0x41][channel]...
    ASSERT_GE(bytes.size(), 11u);
    // Index 10 follows the layout above: 1 + 2 + 4 + 1 + 1 + 1 bytes come before the channel byte.
    EXPECT_EQ(bytes[10], channel);
}

// One thread parses records through the framing while the main thread sets 40 channels and
// alternates STOP and START.
TEST_F(BoardStream, ReaderThreadAndCommandThreadShareThePipe)
{
    auto board = Open("type = kestrix\nchip = 0x6F1C\nrate = 5000");
    ASSERT_TRUE(boardtest::StartCapture(*board));
    DravikPipe* pipe = board->GetUsbPipe();
    std::atomic<bool> stop{false};
    std::atomic<int> records{0};
    std::thread reader([&] {
        PacketBufferDravik framing(pipe);
        // Capacity and record buffer are both 271 bytes, so a record the framing accepts fits in
        // the buffer.
        framing.SetCapacity(271);
        std::vector<uint8_t> record(271);
        while (!stop.load()) {
            uint8_t kind = 0;
            int length = 0;
            // The 5 ms timeout lets the loop notice stop shortly after it is set.
            if (framing.ReadPacket(&kind, &length, record.data(), 5) == 0)
                ++records;
        }
    });
    for (int i = 0; i < 40; ++i) {
        const uint8_t channel = static_cast<uint8_t>(11 + i % 16);
        EXPECT_EQ(board->Command(BOARD_CMD_SET_PARAM, 0, 0, 1, &channel), 0);
        EXPECT_EQ(board->Command(i % 2 == 0 ? BOARD_CMD_STOP : BOARD_CMD_START, 0, 0, 0, nullptr),
                  0);
        std::this_thread::sleep_for(3ms);
    }
    // The loop ends on START at i = 39, so a final STOP is needed before the pipe can be expected
    // to be empty.
    EXPECT_EQ(board->Command(BOARD_CMD_STOP, 0, 0, 0, nullptr), 0);
    stop = true;
    reader.join();
    EXPECT_GT(records.load(), 0);

    uint8_t buffer[64];
    int received = -1;
    EXPECT_EQ(pipe->Read(buffer, sizeof buffer, &received, 0), 0);
    EXPECT_EQ(received, 0) << "nothing after STOP";
}
