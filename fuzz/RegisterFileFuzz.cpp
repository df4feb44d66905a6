// A register file (*.prs) of arbitrary bytes on the road of the register panel: read by its
// table class, checked for a register set, made into the set and its list for each chip family
// (the forced registers applied). Whatever is read is terminated within its fields and keeps
// no line end in the named device; a set holds exactly its rows, twice as many ints, values a
// register byte wide and the family's forced bits; and the set written as a register file reads
// back to the same names, addresses and values.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Before the fuzz helpers: their Check macro would take the set's own Check for itself.
#include "gui/panels/RegisterSet.h"

#include "core/tables/PelagorTable.h"
#include "core/tables/RegisterFileWriter.h"
#include "core/tables/TabRadioSettings.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzFolder.h"
#include "fuzz/MemoryFile.h"
#include "platform/MessageBoxRecorder.h"

namespace {

struct Forced {
    uint32_t address;
    uint32_t bits;
};

struct Family {
    uint16_t chip;
    std::vector<Forced> forced; // registers the set must hold with these bits set
};

// One chip without forced registers and one of each family that has them.
const Family kFamilies[] = {
    {0x6F1C, {}},
    {0x3A02, {{0x07, 0x04}, {0x08, 0x04}, {0x17, 0x0C}}},
    {0x3A5C, {{0x27, 0x30}, {0x29, 0x30}}},
};

bool Terminated(const char* field, size_t size)
{
    return std::memchr(field, '\0', size) != nullptr;
}

// The input and the file the set is written to, each under a register-file name.
struct Files {
    Files()
    {
        input.LinkAs(FuzzFolder() + "/input.prs");
        written.LinkAs(FuzzFolder() + "/written.prs");
    }
    MemoryFile input{"input.prs"};
    MemoryFile written{"written.prs"};
};

Files& TheFiles()
{
    static Files files;
    return files;
}

std::vector<TAB_RADIO_SETTINGS_REC> ReadFile(const char* name, int* result)
{
    platform::MessageBoxRecorder boxes;
    TabRadioSettings table(FuzzFolder(), name);
    *result = table.Read();
    Check(boxes.Requests().empty()); // the panel shows the reason, not the table
    const char* error = table.GetError();
    if (*result == 0)
        Check(error != nullptr && std::strlen(error) < PelagorTable::kErrorSize);
    else
        Check(error == nullptr);
    const std::string& device = table.GetRfDevice();
    Check(device.find('\n') == std::string::npos && (device.empty() || device.back() != '\r'));
    for (const TAB_RADIO_SETTINGS_REC& row : table.Rows())
        Check(Terminated(row.REGNAME, sizeof row.REGNAME) && Terminated(row.REGDESCRIPTION, sizeof row.REGDESCRIPTION));
    return table.Rows();
}

void CheckSet(const RegisterSet& set, const Family& family, size_t fileRows)
{
    Check(set.Loaded());
    const int rows = set.RowCount();
    Check(rows >= static_cast<int>(fileRows) && rows <= static_cast<int>(fileRows + family.forced.size()));
    Check(set.Count() == 2 * rows);
    for (int i = 0; i < rows; ++i) {
        const TAB_RADIO_SETTINGS_REC& row = set.Row(i);
        Check(RegisterFileWriter::CheckRow(row).empty());
        Check(set.List()[2 * i] == static_cast<int>(row.REGADDRESS));
        Check(set.List()[2 * i + 1] == static_cast<int>(row.REGVALUE));
    }
    for (const Forced& forced : family.forced) {
        bool found = false;
        for (int i = 0; i < rows && !found; ++i)
            found = set.Row(i).REGADDRESS == forced.address;
        Check(found);
        // The first row of that address is the one that capture sets.
        for (int i = 0; i < rows; ++i) {
            if (set.Row(i).REGADDRESS == forced.address) {
                Check((set.Row(i).REGVALUE & forced.bits) == forced.bits);
                break;
            }
        }
    }
}

void CheckWrittenSet(const RegisterSet& set)
{
    std::string text, error;
    Check(RegisterFileWriter::Format(set.Rows(), &text, &error));
    TheFiles().written.Write(text);
    int result = 0;
    const std::vector<TAB_RADIO_SETTINGS_REC> back = ReadFile("written.prs", &result);
    Check(result == 1);
    Check(back.size() == set.Rows().size());
    for (size_t i = 0; i < back.size(); ++i) {
        const TAB_RADIO_SETTINGS_REC& row = set.Rows()[i];
        Check(std::strncmp(back[i].REGNAME, row.REGNAME, sizeof row.REGNAME) == 0);
        Check(back[i].REGADDRESS == row.REGADDRESS && back[i].REGVALUE == row.REGVALUE);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TheFiles().input.Write(data, size);
    int result = 0;
    const std::vector<TAB_RADIO_SETTINGS_REC> rows = ReadFile("input.prs", &result);
    Check(rows.size() <= size); // every row takes a line of at least one byte
    if (result == 0)
        return 0;

    const std::string refusal = (RegisterSet::Check)(rows); // parenthesised: not the macro
    bool fits = rows.size() <= RegisterSet::kMaxRows;
    for (const TAB_RADIO_SETTINGS_REC& row : rows)
        fits = fits && RegisterFileWriter::CheckRow(row).empty();
    Check(refusal.empty() == fits);
    if (!fits)
        return 0;

    for (const Family& family : kFamilies) {
        RegisterSet set;
        set.Assign(rows);
        Check(set.Count() == 2 * rows.size());
        set.ApplyMandatoryRegisters(family.chip);
        set.FillList();
        CheckSet(set, family, rows.size());
        CheckWrittenSet(set);
        // An edit reaches the list; a value wider than a byte or a row outside the set does not.
        if (set.RowCount() > 0) {
            const int last = set.RowCount() - 1;
            const uint8_t value = size > 0 ? data[size - 1] : 0;
            Check(set.SetValue(last, value) && set.List()[2 * last + 1] == value);
            Check(!set.SetValue(last, RegisterFileWriter::kMaxValue + 1) && set.Row(last).REGVALUE == value);
        }
        Check(!set.SetValue(set.RowCount(), 0) && !set.SetValue(-1, 0));
    }
    return 0;
}
