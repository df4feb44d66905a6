#include "platform/CheckedPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>

#include "platform/TextFormat.h"

namespace platform {

namespace {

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

int OpenFolder(int at, const char* name)
{
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void Replace(int& fd, int by)
{
    if (fd >= 0)
        ::close(fd);
    fd = by;
}

} // namespace

CheckedPath::~CheckedPath()
{
    Reset();
}

void CheckedPath::Reset()
{
    Replace(folder_, -1);
    folderText_.clear();
    name_.clear();
    followedLink_ = false;
    linkItself_ = false;
    refusal_.clear();
    error_ = 0;
}

bool CheckedPath::Fail(int error)
{
    Replace(folder_, -1);
    error_ = error;
    return false;
}

bool CheckedPath::Walk(const std::string& path)
{
    Reset();
    // The text only names things in messages; the descriptors decide.
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        folderText_ = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
        folder_ = OpenFolder(AT_FDCWD, ".");
    } else {
        folder_ = OpenFolder(AT_FDCWD, "/");
    }
    if (folder_ < 0)
        return Fail(errno);
    if (folderText_ == "/")
        folderText_.clear();

    // Where the path's last name was first a link: it stands for itself when what it leads to
    // is not there.
    int linkFolder = -1;
    std::string linkText;
    std::string linkName;
    auto linkItself = [&] {
        if (linkFolder < 0)
            return false;
        Replace(folder_, linkFolder);
        linkFolder = -1;
        folderText_ = linkText;
        name_ = linkName;
        linkItself_ = true;
        return true;
    };
    auto fail = [&](int error) {
        Replace(linkFolder, -1);
        return Fail(error);
    };

    std::deque<std::string> pending = Components(path);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (name == "." || name == "..") {
            if (last)
                return fail(EISDIR);
            if (name == "..") {
                const int parent = OpenFolder(folder_, "..");
                if (parent < 0)
                    return fail(errno);
                Replace(folder_, parent);
                folderText_.erase(std::min(folderText_.size(), folderText_.rfind('/')));
            }
            continue;
        }
        const int fd = ::openat(folder_, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == ENOENT && linkItself())
                return true;
            if (error == ENOENT && last) {
                name_ = name; // a new file
                return true;
            }
            return fail(error);
        }
        struct stat entry {};
        if (::fstat(fd, &entry) != 0) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (!S_ISLNK(entry.st_mode)) {
            if (last) {
                ::close(fd);
                Replace(linkFolder, -1);
                name_ = name;
                return true;
            }
            if (!S_ISDIR(entry.st_mode)) {
                ::close(fd);
                return fail(ENOTDIR);
            }
            Replace(folder_, fd);
            folderText_ += "/" + name;
            continue;
        }
        struct stat folder {};
        if (::fstat(folder_, &folder) != 0 || !MayFollow(folder, entry)) {
            ::close(fd);
            refusal_ = FormatText(kForeignLink, (folderText_ + "/" + name).c_str());
            return fail(0);
        }
        // Read from the link that was checked, not from whatever has its name now.
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(fd, "", text, sizeof text);
        ::close(fd);
        if (last && linkFolder < 0) {
            linkFolder = ::dup(folder_);
            linkText = folderText_;
            linkName = name;
        }
        if (length <= 0 || static_cast<size_t>(length) >= sizeof text || ++links > kMaxLinks)
            return linkItself() || fail(ELOOP);
        followedLink_ = followedLink_ || last;
        const std::deque<std::string> target = Components(std::string(text, static_cast<size_t>(length)));
        pending.insert(pending.begin(), target.begin(), target.end());
        if (text[0] == '/') {
            const int root = OpenFolder(AT_FDCWD, "/");
            if (root < 0)
                return fail(errno);
            Replace(folder_, root);
            folderText_.clear();
        }
    }
    // Nothing was left to name a file: the path ends at a folder ("/", or a link to it).
    return fail(EISDIR);
}

} // namespace platform
