#include "platform/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/FileReplace.h"
#include "platform/PickedFile.h"

namespace platform {

namespace {

// The temporary name must stay within a name's limit whatever the target's length.
constexpr size_t kTemporaryStem = 200;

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

bool ReplacingFile::Open(const std::string& path)
{
    Discard();
    failure_ = Failure::None;
    error_ = 0;
    refusal_.clear();
    if (path.empty() || path.back() == '/')
        return Fail(Failure::NoName, EISDIR);
    target_ = ResolveLinkTarget(path, &refusal_);
    if (!refusal_.empty())
        return Fail(Failure::Refused, 0);
    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return Fail(Failure::Folder, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = OpenPickedFile(target_, O_WRONLY | O_TRUNC, &refusal_);
        if (fd_ < 0) {
            const int error = errno;
            if (error != 0)
                refusal_.clear();
            return Fail(error == 0 ? Failure::Refused : Failure::Open, error);
        }
        refusal_.clear();
        device_ = true;
        return true;
    }
    // Renaming would replace a file that its owner made read-only.
    if (exists && ::access(target_.c_str(), W_OK) != 0)
        return Fail(Failure::Open, errno);
    fd_ = CreateTemporaryBeside(target_, kTemporaryStem, &temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        return Fail(Failure::Open, error);
    }
    if (exists) {
        (void)::fchmod(fd_, existing.st_mode & 07777);
        (void)!::fchown(fd_, existing.st_uid, existing.st_gid);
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

bool ReplacingFile::Commit()
{
    if (fd_ < 0)
        return false;
    // A full disk may show only when the file's blocks are written out.
    if (!device_ && ::fsync(fd_) != 0)
        return Fail(Failure::Write, errno);
    const int fd = fd_;
    fd_ = -1;
    if (const int error = CloseChecked(fd); error != 0)
        return Fail(Failure::Write, error);
    if (device_)
        return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return Fail(Failure::Replace, errno);
    temporary_.clear();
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
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    device_ = false;
}

} // namespace platform
