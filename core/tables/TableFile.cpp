/*
 * Opens table files for reading with size and kind checks, and builds the messages shown when a
 * table cannot be opened or a line is bad. A refusal is reported as errno 0 plus a reason string,
 * which TableOpenFailure puts on its own line.
 */
#include "core/tables/TableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>

#include "platform/PickedFile.h"
#include "platform/TextFormat.h"

std::string TableFileTooLarge(uint64_t maxSize)
{
    return platform::FormatText("the file is larger than %" PRIu64 " bytes.", maxSize);
}

std::string TableOpenFailure(const std::string& name, const std::string& refusal)
{
    std::string text = platform::FormatText("Not able to open table: %s", name.c_str());
    if (!refusal.empty())
        text += "\n" + refusal;
    return text;
}

std::string TableLineFailure(const std::string& name, int lineNumber, const std::string& reason)
{
    return platform::FormatText("Error reading table %s.\nInvalid value on line %d\n%s", name.c_str(), lineNumber,
                                reason.c_str());
}

std::FILE* OpenTableFile(const std::string& path, std::string* refusal, uint64_t maxSize)
{
    std::string reason;
    const int fd = platform::OpenPickedFile(path, O_RDONLY, &reason);
    if (fd < 0) {
        // errno 0 marks a refusal by OpenPickedFile rather than a system error; only then is its
        // reason passed on.
        if (errno == 0 && refusal != nullptr)
            *refusal = reason;
        return nullptr;
    }
    // Known from its size alone: a huge (or sparse) file is not read at all.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > maxSize) {
        ::close(fd);
        if (refusal != nullptr)
            *refusal = TableFileTooLarge(maxSize);
        // Set to 0 because callers tell a refusal from a system error by errno alone.
        errno = 0;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        // errno is saved across close, so the caller still sees why fdopen failed.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
