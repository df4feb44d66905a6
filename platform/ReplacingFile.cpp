#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileReplace.h"
#include "platform/PickedFile.h"

namespace platform {

namespace {

// The temporary name must stay within a name's limit whatever the target's length.
constexpr size_t kTemporaryStem = 200;
// Links that keep appearing at the name are checked this often before the save gives up.
constexpr int kChecks = 8;

// Read where the kernel shows it: setting the umask to learn it would race other threads.
mode_t CurrentUmask()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        std::fclose(status);
    }
    return mask;
}

void Close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// 0, or the errno of the first failure: bytes [begin, end) of from into to at the same offsets.
int CopyRange(int from, int to, off_t begin, off_t end)
{
    char buffer[1 << 16];
    for (off_t offset = begin; offset < end;) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - offset, sizeof buffer));
        const ssize_t got = ::pread(from, buffer, want, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        if (::lseek(to, offset, SEEK_SET) < 0)
            return errno;
        if (const int error = WriteAll(to, buffer, static_cast<size_t>(got)); error != 0)
            return error;
        offset += got;
    }
    return 0;
}

} // namespace

ReplacingFile::~ReplacingFile()
{
    Discard();
}

std::string ReplacingFile::Reason() const
{
    return refusal_.empty() ? std::string(std::strerror(error_)) : refusal_;
}

bool ReplacingFile::Fail(Failure failure, int error)
{
    failure_ = failure;
    error_ = error;
    Discard();
    return false;
}

bool ReplacingFile::Refuse(std::string refusal)
{
    refusal_ = std::move(refusal);
    return Fail(Failure::Refused, 0);
}

bool ReplacingFile::Open(const std::string& path, mode_t newFileMode, Unreplaceable unreplaceable)
{
    Discard();
    failure_ = Failure::None;
    error_ = 0;
    refusal_.clear();
    unreplaceable_ = unreplaceable;
    if (path.empty() || path.back() == '/')
        return Fail(Failure::NoName, EISDIR);
    for (int check = 0;; ++check) {
        if (!place_.Walk(path)) {
            if (!place_.Refusal().empty())
                return Refuse(place_.Refusal());
            return Fail(place_.Error() == EISDIR ? Failure::Folder : Failure::Open, place_.Error());
        }
        // Links that keep appearing at the name.
        if (check == kChecks)
            return Fail(Failure::Open, ELOOP);
        bool again = false;
        if (!OpenTarget(&again))
            return false;
        if (!again)
            break;
    }
    if (way_ == Way::Device)
        return true;
    return MakeTemporary(newFileMode);
}

bool ReplacingFile::OpenTarget(bool* again)
{
    const int folder = place_.Folder();
    const char* name = place_.Name().c_str();
    // Looked at before opening: opening some devices already does something.
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(seen.st_mode))
            return Fail(Failure::Folder, EISDIR);
        if (!S_ISLNK(seen.st_mode) && !PickedFileRefusal(seen.st_mode, true).empty())
            return Refuse(PickedFileRefusal(seen.st_mode, true));
    }
    // Never truncated here: the target is written only once it is known to be a file.
    const int fd = ::openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return true;
        if (error == EISDIR)
            return Fail(Failure::Folder, EISDIR);
        if (error == ELOOP) {
            // A link that leads nowhere is replaced itself; one that appeared is walked again.
            *again = !place_.IsLinkItself();
            return true;
        }
        // A socket, or a FIFO nobody reads.
        if (error == ENXIO && ::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
            !PickedFileRefusal(seen.st_mode, false).empty())
            return Refuse(PickedFileRefusal(seen.st_mode, false));
        return Fail(Failure::Open, error);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(Failure::Open, error);
    }
    if (S_ISCHR(opened.st_mode)) {
        (void)Blocking(fd);
        fd_ = fd;
        way_ = Way::Device;
        return true;
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Refuse(PickedFileRefusal(opened.st_mode, true));
    }
    (void)Blocking(fd);
    targetFd_ = fd;
    targetStat_ = opened;
    return true;
}

bool ReplacingFile::MakeTemporary(mode_t newFileMode)
{
    fd_ = CreateTemporaryIn(place_.Folder(), place_.Name(), kTemporaryStem, &temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        if (targetFd_ >= 0 && unreplaceable_ == Unreplaceable::WriteInPlace &&
            (error == EACCES || error == EPERM || error == EROFS)) {
            // Nothing can be made in the folder, but the file itself may be written.
            fd_ = CreateUnnamedTemporary();
            if (fd_ < 0)
                return Fail(Failure::Open, errno);
            way_ = Way::Copy;
            return true;
        }
        return Fail(Failure::Open, error);
    }
    if (targetFd_ < 0) {
        mode_ = newFileMode & 0777 & ~CurrentUmask();
        return true;
    }
    // The target's mode only on a file of the target's owner and group: the user's own copy
    // of another user's set-id or open mode would be theirs to change and run.
    (void)!::fchown(fd_, targetStat_.st_uid, targetStat_.st_gid);
    struct stat made {};
    if (::fstat(fd_, &made) == 0 && made.st_uid == targetStat_.st_uid && made.st_gid == targetStat_.st_gid) {
        mode_ = targetStat_.st_mode & 0777;
        return true;
    }
    if (unreplaceable_ == Unreplaceable::Refuse)
        return Fail(Failure::Open, EPERM);
    way_ = Way::Copy;
    return true;
}

bool ReplacingFile::Write(const void* data, size_t length)
{
    if (fd_ < 0)
        return false;
    const int error = WriteAll(fd_, data, length);
    return error == 0 || Fail(Failure::Write, error);
}

bool ReplacingFile::CopyIntoTarget(int from)
{
    struct stat content {};
    struct stat old {};
    if (::fstat(from, &content) != 0 || ::fstat(targetFd_, &old) != 0)
        return Fail(Failure::Write, errno);
    const off_t length = content.st_size;
    // Every block the new bytes need, before an old byte changes: a full disk or quota stops
    // the save here, the old file whole.
    if (length > 0 && ::fallocate(targetFd_, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return Fail(Failure::Write, errno);
    // Beyond the old end first: where nothing could be reserved, a full disk still shows
    // before the old bytes are touched.
    const off_t kept = std::min(old.st_size, length);
    if (const int error = CopyRange(from, targetFd_, kept, length); error != 0) {
        (void)!::ftruncate(targetFd_, old.st_size);
        return Fail(Failure::Write, error);
    }
    if (const int error = CopyRange(from, targetFd_, 0, kept); error != 0)
        return Fail(Failure::Write, error);
    if (::ftruncate(targetFd_, length) != 0 || ::fsync(targetFd_) != 0)
        return Fail(Failure::Write, errno);
    return true;
}

bool ReplacingFile::Commit()
{
    if (fd_ < 0)
        return false;
    if (way_ == Way::Copy) {
        if (!CopyIntoTarget(fd_))
            return false;
        Discard();
        return true;
    }
    // Whole now: others may see it as they may see the target.
    if (way_ == Way::Replace)
        (void)::fchmod(fd_, mode_);
    // A full disk may show only when the file's blocks are written out.
    if (way_ == Way::Replace && ::fsync(fd_) != 0)
        return Fail(Failure::Write, errno);
    const int fd = fd_;
    fd_ = -1;
    if (const int error = CloseChecked(fd); error != 0)
        return Fail(Failure::Write, error);
    if (way_ == Way::Device) {
        way_ = Way::Replace;
        return true;
    }
    const int folder = place_.Folder();
    if (::renameat(folder, temporary_.c_str(), folder, place_.Name().c_str()) != 0)
        return Fail(Failure::Replace, errno);
    temporary_.clear();
    Close(targetFd_);
    // The new name on disk too; the file itself is in place whatever this gives.
    const int names = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (names >= 0) {
        (void)::fsync(names);
        ::close(names);
    }
    return true;
}

void ReplacingFile::Discard()
{
    Close(fd_);
    Close(targetFd_);
    if (!temporary_.empty())
        ::unlinkat(place_.Folder(), temporary_.c_str(), 0);
    temporary_.clear();
    way_ = Way::Replace;
}

} // namespace platform
