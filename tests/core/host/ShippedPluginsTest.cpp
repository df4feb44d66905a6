// The plug-ins of the program tree loaded through the plug-in host as the main program loads
// them: with every device that their protocol folder supports, and by the relative paths that
// the launcher's entries and the command line may give, read from the current folder.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/host/PluginHandler.h"
#include "core/tables/TabSupChipType.h"
#include "platform/MessageBoxRecorder.h"

namespace fs = std::filesystem;
using platform::MessageBoxRecorder;

namespace {

const fs::path kTree = PELAGOR_TREE_DIR;

struct ShippedPlugin {
    fs::path library;
    std::vector<std::string> devices; // SupChipType.plt of its folder
};

// Every plug-in library of every protocol folder, so that a new one is covered too.
std::vector<ShippedPlugin> ShippedPlugins()
{
    std::vector<ShippedPlugin> plugins;
    for (const fs::directory_entry& folder : fs::directory_iterator(kTree / "Protocols")) {
        if (!folder.is_directory())
            continue;
        TabSupChipType supported(folder.path().string());
        supported.Read();
        std::vector<std::string> devices;
        for (const TAB_SUP_CHIP_TYPE_REC& row : supported.Rows())
            devices.push_back(row.CHIPTYPE);
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
            if (file.path().extension() == ".so")
                plugins.push_back({file.path(), devices});
    }
    std::sort(plugins.begin(), plugins.end(),
              [](const ShippedPlugin& a, const ShippedPlugin& b) { return a.library < b.library; });
    return plugins;
}

// What a load takes from the description file.
struct Description {
    std::string protocol;
    uint16_t raw;
    uint16_t parsed;
    uint16_t hexPage;
    std::vector<std::string> versions;
    bool operator==(const Description&) const = default;
};

void PrintTo(const Description& d, std::ostream* os)
{
    *os << d.protocol << ' ' << d.raw << ' ' << d.parsed << ' ' << d.hexPage << " (" << d.versions.size()
        << " versions)";
}

Description DescriptionOf(const PluginHandler& host)
{
    return {host.ProtocolName(), host.RawLength(), host.ParsedLength(), host.HexPageSize(), host.ProtocolVersions()};
}

// Makes folder the current folder, as the main window does before it loads the plug-in.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
    ~CurrentFolder() { fs::current_path(before_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path before_;
};

} // namespace

TEST(ShippedPlugins, EveryDeviceOfItsFolderLoads)
{
    const std::vector<ShippedPlugin> plugins = ShippedPlugins();
    ASSERT_GE(plugins.size(), 4u) << "Halyard, fennet, Fennetd and Tolvane";
    for (const ShippedPlugin& plugin : plugins) {
        const std::string path = plugin.library.string();
        SCOPED_TRACE(path);
        EXPECT_FALSE(plugin.devices.empty()) << "its folder supports no device";
        MessageBoxRecorder boxes;
        PluginHandler plain;
        ASSERT_EQ(plain.Load(path.c_str(), ""), 1) << plain.LoadErrorText();
        for (const std::string& device : plugin.devices) {
            PluginHandler host;
            if (host.Load(path.c_str(), device) != 1) {
                ADD_FAILURE() << device << " does not load: " << host.LoadErrorText();
                continue;
            }
            EXPECT_EQ(DescriptionOf(host), DescriptionOf(plain)) << device;
            if (host.AddressBookSupported()) {
                EXPECT_EQ(host.SetChipType(device), 1) << device;
            }
        }
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    }
}

namespace {

struct RelativeCase {
    const char* name;
    const char* current; // below the program tree's Tools/Pelagor
    const char* plugin;
    const char* device;
    const char* soname; // of the library the path names
};

void PrintTo(const RelativeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RelativePluginPath : public ::testing::TestWithParam<RelativeCase> {};

} // namespace

// The loader searches its own path, not the current folder, for a name without '/'; common.plt
// lies in the parent of the plug-in's folder however the path is written.
TEST_P(RelativePluginPath, LoadsFromTheCurrentFolder)
{
    const RelativeCase& c = GetParam();
    // A library of that name still loaded would answer a bare name by itself.
    ASSERT_EQ(dlopen(c.soname, RTLD_LAZY | RTLD_NOLOAD), nullptr) << c.soname << " is loaded already";
    CurrentFolder current(kTree / c.current);
    MessageBoxRecorder boxes;
    PluginHandler host;
    ASSERT_EQ(host.Load(c.plugin, c.device), 1) << host.LoadErrorText();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    // Read from the shipped common.plt.
    EXPECT_TRUE(host.HasRadioSettings("QZ6F1C"));
    EXPECT_EQ(host.GetFirmwareFile(0x6F86, 1), "sniffer_fw_qz6f86.hex");
}

INSTANTIATE_TEST_SUITE_P(
    ProgramTree, RelativePluginPath,
    ::testing::Values(
        RelativeCase{"launcher_entry", "General", "../Protocols/Generic/Halyard.so", "", "Halyard.so"},
        RelativeCase{"launcher_entry_with_backslashes", "General", "..\\Protocols\\Tolvane\\Tolvane.so", "QZ6F86",
                     "Tolvane.so"},
        RelativeCase{"one_folder", "Protocols", "Generic/Halyard.so", "", "Halyard.so"},
        RelativeCase{"one_folder_with_device", "Protocols", "Fennet\\fennet.so", "QZ6F1C", "fennet.so"},
        RelativeCase{"one_folder_after_dot", "Protocols", "./Tolvane/Tolvane.so", "", "Tolvane.so"},
        RelativeCase{"no_folder", "Protocols/Generic", "Halyard.so", "", "Halyard.so"},
        RelativeCase{"no_folder_with_device", "Protocols/Fennet", "Fennetd.so", "QZ3A1E", "Fennetd.so"},
        RelativeCase{"dot_folder", "Protocols/Generic", "./Halyard.so", "", "Halyard.so"},
        RelativeCase{"dot_folder_twice", "Protocols/Generic", ".//./Halyard.so", "", "Halyard.so"},
        RelativeCase{"up_and_back", "Protocols/Tolvane", "../Tolvane/Tolvane.so", "", "Tolvane.so"}),
    [](const auto& info) { return std::string(info.param.name); });
