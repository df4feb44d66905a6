/*
 * Reads the tag-table grammar line by line, from a bounded file or an open stream, both feeding
 * TakeLine. TakeLine keeps key lines in header_ until the first section line, then hands section
 * names and their free lines to the subclass's SetSection and ParseLine.
 */
#include "core/tables/TagTable.h"

#include "core/tables/TableFile.h"
#include "core/tables/TableLineReader.h"
#include "platform/MessageBox.h"
#include "platform/PathText.h"

int TagTable::Read(const std::string& path)
{
    empty_ = true;
    std::string refusal;
    std::FILE* file = OpenTableFile(platform::ToNativePath(path), &refusal, kMaxFileSize);
    if (file == nullptr) {
        platform::ShowMessageBox(TableOpenFailure(path, refusal));
        return 0;
    }
    TableLineReader lines(file, kMaxLineLength, kMaxFileSize);
    std::string line;
    int lineNumber = 0;
    TableLineReader::Status status = TableLineReader::Status::End;
    while ((status = lines.Next(&line)) == TableLineReader::Status::Line) {
        ++lineNumber;
        TakeLine(line);
    }
    std::fclose(file);
    // A bound breached or a NUL mid-file drops the header taken so far and marks the table empty.
    if (status != TableLineReader::Status::End) {
        // Not a table of this kind: nothing of it is used.
        header_.clear();
        empty_ = true;
        // lineNumber counts the lines already taken, so + 1 names the line where reading stopped.
        platform::ShowMessageBox(TableLineFailure(path, lineNumber + 1, lines.Reason(status)));
        return 0;
    }
    return 1;
}

void TagTable::ReadLines(std::istream& in)
{
    std::string line;
    while (std::getline(in, line))
        TakeLine(line);
}

void TagTable::TakeLine(std::string line)
{
    // Text written with CR LF line ends reads as it would in text mode.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line[0] == '#')
        return;
    if (!sectionsBegun_) {
        size_t equals = line.find('=');
        // equals >= 1 rejects a line starting with '=', an empty key; before sections, any later
        // '=' makes a key line, so "[a=b]" gives key "[a" and value "b]".
        if (equals != std::string::npos && equals >= 1) {
            header_[line.substr(0, equals)] = line.substr(equals + 1);
            empty_ = false;
            return;
        }
    }
    size_t open = line.find('[');
    size_t close = line.find(']');
    if (open != std::string::npos && close != std::string::npos) {
        // "[]", or ']' before '[', names no section but still counts as content for IsEmpty.
        if (close > open + 1) {
            SetSection(line.substr(open + 1, close - open - 1));
            sectionsBegun_ = true;
        }
        empty_ = false;
        return;
    }
    // Before the first section, a line that is neither key nor section is dropped.
    if (sectionsBegun_)
        ParseLine(line);
}

const char* TagTable::GetValue(const std::string& key) const
{
    auto found = header_.find(key);
    return found != header_.end() ? found->second.c_str() : nullptr;
}
