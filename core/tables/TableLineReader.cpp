/*
 * Reads one LF-terminated line per call with getc_unlocked, counting every byte against maxSize
 * and each line against maxLine; a breached bound or a NUL sets stopped_, after which every call
 * returns End.
 */
#include "core/tables/TableLineReader.h"

#include "core/tables/TableFile.h"
#include "platform/TextFormat.h"

const char kTableLineNul[] = "the line holds a NUL character.";

std::string TableLineTooLong(size_t maxLine)
{
    return platform::FormatText("the line is longer than %zu characters.", maxLine);
}

TableLineReader::TableLineReader(std::FILE* file, size_t maxLine, uint64_t maxSize)
    : file_(file), maxLine_(maxLine), maxSize_(maxSize)
{
}

TableLineReader::Status TableLineReader::Next(std::string* line)
{
    line->clear();
    ended_ = false;
    if (file_ == nullptr || stopped_)
        return Status::End;
    int c;
    while ((c = getc_unlocked(file_)) != EOF) {
        // Every byte counts, LFs included: with maxSize 10, the eleventh byte read stops the file
        // as TooLarge.
        if (++consumed_ > maxSize_) {
            stopped_ = true;
            return Status::TooLarge;
        }
        if (c == '\n') {
            ended_ = true;
            return Status::Line;
        }
        // The length test fires on the byte after maxLine kept characters: with maxLine 3, "abcd"
        // fails at 'd', while "abc\n" is a Line.
        if (c == '\0' || line->size() == maxLine_) {
            stopped_ = true;
            return c == '\0' ? Status::Nul : Status::TooLong;
        }
        line->push_back(static_cast<char>(c));
    }
    stopped_ = true;
    return line->empty() ? Status::End : Status::Line;
}

std::string TableLineReader::Reason(Status status) const
{
    switch (status) {
    case Status::TooLong: return TableLineTooLong(maxLine_);
    case Status::Nul: return kTableLineNul;
    case Status::TooLarge: return TableFileTooLarge(maxSize_);
    default: return std::string();
    }
}
