/*
 * Reads a launcher table of entries, each holding a shown name, its parameters and a tag, together
 * with the texts for those tags. Read opens the file within the size limits and feeds each line,
 * with its CR stripped, to ReadLine; it stops at the first line that returns Stop. ReadLine picks
 * a handler by the keyword the line contains. An entry's info first holds its tag, and a later tag
 * line under [Strings] replaces it with the quoted text. A tag line that comes before its entry
 * therefore resolves nothing. Every failure shows a message box.
 */
#include "launcher/PelagorIniFile.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "core/tables/TableFile.h"
#include "core/tables/TableLineReader.h"
#include "platform/MessageBox.h"
#include "platform/PathText.h"

namespace {

// Tags shorter than two characters are refused both in entries and under [Strings].
constexpr size_t kMinimumTagLength = 2;

void Complain(const std::string& text)
{
    platform::ShowMessageBox(text, platform::MessageIcon::Exclamation);
}

std::string TrimBlanks(const std::string& text)
{
    // A text that is empty or all blanks gives an empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The text between the first two double quotes at or after from; false without them. With
// notFirst, a first quote at the line's very start does not count either.
bool QuotedText(const std::string& line, size_t from, bool notFirst, std::string& text, size_t& closing)
{
    const size_t opening = line.find('"', from);
    if (opening == std::string::npos || (notFirst && opening == 0))
        return false;
    closing = line.find('"', opening + 1);
    if (closing == std::string::npos)
        return false;
    // The text leaves out both quotes, and it is empty when the quotes are adjacent.
    text = line.substr(opening + 1, closing - opening - 1);
    return true;
}

// Bounds no launcher table comes near: a file past them is no such table.
constexpr size_t kMaxLineLength = 4096;
constexpr uint64_t kMaxFileSize = uint64_t{1} << 20;

} // namespace

bool PelagorIniFile::Read(const std::string& path)
{
    // Every piece of state is reset, so a second Read starts fresh; complete_ stays true until a
    // matching tag line lacks quoted text.
    entries_.clear();
    version_.clear();
    inStrings_ = false;
    complete_ = true;

    // The table's name, as the user knows it from the program's folder.
    const size_t cut = platform::LastPathSeparator(path);
    // The name is the last path component, so "dir/x.ini" gives "x.ini"; the whole path is used
    // when there is no separator or the path ends in one.
    const std::string name = cut == std::string::npos || cut + 1 == path.size() ? path : path.substr(cut + 1);
    std::string refusal;
    std::FILE* file = OpenTableFile(path, &refusal, kMaxFileSize);
    if (file == nullptr) {
        Complain(TableOpenFailure(name, refusal));
        return false;
    }
    TableLineReader lines(file, kMaxLineLength, kMaxFileSize);
    std::string line;
    int lineNumber = 0;
    TableLineReader::Status status = TableLineReader::Status::End;
    bool stopped = false;
    // stopped is tested before Next, so no line is read after a Stop.
    while (!stopped && (status = lines.Next(&line)) == TableLineReader::Status::Line) {
        ++lineNumber;
        // A Windows text file's CR LF reads as a line end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        stopped = ReadLine(line) == LineResult::Stop;
    }
    std::fclose(file);
    // The stopping line has already complained, so Read adds no second message.
    if (stopped)
        return false;
    if (status != TableLineReader::Status::End) {
        // The failure lies on the line after the last one read.
        Complain(TableLineFailure(name, lineNumber + 1, lines.Reason(status)));
        return false;
    }
    return complete_;
}

PelagorIniFile::LineResult PelagorIniFile::ReadLine(const std::string& line)
{
    // Empty lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#')
        return LineResult::Done;
    // The order matters: a line holding "Version" anywhere, even under [Strings], is read as the
    // version.
    if (line.find("Version") != std::string::npos)
        return ReadVersion(line);
    if (line.find("AddSniffer") != std::string::npos)
        return ReadEntry(line);
    // Once set, inStrings_ never turns off. A line there with '=' past its first column is a tag's
    // text.
    if (inStrings_) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals != 0)
            return ReadText(line, equals);
    }
    if (line.find("[Strings]") != std::string::npos)
        inStrings_ = true;
    return LineResult::Done;
}

PelagorIniFile::LineResult PelagorIniFile::ReadVersion(const std::string& line)
{
    size_t closing = 0;
    // The version is the first quoted text whose opening quote is not in column 0.
    if (!QuotedText(line, 0, true, version_, closing)) {
        Complain("Not able to find text for combobox");
        return LineResult::Stop;
    }
    return LineResult::Done;
}

PelagorIniFile::LineResult PelagorIniFile::ReadEntry(const std::string& line)
{
    INI_DATA_REC entry;
    size_t nameEnd = 0;
    if (!QuotedText(line, 0, true, entry.name, nameEnd)) {
        Complain("Not able to find text for combobox");
        return LineResult::Stop;
    }
    size_t parametersEnd = 0;
    // Parameters are the next quoted text after the name's closing quote.
    if (!QuotedText(line, nameEnd + 1, false, entry.parameters, parametersEnd)) {
        Complain("Not able to find parameters");
        return LineResult::Stop;
    }
    // The tag lies between the first comma after the parameters and the next semicolon, with
    // blanks trimmed. For AddSniffer "Net", "-n", NET_INFO ; this gives name Net, parameters -n
    // and info NET_INFO.
    const size_t comma = line.find(',', parametersEnd + 1);
    const size_t semicolon = comma == std::string::npos ? std::string::npos : line.find(';', comma + 1);
    if (semicolon != std::string::npos)
        entry.info = TrimBlanks(line.substr(comma + 1, semicolon - comma - 1));
    if (semicolon == std::string::npos || entry.info.size() < kMinimumTagLength) {
        Complain("Not able to find link to info string");
        return LineResult::Stop;
    }
    entries_.push_back(std::move(entry));
    return LineResult::Done;
}

PelagorIniFile::LineResult PelagorIniFile::ReadText(const std::string& line, size_t equals)
{
    // The tag is the text before the first '=', with blanks trimmed.
    const std::string tag = TrimBlanks(line.substr(0, equals));
    if (tag.size() < kMinimumTagLength) {
        Complain("Invalid tag for info string");
        return LineResult::Stop;
    }
    std::string text;
    size_t closing = 0;
    const bool quoted = QuotedText(line, 0, true, text, closing);
    // Every entry still holding this tag takes the text. A tag that matches no entry is ignored.
    for (INI_DATA_REC& entry : entries_) {
        if (entry.info != tag)
            continue;
        if (quoted) {
            entry.info = text;
        } else {
            Complain("Not able to find info string");
            complete_ = false;
        }
    }
    return LineResult::Done;
}

const INI_DATA_REC* PelagorIniFile::GetEntry(int index) const
{
    // Out of range gives nullptr, and the accessors below then return empty strings.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

std::string PelagorIniFile::GetName(int index) const
{
    const INI_DATA_REC* entry = GetEntry(index);
    return entry != nullptr ? entry->name : std::string();
}

std::string PelagorIniFile::GetParameters(int index) const
{
    const INI_DATA_REC* entry = GetEntry(index);
    return entry != nullptr ? entry->parameters : std::string();
}

std::string PelagorIniFile::GetInfo(int index) const
{
    const INI_DATA_REC* entry = GetEntry(index);
    return entry != nullptr ? entry->info : std::string();
}
