// Opening what a user picked, whatever it turns out to be: regular files open, folders, FIFOs,
// sockets and devices are told apart without the open ever waiting for a partner.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/PickedFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

namespace {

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
}

} // namespace
