/*
 * Splits a bounded file into lines for the filter reader. Open hands the path and size limit to
 * OpenTableFile, and each Next pulls bytes one at a time through Get, which refills a 64 KiB
 * buffer with fread. Get counts every byte it hands out, so reading past maxFileSize_ gives
 * TooLarge whatever Open saw. End, ReadError, TooLarge and Nul set stopped_, after which every
 * call returns End. afterCr_ carries a CR into the next call so that the LF of a CR LF pair is
 * skipped there.
 */
#include "core/host/FilterFileLines.h"

#include <cerrno>

#include "core/tables/TableFile.h"

namespace {

// Negative so they never equal a byte, which Get returns through unsigned char as 0 to 255.
constexpr int kEnd = -1;
constexpr int kError = -2;
constexpr int kTooLarge = -3;

} // namespace

FilterFileLines::FilterFileLines(size_t maxLineLength, size_t maxFileSize)
    : maxLineLength_(maxLineLength), maxFileSize_(maxFileSize), buffer_(size_t{1} << 16)
{
}

FilterFileLines::~FilterFileLines()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool FilterFileLines::Open(const std::string& path)
{
    file_ = OpenTableFile(path, &refusal_, maxFileSize_);
    if (file_ == nullptr) {
        // Kept for Error() before later calls can change errno.
        error_ = errno;
        return false;
    }
    return true;
}

int FilterFileLines::Get()
{
    if (used_ == filled_) {
        // Cleared so that a failure ferror reports without errno set becomes EIO rather than a
        // stale code.
        errno = 0;
        filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        used_ = 0;
        if (filled_ == 0) {
            if (std::ferror(file_)) {
                error_ = errno != 0 ? errno : EIO;
                return kError;
            }
            return kEnd;
        }
    }
    // Checked before counting, so with a limit of 4 a 4-byte file reads whole and ends with kEnd,
    // while a fifth byte gives kTooLarge.
    if (consumed_ == maxFileSize_)
        return kTooLarge;
    ++consumed_;
    return static_cast<unsigned char>(buffer_[used_++]);
}

FilterFileLines::Status FilterFileLines::Next(std::string* line)
{
    line->clear();
    if (file_ == nullptr || stopped_)
        return Status::End;
    // The LF of a CR LF pair that ended the previous line.
    bool skipLf = afterCr_;
    afterCr_ = false;
    bool tooLong = false;
    droppedBracket_ = false;
    const auto lineEnd = [&] {
        ++lineNumber_;
        return tooLong ? Status::TooLong : Status::Line;
    };
    for (;;) {
        const int c = Get();
        // The skip is used up by whatever comes first, even the end of the file.
        if (skipLf) {
            skipLf = false;
            if (c == '\n')
                continue;
        }
        switch (c) {
        case kEnd:
            stopped_ = true;
            // Text after the last line end is a line; "a\n" gives one Line and then End, not an
            // empty line.
            return line->empty() ? Status::End : lineEnd();
        case kError:
            stopped_ = true;
            ++lineNumber_;
            return Status::ReadError;
        case kTooLarge:
            stopped_ = true;
            ++lineNumber_;
            return Status::TooLarge;
        case '\r':
            afterCr_ = true;
            return lineEnd();
        case '\n':
            return lineEnd();
        case '\0':
            stopped_ = true;
            ++lineNumber_;
            return Status::Nul;
        default:
            if (line->size() < maxLineLength_) {
                line->push_back(static_cast<char>(c));
            } else {
                tooLong = true;
                droppedBracket_ = droppedBracket_ || c == '[';
            }
            break;
        }
    }
}
