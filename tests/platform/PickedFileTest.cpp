// Opening what a user picked, whatever it turns out to be: regular files open, folders, FIFOs,
// sockets and devices are told apart without the open ever waiting for a partner.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/PickedFile.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

namespace {

using testsupport::OtherAccount;
using testsupport::TempFolder;

constexpr char kFifo[] = "Is a named pipe (FIFO), not a file";
constexpr char kSocket[] = "Is a socket, not a file";
constexpr char kDevice[] = "Is a device, not a file";

// A descriptor closed at the end of the scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

TEST(PickedFile, OpensRegularFilesOnlyAndNeverWaits)
{
    TempFolder folder;
    const std::string file = folder.Write("data.pld", "bytes");
    const std::string fifo = folder / "pipe.pld";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO with its other end held open, so that an open would succeed at once.
    const std::string heldFifo = folder / "held.pld";
    ASSERT_EQ(::mkfifo(heldFifo.c_str(), 0600), 0);
    Descriptor held{::open(heldFifo.c_str(), O_RDWR | O_NONBLOCK)};
    ASSERT_GE(held.fd, 0);
    const std::string socketPath = folder / "socket.pld";
    Descriptor listening{::socket(AF_UNIX, SOCK_STREAM, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listening.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening.fd, 1), 0);
    const bool devices = ::access("/dev/null", F_OK) == 0 && ::access("/dev/full", F_OK) == 0;
    const std::string emptied = folder.Write("old.pld", "old bytes");
    // A new name is made where nothing is, but never where a link leads.
    const std::string leadsNowhere = folder.Link("planted.pld", folder / "made-through-link.pld");

    struct Case {
        const char* label;
        std::string path;
        int flags;
        std::string reason; // empty: opens
        int error;          // errno after a failure; 0 for a refused kind of file
    };
    std::vector<Case> cases = {
        {"a regular file", file, O_RDONLY, "", 0},
        {"a regular file to write", file, O_WRONLY, "", 0},
        {"a regular file to write, emptied", emptied, O_WRONLY | O_TRUNC, "", 0},
        {"a new file", folder / "new.pld", O_WRONLY | O_CREAT, "", 0},
        {"a new file where a link leads nowhere", leadsNowhere, O_WRONLY | O_CREAT, std::strerror(EEXIST), EEXIST},
        {"a folder", folder.Path().string(), O_RDONLY, std::strerror(EISDIR), EISDIR},
        {"a folder to write", folder.Path().string(), O_WRONLY, std::strerror(EISDIR), EISDIR},
        {"nothing", folder / "missing.pld", O_RDONLY, std::strerror(ENOENT), ENOENT},
        {"a FIFO nobody writes", fifo, O_RDONLY, kFifo, 0},
        {"a FIFO nobody reads", fifo, O_WRONLY | O_TRUNC, kFifo, 0},
        {"a FIFO held open", heldFifo, O_RDONLY, kFifo, 0},
        {"a FIFO held open, to write", heldFifo, O_WRONLY, kFifo, 0},
        {"a socket", socketPath, O_RDONLY, kSocket, 0},
        {"a socket to write", socketPath, O_WRONLY, kSocket, 0},
    };
    if (devices) {
        cases.push_back({"a device", "/dev/null", O_RDONLY, kDevice, 0});
        cases.push_back({"a device to write", "/dev/null", O_WRONLY | O_TRUNC, "", 0});
        cases.push_back({"a full device to write", "/dev/full", O_WRONLY | O_TRUNC, "", 0});
    }

    testsupport::Watchdog watchdog("opening picked files", std::chrono::seconds(20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string reason = "unchanged";
        errno = 12345;
        Descriptor opened{platform::OpenPickedFile(c.path, c.flags, &reason)};
        const int error = errno;
        if (c.reason.empty()) {
            ASSERT_GE(opened.fd, 0) << reason;
            const int status = ::fcntl(opened.fd, F_GETFL);
            EXPECT_EQ(status & O_NONBLOCK, 0) << "left non-blocking";
            EXPECT_NE(::fcntl(opened.fd, F_GETFD) & FD_CLOEXEC, 0);
            struct stat info {};
            ASSERT_EQ(::fstat(opened.fd, &info), 0);
            if ((c.flags & O_TRUNC) != 0 && S_ISREG(info.st_mode)) {
                EXPECT_EQ(info.st_size, 0);
            }
        } else {
            EXPECT_EQ(opened.fd, -1);
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(error, c.error);
        }
    }
    // What was refused is still what it was.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "new.pld"));
    EXPECT_FALSE(std::filesystem::exists(folder / "made-through-link.pld"));
}

// Another user flips a name in its own folder, inside a shared sticky folder, between a regular
// file and a link to a character device, while an ordinary user opens that name again and
// again. Each open refuses the device, but opening one already acts (a serial port resets its
// board): an inotify watch on the device node counts how often it was opened.
class PickedFileRace : public ::testing::Test {
protected:
    static constexpr uid_t kPicker = 4242;
    static constexpr int kOpens = 100000;
    static constexpr int kNoNamespace = 125; // the picker's stage could not leave /proc out

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making a device node needs root";
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        // The numbers of /dev/null: opening it does nothing, but the watch sees each open.
        device_ = folder_ / "serial";
        ASSERT_EQ(::mknod(device_.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(device_.c_str(), 0666), 0);
        theirs_ = testsupport::MakeSharedFolder(folder_.Path(), "tmp") / "theirs";
        picked_ = (theirs_ / "data.pld").string();
    }

    // Opens the flipped name kOpens times as kPicker, in a mount namespace with an empty /proc
    // when asked. The picker's result: 0 when it opened only regular files, each failure said
    // one of allowed, and it saw both sides of the flip; and how often the device was opened.
    void Race(bool withoutProc, const std::vector<std::string>& allowed, int* result, int* deviceOpens)
    {
        Descriptor watch{::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)};
        ASSERT_GE(watch.fd, 0);
        ASSERT_GE(::inotify_add_watch(watch.fd, device_.c_str(), IN_OPEN), 0);

        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const std::string flip = (theirs_ / "flip").string();
        const pid_t flipper = OtherAccount(testsupport::kOtherUser).Start([&] {
            if (::mkdir(theirs_.c_str(), 0755) != 0)
                return 1;
            const int file = ::open(picked_.c_str(), O_WRONLY | O_CREAT, 0644);
            if (file < 0 || ::write(file, "capture", 7) != 7 || ::close(file) != 0 ||
                ::symlink(device_.c_str(), flip.c_str()) != 0)
                return 1;
            (void)!::write(ready[1], "r", 1);
            while (::renameat2(AT_FDCWD, picked_.c_str(), AT_FDCWD, flip.c_str(), RENAME_EXCHANGE) == 0) {
            }
            return 2;
        });
        ASSERT_GT(flipper, 0);
        ::close(ready[1]);
        char flipping = 0;
        const bool started = ::read(ready[0], &flipping, 1) == 1;
        ::close(ready[0]);
        if (!started) {
            OtherAccount::Stop(flipper);
            FAIL() << "the other user could not set up its flip";
        }

        int done[2];
        ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
        const auto pick = [&] {
            ::close(done[0]);
            int outcome = 0;
            int refused = 0;
            for (int i = 0; i < kOpens; ++i) {
                std::string reason;
                const int fd = platform::OpenPickedFile(picked_, O_RDONLY, &reason);
                struct stat info {};
                if (fd >= 0 ? ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
                            : std::find(allowed.begin(), allowed.end(), reason) == allowed.end()) {
                    if (outcome == 0)
                        std::fprintf(stderr, "first unexpected: %s\n", fd >= 0 ? "not a regular file" : reason.c_str());
                    outcome = 1;
                }
                refused += fd < 0 && reason == kDevice ? 1 : 0;
                if (fd >= 0)
                    ::close(fd);
            }
            return refused > 0 && refused < kOpens ? outcome : 2;
        };
        const pid_t picker = withoutProc ? StartWithoutProc(pick) : OtherAccount(kPicker).Start(pick);
        ::close(done[1]);
        *deviceOpens = 0;
        alignas(inotify_event) char events[4096];
        for (bool picking = picker > 0; picking;) {
            pollfd waiting[] = {{watch.fd, POLLIN, 0}, {done[0], POLLIN, 0}};
            ::poll(waiting, 2, 1000);
            picking = (waiting[1].revents & (POLLHUP | POLLIN)) == 0;
            for (ssize_t got; (got = ::read(watch.fd, events, sizeof events)) > 0;)
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    *deviceOpens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                    EXPECT_EQ(event->mask & IN_Q_OVERFLOW, 0u) << "opens of the device went uncounted";
                }
        }
        ::close(done[0]);
        *result = OtherAccount::Wait(picker);
        OtherAccount::Stop(flipper);
    }

    // Starts pick as kPicker in a mount namespace of its own whose /proc is empty.
    static pid_t StartWithoutProc(const std::function<int()>& pick)
    {
        const pid_t stage = ::fork();
        if (stage != 0)
            return stage;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") != 0)
            std::_Exit(kNoNamespace);
        std::_Exit(OtherAccount(kPicker).Run(pick) & 0xFF);
    }

    TempFolder folder_;
    std::string device_;
    std::filesystem::path theirs_;
    std::string picked_;
};

TEST_F(PickedFileRace, AFlippedNameNeverOpensTheDevice)
{
    testsupport::Watchdog watchdog("picking a flipped name", std::chrono::seconds(20));
    int result = -1;
    int deviceOpens = -1;
    Race(false, {kDevice}, &result, &deviceOpens);
    EXPECT_EQ(result, 0) << "the picker saw something else (2: not both sides of the flip)";
    EXPECT_EQ(deviceOpens, 0) << "device opens in " << kOpens << " picks";
}

// Where /proc is not mounted, what was checked cannot be opened again: nothing opens, and the
// name is never opened a second time instead.
TEST_F(PickedFileRace, WithoutProcTheNameIsNeverOpenedAgain)
{
    testsupport::Watchdog watchdog("picking a flipped name without /proc", std::chrono::seconds(20));
    int result = -1;
    int deviceOpens = -1;
    Race(true, {kDevice, std::strerror(ENOSYS)}, &result, &deviceOpens);
    if (result == kNoNamespace)
        GTEST_SKIP() << "needs a mount namespace of its own (unshare) to leave /proc out";
    EXPECT_EQ(result, 0) << "the picker saw something else (2: not both sides of the flip)";
    EXPECT_EQ(deviceOpens, 0) << "device opens in " << kOpens << " picks";
}

} // namespace
