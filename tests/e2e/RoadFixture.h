#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/ProcessTree.h"
#include "tests/e2e/ReportLine.h"
#include "tests/e2e/RoadReport.h"
#include "tests/support/TempFolder.h"

namespace e2e {

// Well inside the test's own time limit: a hang ends as a failure with the report.
constexpr auto kRoadLimit = std::chrono::seconds(50);
constexpr int kPacketsWanted = 600;

// The dongle the road captures from, and a second board that the device list also shows.
constexpr const char* kBoards = "[board]\n"
                                "type = dalvor\n"
                                "chip = 0x6F87\n"
                                "serial = 4001\n"
                                "rate = 600\n"
                                "\n"
                                "[board]\n"
                                "type = kestrix\n"
                                "chip = 0x6F87\n"
                                "usb id = 0x0003\n"
                                "serial = 4002\n";

// A user's folders of their own, the road's boards, and the processes of one run of the road.
class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char* folder : {"home", "config/pelagor", "tmp", "runtime", "files"})
            fs::create_directories(root.Path() / folder);
        fs::permissions(root.Path() / "runtime", fs::perms::owner_all);
        std::ofstream(root.Path() / "config/pelagor/boards.ini") << kBoards;
    }

    // Runs the road from program, to its end or the limit; the report as it then stands.
    RoadReport Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder)
    {
        const std::string report = root / "report.txt";
        const std::vector<std::string> environment = Environment(
            {
                {"HOME", root / "home"},
                {"XDG_CONFIG_HOME", root / "config"},
                {"TMPDIR", root / "tmp"},
                {"XDG_RUNTIME_DIR", root / "runtime"},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"LD_PRELOAD", E2E_PRELOAD},
                {kReportVariable, report},
                {kFilesVariable, root / "files"},
                {kPacketsVariable, std::to_string(kPacketsWanted)},
                {kScreenPrefixVariable, screenPrefix},
            },
            // Every box is the agent's to answer; Qt's own file dialog, not a desktop's.
            {"PELAGOR_BOXES", "QT_QPA_PLATFORMTHEME", "DISPLAY", "WAYLAND_DISPLAY"});
        std::string error;
        const pid_t started = tree.Start(program, arguments, environment, folder, root / "output.txt", &error);
        EXPECT_GT(started, 0) << program << ": " << error;
        const bool gone = tree.WaitUntilGone(std::chrono::steady_clock::now() + kRoadLimit);
        RoadReport read(report);
        if (!gone) {
            ADD_FAILURE() << "the road did not end within the limit; killed";
            tree.KillAll(Pids(read, "Marlinex"));
        }
        return read;
    }

    static std::vector<pid_t> Pids(const RoadReport& report, const std::string& program)
    {
        std::vector<pid_t> pids;
        for (const std::string& text : report.Texts("up", program))
            pids.push_back(static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10)));
        return pids;
    }

    // How the one process that program reported up ended ("exit 0", "signal 9" ...).
    std::string Ending(const RoadReport& report, const std::string& program) const
    {
        const std::vector<pid_t> pids = Pids(report, program);
        if (pids.size() != 1)
            return "reported up " + std::to_string(pids.size()) + " times";
        const auto ended = tree.Ended().find(pids[0]);
        return ended == tree.Ended().end() ? "not seen to end" : Describe(ended->second);
    }

    std::string File(const std::string& name) const { return root / ("files/" + name); }

    std::vector<std::string> BufferFiles() const
    {
        std::vector<std::string> found;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root.Path() / "tmp"))
            if (entry.path().filename().string().rfind("capdb", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }

    void TearDown() override
    {
        // Beside the screens, for whoever looks at them.
        std::filesystem::create_directories(E2E_SCREENS_DIR);
        std::ofstream(std::filesystem::path(E2E_SCREENS_DIR) / (screenPrefix + "_report.txt")) << reportText;
        if (HasFailure())
            std::printf("report:\n%s\noutput of the programs:\n%s\n", reportText.c_str(),
                        ReadText(root / "output.txt").c_str());
    }

    // The screens and the report of this run are named after it.
    std::string screenPrefix = "e2e";
    std::string reportText;
    testsupport::TempFolder root;
    ProcessTree tree;
};

} // namespace e2e
