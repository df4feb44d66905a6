#include "platform/PickedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

int Fail(std::string* reason, int error, const std::string& refusal)
{
    if (reason != nullptr)
        *reason = refusal.empty() ? std::string(std::strerror(error)) : refusal;
    errno = refusal.empty() ? error : 0;
    return -1;
}

// Closes fd, then fails as Fail does.
int CloseAndFail(int fd, std::string* reason, int error, const std::string& refusal)
{
    ::close(fd);
    return Fail(reason, error, refusal);
}

// Never waits on a device, and a terminal never becomes the caller's.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

} // namespace

int Blocking(int fd)
{
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

std::string PickedFileRefusal(mode_t mode, bool writing)
{
    if (S_ISREG(mode) || S_ISDIR(mode) || (writing && S_ISCHR(mode)))
        return std::string();
    if (S_ISFIFO(mode))
        return "Is a named pipe (FIFO), not a file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a file";
    return "Is a device, not a file";
}

int OpenPickedFile(const std::string& path, int flags, std::string* reason)
{
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    const bool creating = (flags & O_CREAT) != 0;
    const bool exclusive = creating && (flags & O_EXCL) != 0;
    // Opening some devices already does something, and the name may change between a look and
    // an open: the file is held without being opened, looked at, and then that very file is
    // opened. Where nothing is, a new file is made, never through a link.
    int held = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!exclusive) {
            held = ::open(path.c_str(), O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW));
            if (held >= 0 || errno != ENOENT || !creating)
                break;
        }
        const int made = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666);
        if (made >= 0)
            return Blocking(made);
        if (errno != EEXIST || exclusive)
            break;
    }
    if (held < 0)
        return Fail(reason, errno, std::string());
    struct stat info {};
    if (::fstat(held, &info) != 0)
        return CloseAndFail(held, reason, errno, std::string());
    if (S_ISLNK(info.st_mode)) // O_NOFOLLOW asked for
        return CloseAndFail(held, reason, ELOOP, std::string());
    if (S_ISDIR(info.st_mode))
        return CloseAndFail(held, reason, EISDIR, std::string());
    if (const std::string refusal = PickedFileRefusal(info.st_mode, writing); !refusal.empty())
        return CloseAndFail(held, reason, 0, refusal);

    // Without /proc the held file cannot be opened, and opening the name again could open
    // something else: then nothing opens.
    const std::string heldPath = "/proc/self/fd/" + std::to_string(held);
    const int fd = ::open(heldPath.c_str(), (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | kOpenFlags);
    const int error = errno;
    ::close(held);
    if (fd < 0) {
        // A terminal without its line, say: tell what the name is.
        if (error == ENXIO)
            return Fail(reason, error, PickedFileRefusal(info.st_mode, false));
        return Fail(reason, error == ENOENT ? ENOSYS : error, std::string());
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return CloseAndFail(fd, reason, errno, std::string());
    if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
        return CloseAndFail(fd, reason, ENOSYS, std::string());
    return Blocking(fd);
}

} // namespace platform
