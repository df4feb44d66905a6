/*
 * Checks that ProcessStarter starts the program a StartCommand describes the way the launcher
 * needs it and keeps track of the children it started. The success test runs a recorder program
 * from a LauncherTree and reads back what the recorder saw: its working folder, argv0, arguments,
 * an inherited environment variable and its open descriptors. It then waits for the child to
 * become a zombie and reaps it. A second test shows that a later Start collects children that have
 * already ended. Parameterised failure cases check the returned system error number, the failure
 * text, and that no child is left behind.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/ProcessStarter.h"
#include "launcher/StartCommand.h"
#include "tests/launcher/LauncherTree.h"
#include "tests/launcher/StartedProgram.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// Descriptors that a careless start would hand on: no close-on-exec flag.
class OpenDescriptors {
public:
    OpenDescriptors()
    {
        // Both opens leave close-on-exec off, so these descriptors reach the child unless the
        // starter closes them itself.
        file_ = ::open("/dev/null", O_RDONLY);
        if (::pipe(pipe_) != 0)
            pipe_[0] = pipe_[1] = -1;
    }
    ~OpenDescriptors()
    {
        for (const int fd : {file_, pipe_[0], pipe_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    // Each descriptor must be above 2 to be told apart from the standard streams, because the
    // child is expected to report exactly {0, 1, 2}.
    bool Open() const { return file_ > 2 && pipe_[0] > 2 && pipe_[1] > 2; }

private:
    int file_ = -1;
    int pipe_[2] = {-1, -1};
};

} // namespace

TEST(ProcessStarter, StartsTheMainProgramAsTheLauncherWould)
{
    testsupport::LauncherTree tree(START_RECORDER_PATH);
    testsupport::ScopedEnvironment probe("PELAGOR_LAUNCHER_PROBE", "inherited");
    OpenDescriptors descriptors;
    ASSERT_TRUE(descriptors.Open());

    const StartCommand command =
        StartCommand::Build("..\\Protocols\\Generic\\Halyard.so /chip \"QZ6F1C x\" /ec", tree.Folder());
    ASSERT_TRUE(command.startable) << command.message;
    ProcessStarter starter;
    ASSERT_EQ(starter.Start(command.programPath, command.arguments, command.workingFolder), 0);
    const pid_t pid = starter.LastStarted();
    ASSERT_GT(pid, 0);

    testsupport::StartedProgram started;
    ASSERT_TRUE(testsupport::WaitForStart(tree.Files().Path(), started));
    EXPECT_EQ(started.folder, tree.Files().Path().string());
    // argv0 is the full path of the main program under the tree folder, not the name as the
    // command gave it.
    EXPECT_EQ(started.argv0, tree.Folder() + "General/Marlinex");
    EXPECT_EQ(started.arguments, (std::vector<std::string>{"..\\Protocols\\Generic\\Halyard.so", "/chip", "QZ6F1C x", "/ec"}));
    EXPECT_EQ(started.environment, "inherited");
    EXPECT_EQ(started.descriptors, (std::set<int>{0, 1, 2}));

    // Once it has ended it stays a zombie until reaped.
    while (testsupport::ProcessState(pid) != 'Z') {
        ASSERT_NE(testsupport::ProcessState(pid), 0) << "reaped by someone else";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(testsupport::ReapAll(starter));
    EXPECT_EQ(testsupport::ProcessState(pid), 0);
    errno = 0;
    // ECHILD from waitpid shows the pid is no longer a child of this process, so ReapAll really
    // collected it.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// When Start is called while the first child is a zombie, the first child must be reaped (state 0)
// and Running must hold only the new pid.
TEST(ProcessStarter, StartReapsWhatHasEnded)
{
    testsupport::LauncherTree tree(START_RECORDER_PATH);
    const StartCommand command = StartCommand::Build("..\\Protocols\\Generic\\Halyard.so", tree.Folder());
    ProcessStarter starter;
    ASSERT_EQ(starter.Start(command.programPath, command.arguments, command.workingFolder), 0);
    const pid_t first = starter.LastStarted();
    testsupport::StartedProgram started;
    ASSERT_TRUE(testsupport::WaitForStart(tree.Files().Path(), started));
    while (testsupport::ProcessState(first) != 'Z') {
        ASSERT_NE(testsupport::ProcessState(first), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    ASSERT_EQ(starter.Start(command.programPath, command.arguments, command.workingFolder), 0);
    EXPECT_EQ(testsupport::ProcessState(first), 0);
    EXPECT_EQ(starter.Running(), std::vector<pid_t>{starter.LastStarted()});
    EXPECT_TRUE(testsupport::ReapAll(starter));
}

// mode is applied to the main program and removeFolder points the working folder at a missing
// directory; code is the errno value Start must return.
struct FailureCase {
    const char* name;
    mode_t mode;
    bool removeFolder;
    int code;
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessStarterFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProcessStarterFailure, GivesTheSystemsCode)
{
    const FailureCase& c = GetParam();
    testsupport::LauncherTree tree(START_RECORDER_PATH);
    // Mode 0644 drops the execute bits, so exec fails with EACCES.
    ASSERT_EQ(::chmod((tree.Folder() + "General/Marlinex").c_str(), c.mode), 0);
    StartCommand command = StartCommand::Build("..\\Protocols\\Generic\\Halyard.so", tree.Folder());
    ASSERT_TRUE(command.startable) << command.message;
    if (c.removeFolder)
        command.workingFolder = tree.Folder() + "Gone/";

    ProcessStarter starter;
    // The failure text embeds this code, e.g. EACCES gives "Return code 13" on Linux.
    const int code = starter.Start(command.programPath, command.arguments, command.workingFolder);
    EXPECT_EQ(code, c.code);
    EXPECT_TRUE(starter.Running().empty());
    EXPECT_EQ(command.StartFailureText(code),
              "Not able start the Pelagor. Return code " + std::to_string(c.code) +
                  "\nProgram: General/Marlinex\nParameters: \"General/Marlinex\" ..\\Protocols\\Generic\\Halyard.so");
    // A start that failed leaves no child behind.
    errno = 0;
    // waitpid(-1) asks about any child, so ECHILD proves that a failed start left no forked child,
    // zombie or running.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The name generator uses each case's name, giving test names such as
// Starts/ProcessStarterFailure.GivesTheSystemsCode/not_executable.
INSTANTIATE_TEST_SUITE_P(Starts, ProcessStarterFailure,
                         ::testing::Values(FailureCase{"not_executable", 0644, false, EACCES},
                                           FailureCase{"no_working_folder", 0755, true, ENOENT}),
                         [](const auto& info) { return std::string(info.param.name); });
