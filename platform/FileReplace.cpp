#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>

#include "platform/TextFormat.h"

namespace platform {

namespace {

constexpr int kTemporaryAttempts = 100;
constexpr int kMaxLinks = 40; // as many as the kernel follows in one path

constexpr char kForeignLink[] = "%s is another user's link in a shared folder: it is not followed";

std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The kernel's protected_symlinks rule: in a sticky folder that others may write to, only the
// links of this user and of the folder's owner are followed.
bool MayFollow(const struct stat& folder, const struct stat& link)
{
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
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
    refusal->clear();
    // Every link on the way counts, a folder's included: walk the path as the kernel does.
    std::string resolved;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr)
            return path;
        resolved = cwd;
    }
    if (resolved == "/")
        resolved.clear();
    std::deque<std::string> pending = Components(path);
    bool lastIsLink = false;
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            resolved.erase(std::min(resolved.size(), resolved.rfind('/')));
            continue;
        }
        const std::string next = resolved + "/" + name;
        struct stat entry {};
        if (::lstat(next.c_str(), &entry) != 0)
            return path; // a new file, or a path the writing will fail on with its own reason
        if (!S_ISLNK(entry.st_mode)) {
            resolved = next;
            continue;
        }
        struct stat folder {};
        if (::lstat(resolved.empty() ? "/" : resolved.c_str(), &folder) != 0 || !MayFollow(folder, entry)) {
            *refusal = FormatText(kForeignLink, next.c_str());
            return std::string();
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(next.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text || ++links > kMaxLinks)
            return path;
        lastIsLink = lastIsLink || pending.empty();
        std::deque<std::string> target = Components(std::string(text, static_cast<size_t>(length)));
        pending.insert(pending.begin(), target.begin(), target.end());
        if (text[0] == '/')
            resolved.clear();
    }
    return lastIsLink ? (resolved.empty() ? std::string("/") : resolved) : path;
}

int CreateTemporaryBeside(const std::string& target, size_t stemLimit, std::string* temporary)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string stem = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, stemLimit);
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
        *temporary = FormatText("%s.%s.tmp-%ld-%u", folder.c_str(), stem.c_str(), static_cast<long>(::getpid()),
                                counter.fetch_add(1));
        fd = ::open(temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

} // namespace platform
