// What the window tells the user when a protocol folder or its plug-in lacks something: a
// description without a protocol name, a plug-in that lists versions it cannot be switched to,
// and a device whose type the plug-in does not take. Real windows on copies of the shipped
// protocol folders, with the shipped plug-ins or one that exports only the least.
#include <filesystem>
#include <string>
#include <vector>

#include <QComboBox>
#include <QListWidget>

#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/panels/CRadioConfStandardPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/WindowTestSetup.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

constexpr const char* kTitleStart = "Korvath Lumetra Pelagor ";

class ProtocolTextsTest : public testsupport::MainWindowFixture {
protected:
    std::string CopyFolder(const std::string& folder)
    {
        return testsupport::CopyProtocolFolder(temp, ProtocolsFolder(), folder);
    }
    // The plug-in that exports only ParsePacket and SetPacketLength, in place of a shipped one.
    static void PutParseOnlyPlugin(const std::string& path)
    {
        fs::copy_file(PARSE_ONLY_PLUGIN_PATH, path, fs::copy_options::overwrite_existing);
    }

    bool Enabled(int id) const { return window->ToolBar()->Action(id)->isEnabled(); }

    TempFolder temp;
};

TEST_F(ProtocolTextsTest, ADescriptionWithoutAProtocolNameIsNamedUnknownInTheTitle)
{
    const std::string folder = CopyFolder("Generic");
    testsupport::ReplaceInFile(folder + "Halyard.plt", "Protocol_name=Generic\n", "");
    CMarlinexDlg& w = Open(folder + "Halyard.so");
    EXPECT_TRUE(w.PluginLoaded());
    EXPECT_EQ(Title(), std::string(kTitleStart) + " Protocol unknown");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Protocol name not found in file: " + folder +
                                                "Halyard.plt.\nThe following tag should be present: Protocol_name"});
    // Nothing tells which radio the protocol runs on: the channel list stays empty.
    const auto* channels = FindControl<QComboBox>(w.StandardRadioPanel(), CRadioConfStandardPnl::kChannelListId);
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->count(), 0);
    EXPECT_TRUE(Enabled(command::kStart));
}

// The description lists versions, the plug-in has no SetProtocolVersion: the version stored is
// refused when the window opens, and every version chosen later, the choice going back.
TEST_F(ProtocolTextsTest, VersionsThePluginCannotBeSwitchedToAreRefused)
{
    const std::string folder = CopyFolder("Fennet");
    PutParseOnlyPlugin(folder + "Fennetd.so");
    CMarlinexDlg& w = Open(folder + "Fennetd.so");
    EXPECT_TRUE(w.PluginLoaded());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not able to set Protocol version"});
    QComboBox* combo = w.ProtocolVersionCombo();
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(combo->count(), 3);
    const std::string title = Title();

    boxes.clear();
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not able to set Protocol version"});
    EXPECT_EQ(boxes.at(0).icon, platform::MessageIcon::Exclamation);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(w.ProtocolVersionIndex(), 0);
    EXPECT_EQ(Title(), title);
}

struct DeviceTypeCase {
    const char* name;
    bool parseOnlyPlugin;     // else the shipped Halyard
    const char* board;        // the board file
    const char* supportedChip; // appended to the copy's SupChipType.plt when given
    const char* entry;        // text of the device entry
    const char* text;
};

void PrintTo(const DeviceTypeCase& c, std::ostream* os) { *os << c.name; }

class UnsupportedDeviceType : public ProtocolTextsTest, public ::testing::WithParamInterface<DeviceTypeCase> {};

// The start stops at the device type: nothing is captured and the window stays ready to start.
TEST_P(UnsupportedDeviceType, StopsTheStartWithItsText)
{
    const DeviceTypeCase& c = GetParam();
    const std::string folder = CopyFolder("Generic");
    if (c.parseOnlyPlugin)
        PutParseOnlyPlugin(folder + "Halyard.so");
    if (c.supportedChip != nullptr)
        testsupport::ReplaceInFile(folder + "SupChipType.plt", "QZ6F1C\n", "QZ6F1C\n" + std::string(c.supportedChip) + "\n");
    testsupport::WriteBoardFile(c.board);
    CMarlinexDlg& w = Open(folder + "Halyard.so");
    ASSERT_TRUE(w.PluginLoaded());
    w.DevicePanel()->RefreshDeviceList();
    ASSERT_TRUE(testsupport::SelectDevice(w.DevicePanel(), c.entry));
    boxes.clear();

    w.OnCommand(command::kStart);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(boxes.at(0).icon, platform::MessageIcon::Exclamation);
    EXPECT_FALSE(w.Capturing());
    EXPECT_FALSE(w.Store().CaptureRunning());
    EXPECT_TRUE(Enabled(command::kStart));
    EXPECT_FALSE(Enabled(command::kPause));
    EXPECT_TRUE(w.DevicePanel()->DeviceList()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsupportedDeviceType,
    ::testing::Values(
        DeviceTypeCase{"plugin_that_takes_no_device_type", true,
                       "[board]\ntype = kestrix\nchip = 0x6F87\nusb id = 0x0003\nserial = 1003\n", nullptr,
                       "Kestrix board (USB Device ID=0003)", "The device type is not supported: QZ6F87"},
        DeviceTypeCase{"chip_the_program_does_not_know", false,
                       "[board]\ntype = kestrix\nchip = 0x6F87\nchip name = QZ7A7A\nusb id = 0x0003\nserial = 1003\n",
                       "QZ7A7A", "Kestrix board (USB Device ID=0003)", "The device type is not supported: QZ7A7A"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
