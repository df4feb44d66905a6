#pragma once

#include <cstdint>

// The header of one frame of a capture board's byte stream, [kind][u16 length][payload],
// little-endian. The kind's low nibble is the frame type; bit 4 marks the new layout.
struct DEVICE_FRAME {
    static constexpr int kHeaderSize = 3;
    static constexpr uint8_t kNewLayoutBit = 0x10;

    uint8_t kind = 0;
    uint16_t length = 0; // the payload bytes after the header

    // The header at p, which holds at least kHeaderSize bytes.
    static DEVICE_FRAME Read(const uint8_t* p) { return {p[0], static_cast<uint16_t>(p[1] | p[2] << 8)}; }

    int Type() const { return kind & 0x0F; }
    bool NewLayout() const { return (kind & kNewLayoutBit) != 0; }
};
