/*
 * Holds the radio register rows a panel hands to capture, and the flat int list built from them.
 * Check limits the row count and vets each row. Assign copies the rows and sizes a zeroed list
 * with room for forced registers. ApplyMandatoryRegisters edits or appends rows for the chip's
 * family, FillList then writes an {address, value} pair per row, and SetValue keeps one row and
 * its pair in step.
 */
#include "gui/panels/RegisterSet.h"

#include <algorithm>
#include <cstring>

#include "core/tables/RegisterFileWriter.h"
#include "gui/panels/ForcedRegRec.h"
#include "platform/TextFormat.h"

namespace {

// Status bytes appended to every packet, CRC check, staying in receive after a packet.
constexpr FORCED_REG_REC kSubGhzFamily[] = {
    {"PKTCTRL1", 0x07, 0x04, 0x04, FORCED_REG_REC::kOrMask},
    {"PKTCTRL0", 0x08, 0x04, 0x04, FORCED_REG_REC::kOrMask},
    {"MCSM1", 0x17, 0x3C, 0x0C, FORCED_REG_REC::kOrMask},
    {"", 0, 0, 0, FORCED_REG_REC::kEndOfTable},
};

constexpr FORCED_REG_REC kWideRegisterFamily[] = {
    {"PKT_CFG1", 0x27, 0x35, 0x30, FORCED_REG_REC::kOrMask},
    {"RFEND_CFG1", 0x29, 0x3F, 0x30, FORCED_REG_REC::kOrMask},
    {"", 0, 0, 0, FORCED_REG_REC::kEndOfTable},
};

// Chips not listed get nullptr, and ApplyMandatoryRegisters then leaves the rows unchanged.
const FORCED_REG_REC* ForcedRegisters(uint16_t chip)
{
    switch (chip) {
    case 0x3A02: case 0x3A0B: case 0x3A0C:
        return kSubGhzFamily;
    case 0x3A5C: case 0x3A5D: case 0x3A5F:
        return kWideRegisterFamily;
    default:
        return nullptr;
    }
}

} // namespace

// kMaxRows is (65535 - 12) / 2 = 32761. That many rows plus six room pairs make 65534 ints, which
// the 16-bit count still holds.
std::string RegisterSet::Check(const std::vector<TAB_RADIO_SETTINGS_REC>& rows, bool moreRows)
{
    // The read stops at the first register beyond a set, so only "more than" can be told.
    if (rows.size() > kMaxRows || (moreRows && rows.size() == kMaxRows))
        return platform::FormatText("The file holds more than %zu registers; a register set holds at most %zu.",
                                    kMaxRows, kMaxRows);
    for (const TAB_RADIO_SETTINGS_REC& row : rows) {
        std::string reason = RegisterFileWriter::CheckRow(row);
        // The first row that CheckRow rejects gives the reason; rows after it are not checked.
        if (!reason.empty())
            return reason;
    }
    return std::string();
}

void RegisterSet::Assign(const std::vector<TAB_RADIO_SETTINGS_REC>& rows)
{
    rows_ = rows;
    // The reserve lets forced rows be appended without reallocating. list_ is sized only here, so
    // List() keeps pointing at the same ints until the next Assign.
    rows_.reserve(rows.size() + kRoomPairs);
    list_.assign(2 * (rows.size() + kRoomPairs), 0);
    count_ = static_cast<uint16_t>(2 * rows.size());
    loaded_ = true;
}

void RegisterSet::ApplyMandatoryRegisters(uint16_t chip)
{
    const FORCED_REG_REC* entry = ForcedRegisters(chip);
    if (entry == nullptr)
        return;
    for (; entry->mode != FORCED_REG_REC::kEndOfTable; ++entry) {
        TAB_RADIO_SETTINGS_REC* found = nullptr;
        for (TAB_RADIO_SETTINGS_REC& row : rows_) {
            // Only the first row with the address is changed; later rows with the same address
            // keep their values.
            if (row.REGADDRESS == entry->address) {
                found = &row;
                break;
            }
        }
        if (found != nullptr) {
            // In OR mode bits are added to the file's value, e.g. 0x01 with a mask of 0x04 becomes
            // 0x05; otherwise the table's value replaces it.
            found->REGVALUE = entry->mode == FORCED_REG_REC::kOrMask ? (found->REGVALUE | entry->mask) : entry->value;
            continue;
        }
        if (list_.size() < 2 * (rows_.size() + 1))
            continue; // never: the room holds more than any family's table
        TAB_RADIO_SETTINGS_REC added{};
        // added was zeroed, and copying at most size - 1 bytes keeps its last byte zero, so the
        // name stays terminated.
        std::strncpy(added.REGNAME, entry->name, sizeof added.REGNAME - 1);
        added.REGADDRESS = entry->address;
        added.REGVALUE = entry->value;
        rows_.push_back(added);
        count_ = static_cast<uint16_t>(count_ + 2);
    }
}

void RegisterSet::FillList()
{
    // Rows appended by ApplyMandatoryRegisters get their pairs only here, so this must run after
    // it.
    for (size_t i = 0; i < rows_.size() && 2 * i + 1 < list_.size(); ++i) {
        list_[2 * i] = static_cast<int>(rows_[i].REGADDRESS);
        list_[2 * i + 1] = static_cast<int>(rows_[i].REGVALUE);
    }
}

bool RegisterSet::SetValue(int row, uint32_t value)
{
    if (row < 0 || row >= RowCount() || value > RegisterFileWriter::kMaxValue)
        return false;
    rows_[static_cast<size_t>(row)].REGVALUE = value;
    list_[2 * static_cast<size_t>(row) + 1] = static_cast<int>(value);
    return true;
}
