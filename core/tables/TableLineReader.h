#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Cuts a table file into lines at LF, within bounds that no table of its kind exceeds: a line
// of more than maxLine characters, a NUL byte (no text file holds one) or more than maxSize
// bytes in all stop the reading there, so that a huge or binary file costs no more than the
// bound. The file stays the caller's.
class TableLineReader {
public:
    enum class Status {
        Line,     // *line holds the next line, without its LF (a CR before it stays)
        End,      // the file is read
        TooLong,  // the line is longer than maxLine characters
        Nul,      // the line holds a NUL byte
        TooLarge, // the file holds more than maxSize bytes
    };

    TableLineReader(std::FILE* file, size_t maxLine, uint64_t maxSize);

    // After anything but Line every further call gives End.
    Status Next(std::string* line);
    // Whether the last Line ended with an LF; the last line of a file may not.
    bool Ended() const { return ended_; }

    // Why the reading stopped, for TooLong, Nul and TooLarge; "" otherwise.
    std::string Reason(Status status) const;

private:
    std::FILE* file_;
    const size_t maxLine_;
    const uint64_t maxSize_;
    uint64_t consumed_ = 0;
    bool ended_ = false;
    bool stopped_ = false;
};

// The reasons, as every table file's reader gives them.
std::string TableLineTooLong(size_t maxLine);
extern const char kTableLineNul[];
