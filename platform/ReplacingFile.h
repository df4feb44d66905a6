#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A file written so that a failure never leaves a truncated or half-written one: the bytes go
// to a temporary file beside the target, which takes the target's place only once every write,
// the flush and the close have succeeded. A link to the target is written through, where a
// link may be followed (ResolveLinkTarget); a character device (/dev/null) is written
// directly, as there is nothing to rename over it. A failed or abandoned file leaves the
// target as it was and no temporary file behind.
class ReplacingFile {
public:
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

    bool Open(const std::string& path);
    bool Write(const void* data, size_t length);
    // Puts the file in place.
    bool Commit();

    Failure GetFailure() const { return failure_; }
    int Error() const { return error_; }
    // The system's text for Error(), or what was refused.
    std::string Reason() const;

private:
    bool Fail(Failure failure, int error);
    void Discard();

    std::string target_;
    std::string temporary_;
    std::string refusal_;
    int fd_ = -1;
    bool device_ = false;
    Failure failure_ = Failure::None;
    int error_ = 0;
};

} // namespace platform
