#pragma once

#include <cstdint>

// The commands a board's capture firmware takes through DravikEb::Command (command,
// parameter 1, parameter 2, length, data); 0 back is success.
constexpr uint8_t BOARD_CMD_BOOT = 0xC9;      // starts the capture firmware
constexpr uint8_t BOARD_CMD_START = 0xD0;     // starts capturing
constexpr uint8_t BOARD_CMD_STOP = 0xD1;      // stops capturing
constexpr uint8_t BOARD_CMD_SET_PARAM = 0xD2; // parameter 1 the type, parameter 2 the subtype (0: none)
