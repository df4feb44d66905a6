#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QListWidget>

#include <gtest/gtest.h>

#include "gui/panels/CSetupPnl.h"
#include "platform/dravik/BoardFile.h"
#include "tests/support/TempFolder.h"

// What the window tests set up around a window: copies of protocol folders, the attached
// boards and the device chosen.
namespace testsupport {

// A copy of a shipped protocol folder, with common.plt beside it, that a test may change.
// The copy's folder, with its trailing '/'.
inline std::string CopyProtocolFolder(const TempFolder& temp, const std::string& protocolsFolder,
                                      const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::copy(fs::path(protocolsFolder) / folder, temp.Path() / folder, fs::copy_options::recursive);
    fs::copy_file(fs::path(protocolsFolder) / "common.plt", temp.Path() / "common.plt");
    return (temp.Path() / folder).string() + "/";
}

// Replaces the first from in the file by to; a file without from fails the test.
inline void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to)
{
    std::ostringstream read;
    read << std::ifstream(path, std::ios::binary).rdbuf();
    std::string text = read.str();
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The boards attached from now on: the per-user board file holds text.
inline void WriteBoardFile(const std::string& text)
{
    const std::filesystem::path path = BoardFile::Path();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

// Selects the device entry whose text holds part, as a click does; false when none does.
inline bool SelectDevice(CSetupPnl* panel, const std::string& part)
{
    QListWidget* devices = panel->DeviceList();
    for (int row = 0; row < devices->count(); ++row)
        if (devices->item(row)->text().toStdString().find(part) != std::string::npos) {
            devices->setCurrentRow(row);
            return true;
        }
    return false;
}

} // namespace testsupport
