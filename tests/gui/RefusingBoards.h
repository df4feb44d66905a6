#pragma once

// Boards of the board file that each refuse a start in their own way, and what the window
// says when they do. Entries are found by the text of their device entry.
namespace testsupport {

constexpr const char* kRefusingBoards =
    "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0021\nserial = 2021\nfaults = open\n"
    "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0022\nserial = 2022\nfaults = erase\n"
    "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0023\nserial = 2023\nfaults = boot\n"
    "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0024\nserial = 2024\nfaults = param\n"
    "[board]\ntype = kestrix\nchip = 0x3A5C\nusb id = 0x0025\nserial = 2025\nfaults = param\n"
    "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0026\nserial = 2026\nfaults = start\n"
    "[board]\ntype = trennic\nchip = 0x6F87\nusb id = 0x0027\nserial = 2027\nrevision = 0x0100\nupdate ms = 50\n"
    "update result = -1\n";

constexpr const char* kNotOpenedEntry = "USB Device ID=0021";
constexpr const char* kNotErasedEntry = "USB Device ID=0022";
constexpr const char* kNotBootedEntry = "USB Device ID=0023";
// Every parameter is refused: a chip that takes a channel refuses that first.
constexpr const char* kParametersRefusedEntry = "USB Device ID=0024";
// A transceiver takes no channel: its initiator address, or else its registers, are refused.
constexpr const char* kTransceiverRefusingEntry = "USB Device ID=0025";
constexpr const char* kStartRefusedEntry = "USB Device ID=0026";
// Asks for a board firmware update; the start ends while the update runs. The update fails, so
// the board asks again at every start.
constexpr const char* kOutOfDateEntry = "USB Device ID=0027";
constexpr const char* kUpdateFailedText = "HEX file not found or empty!\n";
constexpr const char* kOutOfDateQuestion =
    "Firmware on Trennic board [rev. 0x0100] is out of date. Update to most recent [rev. 0x0108]? ";

} // namespace testsupport
