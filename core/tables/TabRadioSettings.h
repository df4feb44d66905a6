#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/tables/PelagorTableRows.h"
#include "core/tables/TabRadioSettingsRec.h"

// A radio register file "*.prs": one register a line and an optional "$!RF_DEVICE=" line
// naming the chip that the settings are for.
class TabRadioSettings : public PelagorTableRows<TAB_RADIO_SETTINGS_REC> {
public:
    static constexpr char kDeviceDirective[] = "$!RF_DEVICE=";

    TabRadioSettings(const std::string& folder, const std::string& fileName);

    // Reads the file: 1 when every line was read, else 0 with the reason in GetError (a
    // rejected line shows no message box here: the caller shows the text). The rows read
    // before a failure stay. At most keep rows are read: the reading stops at a register line
    // after them (MoreRows), so that a huge file costs no more than keep rows.
    int Read(size_t keep = SIZE_MAX);

    // Whether the last read file holds more register lines than the keep rows read.
    bool MoreRows() const { return RowsBeyond(); }

    // The device named by the last read file's "$!RF_DEVICE=" line; empty when it had none.
    const std::string& GetRfDevice() const { return rfDevice_; }

private:
    std::string rfDevice_;
};
