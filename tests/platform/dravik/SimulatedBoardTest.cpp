/*
 * Exercises the simulated board through the DravikEb interface: each test writes a board file into
 * the test's config home, enumerates the boards listed and opens one, then drives its chip,
 * debugger, profiles, raw commands and log. BoardFixture appends one [board] section per Open with
 * a fresh serial, so boards opened earlier in a test stay in the file. Reopen connects again to
 * the last one, which is how flash contents are shown to outlast a connection. Parameterised
 * suites pair chips with debugger families, firmware images with chips, named faults with the step
 * they must fail, and raw commands with the board state they start from.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dravik/BoardCommands.h"
#include "platform/dravik/DravikEb.h"
#include "platform/dravik/DravikHexFile.h"
#include "platform/dravik/SimulatedBoard.h"
#include "tests/platform/dravik/BoardTestSupport.h"

namespace {

// The two VerifyFlash results for an image that matches or differs; these tests read any other
// value as a refused or failed verification.
constexpr int kVerifyMatch = DravikDebugger::kVerifyMatch;
constexpr int kVerifyDiffers = DravikDebugger::kVerifyDiffers;

// The macro is joined to the name with no separator, so the directory must already end in one.
std::string ChipFirmware(const char* name)
{
    return std::string(PELAGOR_TEST_CHIP_FIRMWARE_DIR) + name;
}

// A read giving zero or less only records a non-fatal failure, so the caller still gets the image
// object and the test goes on.
std::unique_ptr<DravikHexFile> Image(int kind, const char* name)
{
    auto image = DravikHexFile::Create(kind);
    EXPECT_GT(image->ReadHexFile(ChipFirmware(name)), 0) << name;
    return image;
}

// Boards from a board file of the test's own, opened through DravikEb.
class BoardFixture : public ::testing::Test {
protected:
    // One board of the given chip on a board of the given type, plus extra lines.
    std::unique_ptr<DravikEb> Open(const std::string& type, uint16_t chip, const std::string& extra = "")
    {
        // The buffer holds the fixed text, a type name and two numbers; snprintf cuts a longer
        // type name rather than overflowing.
        char section[160];
        // The serial is incremented before it is written, so the first board gets 101 and each
        // Open gets a serial no earlier board in the file has; that serial is also the key for
        // finding the board after enumeration.
        std::snprintf(section, sizeof section, "[board]\ntype = %s\nchip = 0x%04X\nserial = %u\n", type.c_str(), chip,
                      ++serial_);
        // The whole file is rewritten each time with every section so far, and the extra lines
        // land inside the new section as its last settings.
        boards_ += section + extra + "\n";
        home_.WriteBoards(boards_);
        // Only the board whose serial matches is opened, and its info is kept for Reopen.
        for (const DravikEbInfo& info : boardtest::Enumerate())
            if (info.serialNumber == serial_) {
                last_ = info;
                return DravikEb::CreateEb(info, 0);
            }
        // No listed board has the new serial, so the test is marked failed without stopping and
        // the caller gets null.
        ADD_FAILURE() << "board " << serial_ << " not listed";
        return nullptr;
    }
    // Uses the info saved by the last successful Open instead of enumerating again.
    std::unique_ptr<DravikEb> Reopen() { return DravikEb::CreateEb(last_, 0); }

    // Tries families 1, 2 and 3 in that order and returns the first debugger found; null when
    // there is no chip or no family offers one, as for the family 0 cases.
    static DravikDebugger* Debugger(DravikEb& board)
    {
        DravikChip* chip = board.GetChip();
        if (chip == nullptr)
            return nullptr;
        if (DravikDebugger* d = chip->GetFamily1Debugger())
            return d;
        if (DravikDebugger* d = chip->GetFamily2Debugger())
            return d;
        return chip->GetFamily3Debugger();
    }

    boardtest::ConfigHome home_;
    SimulatedBoardSource source_;
    // Holds a reference to source_, which is declared just before it and so is built first; keep
    // this member order.
    boardtest::InstalledSource installed_{source_};
    std::string boards_;
    // Last serial handed out; Open increments it before use.
    uint32_t serial_ = 100;
    // Enumeration info from the latest Open that found its board; stays default-constructed until
    // then.
    DravikEbInfo last_;
};

// A chip code and the single debugger family it must expose.
struct FamilyCase {
    uint16_t chip;
    // Family 0 chips are expected to offer no debugger from any of the three getters.
    int family; // 0: no debug interface
};

// Prints the chip code in hex in gtest messages instead of a byte dump of the struct.
void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << std::hex << c.chip;
}

class ChipFamilies : public BoardFixture, public ::testing::WithParamInterface<FamilyCase> {};

} // namespace

// Each chip must answer through exactly its own family's getter and through none of the others;
// chips without a debugger must still reset.
TEST_P(ChipFamilies, AnswerThroughTheirOwnDebuggerOnly)
{
    auto board = Open("kestrix", GetParam().chip);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetChipType(), GetParam().chip);
    DravikChip* chip = board->GetChip();
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->GetFamily1Debugger() != nullptr, GetParam().family == 1);
    EXPECT_EQ(chip->GetFamily2Debugger() != nullptr, GetParam().family == 2);
    EXPECT_EQ(chip->GetFamily3Debugger() != nullptr, GetParam().family == 3);
    EXPECT_EQ(chip->Reset(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipFamilies,
                         ::testing::Values(FamilyCase{0x3A1E, 1}, FamilyCase{0x3A1F, 1}, FamilyCase{0x6F1C, 1},
                                           FamilyCase{0x6F1D, 1}, FamilyCase{0x6E7A, 2}, FamilyCase{0x6E7B, 2},
                                           FamilyCase{0x6F86, 3}, FamilyCase{0x6F87, 3}, FamilyCase{0x6FB6, 3},
                                           FamilyCase{0x0E61, 3}, FamilyCase{0x3A5C, 0}, FamilyCase{0x6F48, 0}),
                         [](const auto& info) {
                             // Eight bytes fit the prefix, at most four hex digits of a 16-bit
                             // code and the terminator; 0x3A1E gives QZ3A1E.
                             char name[8];
                             std::snprintf(name, sizeof name, "QZ%X", info.param.chip);
                             return std::string(name);
                         });

// A new board starts in kProfileIdle; each profile set reads back, the out-of-range values -1 and
// 6 are refused, and the last accepted profile, 1, stays in place.
TEST_F(BoardFixture, ProfileReadsBackWhatWasSet)
{
    auto board = Open("kestrix", 0x6F1C);
    EXPECT_EQ(board->GetProfile(), SimulatedBoard::kProfileIdle);
    for (int profile : {0, 4, 5, 1}) {
        EXPECT_EQ(board->SetProfile(profile), 0);
        EXPECT_EQ(board->GetProfile(), profile);
    }
    EXPECT_NE(board->SetProfile(-1), 0);
    EXPECT_NE(board->SetProfile(6), 0);
    EXPECT_EQ(board->GetProfile(), 1);
}

// With the configured delay the switch lands later, so a read right after SetProfile still gives
// 1; polling every 50 ms then needs at least two reads, and the cap of ten bounds the wait at
// roughly 450 ms.
TEST_F(BoardFixture, SlowProfileChangeIsSeenByPolling)
{
    auto board = Open("kestrix", 0x6F1C, "profile delay ms = 120");
    ASSERT_EQ(board->SetProfile(4), 0);
    EXPECT_EQ(board->GetProfile(), 1) << "not switched yet";
    int reads = 0;
    while (board->GetProfile() != 4 && ++reads < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(board->GetProfile(), 4);
    EXPECT_GE(reads, 2);
}

// With the profile fault SetProfile still reports success, yet the profile stays 1.
TEST_F(BoardFixture, ProfileFaultNeverSwitches)
{
    auto board = Open("kestrix", 0x6F1C, "faults = profile");
    EXPECT_EQ(board->SetProfile(0), 0);
    EXPECT_EQ(board->GetProfile(), 1);
}

namespace {

// An image kind and firmware file paired with the board type and chip that should accept them.
struct ProgramCase {
    const char* name;
    const char* type;
    uint16_t chip;
    int kind;
    const char* firmware;
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChipProgramming : public BoardFixture, public ::testing::WithParamInterface<ProgramCase> {};

} // namespace

// Full debugger cycle on fresh flash: the image differs at first, then erase, program and verify
// must match; Release reports success as 1, unlike the zero of the other calls.
TEST_P(ChipProgramming, VerifyEraseProgramVerifyAndTheFlashStays)
{
    const ProgramCase& c = GetParam();
    auto image = Image(c.kind, c.firmware);
    auto board = Open(c.type, c.chip);
    ASSERT_NE(board, nullptr);
    DravikDebugger* debugger = Debugger(*board);
    ASSERT_NE(debugger, nullptr);
    ASSERT_EQ(board->SetProfile(0), 0);
    EXPECT_EQ(debugger->Reset(), 0);
    EXPECT_EQ(debugger->VerifyFlash(*image), kVerifyDiffers);
    EXPECT_EQ(debugger->EraseFlash(), 0);
    EXPECT_EQ(debugger->ProgramFlash(*image), 0);
    EXPECT_EQ(debugger->VerifyFlash(*image), kVerifyMatch);
    EXPECT_EQ(debugger->StartChip(), 0);
    EXPECT_EQ(debugger->Release(), 1);
    // Destroying the board ends the connection, so the check after Reopen reads what the
    // simulation kept rather than state held by the old object.
    board.reset();

    // The next connection finds the chip programmed.
    board = Reopen();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->SetProfile(0), 0);
    EXPECT_EQ(Debugger(*board)->VerifyFlash(*image), kVerifyMatch);
    // Profile 4 is the one the boot command is sent in throughout these tests; booting here runs
    // the firmware just written.
    ASSERT_EQ(board->SetProfile(4), 0);
    EXPECT_EQ(board->Command(BOARD_CMD_BOOT, 0, 0, 0, nullptr), 0);
}

// Kind 10 goes with the 0x6F1C chip and kind 11 with the other two; the refusal test below relies
// on that pairing.
INSTANTIATE_TEST_SUITE_P(Chips, ChipProgramming,
                         ::testing::Values(ProgramCase{"SmallFlash", "kestrix", 0x6F1C, 10, "sniffer_fw_qz6f1c.hex"},
                                           ProgramCase{"LargeFlash", "trennic", 0x6E7A, 11, "sniffer_fw_qz6e7a.hex"},
                                           ProgramCase{"FamilyThree", "kestrix", 0x6F87, 11, "sniffer_fw_qz6f87.hex"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Programming without an erase reports success, but the flash does not end up holding the image,
// so only the verification that follows catches it.
TEST_F(BoardFixture, ProgrammingOverUnerasedFlashFailsItsVerification)
{
    auto image = Image(10, "sniffer_fw_qz6f1c.hex");
    auto board = Open("kestrix", 0x6F1C);
    DravikDebugger* debugger = Debugger(*board);
    ASSERT_EQ(board->SetProfile(0), 0);
    EXPECT_EQ(debugger->ProgramFlash(*image), 0);
    EXPECT_EQ(debugger->VerifyFlash(*image), kVerifyDiffers);
}

// A kind 11 image on the chip that takes kind 10: verification gives neither match nor differ, and
// programming fails.
TEST_F(BoardFixture, AnImageOfTheOtherKindIsRefused)
{
    auto large = Image(11, "sniffer_fw_qz6e7a.hex");
    auto board = Open("kestrix", 0x6F1C);
    DravikDebugger* debugger = Debugger(*board);
    ASSERT_EQ(board->SetProfile(0), 0);
    const int verify = debugger->VerifyFlash(*large);
    EXPECT_NE(verify, kVerifyMatch);
    EXPECT_NE(verify, kVerifyDiffers);
    EXPECT_NE(debugger->ProgramFlash(*large), 0);
}

// Profile 4 is where the boot command runs; every debugger call made there must fail.
TEST_F(BoardFixture, DebuggerWorksOnlyInTheDebuggerProfile)
{
    auto image = Image(10, "sniffer_fw_qz6f1c.hex");
    auto board = Open("kestrix", 0x6F1C);
    DravikDebugger* debugger = Debugger(*board);
    ASSERT_EQ(board->SetProfile(4), 0);
    EXPECT_NE(debugger->Reset(), 0);
    const int verify = debugger->VerifyFlash(*image);
    EXPECT_NE(verify, kVerifyMatch);
    EXPECT_NE(verify, kVerifyDiffers);
    EXPECT_NE(debugger->EraseFlash(), 0);
    EXPECT_NE(debugger->ProgramFlash(*image), 0);
    // Nothing was erased: the old firmware still boots.
    EXPECT_EQ(board->Command(BOARD_CMD_BOOT, 0, 0, 0, nullptr), 0);
}

namespace {

// A fault name written into the board file, plus a check that is true when the step that fault
// targets fails.
struct FaultCase {
    const char* fault;
    std::function<bool(DravikEb*, DravikDebugger*, const DravikHexFile&)> fails;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.fault;
}

class BoardFaults : public BoardFixture, public ::testing::WithParamInterface<FaultCase> {};

// Checks chain with &&, so a failing earlier step makes the check false instead of letting it pass
// for the wrong reason; the reset case needs both the debugger's and the chip's reset to fail.
const FaultCase kFaultCases[] = {
    {"nochip", [](DravikEb* b, DravikDebugger*, const DravikHexFile&) { return b->GetChip() == nullptr; }},
    {"pipe", [](DravikEb* b, DravikDebugger*, const DravikHexFile&) { return b->GetUsbPipe() == nullptr; }},
    {"log", [](DravikEb* b, DravikDebugger*, const DravikHexFile&) { return b->SetLogFile("ReadData_GetPacket") != 0; }},
    {"reset",
     [](DravikEb* b, DravikDebugger* d, const DravikHexFile&) { return d->Reset() != 0 && b->GetChip()->Reset() != 0; }},
    {"verify",
     [](DravikEb*, DravikDebugger* d, const DravikHexFile& image) {
         const int v = d->VerifyFlash(image);
         return v != kVerifyMatch && v != kVerifyDiffers;
     }},
    {"erase", [](DravikEb*, DravikDebugger* d, const DravikHexFile&) { return d->EraseFlash() != 0; }},
    {"program", [](DravikEb*, DravikDebugger* d, const DravikHexFile& image) { return d->ProgramFlash(image) != 0; }},
    {"stuck",
     [](DravikEb*, DravikDebugger* d, const DravikHexFile& image) {
         // Erase and program both report success, yet verification still finds the flash
         // differing.
         return d->EraseFlash() == 0 && d->ProgramFlash(image) == 0 && d->VerifyFlash(image) == kVerifyDiffers;
     }},
    {"release", [](DravikEb*, DravikDebugger* d, const DravikHexFile&) { return d->Release() != 1; }},
    {"boot",
     [](DravikEb* b, DravikDebugger*, const DravikHexFile&) {
         return b->SetProfile(4) == 0 && b->Command(BOARD_CMD_BOOT, 0, 0, 0, nullptr) != 0;
     }},
    {"start",
     [](DravikEb* b, DravikDebugger*, const DravikHexFile&) {
         return b->SetProfile(4) == 0 && b->Command(BOARD_CMD_BOOT, 0, 0, 0, nullptr) == 0 &&
                b->Command(BOARD_CMD_START, 0, 0, 0, nullptr) != 0;
     }},
    {"param",
     [](DravikEb* b, DravikDebugger*, const DravikHexFile&) {
         // One byte passed with length 1 and both parameter ids 0, the same form the command table
         // uses for a channel.
         const uint8_t channel = 12;
         return b->SetProfile(4) == 0 && b->Command(BOARD_CMD_BOOT, 0, 0, 0, nullptr) == 0 &&
                b->Command(BOARD_CMD_SET_PARAM, 0, 0, 1, &channel) != 0;
     }},
};

} // namespace

// Each board carries only its own fault and is already in profile 0, the one the debugger tests
// use; cases that need profile 4 switch to it themselves. The nochip case gets a null debugger and
// never touches it.
TEST_P(BoardFaults, FailTheirStep)
{
    auto image = Image(10, "sniffer_fw_qz6f1c.hex");
    auto board = Open("kestrix", 0x6F1C, std::string("faults = ") + GetParam().fault);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->SetProfile(0), 0);
    EXPECT_TRUE(GetParam().fails(board.get(), Debugger(*board), *image));
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.fault); });

// The board is listed, but the open fault makes CreateEb give null, which Open passes straight
// back.
TEST_F(BoardFixture, OpenFaultGivesNoBoard)
{
    EXPECT_EQ(Open("kestrix", 0x6F1C, "faults = open"), nullptr);
}

namespace {

// Board state a command case starts from before its command is sent.
enum class Setup { Idle, Booted, Transceiver, TransceiverRunning, BlankFlash };

struct CommandCase {
    const char* name;
    Setup setup;
    uint8_t command;
    uint8_t parameter1;
    uint8_t parameter2;
    std::vector<uint8_t> data;
    bool succeeds;
    // Optional check of the simulated board's state after the command; null skips it.
    std::function<void(SimulatedBoard&)> check;
    int length = -1; // -1: the data's size
    // Sends a null data pointer even when the length is nonzero.
    bool nullData = false;
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

using Registers = std::map<uint16_t, uint8_t>;

// Commands are raw numbers and each case only expects success or failure. With subtype 16
// registers come as triples of a big-endian address and a value, so 0x01 0x10 0xAA sets 0x0110 to
// 0xAA. A failed parse sets no register at all, and 256 bytes are refused even though that is a
// whole number of pairs.
const CommandCase kCommandCases[] = {
    {"BootBeforeProfile", Setup::Idle, 201, 0, 0, {}, false, nullptr},
    {"BootWithBlankFlash", Setup::BlankFlash, 201, 0, 0, {}, false,
     [](SimulatedBoard& b) { EXPECT_FALSE(b.Booted()); }},
    {"BootOfATransceiver", Setup::Transceiver, 201, 0, 0, {}, false, nullptr},
    {"BootWithData", Setup::Booted, 201, 0, 0, {1}, false, nullptr},
    {"StartBeforeBoot", Setup::Idle, 208, 0, 0, {}, false, [](SimulatedBoard& b) { EXPECT_FALSE(b.Capturing()); }},
    {"StartAfterBoot", Setup::Booted, 208, 0, 0, {}, true, [](SimulatedBoard& b) { EXPECT_TRUE(b.Capturing()); }},
    {"StartOfARunningTransceiver", Setup::TransceiverRunning, 208, 0, 0, {}, true, nullptr},
    {"StopAfterBoot", Setup::Booted, 209, 0, 0, {}, true, nullptr},
    {"UnknownCommand", Setup::Booted, 200, 0, 0, {}, false, nullptr},
    {"Channel", Setup::Booted, 210, 0, 0, {20}, true, [](SimulatedBoard& b) { EXPECT_EQ(b.Channel(), 20); }},
    {"ChannelBeforeBoot", Setup::Idle, 210, 0, 0, {20}, false,
     [](SimulatedBoard& b) { EXPECT_EQ(b.Channel(), SimulatedBoard::kDefaultChannel); }},
    {"ChannelOfTwoBytes", Setup::Booted, 210, 0, 0, {20, 21}, false, nullptr},
    {"ChannelWithSubtype", Setup::Booted, 210, 0, 16, {20}, false, nullptr},
    {"CaptureMode", Setup::Booted, 210, 1, 0, {3}, true, [](SimulatedBoard& b) { EXPECT_EQ(b.CaptureMode(), 3); }},
    {"RegisterPairs", Setup::Booted, 210, 4, 0, {0x10, 0x01, 0x2F, 0x02}, true,
     [](SimulatedBoard& b) { EXPECT_EQ(b.Registers(), (Registers{{0x10, 0x01}, {0x2F, 0x02}})); }},
    {"RegisterTriples", Setup::TransceiverRunning, 210, 4, 16, {0x01, 0x10, 0xAA, 0x7F, 0xFF, 0x55}, true,
     [](SimulatedBoard& b) { EXPECT_EQ(b.Registers(), (Registers{{0x0110, 0xAA}, {0x7FFF, 0x55}})); }},
    {"RegisterPairsOddLength", Setup::Booted, 210, 4, 0, {0x10, 0x01, 0x11}, false,
     [](SimulatedBoard& b) { EXPECT_TRUE(b.Registers().empty()); }},
    {"RegisterTriplesCut", Setup::Booted, 210, 4, 16, {0x01, 0x10, 0xAA, 0x02}, false, nullptr},
    {"RegistersUnknownSubtype", Setup::Booted, 210, 4, 5, {0x10, 0x01}, false, nullptr},
    {"RegistersNone", Setup::Booted, 210, 4, 0, {}, false, nullptr},
    {"InitiatorAddress", Setup::Booted, 210, 6, 0, {1, 2, 3, 4, 5, 6}, true,
     [](SimulatedBoard& b) { EXPECT_EQ(b.InitiatorAddress(), (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6})); }},
    {"InitiatorAddressShort", Setup::Booted, 210, 6, 0, {1, 2, 3, 4, 5}, false, nullptr},
    {"UnknownParameter", Setup::Booted, 210, 2, 0, {1}, false, nullptr},
    {"LengthWithoutData", Setup::Booted, 210, 0, 0, {}, false, nullptr, 1, true},
    {"NegativeLength", Setup::Booted, 210, 0, 0, {1}, false, nullptr, -5},
    {"OverlongParameter", Setup::Booted, 210, 4, 0, std::vector<uint8_t>(256, 1), false, nullptr},
};

class BoardCommands : public BoardFixture, public ::testing::WithParamInterface<CommandCase> {};

} // namespace

TEST_P(BoardCommands, AnswerAsTheFirmwareWould)
{
    const CommandCase& c = GetParam();
    // The transceiver setups open chip 0x3A5C; all others open 0x6F1C, with blank flash only for
    // BlankFlash.
    const bool transceiver = c.setup == Setup::Transceiver || c.setup == Setup::TransceiverRunning;
    auto board = Open("kestrix", transceiver ? 0x3A5C : 0x6F1C, c.setup == Setup::BlankFlash ? "flash = blank" : "");
    ASSERT_NE(board, nullptr);
    // Booted sends raw command 201 in profile 4; Transceiver and BlankFlash only switch to profile
    // 4, and TransceiverRunning uses profile 5.
    switch (c.setup) {
    case Setup::Idle: break;
    case Setup::Booted:
        ASSERT_EQ(board->SetProfile(4), 0);
        ASSERT_EQ(board->Command(201, 0, 0, 0, nullptr), 0);
        break;
    case Setup::Transceiver:
    case Setup::BlankFlash: ASSERT_EQ(board->SetProfile(4), 0); break;
    case Setup::TransceiverRunning: ASSERT_EQ(board->SetProfile(5), 0); break;
    }
    // A length of -1 means the data's size; NegativeLength sends -5 along with one byte of data.
    const int length = c.length == -1 ? static_cast<int>(c.data.size()) : c.length;
    // Empty data goes as null, so LengthWithoutData sends length 1 with no buffer at all.
    const int result = board->Command(c.command, c.parameter1, c.parameter2, length,
                                      c.nullData || c.data.empty() ? nullptr : c.data.data());
    EXPECT_EQ(result == 0, c.succeeds) << result;
    if (c.check)
        c.check(dynamic_cast<SimulatedBoard&>(*board));
}

INSTANTIATE_TEST_SUITE_P(Commands, BoardCommands, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaving the capture profile clears both the booted and the capturing state, and coming back to
// profile 4 does not restore them.
TEST_F(BoardFixture, AnotherProfileStopsTheCaptureFirmware)
{
    auto board = Open("kestrix", 0x6F1C);
    ASSERT_TRUE(boardtest::StartCapture(*board));
    ASSERT_EQ(board->SetProfile(0), 0);
    auto& simulated = dynamic_cast<SimulatedBoard&>(*board);
    EXPECT_FALSE(simulated.Booted());
    EXPECT_FALSE(simulated.Capturing());
    ASSERT_EQ(board->SetProfile(4), 0);
    EXPECT_NE(board->Command(208, 0, 0, 0, nullptr), 0) << "START needs a new BOOT";
}

// Two calls must return the same pipe object rather than a new one each time.
TEST_F(BoardFixture, PipeBelongsToTheBoard)
{
    auto board = Open("kestrix", 0x6F1C);
    DravikPipe* pipe = board->GetUsbPipe();
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(board->GetUsbPipe(), pipe);
}

// Null and empty log names are refused and log nothing; once a name is set, one command leaves two
// lines, the second starting with that name and the command number.
TEST_F(BoardFixture, LogIsKeptInMemoryWhileOpen)
{
    auto board = Open("kestrix", 0x6F1C);
    auto& simulated = dynamic_cast<SimulatedBoard&>(*board);
    EXPECT_NE(board->SetLogFile(nullptr), 0);
    EXPECT_NE(board->SetLogFile(""), 0);
    board->Command(200, 0, 0, 0, nullptr);
    EXPECT_TRUE(simulated.LogLines().empty());

    ASSERT_EQ(board->SetLogFile("ReadData_GetPacket"), 0);
    board->Command(200, 0, 0, 0, nullptr);
    const auto lines = simulated.LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("ReadData_GetPacket: command 200", 0), 0u) << lines[1];

    // The in-memory log keeps at most kMaxLogLines lines however many commands run.
    for (size_t i = 0; i < SimulatedBoard::kMaxLogLines + 10; ++i)
        board->Command(200, 0, 0, 0, nullptr);
    EXPECT_EQ(simulated.LogLines().size(), SimulatedBoard::kMaxLogLines);

    // After CloseLogFile further commands add nothing, while lines already logged stay readable.
    board->CloseLogFile();
    const size_t closed = simulated.LogLines().size();
    board->Command(200, 0, 0, 0, nullptr);
    EXPECT_EQ(simulated.LogLines().size(), closed);
}
