/*
 * Reads protocol table files line by line into caller-bound fields, and resolves symbolic values
 * against a mnemonic list. A table declares its columns with AddColumn and binds them with
 * SetColumnTarget. Open then picks the version-suffixed file or the plain one, and loads
 * Mnemonic.plt first when a column needs it. ReadLine normalises each line, sorts out directives
 * and comments, zeroes the targets, and converts one field per column through CutToken and the
 * typed readers. ReadTable drives that loop for table classes, hands rows and directives to
 * callbacks, and closes the file on every path after a successful open.
 */
#include "core/tables/PelagorTable.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/host/PluginHandler.h"
#include "core/tables/TableFile.h"
#include "core/tables/TableLineReader.h"
#include "platform/MessageBox.h"
#include "platform/PathText.h"
#include "platform/TextFormat.h"
#include "plugin/frame/HexText.h"

namespace {

// Shared by every table in the process and atomic, so a handler set or cleared on one thread is
// seen by readers on another.
std::atomic<PluginHandler*> pluginHandler{nullptr};

// AddColumn clamps widths to this, so width + 1 in ReadField cannot overflow an int.
constexpr int kMaxWidth = 4096;     // far beyond any table's column
constexpr int kHexTokenLimit = 9;   // "0x" and eight digits, or 'x' and eight
constexpr int kSideNameLimit = 254; // table and column keys of Mnemonic.plt
constexpr int kSymbolLimit = 29;
constexpr int kValueLimit = 10;
constexpr size_t kSuffixLimit = 255;

// Only space and tab count as blanks; CR and LF end a field instead of being skipped.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line as text mode gives it: CR LF reads as LF, the line end stays in the line. At most
// PelagorTable::kMaxLineChars characters are kept; the rest of a longer line is dropped, so
// that it is not taken for a line of its own.
void AsTextLine(std::string& line, bool ended)
{
    // For example "a|b\r" with its end read becomes "a|b\n". A line longer than kMaxLineChars
    // loses its added line end when it is cut.
    if (ended) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.push_back('\n');
    }
    if (line.size() > static_cast<size_t>(PelagorTable::kMaxLineChars))
        line.resize(PelagorTable::kMaxLineChars);
}

// Cuts one field from cursor, reading at most limit characters (see PelagorTable::GetToken).
void CutToken(const char*& cursor, int limit, std::string& field)
{
    field.clear();
    const char* p = cursor;
    // A negative limit reads as 0, which cuts an empty field and still moves past it.
    const size_t n = limit > 0 ? static_cast<size_t>(limit) : 0;

    // At most n leading blanks are skipped, so a field of only blanks longer than the limit keeps
    // its tail for the loop below.
    for (size_t skipped = 0; skipped < n && IsBlank(*p); ++skipped)
        ++p;
    if (*p == '\\') {
        ++p; // a leading backslash only ends the blank skip
    } else if (*p == '|' || static_cast<unsigned char>(*p) < 0x20) {
        if (*p != '\0')
            ++p;
        cursor = p;
        return;
    }

    bool full = false;
    // Stops at the limit, the terminator, a '|', CR or LF. With limit 3, "  abcd|x" yields "abc",
    // and the cursor ends at "x".
    for (;;) {
        if (field.size() >= n) {
            full = true;
            break;
        }
        const char c = *p;
        if (c == '\0' || c == '|' || c == '\r' || c == '\n')
            break;
        // "\n" becomes a newline and any other escaped character is taken literally, so "\|" puts
        // a '|' into the field.
        if (c == '\\') {
            const char next = p[1];
            if (next == '\0') { // nothing left to escape
                ++p;
                break;
            }
            field.push_back(next == 'n' ? '\n' : next);
            p += 2;
            continue;
        }
        // A blank run is kept only when text other than '|' follows it. Blanks before the line end
        // (CR or LF) are therefore kept.
        if (IsBlank(c)) {
            const char* after = p;
            while (IsBlank(*after))
                ++after;
            if (*after == '|') { // blanks before a separator are dropped
                p = after;
                break;
            }
            while (p < after && field.size() < n)
                field.push_back(*p++);
            continue;
        }
        field.push_back(c);
        ++p;
    }
    // The rest of an over-long field is skipped to its '|', with escape pairs stepped over whole
    // so an escaped '|' does not end it early.
    if (full) {
        while (*p != '\0' && *p != '|')
            p += (*p == '\\' && p[1] != '\0') ? 2 : 1;
    }
    if (*p == '|')
        ++p;
    cursor = p;
}

void StoreText(const std::string& field, size_t limit, char* target, size_t size)
{
    if (target == nullptr || size == 0)
        return;
    // The copy is bounded by the limit and by size - 1, and the rest is zero-filled, so target is
    // always terminated. For size 4 and "abcdef", target holds "abc" and a 0.
    const size_t count = std::min({field.size(), limit, size - 1});
    std::memcpy(target, field.data(), count);
    std::memset(target + count, 0, size - count);
}

void WriteText(char* buffer, size_t size, const std::string& text)
{
    if (buffer != nullptr && size > 0)
        StoreText(text, text.size(), buffer, size);
}

// An empty folder gives the bare name, and a folder already ending in a separator gets no second
// one.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (platform::IsPathSeparator(folder.back()))
        return folder + name;
    return folder + "/" + name;
}

} // namespace

PelagorTable::PelagorTable(const std::string& folder, const std::string& tableName)
    : folder_(folder), tableName_(tableName)
{
}

PelagorTable::~PelagorTable()
{
    Close();
}

void PelagorTable::SetPluginHandler(PluginHandler* host)
{
    pluginHandler.store(host);
}

PluginHandler* PelagorTable::GetPluginHandler()
{
    return pluginHandler.load();
}

int PelagorTable::AddColumn(const std::string& name, int type, int width)
{
    Column column;
    column.name = name;
    column.type = type;
    column.width = std::clamp(width, 0, kMaxWidth);
    columns_.push_back(std::move(column));
    if (type == kMnemonic)
        hasMnemonics_ = true;
    // Always 1; a bad type is found only when a row is read.
    return 1;
}

int PelagorTable::Bind(int column, TargetKind kind, void* target, size_t size)
{
    if (column < 0 || static_cast<size_t>(column) >= columns_.size() || target == nullptr)
        return 0;
    Column& bound = columns_[static_cast<size_t>(column)];
    // An unknown column type fits no kind, so it can never be bound. Binding an already bound
    // column replaces its target.
    TargetKind fits = TargetKind::None;
    switch (bound.type) {
    case kString: fits = TargetKind::Text; break;
    case kUShort: fits = TargetKind::UShort; break;
    case kHex: fits = TargetKind::U32; break;
    case kMnemonic:
    case kBool: fits = TargetKind::Int; break;
    default: break;
    }
    if (kind != fits || (kind == TargetKind::Text && size == 0))
        return 0;
    bound.kind = kind;
    bound.target = target;
    bound.size = size;
    return 1;
}

int PelagorTable::SetColumnTarget(int column, char* text, size_t size)
{
    return Bind(column, TargetKind::Text, text, size);
}

int PelagorTable::SetColumnTarget(int column, uint16_t* value)
{
    return Bind(column, TargetKind::UShort, value, sizeof *value);
}

int PelagorTable::SetColumnTarget(int column, uint32_t* value)
{
    return Bind(column, TargetKind::U32, value, sizeof *value);
}

int PelagorTable::SetColumnTarget(int column, int* value)
{
    return Bind(column, TargetKind::Int, value, sizeof *value);
}

void PelagorTable::SetError(const std::string& text)
{
    // The text is cut to kErrorSize - 1 characters and replaces any error not yet fetched.
    StoreText(text, kErrorSize - 1, error_, sizeof error_);
    errorSet_ = true;
}

const char* PelagorTable::GetError()
{
    if (!errorSet_)
        return nullptr;
    // The pointer is to the member buffer, so the text changes with the next SetError.
    errorSet_ = false;
    return error_;
}

bool PelagorTable::OpenFile(const std::string& path)
{
    // Kept even when the open fails, so Path() and the failure text name the last path tried.
    path_ = path;
    refusal_.clear();
    file_ = OpenTableFile(platform::ToNativePath(path), &refusal_, kMaxFileSize);
    if (file_ != nullptr)
        lines_ = std::make_unique<TableLineReader>(file_, kMaxLineLength, kMaxFileSize);
    return file_ != nullptr;
}

int PelagorTable::Open(const std::string& suffix)
{
    // Closing first lets one object be opened again.
    Close();
    if (columns_.empty()) {
        SetError(platform::FormatText("No columns declared for table: %s", tableName_.c_str()));
        return 0;
    }
    // The mnemonic list is loaded before any table file is tried; if it fails, LoadMnemonics's
    // error stands.
    if (hasMnemonics_ && !LoadMnemonics())
        return 0;

    if (!suffix.empty()) {
        // A version name with a '/' still names a file of this folder.
        std::string version = suffix.substr(0, kSuffixLimit);
        const size_t slash = version.find('/');
        if (slash != std::string::npos)
            version[slash] = '_';
        // With tableName "FieldDef.plt" and suffix "v2" this tries "FieldDef_v2.plt". Without
        // ".plt" the suffix goes at the end. Only the first '/' of the version is replaced.
        std::string name = tableName_;
        const size_t extension = name.find(".plt");
        name.insert(extension != std::string::npos ? extension : name.size(), "_" + version);
        if (OpenFile(JoinPath(folder_, name)))
            return 1;
    }
    // The plain table is the fallback, so path_ in the error names the plain file.
    if (OpenFile(JoinPath(folder_, tableName_)))
        return 1;
    // What the name turned out to be, when that is why.
    SetError(TableOpenFailure(path_, refusal_));
    return 0;
}

void PelagorTable::Close()
{
    // The reader works on file_, so it is dropped before the file is closed.
    lines_.reset();
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void PelagorTable::ClearTargets()
{
    for (const Column& column : columns_)
        if (column.target != nullptr)
            std::memset(column.target, 0, column.size);
}

int PelagorTable::ReadLine(char* buffer, size_t size)
{
    if (file_ == nullptr)
        return kEndOfFile;
    std::string line;
    const TableLineReader::Status status = lines_->Next(&line);
    if (status == TableLineReader::Status::End)
        return kEndOfFile;
    // The file stays open here; ReadTable closes it when it sees the rejection.
    if (status != TableLineReader::Status::Line) {
        // The reading ends here: what follows is not read at all.
        WriteText(buffer, size, lines_->Reason(status));
        return kLineRejected;
    }
    AsTextLine(line, lines_->Ended());
    const char* text = line.c_str();
    const int kind = LineKind(line);
    if (kind == kDirectiveLine)
        WriteText(buffer, size, text);
    if (kind != kRowRead)
        return kind;

    // Zeroing first makes a kUShort or kBool field that fails to convert read 0, not the previous
    // row's value.
    ClearTargets();
    const char* cursor = text;
    // Columns are read in declaration order. A rejected field leaves the targets of earlier
    // columns already written.
    for (const Column& column : columns_)
        if (!ReadField(column, cursor, buffer, size))
            return kLineRejected;
    return kRowRead;
}

int PelagorTable::LineKind(const std::string& line) const
{
    const char* text = line.c_str();
    // text[1] is the terminator for a one-character line, so this read stays within the string.
    if (text[0] == '$' && text[1] == '!')
        return kDirectiveLine;
    // Only the first character is checked, so an indented '#' line is read as a row.
    if (text[0] == '#' || text[0] == '\0')
        return kCommentLine;
    if (skipBlankLines_ && line.find_first_not_of(" \t\r\n") == std::string::npos)
        return kCommentLine;
    return kRowRead;
}

int PelagorTable::ReadField(const Column& column, const char*& cursor, char* buffer, size_t size)
{
    // The typed readers get width + 1 characters, while kString cuts exactly width.
    const int limit = column.width + 1;
    switch (column.type) {
    case kString: {
        std::string field;
        CutToken(cursor, column.width, field);
        StoreText(field, static_cast<size_t>(column.width), static_cast<char*>(column.target), column.size);
        return 1;
    }
    case kUShort: {
        uint16_t value = 0;
        // A value out of range is not a rejection: the target keeps its zero and the row is read.
        if (GetUShortField(cursor, limit, &value) && column.target != nullptr)
            *static_cast<uint16_t*>(column.target) = value;
        return 1;
    }
    case kHex: {
        uint32_t value = 0;
        if (!GetHexField(cursor, limit, &value)) {
            WriteText(buffer, size,
                      platform::FormatText("Not able to convert Hex value in field: %s", column.name.c_str()));
            return 0;
        }
        if (column.target != nullptr)
            *static_cast<uint32_t*>(column.target) = value;
        return 1;
    }
    case kMnemonic: {
        int value = 0;
        if (!LookupMnemonic(cursor, limit, column.name, &value)) {
            WriteText(buffer, size,
                      platform::FormatText("Not able to convert mnemonic in field: %s", column.name.c_str()));
            return 0;
        }
        if (column.target != nullptr)
            *static_cast<int*>(column.target) = value;
        return 1;
    }
    case kBool: {
        int value = 0;
        // An empty field leaves the zero from ClearTargets.
        if (GetBoolField(cursor, limit, &value) && column.target != nullptr)
            *static_cast<int*>(column.target) = value;
        return 1;
    }
    default:
        // A column of unknown type rejects every row of the table.
        WriteText(buffer, size, platform::FormatText("Unknown column type in field: %s", column.name.c_str()));
        return 0;
    }
}

int PelagorTable::GetToken(const char*& cursor, int limit, char* target, size_t size)
{
    std::string field;
    CutToken(cursor, limit, field);
    StoreText(field, field.size(), target, size);
    // The count is taken before the target's size is applied, so it can exceed size - 1.
    return static_cast<int>(field.size());
}

int PelagorTable::GetUShortField(const char*& cursor, int limit, uint16_t* target)
{
    std::string field;
    CutToken(cursor, limit, field);
    // strtoll takes leading digits only. "12ab" reads 12, and text with no digits reads 0 and
    // passes. "-1", "70000" and overflowing digits fail.
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    if (value < 0 || value > 65535)
        return 0;
    if (target != nullptr)
        *target = static_cast<uint16_t>(value);
    return 1;
}

int PelagorTable::GetHexField(const char*& cursor, int limit, uint32_t* target)
{
    std::string field;
    CutToken(cursor, std::min(limit, kHexTokenLimit), field);
    // Only an 'x' or 'X' somewhere in the token is required here.
    if (field.empty() || field.find_first_of("xX") == std::string::npos)
        return 0;
    if (target != nullptr)
        *target = HexStrValue32(field.c_str(), kHexTokenLimit);
    return 1;
}

int PelagorTable::GetBoolField(const char*& cursor, int limit, int* target)
{
    std::string field;
    CutToken(cursor, limit, field);
    if (field.empty())
        return 0;
    if (target != nullptr)
        *target = field.find("TRUE") != std::string::npos ? 1 : 0;
    return 1;
}

int PelagorTable::LookupMnemonic(const char*& cursor, int limit, const std::string& column, int* target) const
{
    std::string token;
    CutToken(cursor, limit, token);
    if (token.empty())
        return 0;
    // The first matching entry wins. Mnemonic.plt entries precede plug-in names, so the file can
    // take a plug-in name. "*" in either key matches any table or column.
    for (const MNEMONIC_REC& entry : mnemonics_) {
        const bool tableApplies = tableName_ == entry.table || std::strcmp(entry.table, "*") == 0;
        const bool columnApplies = column == entry.column || std::strcmp(entry.column, "*") == 0;
        if (tableApplies && columnApplies && token == entry.name) {
            if (target != nullptr)
                *target = entry.value;
            return 1;
        }
    }
    return 0;
}

bool PelagorTable::IsDecimal(const char* text)
{
    // Signs and blanks are not accepted, so "-1" and " 5" are false.
    if (text == nullptr || *text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

int PelagorTable::LoadMnemonics()
{
    mnemonics_.clear();
    const std::string path = JoinPath(folder_, "Mnemonic.plt");
    std::string refusal;
    std::FILE* file = OpenTableFile(platform::ToNativePath(path), &refusal, kMaxFileSize);
    if (file == nullptr) {
        SetError(platform::FormatText("Not able to open table: %s\n", path.c_str()) + refusal);
        return 0;
    }
    TableLineReader lines(file, kMaxLineLength, kMaxFileSize);
    int lineNumber = 0;
    std::string line;
    std::string failure;
    TableLineReader::Status status = TableLineReader::Status::End;
    // The loop ends at the end of the file or at the first failure. lineNumber counts comment
    // lines too, so messages name the file's own line.
    while (failure.empty() && (status = lines.Next(&line)) != TableLineReader::Status::End) {
        ++lineNumber;
        if (status != TableLineReader::Status::Line) {
            failure = TableLineFailure(path, lineNumber, lines.Reason(status));
            break;
        }
        AsTextLine(line, lines.Ended());
        const char* cursor = line.c_str();
        if (cursor[0] == '#')
            continue;
        // Data lines must begin with a space; any other first character, an empty line's newline
        // included, stops the load.
        if (cursor[0] != ' ') {
            failure = platform::FormatText("Error reading table %s.\nInvalid character (%c) at first position on line %d",
                                           path.c_str(), cursor[0], lineNumber);
            break;
        }
        MNEMONIC_REC entry{};
        char value[kValueLimit + 1];
        // Fields are table, column, symbol and value, each cut to its limit; missing fields come
        // out empty.
        GetToken(cursor, kSideNameLimit, entry.table, sizeof entry.table);
        GetToken(cursor, kSideNameLimit, entry.column, sizeof entry.column);
        GetToken(cursor, kSymbolLimit, entry.name, sizeof entry.name);
        GetToken(cursor, kValueLimit, value, sizeof value);
        if (std::strncmp(value, "0x", 2) == 0) {
            uint8_t digits[kHexTokenLimit];
            int count = kHexTokenLimit;
            HexStrToDigits(value, &count, digits);
            if (count == 0) { // "0x" and no digit is no value
                failure = platform::FormatText("Error reading table %s.\nNot able to convert Hex value (%s) on line %d",
                                               path.c_str(), value, lineNumber);
                break;
            }
            entry.value = static_cast<int>(HexStrValue32(value, kHexTokenLimit));
        } else {
            // An empty or non-decimal value becomes -1, so it fails the range check below.
            const long long number = IsDecimal(value) ? std::strtoll(value, nullptr, 10) : -1;
            if (number < 0 || number > INT_MAX) {
                failure = platform::FormatText("Error reading table %s.\nNot able to convert value (%s) on line %d",
                                               path.c_str(), value, lineNumber);
                break;
            }
            entry.value = static_cast<int>(number);
        }
        mnemonics_.push_back(entry);
    }
    // Reached on every path after the open, so the file is closed before success or failure is
    // reported.
    std::fclose(file);
    if (!failure.empty()) {
        // A failed load keeps no partial list, and the plug-in names are added only after a
        // complete load.
        mnemonics_.clear();
        SetError(failure);
        return 0;
    }
    AddPluginMnemonics();
    return 1;
}

void PelagorTable::AddPluginMnemonics()
{
    PluginHandler* host = GetPluginHandler();
    if (host == nullptr)
        return;
    const char* const* names = host->GetFieldIndexTable();
    if (names == nullptr)
        return;
    // The host's list ends with nullptr, and each name's value is its position in that list.
    for (int i = 0; i < INT_MAX && names[i] != nullptr; ++i) {
        MNEMONIC_REC entry{};
        std::strcpy(entry.table, "*");
        std::strcpy(entry.column, "*");
        // The zero-initialised entry keeps the last byte 0, so a long name is cut and still
        // terminated.
        std::strncpy(entry.name, names[i], sizeof entry.name - 1);
        entry.value = i;
        mnemonics_.push_back(entry);
    }
}

int PelagorTable::ReadTable(const std::string& suffix, bool showRejection, const std::function<bool()>& takeRow,
                            const std::function<void(const char*)>& takeDirective)
{
    // Reset first so RowsBeyond describes only this read.
    rowsBeyond_ = false;
    // A failed open shows no message box; the reason waits in GetError.
    if (!Open(suffix))
        return 0;
    // Twice kMinLineBuffer, as ReadLine requires.
    char buffer[512];
    int lineNumber = 0;
    for (;;) {
        const int result = ReadLine(buffer, sizeof buffer);
        if (result == kEndOfFile)
            break;
        ++lineNumber;
        if (result == kRowRead) {
            if (!takeRow()) {
                rowsBeyond_ = true;
                break;
            }
        } else if (result == kLineRejected) {
            // The text is built before Close, while buffer still holds the reason.
            const std::string text = TableLineFailure(tableName_, lineNumber, buffer);
            Close();
            if (showRejection)
                platform::ShowMessageBox(text, platform::MessageIcon::Exclamation);
            else
                SetError(text);
            return 0;
        } else if (result == kDirectiveLine && takeDirective) {
            takeDirective(buffer);
        }
    }
    // Reached at the end of the file or when takeRow declines; both return 1.
    Close();
    return 1;
}
