// The line reader of the table files on bytes in memory: lines within the bounds, and where
// a NUL byte, a line or the whole input past its bound stops it. The size bound holds in the
// read itself, for a file that grows after it was opened.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/tables/TableLineReader.h"

namespace {

std::string Nul()
{
    return std::string(1, '\0');
}

struct LineCase {
    const char* label;
    std::string bytes;
    size_t maxLine;
    uint64_t maxSize;
    std::vector<std::string> lines; // the lines before the reading stops
    TableLineReader::Status last;
    std::string reason;
};

} // namespace

TEST(TableLineReader, GivesLinesUntilABoundStopsIt)
{
    const LineCase cases[] = {
        {"lines", "a\r\nbc\n\nlast", 8, 100, {"a\r", "bc", "", "last"}, TableLineReader::Status::End, ""},
        {"a line at its bound", "12345678\nx\n", 8, 100, {"12345678", "x"}, TableLineReader::Status::End, ""},
        {"a line past its bound", "ok\n123456789\nnever\n", 8, 100, {"ok"}, TableLineReader::Status::TooLong,
         "the line is longer than 8 characters."},
        {"NUL inside a line", "ok\nx" + Nul() + "y\nnever\n", 8, 100, {"ok"}, TableLineReader::Status::Nul,
         "the line holds a NUL character."},
        {"NUL first", Nul() + "\n", 8, 100, {}, TableLineReader::Status::Nul, "the line holds a NUL character."},
        {"input at its bound", "ab\ncd\n", 8, 6, {"ab", "cd"}, TableLineReader::Status::End, ""},
        {"input past its bound", "ab\ncd\ne", 8, 6, {"ab", "cd"}, TableLineReader::Status::TooLarge,
         "the file is larger than 6 bytes."},
        {"past its bound inside a line", "ab\ncdefgh\n", 8, 6, {"ab"}, TableLineReader::Status::TooLarge,
         "the file is larger than 6 bytes."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = c.bytes;
        std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_NE(file, nullptr);
        TableLineReader reader(file, c.maxLine, c.maxSize);
        std::vector<std::string> lines;
        std::string line;
        TableLineReader::Status status;
        while ((status = reader.Next(&line)) == TableLineReader::Status::Line)
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(status, c.last);
        EXPECT_EQ(reader.Reason(status), c.reason);
        // Stopped for good: nothing past the bound is read.
        EXPECT_EQ(reader.Next(&line), TableLineReader::Status::End);
        EXPECT_TRUE(line.empty());
        std::fclose(file);
    }
}
