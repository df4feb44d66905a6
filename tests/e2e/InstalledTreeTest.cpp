// The build installed the way a packager installs it: `cmake --install` with a staging folder
// (DESTDIR) and a prefix. Everything lands under the prefix, laid out as the build's dist folder,
// and the installed launcher runs the road with the installed main program and plug-in.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/RoadFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = "/opt/pelagor";

// Every file and link below folder, as paths relative to it.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.insert(entry.path().lexically_relative(folder).string());
    return files;
}

class InstalledTree : public e2e::RoadFixture {
protected:
    // Installs the build into DESTDIR=staging with the prefix; the path of the prefix inside it.
    fs::path Install()
    {
        const fs::path staging = root.Path() / "staging";
        e2e::ProcessTree install;
        std::string error;
        const pid_t pid = install.Start(E2E_CMAKE_COMMAND, {E2E_CMAKE_COMMAND, "--install", E2E_BINARY_DIR, "--prefix", kPrefix},
                                        e2e::Environment({{"DESTDIR", staging.string()}}, {}), root.Path().string(),
                                        root / "install.txt", &error);
        EXPECT_GT(pid, 0) << error;
        EXPECT_TRUE(install.WaitUntilGone(std::chrono::steady_clock::now() + e2e::kRoadLimit));
        const auto ended = install.Ended().find(pid);
        EXPECT_TRUE(ended != install.Ended().end() && e2e::Describe(ended->second) == "exit 0")
            << e2e::ReadText(root / "install.txt");
        installOutput = e2e::ReadText(root / "install.txt");
        stagingFolder = staging;
        return staging / fs::path(kPrefix).relative_path();
    }

    std::string installOutput;
    fs::path stagingFolder;
};

TEST_F(InstalledTree, HoldsTheBuiltTreeUnderThePrefixAndNothingElse)
{
    const fs::path prefix = Install();
    ASSERT_FALSE(HasFailure());
    // Nothing beside the prefix in the staging folder: no destination climbs out of it.
    std::vector<std::string> outside;
    for (const std::string& path : FilesBelow(stagingFolder))
        if (!(stagingFolder / path).lexically_normal().string().starts_with(prefix.string() + "/"))
            outside.push_back(path);
    EXPECT_EQ(outside, std::vector<std::string>{}) << installOutput;
    // The same files at the same places as in the build's dist folder: the launcher at the root
    // of Tools/Pelagor, the main program in its General folder, the plug-ins in Protocols, the
    // board firmware and the manual beside Tools.
    const std::set<std::string> installed = FilesBelow(prefix);
    EXPECT_EQ(installed, FilesBelow(E2E_DIST_DIR));
    for (const char* file : {"Tools/Pelagor/Startup", "Tools/Pelagor/Pelagor.ini", "Tools/Pelagor/General/Marlinex",
                             "Tools/Pelagor/Protocols/common.plt", "Tools/Pelagor/Protocols/Tolvane/Tolvane.so",
                             "firmware/Kestrix/dravik_fw_kestrixeb.hex"})
        EXPECT_EQ(installed.count(file), 1u) << file;
}

TEST_F(InstalledTree, ItsLauncherStartsItsMainProgramWithItsPlugInForTheRoad)
{
    const fs::path prefix = Install();
    ASSERT_FALSE(HasFailure());
    const fs::path tree = prefix / "Tools/Pelagor";
    screenPrefix = "e2e_installed";
    const e2e::RoadReport report = Run((tree / "Startup").string(), {(tree / "Startup").string()}, tree.string());
    reportText = report.Text();

    EXPECT_EQ(report.Texts("fail"), std::vector<std::string>{});
    EXPECT_EQ(Ending(report, "Startup"), "exit 0");
    EXPECT_EQ(Ending(report, "Marlinex"), "exit 0");
    // The main program that ran is the installed one, and its title names the plug-in it loaded.
    EXPECT_EQ(fs::path(report.Value("main.program")), fs::canonical(tree / "General/Marlinex"));
    EXPECT_NE(report.Value("main.title").find("Tolvane"), std::string::npos);
    EXPECT_GE(report.Number("captured"), e2e::kPacketsWanted);
    EXPECT_EQ(report.Number("reopened"), report.Number("captured"));
    EXPECT_EQ(BufferFiles(), std::vector<std::string>{});
}

} // namespace
