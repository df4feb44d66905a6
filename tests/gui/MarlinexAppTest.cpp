/*
 * Tests how the application object starts from a command line. Each parameterised case builds an
 * argument vector and writes a board file that lists no board. It queues a timer that polls for
 * the visible main window, records what the window took from the arguments and closes it, then
 * calls InitInstance and checks the return code, that exactly one window showed, and that none is
 * left visible. Command lines without a plug-in path instead run the built program as a child
 * process through popen, and check the exit status and the usage text in its merged output.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "gui/CMarlinexApp.h"
#include "gui/CMarlinexDlg.h"
#include "platform/dravik/BoardFile.h"
#include "tests/gui/MainWindowFixture.h"

namespace {

// Values read from the main window just before it is closed, with the number of times a window was
// found; the defaults stay when no window ever shows.
struct Seen {
    int windows = 0;
    std::string pluginPath;
    std::string deviceName;
    std::string configuration;
    bool extendedChannels = false;
    bool hardwareFilters = false;
    bool loaded = false;
};

// Returns the first visible top-level main window, or null; a closed window is hidden, so this
// returning null is how the last check sees the close.
CMarlinexDlg* OpenMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CMarlinexDlg*>(widget); window != nullptr && window->isVisible())
            return window;
    return nullptr;
}

// Runs the application object on a command line; the user closes the window as soon as it shows.
Seen RunApplication(const std::vector<std::string>& arguments, int& result)
{
    // No board attached: no device selection replaces the device name of the command line.
    const std::filesystem::path boards = BoardFile::Path();
    // The parent folder may not exist yet in a fresh environment, and the write on the next line
    // would then fail.
    std::filesystem::create_directories(boards.parent_path());
    std::ofstream(boards) << "# no board\n";

    Seen seen;
    // The lambda reschedules itself through a reference to its own variable, so closeWhenShown and
    // seen must stay alive while its timers can fire, that is, until InitInstance returns.
    std::function<void()> closeWhenShown = [&] {
        CMarlinexDlg* window = OpenMainWindow();
        if (window == nullptr) {
            // No window yet: look again in 10 ms, and keep doing so until one shows.
            QTimer::singleShot(10, closeWhenShown);
            return;
        }
        ++seen.windows;
        seen.pluginPath = window->PluginPath();
        seen.deviceName = window->DeviceName();
        seen.configuration = window->ConfigurationFileName();
        seen.extendedChannels = window->ExtendedChannels();
        seen.hardwareFilters = window->HardwareFilters();
        seen.loaded = window->PluginLoaded();
        window->close();
    };
    // Queued before InitInstance, so the first look happens once events are processed inside that
    // call.
    QTimer::singleShot(0, closeWhenShown);
    // argv points into the strings of arguments, which outlive the call; argc is passed separately
    // and no terminating null pointer is added.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    CMarlinexApp app;
    // The program folder is passed with a trailing slash; it comes from the
    // PELAGOR_TEST_PROGRAM_DIR macro.
    result = app.InitInstance(static_cast<int>(argv.size()), argv.data(), PELAGOR_TEST_PROGRAM_DIR "/");
    return seen;
}

// One command line and the values the main window must report after parsing it.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments; // after the program name; {plugin} is the plug-in
    std::string device;
    std::string configuration;
    bool extendedChannels;
    bool hardwareFilters;
    bool loads; // a device name asks for the description file named after it: the folder ships one per device it supports
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class MarlinexAppCommandLine : public testsupport::MainWindowFixture,
                               public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(MarlinexAppCommandLine, HandsTheCommandLineToOneWindowThatIsRunAndDestroyedOnce)
{
    const CommandLineCase& c = GetParam();
    // The real plug-in path replaces each "{plugin}" placeholder, so every case expects this same
    // path back from the window.
    const std::string plugin = Plugin("Generic/Halyard.so");
    std::vector<std::string> arguments{"Marlinex"};
    for (const std::string& argument : c.arguments)
        arguments.push_back(argument == "{plugin}" ? plugin : argument);
    // Preset to -7, which the test never expects back, so a result that is never written fails the
    // check below.
    int result = -7;
    const Seen seen = RunApplication(arguments, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen.windows, 1);
    EXPECT_EQ(seen.loaded, c.loads);
    EXPECT_EQ(seen.pluginPath, plugin);
    EXPECT_EQ(seen.deviceName, c.device);
    EXPECT_EQ(seen.configuration, c.configuration);
    EXPECT_EQ(seen.extendedChannels, c.extendedChannels);
    EXPECT_EQ(seen.hardwareFilters, c.hardwareFilters);
    EXPECT_EQ(OpenMainWindow(), nullptr);
}

// The cases show that switches may come before or after the path, that a dash works like a slash
// ("-hf"), that /le and /protocol are accepted but leave every checked value at its default, and
// that a device name with no matching description file is kept but leaves the plug-in unloaded.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarlinexAppCommandLine,
    ::testing::Values(CommandLineCase{"path_only", {"{plugin}"}, "", "", false, false, true},
                      CommandLineCase{"every_switch",
                                      {"{plugin}", "/ec", "/hf", "/chip", "QZ6F87", "/config", "my.prs"},
                                      "QZ6F87", "my.prs", true, true, true},
                      CommandLineCase{"switches_first", {"-hf", "/chip", "QZ6F1C", "{plugin}"}, "QZ6F1C", "", false, true, true},
                      CommandLineCase{"unsupported_chip", {"{plugin}", "/chip", "QZ9999"}, "QZ9999", "", false, false, false},
                      CommandLineCase{"ignored_switches", {"/le", "{plugin}", "/protocol", "802.15.4"}, "", "", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The usage path ends the process: it runs in a process of its own.
struct UsageCase {
    const char* name;
    // Appended unquoted to the shell command, so the shell splits it into arguments at spaces.
    const char* arguments;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class MarlinexAppUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(MarlinexAppUsage, WithoutAPluginPathShowsTheUsageAndEndsWith255)
{
    // The variables are set for the child only, and 2>&1 merges stderr into the pipe, so usage
    // text on either stream is captured.
    const std::string command = std::string("PELAGOR_BOXES=stderr QT_QPA_PLATFORM=offscreen '") + MARLINEX_PATH + "' " +
                                GetParam().arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads until fread returns 0 at end of file.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // pclose returns the child's wait status; a child ended by a signal fails the ASSERT, and the
    // output is printed with it.
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 255) << output;
    EXPECT_NE(output.find("Usage: Marlinex \"plugin path\" /le /ec /hf /chip \"device name\" /config "
                          "\"configuration file name\" /protocol \"protocol name\""),
              std::string::npos)
        << output;
}

// Every case lacks a usable plug-in path: no arguments, switches only, a device name alone, or a
// path followed by /chip with no name after it.
INSTANTIATE_TEST_SUITE_P(Cases, MarlinexAppUsage,
                         ::testing::Values(UsageCase{"nothing", ""}, UsageCase{"switches_only", "/ec /hf"},
                                           UsageCase{"chip_without_path", "/chip QZ6F87"},
                                           UsageCase{"chip_name_missing", "/opt/x/Halyard.so /chip"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
