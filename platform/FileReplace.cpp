#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/CheckedPath.h"
#include "platform/TextFormat.h"

namespace platform {

namespace {

// With names of 64 random bits a name is taken only when someone planted it: so many tries
// only outlast a full folder's other errors.
constexpr int kTemporaryAttempts = 100;

uint64_t RandomName()
{
    uint64_t value = 0;
    ssize_t got = -1;
    do
        got = ::getrandom(&value, sizeof value, 0);
    while (got < 0 && errno == EINTR);
    return value;
}

} // namespace

int WriteAll(int fd, const void* data, size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t wrote = ::write(fd, bytes + done, length - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return wrote < 0 ? errno : EIO;
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

int CloseChecked(int fd)
{
    // Linux releases the descriptor even when close reports EINTR: never retry.
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

std::string ResolveLinkTarget(const std::string& path, std::string* refusal)
{
    CheckedPath walked;
    const bool found = walked.Walk(path);
    *refusal = walked.Refusal();
    if (!refusal->empty())
        return std::string();
    // A new file, or a path the writing will fail on with its own reason.
    return found && walked.FollowedLink() && !walked.IsLinkItself() ? walked.Text() : path;
}

int CreateTemporaryIn(int folder, const std::string& name, size_t stemLimit, std::string* temporary)
{
    const std::string stem = name.substr(0, stemLimit);
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        *temporary = FormatText(".%s.tmp-%016llx", stem.c_str(), static_cast<unsigned long long>(RandomName()));
        fd = ::openat(folder, temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

int CreateUnnamedTemporary()
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable != nullptr && variable[0] == '/' ? variable : "/tmp";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // No unnamed files there: a name nobody can guess, taken away at once.
    const int opened = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return -1;
    std::string name;
    const int named = CreateTemporaryIn(opened, "pelagor", 16, &name);
    const int error = errno;
    if (named >= 0)
        (void)::unlinkat(opened, name.c_str(), 0);
    ::close(opened);
    errno = error;
    return named;
}

} // namespace platform
