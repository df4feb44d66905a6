#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void Block(int fd)
{
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1)
        (void)::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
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
    std::string linkSeen;
    for (int check = 0;; ++check) {
        target_ = ResolveLinkTarget(path, &refusal_);
        if (!refusal_.empty())
            return Fail(Failure::Refused, 0);
        // The same link again: one that leads nowhere, which is replaced itself.
        if (!linkSeen.empty() && target_ == linkSeen)
            break;
        if (check == kChecks)
            return Fail(Failure::Open, ELOOP);
        bool again = false;
        if (!OpenTarget(&again))
            return false;
        if (!again)
            break;
        linkSeen = target_;
    }
    if (way_ == Way::Device)
        return true;
    return MakeTemporary(newFileMode);
}

bool ReplacingFile::OpenTarget(bool* again)
{
    // Looked at before opening: opening some devices already does something.
    struct stat seen {};
    if (::lstat(target_.c_str(), &seen) == 0) {
        if (S_ISDIR(seen.st_mode))
            return Fail(Failure::Folder, EISDIR);
        if (!S_ISLNK(seen.st_mode) && !PickedFileRefusal(seen.st_mode, true).empty())
            return Refuse(PickedFileRefusal(seen.st_mode, true));
    }
    // Never truncated here: the target is written only once it is known to be a file.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return true;
        if (error == EISDIR)
            return Fail(Failure::Folder, EISDIR);
        if (error == ELOOP) {
            *again = true;
            return true;
        }
        // A socket, or a FIFO nobody reads.
        if (error == ENXIO && ::lstat(target_.c_str(), &seen) == 0 && !PickedFileRefusal(seen.st_mode, false).empty())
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
        Block(fd);
        fd_ = fd;
        way_ = Way::Device;
        return true;
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return Refuse(PickedFileRefusal(opened.st_mode, true));
    }
    Block(fd);
    targetFd_ = fd;
    targetStat_ = opened;
    return true;
}

bool ReplacingFile::MakeTemporary(mode_t newFileMode)
{
    fd_ = CreateTemporaryBeside(target_, kTemporaryStem, &temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        if (targetFd_ >= 0 && unreplaceable_ == Unreplaceable::WriteInPlace &&
            (error == EACCES || error == EPERM || error == EROFS)) {
            // Nothing can be made in the folder, but the file itself may be written.
            fd_ = targetFd_;
            targetFd_ = -1;
            way_ = Way::InPlace;
            return true;
        }
        return Fail(Failure::Open, error);
    }
    if (targetFd_ >= 0) {
        // The owner first: changing it may clear the set-id bits of the mode.
        (void)!::fchown(fd_, targetStat_.st_uid, targetStat_.st_gid);
        mode_ = targetStat_.st_mode & 07777;
    } else {
        mode_ = newFileMode & 07777 & ~CurrentUmask();
    }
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
    char buffer[1 << 16];
    off_t offset = 0;
    while (true) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail(Failure::Write, errno);
        if (got == 0)
            break;
        if (::lseek(targetFd_, offset, SEEK_SET) < 0)
            return Fail(Failure::Write, errno);
        if (const int error = WriteAll(targetFd_, buffer, static_cast<size_t>(got)); error != 0)
            return Fail(Failure::Write, error);
        offset += got;
    }
    if (::ftruncate(targetFd_, offset) != 0 || ::fsync(targetFd_) != 0)
        return Fail(Failure::Write, errno);
    return true;
}

bool ReplacingFile::Commit()
{
    if (fd_ < 0)
        return false;
    if (way_ == Way::InPlace) {
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd_, end) != 0)
            return Fail(Failure::Write, errno);
    }
    // Whole now: others may see it as they may see the target.
    if (way_ == Way::Replace)
        (void)::fchmod(fd_, mode_);
    // A full disk may show only when the file's blocks are written out.
    if (way_ != Way::Device && ::fsync(fd_) != 0)
        return Fail(Failure::Write, errno);
    // Kept to copy from, should the rename not be allowed.
    const bool mayCopy = way_ == Way::Replace && targetFd_ >= 0 && unreplaceable_ == Unreplaceable::WriteInPlace;
    int reader = mayCopy ? ::dup(fd_) : -1;
    const int fd = fd_;
    fd_ = -1;
    if (const int error = CloseChecked(fd); error != 0) {
        Close(reader);
        return Fail(Failure::Write, error);
    }
    if (way_ != Way::Replace) {
        way_ = Way::Replace;
        return true;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        // Another user's file in a sticky folder: it may be written, not replaced.
        const bool copied = (error == EPERM || error == EACCES) && reader >= 0 && CopyIntoTarget(reader);
        Close(reader);
        if (!copied)
            return failure_ != Failure::None ? false : Fail(Failure::Replace, error);
        Discard();
        return true;
    }
    Close(reader);
    temporary_.clear();
    Close(targetFd_);
    // The new name on disk too; the file itself is in place whatever this gives.
    const size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

void ReplacingFile::Discard()
{
    Close(fd_);
    Close(targetFd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    way_ = Way::Replace;
}

} // namespace platform
