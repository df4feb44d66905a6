#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/CheckedPath.h"

namespace platform {

// A file written so that a failure never leaves a truncated or half-written one: the bytes go
// to a temporary file beside the target, which takes the target's place only once every write,
// the flush and the close have succeeded. A link to the target is written through, where a
// link may be followed (CheckedPath); a character device (/dev/null) is written directly, as
// there is nothing to rename over it. A failed or abandoned file leaves the target as it was
// and no temporary file behind.
// The path is walked once and its folder held open: every later step goes through that
// folder, so a folder or name swapped after the check never redirects the bytes. The
// temporary file has a name nobody can guess and is the user's alone until it is whole; it
// then takes a new file's mode, or the target's mode without set-id bits where it could be
// given the target's owner and group.
// Where it could not (another user's file), where no temporary file can be made beside the
// target (a read-only folder), or where it cannot take the target's place (another user's file
// in a sticky folder), a target the user may write is written in place, its owner and mode
// staying, unless the caller wants it whole or not at all. The whole new content is then made
// first (beside the target, else without a name in the user's temporary folder) and the
// target's new length reserved before an old byte is overwritten: a full disk or quota leaves
// the old file whole. A failure nothing can foresee (a crash, an I/O error) while the bytes are
// copied may still leave it part-written.
class ReplacingFile {
public:
    enum class Unreplaceable { WriteInPlace, Refuse };

    enum class Failure {
        None,
        NoName,   // the path names no file: empty, or ending in '/'
        Folder,   // a folder stands at the path
        Refused,  // a link that is not followed, or a FIFO, socket or device: Reason() says which
        Open,     // no file could be made there (or the target is read-only): Error()
        Write,    // a write, the flush or the close failed: Error()
        Replace,  // the finished file could not take the target's place: Error()
    };

    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // newFileMode: a new file's mode, less the umask.
    bool Open(const std::string& path, mode_t newFileMode = 0666,
              Unreplaceable unreplaceable = Unreplaceable::WriteInPlace);
    bool Write(const void* data, size_t length);
    // Puts the file in place.
    bool Commit();

    Failure GetFailure() const { return failure_; }
    int Error() const { return error_; }
    // The system's text for Error(), or what was refused.
    std::string Reason() const;

private:
    // Replace: a temporary takes the target's name. Copy: a temporary holds the bytes, which
    // are then copied into the target. Device: the bytes go straight to a character device.
    enum class Way { Replace, Copy, Device };

    bool Fail(Failure failure, int error);
    bool Refuse(std::string refusal);
    // Opens the walked name as it stands: false when it was refused or failed, *again when a
    // link appeared there and the path must be walked again.
    bool OpenTarget(bool* again);
    bool MakeTemporary(mode_t newFileMode);
    bool CopyIntoTarget(int from);
    void Discard();

    CheckedPath place_;
    std::string temporary_; // its name in place_'s folder, while it has one there
    std::string refusal_;
    int fd_ = -1;       // where the bytes go
    int targetFd_ = -1; // the regular file at the target, while it is replaced
    struct stat targetStat_ {};
    Way way_ = Way::Replace;
    Unreplaceable unreplaceable_ = Unreplaceable::WriteInPlace;
    mode_t mode_ = 0; // the temporary's once it is whole
    Failure failure_ = Failure::None;
    int error_ = 0;
};

} // namespace platform
