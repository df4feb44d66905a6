/*
 * Ties the four register-file columns to the fields of one row record, then reads the file through
 * the base class, taking the device name from a "$!RF_DEVICE=" line as a side result.
 */
#include "core/tables/TabRadioSettings.h"

#include <cstring>

TabRadioSettings::TabRadioSettings(const std::string& folder, const std::string& fileName)
    : PelagorTableRows(folder, fileName)
{
    AddColumn("REGNAME", kString, 20);
    AddColumn("REGADDRESS", kHex, 6);
    AddColumn("REGVALUE", kHex, 4);
    AddColumn("REGDESCRIPTION", kString, 255);
    SetColumnTarget(0, row_.REGNAME, sizeof row_.REGNAME);
    SetColumnTarget(1, &row_.REGADDRESS);
    SetColumnTarget(2, &row_.REGVALUE);
    SetColumnTarget(3, row_.REGDESCRIPTION, sizeof row_.REGDESCRIPTION);
    // Hand-edited register files keep blank lines between their groups.
    SetSkipBlankLines(true);
}

int TabRadioSettings::Read(size_t keep)
{
    // Cleared first, so a file without the directive leaves no device name from an earlier read.
    rfDevice_.clear();
    const auto takeDirective = [this](const char* line) {
        const char* found = std::strstr(line, kDeviceDirective);
        if (found == nullptr)
            return;
        // sizeof counts the array's terminating NUL, hence the - 1: the name starts right after
        // the '='.
        std::string device(found + sizeof kDeviceDirective - 1);
        while (!device.empty() && (device.back() == '\n' || device.back() == '\r'))
            device.pop_back();
        rfDevice_ = device;
    };
    return ReadRows("", false, takeDirective, keep);
}
