/*
 * Drives one Dravik evaluation board for capture. The constructor opens the board and identifies
 * its chip. Connect then updates the board firmware or programs the chip firmware as needed, opens
 * the pipe with a PacketBufferDravik reader and boots the chip. After that, StartCapture,
 * ReadPacket and StopCapture work through that reader and board commands. A board firmware update
 * runs on its own thread and reads its inputs from a mutex-guarded, process-wide state.
 * Transceiver chips skip chip programming and the boot command, and are reset instead.
 */
#include "core/device/PelagorAccessDravik.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "chips/ChipCodes.h"
#include "core/device/PacketBufferDravik.h"
#include "platform/PathText.h"
#include "platform/TextFormat.h"
#include "platform/dravik/BoardCommands.h"
#include "platform/dravik/DravikEb.h"
#include "platform/dravik/DravikHexFile.h"

namespace {

// What outlives the access object: the board firmware update runs on after it is deleted.
// Taken when an update starts, so that a newer access object cannot change what is written.
struct ProcessState {
    std::mutex mutex;
    // CheckBoardFirmware copies into this under the mutex and FirmwareUpdateThread reads it under
    // the mutex; each new update overwrites both fields.
    DravikEbInfo updateRecord;
    std::string updatePath;
};

ProcessState& TheProcessState()
{
    // A function-local static is built on first use, thread-safely since C++11, and lasts until
    // static destruction at process end, so deleting the access object does not destroy it.
    static ProcessState state;
    return state;
}

// The record comes from enumeration: its text need not be terminated.
std::string TextOf(const char* field, size_t size)
{
    // strnlen stops at size, so a field filled to its end with no terminator yields exactly size
    // characters.
    return std::string(field, strnlen(field, size));
}

// 0 means the chip code has no known image kind; ProgramChipFirmware then reports an unknown chip
// and programs nothing.
int ImageKindOf(uint16_t chipCode)
{
    switch (chipCode) {
    case 0x3A1E: case 0x3A1F: case 0x6F1C: case 0x6F1D: case 0x6F89:
        return DravikHexFile::kKindSmallFlash;
    case 0x6E7A: case 0x6E7B: case 0x6F86: case 0x6F87: case 0x6FB2: case 0x6FB3:
        return DravikHexFile::kKindLargeFlash;
    default:
        return 0;
    }
}

// Any code not listed gets the family 3 debugger; RunDebugger only uses it after
// ProgramChipFirmware has accepted the image kind.
DravikDebugger* DebuggerOf(DravikChip& chip, uint16_t chipCode)
{
    switch (chipCode) {
    case 0x3A1E: case 0x3A1F: case 0x6F1C: case 0x6F1D:
        return chip.GetFamily1Debugger();
    case 0x6E7A: case 0x6E7B:
        return chip.GetFamily2Debugger();
    default:
        return chip.GetFamily3Debugger();
    }
}

} // namespace

PelagorAccessDravik::PelagorAccessDravik(const DravikEbInfo& deviceRecord, const char* boardFirmwareFolder,
                                         const char* chipFirmwareFolder)
    : PelagorAccess(boardFirmwareFolder, chipFirmwareFolder), deviceRecord_(deviceRecord)
{
    // A failed creation leaves board_ empty; Connect checks that first and returns kConnectFailed.
    board_ = DravikEb::CreateEb(deviceRecord_, 0);
    if (!board_)
        return;
    board_->SetLogFile(kLogFileName);
    chipCode_ = board_->GetChipType();
    // Codes 0 and 1 name no chip: no debug interface, and programming refuses the code.
    if (chipCode_ <= 1)
        return;
    transceiver_ = IsTransceiverChip(chipCode_);
    // A transceiver gets no debugger: Connect never programs its firmware, and OpenPipe resets it
    // through the chip instead.
    if (transceiver_)
        return;
    if (DravikChip* chip = board_->GetChip())
        debugger_ = DebuggerOf(*chip, chipCode_);
}

PelagorAccessDravik::~PelagorAccessDravik()
{
    // The reader reads the board's pipe: it goes first.
    reader_.reset();
    pipe_ = nullptr;
    if (board_) {
        board_->CloseLogFile();
        // The profile left behind follows Connect's choice: 0 after a chip firmware capture, 1
        // otherwise.
        board_->SetProfile(boardProfile_ == kProfileChipFirmware ? 0 : 1);
        board_.reset();
    }
}

// Paths are relative to the board firmware folder; nullptr marks a board with no image, for which
// Connect skips the update check.
const char* PelagorAccessDravik::BoardFirmwareFile(uint16_t boardType)
{
    switch (boardType) {
    case DravikEb::kBoardKestrix: return "Kestrix/dravik_fw_kestrixeb.hex";
    case DravikEb::kBoardTrennic: return "Trennic/dravik_fw_trennic.hex";
    case DravikEb::kBoardDalvor: return "Dalvor/dravik_fw_kestrixdbg.hex";
    default: return nullptr;
    }
}

const char* PelagorAccessDravik::BoardName(uint16_t boardType)
{
    switch (boardType) {
    case DravikEb::kBoardKestrix: return "Kestrix board";
    case DravikEb::kBoardTrennic: return "Trennic board";
    case DravikEb::kBoardDalvor: return "Dalvor";
    default: return nullptr;
    }
}

// Negative results come from DravikEb::UpdateEb; any other value, including the 1 used when the
// update thread cannot start, gets the generic text.
const char* PelagorAccessDravik::UpdateResultText(int result)
{
    switch (result) {
    case -1: return "HEX file not found or empty!\n";
    case -2: return "Verification of programmed image failed!\n";
    case -3: return "Communication error!\n";
    case -4: return "Device not known!\n";
    case -5: return "Timeout while waiting for device to appear on the USB bus!\n";
    case -6: return "Invalid length of HEX file!\n";
    case -7: return "Invalid address range in HEX file!\n";
    default: return "Firmware update failed!\n";
    }
}

std::string PelagorAccessDravik::DeviceText() const
{
    return TextOf(deviceRecord_.deviceText, sizeof deviceRecord_.deviceText);
}

int PelagorAccessDravik::Connect(int)
{
    if (!board_) {
        ReportError(platform::FormatText("Connect to EB device failed: %s", DeviceText().c_str()));
        return kConnectFailed;
    }
    // Transceivers capture under the board firmware profile and other chips under the chip
    // firmware profile; the destructor restores by this choice.
    boardProfile_ = transceiver_ ? kProfileBoardFirmware : kProfileChipFirmware;
    // An update that started ends Connect here: no pipe is opened, so StartCapture and ReadPacket
    // find no reader.
    if (BoardFirmwareFile(deviceRecord_.boardType) != nullptr && CheckBoardFirmware())
        return kConnectUpdateStarted;
    // Other chips, unless they are USB dongle chips, are programmed through the debugger, which
    // leaves the board in the debugger profile; OpenPipe then switches to boardProfile_.
    if (!transceiver_ && !IsUsbDongleChip(chipCode_, deviceRecord_.boardType) && !ProgramChipFirmware())
        return kConnectFailed;
    if (!OpenPipe(boardProfile_)) {
        ReportError(platform::FormatText("Not able to initialize sniffer on %s", DeviceText().c_str()));
        return kConnectFailed;
    }
    if (transceiver_)
        return kConnectOk;
    if (!SendCommand(BOARD_CMD_BOOT, 0, 0, 0, nullptr)) {
        ReportError(platform::FormatText("Not able to boot %s", DeviceText().c_str()));
        return kConnectFailed;
    }
    return kConnectOk;
}

bool PelagorAccessDravik::CheckBoardFirmware()
{
    const uint16_t boardType = deviceRecord_.boardType;
    const std::string path = platform::ToNativePath(JoinPath(boardFirmwareFolder_, BoardFirmwareFile(boardType)));
    std::unique_ptr<DravikHexFile> image = DravikHexFile::Create(DravikHexFile::kKindSmallFlash);
    if (!image || image->ReadHexFile(path) < 1) {
        ReportError(platform::FormatText(
            "Unable to find newest firmware hex file.\nCannot confirm/upgrade firmware on board!\n%s", path.c_str()));
        return false;
    }
    // The word at kRevisionRecordPointer locates the revision record: the image id is at its start
    // and the revision two bytes after it.
    const uint32_t record = image->Word(kRevisionRecordPointer);
    const uint16_t imageId = image->Word(record);
    const uint16_t imageRevision = image->Word(record + 2);
    const uint16_t boardRevision = deviceRecord_.firmwareRevision;
    // Out of date when the id differs, the board's revision is older, or it marks no valid
    // firmware; for example, the same id with board rev 0x0102 and image rev 0x0103 leads to the
    // question.
    const bool outOfDate = deviceRecord_.firmwareId != imageId || boardRevision < imageRevision ||
                           boardRevision == kNoValidFirmware;
    if (!outOfDate)
        return false;
    const std::string question = platform::FormatText(
        "Firmware on %s [rev. 0x%04X] is out of date. Update to most recent [rev. 0x%04X]? ", BoardName(boardType),
        boardRevision, imageRevision);
    if (!AskQuestion(question.c_str()))
        return false;
    // Busy is set before the thread starts; FirmwareUpdateThread clears it when done, whatever its
    // result.
    NotifyProgress(1);
    {
        ProcessState& state = TheProcessState();
        std::lock_guard lock(state.mutex);
        state.updateRecord = deviceRecord_;
        state.updatePath = path;
    }
    // The thread function takes no object and reads only the process state, so it can run on after
    // this object is deleted.
    if (StartThread(&FirmwareUpdateThread))
        return true;
    // Nothing runs that would end the busy indication; the board keeps its firmware.
    NotifyProgress(0);
    ReportError(UpdateResultText(1));
    return false;
}

void PelagorAccessDravik::FirmwareUpdateThread()
{
    DravikEbInfo record;
    std::string path;
    {
        ProcessState& state = TheProcessState();
        std::lock_guard lock(state.mutex);
        record = state.updateRecord;
        path = state.updatePath;
    }
    const int result = DravikEb::UpdateEb(record, path.c_str(), 1, nullptr);
    if (result != 0)
        NotifyMessage(UpdateResultText(result));
    NotifyProgress(0);
}

bool PelagorAccessDravik::ProgramChipFirmware()
{
    const int kind = ImageKindOf(chipCode_);
    if (kind == 0) {
        ReportError(platform::FormatText("Unknown chip type: 0x%04X", chipCode_));
        return false;
    }
    std::unique_ptr<DravikHexFile> image = DravikHexFile::Create(kind);
    // Every result below 1 is a failure: negative ones are read errors.
    if (!image || image->ReadHexFile(chipFirmwarePath_) < 1) {
        ReportError(platform::FormatText("Not able to read firmware file: %s", chipFirmwarePath_.c_str()));
        return false;
    }
    return RunDebugger(*image);
}

bool PelagorAccessDravik::RunDebugger(const DravikHexFile& image)
{
    if (debugger_ == nullptr) {
        ReportError("Failed to attach debugger");
        return false;
    }
    if (!SwitchProfile(kProfileDebugger)) {
        ReportError("Failed to set debugger profile");
        return false;
    }
    if (debugger_->Reset() != 0) {
        ReportError("Debugger reset failed");
        return false;
    }
    // Flash is erased and programmed only when it differs from the image; a matching flash goes
    // straight to starting the chip, and any other status fails Connect.
    const int verify = debugger_->VerifyFlash(image);
    if (verify == DravikDebugger::kVerifyDiffers) {
        if (debugger_->EraseFlash() != 0) {
            ReportError("Flash erase failed");
            return false;
        }
        if (debugger_->ProgramFlash(image) != 0) {
            ReportError("Flash programming failed");
            return false;
        }
        if (debugger_->VerifyFlash(image) != DravikDebugger::kVerifyMatch) {
            ReportError("Flash verification failed");
            return false;
        }
    } else if (verify != DravikDebugger::kVerifyMatch) {
        ReportError("Unexpected flash verification status");
        return false;
    }
    debugger_->StartChip();
    // Release must return 1, unlike the other debugger calls, whose success is 0.
    if (debugger_->Release() != 1) {
        // Connect fails on this: it must say why.
        ReportError("Failed to release debugger");
        return false;
    }
    return true;
}

bool PelagorAccessDravik::OpenPipe(int profile)
{
    pipe_ = board_->GetUsbPipe();
    if (pipe_ == nullptr) {
        ReportError("USB pipe creation failed");
        return false;
    }
    // The reader is created without throwing and reads the board's pipe, which it does not own.
    reader_.reset(new (std::nothrow) PacketBufferDravik(pipe_));
    if (!reader_) {
        ReportError("PacketBufferDravik object creation failed");
        return false;
    }
    bool opened = true;
    if (transceiver_) {
        if (DravikChip* chip = board_->GetChip()) {
            // A transceiver chip is reset before the profile switch; without a chip object, the
            // pipe is not opened.
            chip->Reset();
        } else {
            ReportError("Not able to reset Tranceiver");
            opened = false;
        }
    }
    if (opened && !SwitchProfile(profile)) {
        ReportError("Failed to set debugger profile");
        opened = false;
    }
    // On any failure the reader is dropped, so StartCapture returns false and ReadPacket reports
    // nothing read.
    if (!opened)
        reader_.reset();
    return opened;
}

bool PelagorAccessDravik::SwitchProfile(int profile)
{
    board_->SetProfile(profile);
    // Polls up to kProfileReads times, pausing kProfileReadPauseMs before each read after the
    // first, so the longest wait is kProfileReads - 1 pauses; returns false when the board never
    // reports the profile.
    for (int read = 0; read < kProfileReads; ++read) {
        if (read > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kProfileReadPauseMs));
        if (board_->GetProfile() == profile)
            return true;
    }
    return false;
}

bool PelagorAccessDravik::SendCommand(uint8_t command, uint8_t parameter1, uint8_t parameter2, int length,
                                      const uint8_t* data)
{
    // Rejects a negative length, or a positive length with no data, before touching the board; the
    // board's 0 means success.
    if (!board_ || length < 0 || (length > 0 && data == nullptr))
        return false;
    return board_->Command(command, parameter1, parameter2, length, data) == 0;
}

bool PelagorAccessDravik::SetParameter16(uint8_t type, uint8_t subtype, uint8_t* data, int length)
{
    return SendCommand(BOARD_CMD_SET_PARAM, type, subtype, length, data);
}

bool PelagorAccessDravik::SetParameter(uint8_t type, uint8_t* data, int length)
{
    return SendCommand(BOARD_CMD_SET_PARAM, type, 0, length, data);
}

bool PelagorAccessDravik::StartCapture(uint8_t captureMode, int maximumRecordLength)
{
    PelagorAccess::StartCapture(captureMode, maximumRecordLength);
    // Without the pipe there is no stream to capture.
    if (!reader_)
        return false;
    // Set before the start command: until the capacity is positive the reader returns pending
    // without reading, and each call gives it a new, empty assembly buffer.
    reader_->SetCapacity(maximumRecordLength);
    // The capture mode goes to the board as parameter type 1, one byte long.
    if (!SetParameter(1, &captureMode, 1)) {
        ReportError("Failed to set debugger profile");
        return false;
    }
    return SendCommand(BOARD_CMD_START, 0, 0, 0, nullptr);
}

bool PelagorAccessDravik::StopCapture()
{
    // Only the board is told; the reader keeps its ring, its layout and any open packet.
    return SendCommand(BOARD_CMD_STOP, 0, 0, 0, nullptr);
}

int PelagorAccessDravik::ReadPacket(uint8_t* kind, int* length, uint8_t* record, int timeoutMs)
{
    // With no reader the call reports nothing read, the same status that a pipe read of -1 gives.
    if (!reader_)
        return kPacketNothingRead;
    return reader_->ReadPacket(kind, length, record, timeoutMs);
}
