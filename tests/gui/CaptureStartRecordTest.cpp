// What a start from the window hands the capture board, read back from the simulated board that
// the engine opened: the chip firmware programmed (chosen by the chip and the USART choice),
// the channel, the initiator address, the radio registers and the board's log of commands, with
// the start parameters that name the window to tell when the capture ends on its own.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CRadioSettingsPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "platform/dravik/DravikHexFile.h"
#include "platform/dravik/SimulatedBoard.h"
#include "platform/dravik/SimulatedBoardSource.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/WindowTestSetup.h"
#include "tests/support/TempFolder.h"

namespace {

using Address = std::array<uint8_t, 6>;

// The boards of the board file, keeping the last one opened: it is the engine's while the
// capture runs, and holds what it was told.
class KeptBoards : public SimulatedBoardSource {
public:
    std::unique_ptr<DravikEb> Open(const DravikEbInfo& info, int flags) override
    {
        std::unique_ptr<DravikEb> board = SimulatedBoardSource::Open(info, flags);
        std::lock_guard lock(mutex_);
        opened_ = dynamic_cast<SimulatedBoard*>(board.get());
        return board;
    }
    SimulatedBoard* Opened()
    {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::mutex mutex_;
    SimulatedBoard* opened_ = nullptr;
};

constexpr const char* kDalvorQz6f1c = "[board]\ntype = dalvor\nchip = 0x6F1C\nusb id = 0x0011\nserial = 3001\n";
constexpr const char* kKestrixQz6f1c = "[board]\ntype = kestrix\nchip = 0x6F1C\nusb id = 0x0012\nserial = 3002\n";
constexpr const char* kDalvorQz6f87 = "[board]\ntype = dalvor\nchip = 0x6F87\nusb id = 0x0013\nserial = 3003\n";
constexpr const char* kKestrixQz3a5c = "[board]\ntype = kestrix\nchip = 0x3A5C\nusb id = 0x0014\nserial = 3004\n";

// The board's log lines of a start.
constexpr const char* kLogStarted = "log started";
constexpr const char* kProgrammed = "flash programmed";
constexpr const char* kErased = "flash erased";
constexpr const char* kBoot = "command 201 (0, 0, 0 bytes) -> 0";
constexpr const char* kChannel = "command 210 (0, 0, 1 bytes) -> 0";
constexpr const char* kInitiator = "command 210 (6, 0, 6 bytes) -> 0";
constexpr const char* kCaptureMode = "command 210 (1, 0, 1 bytes) -> 0";
constexpr const char* kStart = "command 208 (0, 0, 0 bytes) -> 0";
constexpr const char* kRegisters = "registers"; // one or more register writes
constexpr const char* kChipReset = "chip reset";
// The engine names the board's log; each line starts with the name.
constexpr const char* kLogName = "ReadData_GetPacket: ";
constexpr const char* kRegisterWrite = "command 210 (4, ";

struct StartCase {
    const char* name;
    const char* protocol;   // a shipped folder, or "Bluetooth": the Generic one named so
    const char* plugin;     // the library in it
    const char* board;      // the board file
    const char* entry;      // text of the device entry
    int usartButton;        // the USART button clicked, 0 for none
    const char* firmware;   // the chip firmware its flash holds; nullptr: the chip is not programmed
    int usartChoice;
    int channelIndex;       // the standard panel's list position chosen; -1: the register panel's channel
    int channel;            // the board's channel; -1: none sent, the board keeps its own
    const char* initiator;  // typed with the initiator box checked; nullptr: the box stays clear
    Address address;        // the board's initiator address
    bool wideRegisters;     // register writes carry 16-bit addresses
    std::vector<std::string> log; // the board's log, its register writes told apart by their count
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class CaptureStartRecord : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        InstallDravikBoardSource(&boards);
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        InstallDravikBoardSource(nullptr);
    }

    std::string PluginPath(const StartCase& c)
    {
        if (std::string(c.protocol) != "Bluetooth")
            return Plugin(std::string(c.protocol) + "/" + c.plugin);
        const std::string folder = testsupport::CopyProtocolFolder(temp, ProtocolsFolder(), "Generic");
        testsupport::ReplaceInFile(folder + "Halyard.plt", "Protocol_name=Generic", "Protocol_name=Bluetooth low energy");
        return folder + c.plugin;
    }

    template <typename T>
    T* Control(QWidget* panel, int id)
    {
        T* control = FindControl<T>(panel, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // The image a firmware file of the program tree gives for the board's chip.
    static std::vector<uint8_t> Image(const std::string& file, int kind)
    {
        auto image = DravikHexFile::Create(kind);
        EXPECT_GT(image->ReadHexFile(ProgramFolder() + "firmware/" + file), 0) << file;
        return image->Image();
    }

    KeptBoards boards;
    testsupport::TempFolder temp;
};

TEST_P(CaptureStartRecord, TheBoardHoldsWhatTheUserChose)
{
    const StartCase& c = GetParam();
    testsupport::WriteBoardFile(c.board);
    CMarlinexDlg& w = Open(PluginPath(c));
    ASSERT_TRUE(w.PluginLoaded());
    w.DevicePanel()->RefreshDeviceList();
    ASSERT_TRUE(testsupport::SelectDevice(w.DevicePanel(), c.entry));
    if (c.usartButton != 0)
        Control<QRadioButton>(w.DevicePanel(), c.usartButton)->click();
    if (c.channelIndex >= 0)
        Control<QComboBox>(w.StandardRadioPanel(), CRadioConfStandardPnl::kChannelListId)->setCurrentIndex(c.channelIndex);
    if (c.initiator != nullptr) {
        Control<QCheckBox>(w.StandardRadioPanel(), CRadioConfStandardPnl::kInitiatorBoxId)->click();
        Control<QLineEdit>(w.StandardRadioPanel(), CRadioConfStandardPnl::kInitiatorEditId)->setText(c.initiator);
    }
    boxes.clear();

    w.OnCommand(command::kStart);
    ASSERT_TRUE(w.Capturing()) << (boxes.empty() ? std::string() : boxes.front().text);
    SimulatedBoard* board = boards.Opened();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->Capturing());
    EXPECT_EQ(board->CaptureMode(), 0);

    const CAPTURE_START_PARAM& start = w.StartParameters();
    EXPECT_EQ(start.notifyWindow, w.Handle());
    EXPECT_EQ(start.usartChoice, c.usartChoice);

    if (c.firmware != nullptr) {
        const uint16_t chip = board->Config().chipCode;
        const int kind = SimulatedBoardMemory::ChipFlashSize(chip) > 32 * 1024 ? DravikHexFile::kKindLargeFlash
                                                                                : DravikHexFile::kKindSmallFlash;
        EXPECT_EQ(start.firmwareFile, std::string(c.firmware));
        std::vector<uint8_t> flash;
        board->WithFlash([&](std::vector<uint8_t>& bytes) { flash = bytes; });
        EXPECT_TRUE(flash == Image(c.firmware, kind)) << "the chip's flash is not " << c.firmware;
    }

    if (c.channel >= 0)
        EXPECT_EQ(board->Channel(), c.channel);
    else
        EXPECT_EQ(board->Channel(), SimulatedBoard::kDefaultChannel);
    if (c.channelIndex < 0 && c.channel >= 0) {
        uint8_t fileChannel = 0; // the channel register of the register file
        w.RegisterPanel()->GetChannel(&fileChannel);
        EXPECT_EQ(fileChannel, c.channel);
    }
    EXPECT_EQ(start.initiatorPresent, c.initiator != nullptr ? 1 : 0);
    EXPECT_EQ(board->InitiatorAddress(), c.address);

    // The registers of the set the register panel hands over, as the board takes them.
    std::map<uint16_t, uint8_t> registers;
    for (int i = 0; i + 1 < start.registerCount; i += 2)
        registers[static_cast<uint16_t>(start.registerList[i] & (c.wideRegisters ? 0xFFFF : 0xFF))] =
            static_cast<uint8_t>(start.registerList[i + 1]);
    EXPECT_EQ(board->Registers(), registers);
    EXPECT_EQ(start.registerCount > 0, c.channelIndex < 0);

    // The log in order; the number of register writes depends on the file, not their place.
    std::vector<std::string> log;
    for (const std::string& line : board->LogLines()) {
        ASSERT_EQ(line.rfind(kLogName, 0), 0u) << line;
        const std::string told = line.substr(std::string(kLogName).size());
        const bool registerWrite = told.rfind(kRegisterWrite, 0) == 0;
        if (registerWrite) {
            const std::string form = std::string(kRegisterWrite) + (c.wideRegisters ? "16, " : "0, ");
            EXPECT_EQ(told.rfind(form, 0), 0u) << told;
        }
        if (!registerWrite || log.empty() || log.back() != kRegisters)
            log.push_back(registerWrite ? kRegisters : told);
    }
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;

    w.OnCommand(command::kPause);
    EXPECT_FALSE(w.Capturing());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, CaptureStartRecord,
    ::testing::Values(
        // A Dalvor unit's QZ6F1C runs the firmware of the unit's serial interface chosen.
        StartCase{"dalvor_usart0_by_default", "Generic", "Halyard.so", kDalvorQz6f1c, "Dalvor (USB Device ID=0011)", 0,
                  "sniffer_fw_qz6f1c_usart0.hex", 0, -1, 0, nullptr, {}, false,
                  {kLogStarted, kChipReset, kErased, kProgrammed, kBoot, kChannel, kRegisters, kCaptureMode, kStart}},
        StartCase{"dalvor_usart1_clicked", "Generic", "Halyard.so", kDalvorQz6f1c, "Dalvor (USB Device ID=0011)",
                  CSetupPnl::kUsart1Id, "sniffer_fw_qz6f1c.hex", 1, -1, 0, nullptr, {}, false,
                  {kLogStarted, kChipReset, kErased, kProgrammed, kBoot, kChannel, kRegisters, kCaptureMode, kStart}},
        StartCase{"kestrix_without_a_choice", "Generic", "Halyard.so", kKestrixQz6f1c,
                  "Kestrix board (USB Device ID=0012)", 0, "sniffer_fw_qz6f1c.hex", 1, -1, 0, nullptr, {}, false,
                  {kLogStarted, kChipReset, kErased, kProgrammed, kBoot, kChannel, kRegisters, kCaptureMode, kStart}},
        // The chip of a Dalvor unit that is the capture device itself is not programmed.
        StartCase{"ieee_channel_chosen", "Tolvane", "Tolvane.so", kDalvorQz6f87, "Dalvor (USB Device ID=0013)", 0,
                  nullptr, 1, 9, 20, nullptr, {}, false, {kLogStarted, kBoot, kChannel, kCaptureMode, kStart}},
        // Byte 0 of the address is the last pair of the text.
        StartCase{"initiator_address", "Bluetooth", "Halyard.so", kDalvorQz6f87, "Dalvor (USB Device ID=0013)", 0,
                  nullptr, 1, 1, 38, "0x0123456789AB", {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, false,
                  {kLogStarted, kBoot, kChannel, kInitiator, kCaptureMode, kStart}},
        // A transceiver is neither programmed nor booted, takes no channel and 16-bit addresses.
        StartCase{"transceiver", "Generic", "Halyard.so", kKestrixQz3a5c, "Kestrix board (USB Device ID=0014)", 0,
                  nullptr, 1, -1, -1, nullptr, {}, true, {kLogStarted, kChipReset, kRegisters, kCaptureMode, kStart}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
