#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <string>

// Reader of the tag-table grammar: key lines "key=value" first, then "[section]" lines,
// each followed by free lines that the subclass takes.
class TagTable {
public:
    virtual ~TagTable() = default;

    // Bounds that no tag table comes near.
    static constexpr size_t kMaxLineLength = 65536;
    static constexpr uint64_t kMaxFileSize = uint64_t{16} << 20;

    // 1 when the file was read, whatever text it holds; 0 (after "Not able to open table: %s")
    // when it could not be opened, or, after "Error reading table %s.", is no text within the
    // bounds (a NUL byte, a line or the file too long), when the table is left empty.
    int Read(const std::string& path);
    // The same grammar from a stream that is already open.
    void ReadLines(std::istream& in);

    // True while no key line and no section line has been taken.
    bool IsEmpty() const { return empty_; }

    // The value of a header key, or nullptr. Valid while the table lives.
    const char* GetValue(const std::string& key) const;

protected:
    // Takes one line of the current section: 1 taken, 0 rejected.
    virtual int ParseLine(const std::string& line) = 0;
    virtual void SetSection(const std::string& name) = 0;

private:
    // One line without its LF.
    void TakeLine(std::string line);

    std::map<std::string, std::string> header_;
    bool empty_ = true;
    bool sectionsBegun_ = false;
};
