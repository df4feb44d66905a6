/*
 * Turns the Open, Write and Commit of a ReplacingFile into one call. On failure, the step that
 * failed becomes the message, in the form "Not able to <verb> table: <path>" followed by a line
 * with the reason.
 */
#include "core/host/FilterFileWriter.h"

#include <cerrno>

#include "platform/ReplacingFile.h"
#include "platform/TextFormat.h"

namespace {

std::string Failure(const char* what, const std::string& path, const std::string& reason)
{
    return platform::FormatText("Not able to %s table: %s\n%s", what, path.c_str(), reason.c_str());
}

std::string FailureText(const platform::ReplacingFile& file, const std::string& path)
{
    using platform::ReplacingFile;
    switch (file.GetFailure()) {
    case ReplacingFile::Failure::Refused:
        return Failure("open", path, file.Reason());
    case ReplacingFile::Failure::Folder:
        // What renaming over it would meet.
        return Failure("replace", path, file.Reason());
    case ReplacingFile::Failure::Write:
        return Failure("write", path, file.Reason());
    case ReplacingFile::Failure::Replace:
        return Failure("replace", path, file.Reason());
    // Any other failure kind gives only the path line, with no reason line.
    default:
        return platform::FormatText("Not able to open table: %s", path.c_str());
    }
}

} // namespace

bool FilterFileWriter::Write(const std::string& path, const std::string& bytes, std::string* message)
{
    platform::ReplacingFile file;
    // && stops at the first call that returns false, so Write runs only after Open succeeded and
    // Commit only after Write did.
    if (file.Open(path) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return true;
    // message may be null when the caller only needs the result.
    if (message != nullptr)
        *message = FailureText(file, path);
    return false;
}
