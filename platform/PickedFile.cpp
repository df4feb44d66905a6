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

} // namespace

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
    // Looked at before opening too: opening some devices already does something.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        const std::string refusal = PickedFileRefusal(info.st_mode, writing);
        if (!refusal.empty())
            return Fail(reason, 0, refusal);
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // A socket, or a FIFO nobody reads, gives ENXIO: say what the name is instead.
        if (error == ENXIO && ::stat(path.c_str(), &info) == 0)
            return Fail(reason, error, PickedFileRefusal(info.st_mode, false));
        return Fail(reason, error, std::string());
    }
    // What was opened counts, should the name have changed meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(reason, error, std::string());
    }
    const std::string refusal = PickedFileRefusal(info.st_mode, writing);
    if (S_ISDIR(info.st_mode) || !refusal.empty()) {
        ::close(fd);
        return Fail(reason, refusal.empty() ? EISDIR : 0, refusal);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

} // namespace platform
