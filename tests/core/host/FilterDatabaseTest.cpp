/*
 * Tests FilterDatabase, an in-memory map from filter names to lists of row texts that checks names
 * and rows against a line-based file format and saves to and reads from files of "[name]" headers,
 * each followed by its rows. Small helpers turn a database into a std::map for comparison, fill
 * one from such a map, read a file's bytes and list a folder. Table-driven cases write bytes into
 * a temporary folder and call Read, either replacing the database (merge false) or merging into it
 * (merge true). A seeded generator builds random files together with a model of which filters a
 * read keeps and which it refuses. The remaining tests cover oversized, unopenable, FIFO and
 * unreadable files, and Save failures that must leave the target path as it was.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/host/FilterDatabase.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/Watchdog.h"

namespace fs = std::filesystem;
using Filters = std::map<std::string, std::vector<std::string>>;
using Names = std::vector<std::string>;

namespace {

using testsupport::ExpectAsUnprivileged;
using testsupport::Report;

// The result is a std::map, so comparing two results checks names and rows but not the order
// Names() returns.
Filters Contents(const FilterDatabase& database)
{
    Filters filters;
    // The optional from Rows is dereferenced unchecked, which relies on Names() listing only
    // stored filters.
    for (const std::string& name : database.Names())
        filters[name] = *database.Rows(name);
    return filters;
}

// Clearing first makes the database hold exactly the given filters, stored in the map's key order.
void Fill(FilterDatabase& database, const Filters& filters)
{
    database.ClearFilterDatabase();
    for (const auto& [name, rows] : filters)
        database.StoreFilter(name, rows);
}

// Binary mode keeps CR LF pairs as written, so Save's line ends can be compared byte for byte.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted so that comparisons against a Names list do not depend on directory order; tests use it
// to show Save left no extra file beside its target.
Names FolderEntries(const fs::path& folder)
{
    Names entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The {path} in an expected message stands for the file's path.
std::string WithPath(std::string text, const std::string& path)
{
    // Only the first "{path}" is replaced, and a text without one comes back unchanged, so an
    // expected empty message stays empty.
    const std::string mark = "{path}";
    if (const size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), path);
    return text;
}

// A literal that may hold NUL bytes.
template <size_t N>
std::string Bytes(const char (&literal)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps any NUL inside: Bytes("a\0b") has N = 4
    // and gives three characters, where std::string("a\0b") would stop after 'a'.
    return std::string(literal, N - 1);
}

// Builds a text of length copies of c, used to reach and pass the length limits.
std::string Text(size_t length, char c = 'x')
{
    return std::string(length, c);
}

// One CheckRows case: the rows and the message expected, where an empty message means the rows are
// accepted.
struct CheckCase {
    const char* title;
    std::vector<std::string> rows;
    std::string expected;
};

// The cases show a row limit of 999 characters and a filter limit of 1999: 999 + 999 + 1 = 1999
// passes while 999 + 999 + 2 = 2000 is refused. A single empty text passes, but an empty row next
// to others is refused.
TEST(FilterDatabaseChecks, RowsAreRefusedWhenAddOrTheFileCannotHoldThem)
{
    const std::vector<CheckCase> cases = {
        {"no rows", {}, "No filter defined."},
        {"the empty text", {""}, ""},
        {"999 characters", {Text(999)}, ""},
        {"1000 characters", {Text(1000)}, "Filter Condition to long."},
        {"999 + 999", {Text(999), Text(999)}, ""},
        {"999 + 999 + 1", {Text(999), Text(999), "x"}, ""},
        {"999 + 999 + 2", {Text(999), Text(999), "xx"}, "Filter to long."},
        {"999 + 1000", {Text(999), Text(1000)}, "Filter Condition to long."},
        {"empty last row", {"SRC=1", ""},
         "Row 2 of the filter is empty: a filter file cannot hold an empty row."},
        {"empty first row", {"", "SRC=1"},
         "Row 1 of the filter is empty: a filter file cannot hold an empty row."},
        {"comment", {"SRC=1", "#SRC=2"},
         "Row 2 of the filter starts with '#': a filter file reads such a line as a comment."},
        {"'#' inside", {" #SRC=2", "A=#"}, ""},
        {"'['", {"A=[1"}, "Row 1 of the filter holds '[': a filter file reads such a line as a filter name."},
        {"']'", {"A=]1"}, ""},
        {"CR", {"A=1\rB=2"}, "Row 1 of the filter holds a line break."},
        {"LF", {"A=1", "A=1\nB=2"}, "Row 2 of the filter holds a line break."},
        {"NUL", {Bytes("A=1\0")}, "Row 1 of the filter holds a NUL character."},
        {"blanks, tabs and high bytes", {" \tA=\xe9\xff ;\x01"}, ""},
    };
    // The title is streamed into each failure so a failing case can be told apart.
    for (const CheckCase& c : cases)
        EXPECT_EQ(FilterDatabase::CheckRows(c.rows), c.expected) << c.title;
}

// Names may hold up to 254 characters; ']', CR, LF and NUL are refused because the file reader
// could not give them back.
TEST(FilterDatabaseChecks, NamesAreRefusedWhenEmptyOrTheFileCannotHoldThem)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "You have to give a Filter name."},
        {"A", ""},
        {Text(254), ""},
        {Text(255), "The filter name is longer than 254 characters."},
        {"a]b", "The filter name holds ']': a filter file ends the name there."},
        {"a\rb", "The filter name holds a line break."},
        {"a\nb", "The filter name holds a line break."},
        {Bytes("a\0b"), "The filter name holds a NUL character."},
        // The header name runs from the first '[' to the next ']', so '[' reads back.
        {"[a[b", ""},
        {"#x", ""},
        {" \tA \xe9", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(FilterDatabase::CheckName(name), expected) << name;
}

// Storing no rows and storing one empty text both keep {""}, and storing under an existing name
// replaces its rows.
TEST(FilterDatabaseStore, EmptyTextGivesOneEmptyRowAndStoreReplaces)
{
    FilterDatabase database;
    database.StoreFilter("B", {"X=1"});
    database.StoreFilter("A", {});
    database.StoreFilter("E", {""});
    database.StoreFilter("B", {"X=2", "Y=3"});
    // Names() is sorted, although the filters were stored as B, A, E.
    EXPECT_EQ(database.Names(), (Names{"A", "B", "E"}));
    EXPECT_EQ(Contents(database), (Filters{{"A", {""}}, {"B", {"X=2", "Y=3"}}, {"E", {""}}}));
    // An unknown name gives nullopt rather than an empty list.
    EXPECT_EQ(database.Rows("C"), std::nullopt);
    // Remove reports whether a filter was there, so the second call on "A" returns false.
    EXPECT_TRUE(database.Remove("A"));
    EXPECT_FALSE(database.Remove("A"));
    EXPECT_FALSE(database.Contains("A"));
    EXPECT_EQ(database.Size(), 2u);
    database.ClearFilterDatabase();
    EXPECT_EQ(database.Size(), 0u);
}

// Save writes each filter as a "[name]" header and its rows, in name order, each line ended by CR
// LF.
TEST(FilterDatabaseSave, WritesHeadersAndRowsSortedByNameWithCrLf)
{
    testsupport::TempFolder folder;
    FilterDatabase database;
    database.StoreFilter("B", {"X=1"});
    database.StoreFilter("A", {"SRC=1", "DST=2"});
    std::string message = "old";
    // The message starts as "old" to show that a successful Save clears it.
    ASSERT_TRUE(database.Save(folder / "f.pft", &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(FileBytes(folder / "f.pft"), "[A]\r\nSRC=1\r\nDST=2\r\n[B]\r\nX=1\r\n");

    // An empty text writes its header alone; Save replaces what the file held.
    database.StoreFilter("C", {""});
    ASSERT_TRUE(database.Save(folder / "f.pft", &message));
    EXPECT_EQ(FileBytes(folder / "f.pft"), "[A]\r\nSRC=1\r\nDST=2\r\n[B]\r\nX=1\r\n[C]\r\n");
    // Only f.pft is left in the folder, so the second Save left nothing else behind.
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"f.pft"}));

    // A database with no filters writes an empty file.
    FilterDatabase empty;
    ASSERT_TRUE(empty.Save(folder / "f.pft", &message));
    EXPECT_EQ(FileBytes(folder / "f.pft"), "");
}

// The message of a read that refused filters and went on: one line for each, then what stopped
// the reading, if anything did.
std::string NotRead(const std::vector<std::string>& refusals, const std::string& stop = "")
{
    // For example NotRead({"r"}, "s") gives "Filters not read from {path}:\nr\ns"; with no stop
    // the refusal lines end the text.
    std::string text = "Filters not read from {path}:";
    for (const std::string& refusal : refusals)
        text += "\n" + refusal;
    return stop.empty() ? text : text + "\n" + stop;
}

// One Open case: the file's bytes, the names Read reports in file order, the database afterwards
// and the message with "{path}" unresolved.
struct ReadCase {
    const char* title;
    std::string bytes;
    Names names;
    Filters filters;
    std::string message;
};

std::vector<ReadCase> OpenCases()
{
    // Two rows of 999 characters total 1998, so these rows alone fit and adding "zz" reaches 2000,
    // one past the filter limit.
    const std::string limitRows = Text(999) + "\n" + Text(999, 'y') + "\n";
    // The cases show that a header is found anywhere in a line, from the first '[' to the next
    // ']', unless the line starts with '#'; rows before the first header join the first filter;
    // empty lines are skipped; a header without ']' or a NUL byte stops the reading; a filter
    // beyond the limits is refused with its rows while the reading goes on.
    return {
        {"written file", "[A]\r\nSRC=1\r\nDST=2\r\n[B]\r\nX=1\r\n", {"A", "B"},
         {{"A", {"SRC=1", "DST=2"}}, {"B", {"X=1"}}}, ""},
        {"LF line ends", "[A]\nSRC=1\nDST=2\n[B]\nX=1\n", {"A", "B"},
         {{"A", {"SRC=1", "DST=2"}}, {"B", {"X=1"}}}, ""},
        {"comment and empty line", "# note\n[A]\n\nSRC=1\n", {"A"}, {{"A", {"SRC=1"}}}, ""},
        {"header inside a line", "xx[A]yy\nR\n", {"A"}, {{"A", {"R"}}}, ""},
        {"name to the next ']' after the first '['", "x]y[A]z]\r\nR\r\n", {"A"}, {{"A", {"R"}}}, ""},
        {"'[' inside a name", "[A[B]\nR\n", {"A[B"}, {{"A[B", {"R"}}}, ""},
        {"'#' first makes a comment of a header", "#[A]\nR\n", {}, {}, ""},
        {"no header", "R1\nR2\n", {}, {}, ""},
        {"rows before the first header", "R1\n[A]\nR2\n[B]\nR3", {"A", "B"},
         {{"A", {"R1", "R2"}}, {"B", {"R3"}}}, ""},
        {"empty name and empty texts", "[]\n[A]\n", {"", "A"}, {{"", {""}}, {"A", {""}}}, ""},
        {"a name twice keeps the later filter, listed once", "[A]\nX\n[B]\nY\n[A]\nZ\n", {"A", "B"},
         {{"A", {"Z"}}, {"B", {"Y"}}}, ""},
        {"lone CR ends a line", "[A]\rX\r\r\nY\n\r\n", {"A"}, {{"A", {"X", "Y"}}}, ""},
        {"blanks, tabs and high bytes kept", "[ A ]\n\tX=1 \n\xe9\xff\n", {" A "},
         {{" A ", {"\tX=1 ", "\xe9\xff"}}}, ""},
        {"999 + 999", "[A]\n" + limitRows, {"A"}, {{"A", {Text(999), Text(999, 'y')}}}, ""},
        {"254-character name", "[" + Text(254) + "]\nR\n", {Text(254)}, {{Text(254), {"R"}}}, ""},
        {"65536-character comment", "#" + Text(65535) + "\n[A]\nR\n", {"A"}, {{"A", {"R"}}}, ""},
        {"rows beyond the limits before any header", Text(1000) + "\n", {}, {}, ""},

        {"bad header at the end", "[A]\nX\n[B]\nY\n[Q", {"A", "B"}, {{"A", {"X"}}, {"B", {"Y"}}},
         "Invalid Filter name: Q"},
        {"bad header completes the filter before it", "[A]\nX\n[Q\n", {"A"}, {{"A", {"X"}}},
         "Invalid Filter name: Q"},
        {"bad header drops the rest", "[A]\nX\n[B]\nY\n[Q rest\n[C]\nZ\n", {"A", "B"},
         {{"A", {"X"}}, {"B", {"Y"}}}, "Invalid Filter name: Q rest"},
        {"NUL byte", Bytes("[A]\nX\n[B]\nY\0Z\n[C]\nW\n"), {"A"}, {{"A", {"X"}}},
         "Reading of {path} stopped at line 4: the line holds a NUL character."},
        {"UTF-16 file", Bytes("\xff\xfe[\0A\0]\0\n\0"), {}, {},
         "Reading of {path} stopped at line 1: the line holds a NUL character."},
        // A filter beyond the limits is refused alone; the filters after it are read.
        {"1000-character row", "[A]\nX\n[B]\n" + Text(1000) + "\n[C]\nW\n", {"A", "C"},
         {{"A", {"X"}}, {"C", {"W"}}}, NotRead({"line 4: filter [B]: Filter Condition to long."})},
        {"the rows after a refused row are dropped with it", "[B]\n" + Text(1000) + "\nR\n\n[C]\nW\n", {"C"},
         {{"C", {"W"}}}, NotRead({"line 2: filter [B]: Filter Condition to long."})},
        {"999 + 999 + 2", "[A]\nX\n[B]\n" + limitRows + "zz\n[C]\nW\n", {"A", "C"},
         {{"A", {"X"}}, {"C", {"W"}}}, NotRead({"line 6: filter [B]: Filter to long."})},
        {"255-character name", "[A]\nX\n[" + Text(255) + "]\nY\n[C]\nW\n", {"A", "C"},
         {{"A", {"X"}}, {"C", {"W"}}},
         NotRead({"line 3: filter [" + Text(40) + "...]: The filter name is longer than 254 characters."})},
        {"rows beyond the limits before the first header", "R\n" + Text(1000) + "\n[A]\nX\n[B]\nY\n", {"B"},
         {{"B", {"Y"}}}, NotRead({"line 2: filter [A]: Filter Condition to long."})},
        {"the last filter refused", "[A]\nX\n[B]\nY\n" + Text(1000), {"A"}, {{"A", {"X"}}},
         NotRead({"line 5: filter [B]: Filter Condition to long."})},
        {"a refused name given twice keeps the earlier filter", "[A]\nX\n[A]\n" + Text(1000) + "\n", {"A"},
         {{"A", {"X"}}}, NotRead({"line 4: filter [A]: Filter Condition to long."})},
        {"several refused", "[A]\n" + Text(1000) + "\n[B]\nY\n[C]\n" + limitRows + "zz\n[D]\nZ\n", {"B", "D"},
         {{"B", {"Y"}}, {"D", {"Z"}}},
         NotRead({"line 2: filter [A]: Filter Condition to long.", "line 8: filter [C]: Filter to long."})},
        {"a refused filter, then a bad header", "[A]\n" + Text(1000) + "\n[B]\nY\n[Q\n[C]\nZ\n", {"B"},
         {{"B", {"Y"}}}, NotRead({"line 2: filter [A]: Filter Condition to long."}, "Invalid Filter name: Q")},
        // Past the line limit only the first 65536 characters are kept: enough to tell a comment,
        // a row or a whole header.
        {"65537-character comment", "[A]\nX\n[B]\n" + Text(65537, '#') + "\n[C]\nW\n", {"A", "B", "C"},
         {{"A", {"X"}}, {"B", {""}}, {"C", {"W"}}}, ""},
        {"65537-character row", "[A]\nX\n[B]\n" + Text(65537) + "\nY\n[C]\nW", {"A", "C"},
         {{"A", {"X"}}, {"C", {"W"}}}, NotRead({"line 4: filter [B]: Filter Condition to long."})},
        {"65537-character header", "[A]\nX\n[" + Text(65534) + "]yy\nY\n[C]\nW\n", {"A", "C"},
         {{"A", {"X"}}, {"C", {"W"}}},
         NotRead({"line 3: filter [" + Text(40) + "...]: The filter name is longer than 254 characters."})},
        // A header whose name is not kept whole completes the filter before it and stops the reading.
        {"65537-character line with its '[' past the limit", "[A]\nX\n[B]\nY\n" + Text(65536) + "[C]\n[D]\nW\n",
         {"A", "B"}, {{"A", {"X"}}, {"B", {"Y"}}},
         "Reading of {path} stopped at line 5: the line is longer than 65536 characters."},
        {"65537-character line with its ']' past the limit", "[A]\nX\n[" + Text(65536) + "]\n[C]\nW\n", {"A"},
         {{"A", {"X"}}}, "Reading of {path} stopped at line 3: the line is longer than 65536 characters."},
        {"NUL past the line limit", Bytes("[A]\nX\n[B]\n") + Text(65537) + Bytes("\0\n[C]\nW\n"), {"A"},
         {{"A", {"X"}}}, "Reading of {path} stopped at line 4: the line holds a NUL character."},
    };
}

// Each case starts with a stored filter and stale names and message, which shows that Open
// replaces all three, and that Read returns true even when it refused filters or stopped early.
TEST(FilterDatabaseRead, OpenReplacesTheDatabaseByTheFilesFilters)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "f.pft";
    // All cases reuse the one file path, rewriting it before each read.
    for (const ReadCase& c : OpenCases()) {
        folder.Write("f.pft", c.bytes);
        FilterDatabase database;
        database.StoreFilter("Old", {"X=9"});
        Names names = {"stale"};
        std::string message = "stale";
        EXPECT_TRUE(database.Read(path, false, &names, &message)) << c.title;
        EXPECT_EQ(names, c.names) << c.title;
        EXPECT_EQ(Contents(database), c.filters) << c.title;
        EXPECT_EQ(message, WithPath(c.message, path)) << c.title;
    }
}

// One merge case: the filters stored before the read, the file's bytes, the names added, the
// database afterwards and the expected message.
struct MergeCase {
    const char* title;
    Filters stored;
    std::string bytes;
    Names names;
    Filters filters;
    std::string message;
};

// A clashing name is renamed by appending the next digit until it is free (A, then A0, A01, A012),
// and a filter whose rows equal any stored filter's rows, under any name, is dropped.
TEST(FilterDatabaseRead, MergeRenamesOnAClashAndDropsTextsStoredAlready)
{
    // A 253-character name plus one digit reaches the 254-character limit; the 254-character one
    // would pass it.
    const std::string n253 = Text(253, 'n');
    const std::string n254 = Text(254, 'n');
    // In the "duplicates inside the file" case, the second [A] becomes A0, [B] matches A's rows
    // and is dropped, and the last [A] matches A0 and is dropped as well.
    const std::vector<MergeCase> cases = {
        {"new name", {{"A", {"X=1"}}}, "[B]\nX=2\n", {"B"}, {{"A", {"X=1"}}, {"B", {"X=2"}}}, ""},
        {"A becomes A0", {{"A", {"X=1"}}}, "[A]\nX=2\n", {"A0"}, {{"A", {"X=1"}}, {"A0", {"X=2"}}}, ""},
        {"A becomes A01", {{"A", {"X=1"}}, {"A0", {"X=2"}}}, "[A]\nX=3\n", {"A01"},
         {{"A", {"X=1"}}, {"A0", {"X=2"}}, {"A01", {"X=3"}}}, ""},
        {"A becomes A012", {{"A", {"X=1"}}, {"A0", {"X=2"}}, {"A01", {"X=3"}}}, "[A]\nX=4\n", {"A012"},
         {{"A", {"X=1"}}, {"A0", {"X=2"}}, {"A01", {"X=3"}}, {"A012", {"X=4"}}}, ""},
        {"equal text under another name", {{"A", {"X=1", "Y=2"}}}, "[B]\nX=1\nY=2\n", {},
         {{"A", {"X=1", "Y=2"}}}, ""},
        {"equal text under the same name", {{"A", {"X=1"}}}, "[A]\nX=1\n", {}, {{"A", {"X=1"}}}, ""},
        {"duplicates inside the file", {}, "[A]\nX=1\n[A]\nX=2\n[B]\nX=1\n[A]\nX=2\n", {"A", "A0"},
         {{"A", {"X=1"}}, {"A0", {"X=2"}}}, ""},
        {"stored texts lose their trailing line ends", {{"A", {"X=1", ""}}}, "[B]\nX=1\n", {},
         {{"A", {"X=1"}}}, ""},
        {"empty name", {{"", {"X=1"}}}, "[]\nX=2\n[]\n[]\n", {"0", "01"},
         {{"", {"X=1"}}, {"0", {"X=2"}}, {"01", {""}}}, ""},
        {"renamed to 254 characters", {{n253, {"X=1"}}}, "[" + n253 + "]\nX=2\n", {n253 + "0"},
         {{n253, {"X=1"}}, {n253 + "0", {"X=2"}}}, ""},
        {"renamed past 254 characters", {{n254, {"X=1"}}}, "[C]\nZ\n[" + n254 + "]\nX=2\n[D]\nY\n", {"C", "D"},
         {{n254, {"X=1"}}, {"C", {"Z"}}, {"D", {"Y"}}},
         NotRead({"line 3: filter [" + Text(40, 'n') +
                  "...]: its name would be longer than 254 characters after renaming it to keep it apart from the "
                  "stored filters."})},
        {"refused rows", {{"A", {"X=1"}}}, "[A]\n" + Text(1000) + "\n[A]\nX=2\n", {"A0"},
         {{"A", {"X=1"}}, {"A0", {"X=2"}}}, NotRead({"line 2: filter [A]: Filter Condition to long."})},
        {"bad header", {{"A", {"X=1"}}}, "[A]\nX=2\n[B\n", {"A0"}, {{"A", {"X=1"}}, {"A0", {"X=2"}}},
         "Invalid Filter name: B"},
    };
    testsupport::TempFolder folder;
    const std::string path = folder / "m.pft";
    // The names list starts empty because Read with merge true reports only the names it added.
    for (const MergeCase& c : cases) {
        folder.Write("m.pft", c.bytes);
        FilterDatabase database;
        // Fill stores the rows as given, so a stored trailing empty row reaches the comparison
        // that the "trailing line ends" case checks.
        Fill(database, c.stored);
        Names names;
        std::string message;
        // A clash past the name limit, refused rows and a bad header all still return true, with
        // the cause in the message.
        EXPECT_TRUE(database.Read(path, true, &names, &message)) << c.title;
        EXPECT_EQ(names, c.names) << c.title;
        EXPECT_EQ(Contents(database), c.filters) << c.title;
        EXPECT_EQ(message, WithPath(c.message, path)) << c.title;
    }
}

// Random files of filters within and beyond the limits, read by Open, against a plain model of
// the read rules: each filter beyond the limits is refused alone, at the line that breaks them.
class RandomFilterFile {
public:
    // In 5% of files, one to three rows come before any header; then zero to eight filters follow.
    // With no header at all, the read keeps nothing, and because leading rows are checked only
    // inside AddFilter, no refusal is recorded either.
    explicit RandomFilterFile(unsigned seed) : random_(seed)
    {
        if (Chance(5))
            for (int i = Pick(1, 3); i > 0; --i)
                AddRow(&leading_);
        for (int i = Pick(0, 8); i > 0; --i)
            AddFilter();
        // When AddFilter never ran, both lists are already empty, so clearing them only states
        // that the leading rows are dropped.
        if (!named_) {
            names_.clear(); // rows before any header belong to no filter
            filters_.clear();
        }
    }

    // The file exactly as generated, LF and CR LF line ends mixed.
    std::string bytes;
    // The names Read should report: each kept name once, in the order of its first kept header.
    Names names_;
    // The filters Read should leave, a later kept filter replacing an earlier one of the same
    // name.
    Filters filters_;
    std::vector<std::string> refusals_; // in file order

private:
    // Draws from 0 to 99, so Chance(10) is true for ten of the hundred values.
    bool Chance(int percent) { return Pick(0, 99) < percent; }
    // Both bounds are inclusive; every draw comes from the one seeded engine, so a seed always
    // gives the same file.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Returns the 1-based number of the line just written; the optional comment or empty line
    // after it moves later numbers on but adds no row.
    size_t Line(const std::string& text)
    {
        // The line end is chosen at random to exercise both LF and CR LF reading.
        bytes += text + (Chance(50) ? "\n" : "\r\n");
        const size_t number = ++line_;
        if (Chance(10)) {
            bytes += Chance(50) ? "# note\n" : "\n";
            ++line_;
        }
        return number;
    }

    // A row and the line it was written on, which is the line a refusal reports.
    struct Row {
        std::string text;
        size_t line;
    };

    // One kind in ten is exactly 999 characters, one in ten is 1000 to 1200 and refused, the rest
    // are 1 to 700. Three 700-character rows total 2100 and pass 1999 at the third row.
    void AddRow(std::vector<Row>* rows)
    {
        const int kind = Pick(0, 9);
        // Each row repeats a single letter, so it can never hold '#', '[', CR, LF or NUL.
        const size_t length = kind == 0 ? 999 : kind == 1 ? static_cast<size_t>(Pick(1000, 1200)) : static_cast<size_t>(Pick(1, 700));
        std::string text(length, static_cast<char>('a' + Pick(0, 25)));
        rows->push_back({text, Line(text)});
    }

    void AddFilter()
    {
        // One name in ten is 254 to 258 characters long, so only 254 is accepted; one in ten is
        // empty; the rest use six letters, so names often repeat.
        const int kind = Pick(0, 9);
        std::string name = kind == 0   ? Text(static_cast<size_t>(Pick(254, 258)), 'n')
                           : kind == 1 ? std::string()
                                       : std::string(1, static_cast<char>('A' + Pick(0, 5)));
        // The header line is recorded so that a refused name is reported on it.
        const size_t header = Line("[" + name + "]");
        // Only the first header takes the leading rows; their count marks where the name check
        // falls between them and the filter's own rows.
        const size_t leading = named_ ? 0 : leading_.size();
        std::vector<Row> rows = named_ ? std::vector<Row>{} : leading_;
        named_ = true;
        for (int i = Pick(0, 4); i > 0; --i)
            AddRow(&rows);

        // The rows before the first header are checked first, then the name, then the rows.
        std::string refusal;
        // Holds the line of the first refusal.
        size_t at = 0;
        size_t length = 0;
        // Stops at the first refusal. length accumulates across both calls, so leading rows count
        // toward the filter total. The row check comes first, so a 1000-character row reports the
        // row message even when the total is also over.
        auto checkRows = [&](size_t from, size_t to) {
            for (size_t i = from; i < to && refusal.empty(); ++i) {
                length += rows[i].text.size();
                if (rows[i].text.size() > FilterDatabase::kMaxRowLength)
                    refusal = "Filter Condition to long.", at = rows[i].line;
                else if (length > FilterDatabase::kMaxFilterLength)
                    refusal = "Filter to long.", at = rows[i].line;
            }
        };
        checkRows(0, leading);
        if (refusal.empty() && name.size() > FilterDatabase::kMaxNameLength)
            refusal = "The filter name is longer than 254 characters.", at = header;
        checkRows(leading, rows.size());
        if (!refusal.empty()) {
            // Names longer than 40 characters are shown as their first 40 followed by "...", as
            // the read message shows them.
            const std::string shown = name.size() <= 40 ? "[" + name + "]" : "[" + name.substr(0, 40) + "...]";
            refusals_.push_back("line " + std::to_string(at) + ": filter " + shown + ": " + refusal);
            // Returning here leaves filters_ unchanged, so an earlier accepted filter of the same
            // name stays, as in the "refused name given twice" case.
            return;
        }
        std::vector<std::string> texts;
        for (const Row& row : rows)
            texts.push_back(row.text);
        // A filter with no rows reads back as one empty text.
        if (texts.empty())
            texts.push_back("");
        // A repeated name is listed once, at its first accepted header, though its texts are
        // replaced.
        if (filters_.count(name) == 0)
            names_.push_back(name);
        filters_[name] = texts;
    }

    // Seeded per file by the constructor.
    std::mt19937 random_;
    // Lines written so far, including comment and empty lines.
    size_t line_ = 0;
    // Whether a header has been written yet; the first header takes the leading rows.
    bool named_ = false;
    // Rows written before any header.
    std::vector<Row> leading_;
};

// Three thousand seeds, each a fresh file and a fresh database, compared against the generator's
// model.
TEST(FilterDatabaseRead, RandomFilesAgainstAModelOfTheRules)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "random.pft";
    size_t refused = 0, stored = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const RandomFilterFile file(seed);
        folder.Write("random.pft", file.bytes);
        FilterDatabase database;
        Names names;
        std::string message;
        ASSERT_TRUE(database.Read(path, false, &names, &message)) << "seed " << seed;
        // The message lists at most ten refusals; for 13 refusals it shows the first ten, then
        // "and 3 more."
        std::vector<std::string> shown(file.refusals_.begin(),
                                       file.refusals_.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                                                    file.refusals_.size(), 10)));
        if (file.refusals_.size() > 10)
            shown.push_back("and " + std::to_string(file.refusals_.size() - 10) + " more.");
        // With no refusals the message must be empty, with no "Filters not read" line.
        const std::string expected = file.refusals_.empty() ? "" : WithPath(NotRead(shown), path);
        ASSERT_EQ(message, expected) << "seed " << seed;
        ASSERT_EQ(names, file.names_) << "seed " << seed;
        ASSERT_EQ(Contents(database), file.filters_) << "seed " << seed;
        refused += file.refusals_.size();
        stored += file.filters_.size();
    }
    // Both roads were taken often.
    EXPECT_GT(refused, 1000u);
    // These lower bounds guard against the generator's chances drifting so that one road is rarely
    // taken.
    EXPECT_GT(stored, 3000u);
}

// Every name and row the checks allow: each byte value at the start, inside and at the end,
// and the limits.
Filters EveryAllowedFilter()
{
    // For each byte value from 1 to 255 a name is built, skipped when CheckName refuses it; NUL is
    // not tried.
    Filters filters;
    for (int value = 1; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // The byte is put at both ends with its value between: value 35 gives "#-35#", value 91
        // gives "[-91[".
        const std::string name = std::string(1, c).append("-").append(std::to_string(value)) + c;
        if (!FilterDatabase::CheckName(name).empty())
            continue;
        std::vector<std::string> rows = {std::string(1, c) + "=" + c, std::string("x") + c};
        // The first row starts with the byte and the second holds it after 'x'; the first row is
        // dropped when refused on its own.
        if (!FilterDatabase::CheckRows({rows[0]}).empty())
            rows.erase(rows.begin());
        // If the rows are still refused, the filter falls back to the single row "x", so the name
        // is kept.
        if (!FilterDatabase::CheckRows(rows).empty())
            rows = {"x"};
        filters[name] = rows;
    }
    // A 254-character name with rows of 999 + 999 + 1 = 1999 characters, at both limits.
    filters[Text(254, 'n')] = {Text(999), Text(999, 'y'), "z"};
    // 1999 one-character rows also total 1999, testing many short lines.
    filters["rows"] = std::vector<std::string>(1999, "r");
    filters["empty"] = {""};
    // CheckName refuses the empty name, yet Save and Read carry it.
    filters[""] = {"the empty name"};
    return filters;
}

TEST(FilterDatabaseRoundTrip, WhatTheChecksAllowComesBackFromSaveAndOpen)
{
    // The set is checked against the checks themselves before being saved.
    const Filters filters = EveryAllowedFilter();
    // 255 byte values are tried; at least 251 must make names the checks accept.
    ASSERT_GT(filters.size(), 250u);
    // Only CR, LF and ']' are kept out of names; '[' and '#' are tried in names and rows.
    EXPECT_TRUE(filters.count("[-91[") == 1 && filters.count("#-35#") == 1);
    for (const auto& [name, rows] : filters) {
        // The empty name is excused from CheckName, as EveryAllowedFilter adds it on purpose.
        EXPECT_TRUE(name.empty() || FilterDatabase::CheckName(name).empty()) << name;
        EXPECT_EQ(FilterDatabase::CheckRows(rows), "") << name;
    }
    testsupport::TempFolder folder;
    const std::string path = folder / "all.pft";
    FilterDatabase saved;
    Fill(saved, filters);
    std::string message;
    ASSERT_TRUE(saved.Save(path, &message)) << message;

    FilterDatabase opened;
    // The stored "Old" filter must be gone after Open.
    opened.StoreFilter("Old", {"X=9"});
    Names names;
    ASSERT_TRUE(opened.Read(path, false, &names, &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(Contents(opened), filters);
    // Because Save writes in name order, the names Read reports in file order equal the sorted
    // Names().
    EXPECT_EQ(names, opened.Names()); // the file is in name order

    // Merging a database's own file adds nothing: every text is stored already.
    ASSERT_TRUE(opened.Read(path, true, &names, &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(names, Names{});
    EXPECT_EQ(Contents(opened), filters);
}

TEST(FilterDatabaseRead, AMillionNamesStopAtTheFilterLimit)
{
    // A million headers with no rows, each on its own LF-ended line.
    testsupport::TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 1000000; ++i)
        bytes.append("[").append(std::to_string(i)).append("]\n");
    const std::string path = folder.Write("many.pft", bytes);
    FilterDatabase database;
    Names names;
    std::string message;
    ASSERT_TRUE(database.Read(path, false, &names, &message));
    EXPECT_EQ(database.Size(), FilterDatabase::kMaxFilters);
    EXPECT_EQ(names.size(), FilterDatabase::kMaxFilters);
    EXPECT_EQ(message,
              "Reading of " + path + " stopped at line 10001: the filter database cannot hold more than 10000 filters.");

    // Merging counts the stored filters too; a full database refuses to be saved.
    database.StoreFilter("extra", {"X=1"});
    const std::string more = folder.Write("more.pft", "[new]\nX=2\n");
    ASSERT_TRUE(database.Read(more, true, &names, &message));
    EXPECT_EQ(names, Names{});
    EXPECT_EQ(message, "Reading of " + more + " stopped at line 1: the filter database cannot hold more than 10000 filters.");
    // Save refuses a database over the limit before creating the file.
    EXPECT_FALSE(database.Save(folder / "full.pft", &message));
    EXPECT_EQ(message, "The filter database holds 10001 filters; a filter file holds at most 10000.");
    EXPECT_FALSE(fs::exists(folder / "full.pft"));
}

TEST(FilterDatabaseRead, ManyRefusedFiltersAreCountedAfterTheFirstTen)
{
    testsupport::TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 25; ++i)
        bytes += "[R" + std::to_string(i) + "]\n" + Text(1000) + "\n[G" + std::to_string(i) + "]\nX=" +
                 std::to_string(i) + "\n";
    const std::string path = folder.Write("refused.pft", bytes);
    FilterDatabase database;
    Names names;
    std::string message;
    ASSERT_TRUE(database.Read(path, false, &names, &message));
    EXPECT_EQ(names.size(), 25u);
    EXPECT_EQ(database.Size(), 25u);
    std::vector<std::string> shown;
    for (int i = 0; i < 10; ++i)
        shown.push_back("line " + std::to_string(4 * i + 2) + ": filter [R" + std::to_string(i) +
                        "]: Filter Condition to long.");
    // The 25 refused filters beyond the first ten are counted, not listed.
    shown.push_back("and 15 more.");
    EXPECT_EQ(message, WithPath(NotRead(shown), path));
}

// A file larger than the limit is refused from its size, before a byte of it is read, however
// large (a sparse file of gigabytes): the database stays as it was.
TEST(FilterDatabaseRead, AFileLargerThanTheLimitIsRefusedUnread)
{
    // A file of exactly kMaxFileSize bytes is still read; the padding newlines are empty lines, so
    // B keeps one empty text.
    testsupport::TempFolder folder;
    const std::string head = "[A]\nX\n[B]\n";
    std::string bytes = head + std::string(FilterDatabase::kMaxFileSize - head.size(), '\n');
    const std::string path = folder.Write("big.pft", bytes);
    FilterDatabase database;
    Names names;
    std::string message;
    // This Read fills the database that the oversized reads must leave alone.
    ASSERT_TRUE(database.Read(path, false, &names, &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(Contents(database), (Filters{{"A", {"X"}}, {"B", {""}}}));

    const std::string refused = "Not able to open table: " + path + "\nthe file is larger than 67108864 bytes.";
    // Bounds the loop by 60 seconds, so a read that went through gigabytes would fail the test.
    testsupport::Watchdog watchdog("a filter file of gigabytes", std::chrono::seconds(60));
    // One byte past the limit and 8 GiB; resize_file extends the same file without writing the
    // bytes.
    for (const uint64_t size : {uint64_t{FilterDatabase::kMaxFileSize} + 1, uint64_t{8} << 30}) {
        SCOPED_TRACE(size);
        // Growing the file keeps its first bytes, so only the size differs from the read that
        // succeeded.
        fs::resize_file(path, size);
        for (const bool merge : {false, true}) {
            EXPECT_FALSE(database.Read(path, merge, &names, &message));
            EXPECT_EQ(message, refused);
            EXPECT_EQ(Contents(database), (Filters{{"A", {"X"}}, {"B", {""}}}));
        }
    }
}

TEST(FilterDatabaseRead, AFileThatCannotBeOpenedChangesNothing)
{
    // A path that does not exist and a folder named like a filter file.
    testsupport::TempFolder folder;
    fs::create_directory(folder / "folder.pft");
    // Both paths are tried with both merge values, each on a fresh database.
    for (const std::string& path : {folder / "missing.pft", folder / "folder.pft"}) {
        for (const bool merge : {false, true}) {
            FilterDatabase database;
            database.StoreFilter("Old", {"X=9"});
            Names names = {"stale"};
            std::string message;
            EXPECT_FALSE(database.Read(path, merge, &names, &message)) << path;
            EXPECT_EQ(message, "Not able to open table: " + path);
            // Even when the file cannot be opened, names is cleared of the stale entry.
            EXPECT_EQ(names, Names{});
            EXPECT_EQ(Contents(database), (Filters{{"Old", {"X=9"}}}));
        }
    }

    const std::string locked = folder.Write("locked.pft", "[A]\nX\n");
    // No permission bits at all, so opening the file for reading fails for its owner.
    fs::permissions(locked, fs::perms::none);
    // The checks are chained with &&, so each later Report runs only when the earlier ones passed,
    // and the lambda's result is what is expected.
    ExpectAsUnprivileged(folder.Path(), [&] {
        FilterDatabase database;
        database.StoreFilter("Old", {"X=9"});
        Names names;
        std::string message;
        return Report(!database.Read(locked, false, &names, &message), "read") &&
               Report(message == "Not able to open table: " + locked, message) &&
               Report(Contents(database) == Filters{{"Old", {"X=9"}}}, "database changed");
    });
}

// A file that opens but fails to read stops the reading with the system's text.
TEST(FilterDatabaseRead, AReadErrorStops)
{
    // A file that opens but whose first read fails.
    const std::string path = "/proc/self/mem"; // reading at address 0 fails
    if (!fs::exists(path))
        GTEST_SKIP() << "no " << path;
    FilterDatabase database;
    database.StoreFilter("Old", {"X=9"});
    Names names;
    std::string message;
    // Read returns true: the database was cleared for Open before the failing read, and the
    // message carries the system's error text.
    EXPECT_TRUE(database.Read(path, false, &names, &message));
    EXPECT_EQ(message, "Reading of /proc/self/mem stopped at line 1: Input/output error");
    // The stored "Old" filter is gone, since Open empties the database before reading.
    EXPECT_EQ(database.Size(), 0u);
}

// Each test tries a Save that must fail and leave the target path as it found it.
class FilterDatabaseSaveFailure : public ::testing::Test {
protected:
    // Two filters are stored so every Save has bytes to write.
    void SetUp() override
    {
        database_.StoreFilter("A", {"SRC=1", "DST=2"});
        database_.StoreFilter("B", {"X=1"});
    }

    // Save fails with message, and path still holds what it held before.
    void ExpectFailure(const std::string& path, const std::string& message)
    {
        // Bytes are compared only for regular files; a folder or device target is checked only for
        // still existing.
        const bool existed = fs::exists(path);
        // A path that does not exist or is not a regular file is recorded as empty, and its
        // contents are not compared.
        const std::string before = existed && fs::is_regular_file(path) ? FileBytes(path) : "";
        std::string got;
        EXPECT_FALSE(database_.Save(path, &got)) << path;
        EXPECT_EQ(got, message);
        EXPECT_EQ(fs::exists(path), existed);
        // The file must hold the same bytes afterwards, so a failed Save neither truncates nor
        // partly rewrites it.
        if (existed && fs::is_regular_file(path)) {
            EXPECT_EQ(FileBytes(path), before);
        }
    }

    testsupport::TempFolder folder_;
    FilterDatabase database_;
};

TEST_F(FilterDatabaseSaveFailure, NoPlaceForTheFile)
{
    // A missing parent folder is not created by Save.
    const std::string path = folder_ / "missing/f.pft";
    ExpectFailure(path, "Not able to open table: " + path);
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    // A regular file used as a parent folder.
    const std::string underFile = folder_.Write("file", "") + "/f.pft";
    ExpectFailure(underFile, "Not able to open table: " + underFile);
    // A path ending in "/" names the folder itself.
    ExpectFailure(folder_.Path().string() + "/", "Not able to open table: " + folder_.Path().string() + "/");
    // The empty path gives the same message with nothing after it.
    ExpectFailure("", "Not able to open table: ");
    // Only the file made for the second case remains, so no attempt left a file behind.
    EXPECT_EQ(FolderEntries(folder_.Path()), Names{"file"});
}

TEST_F(FilterDatabaseSaveFailure, ReadOnlyPlaces)
{
    // A file system that takes no new file, whoever asks.
    if (fs::is_directory("/proc/self"))
        ExpectFailure("/proc/self/f.pft", "Not able to open table: /proc/self/f.pft");

    // The bytes a successful Save writes, used to check the in-place write below.
    testsupport::TempFolder elsewhere;
    std::string message;
    ASSERT_TRUE(database_.Save(elsewhere / "f.pft", &message)) << message;
    const std::string table = FileBytes(elsewhere / "f.pft");
    // The folder ro is then made readable and searchable but not writable, so no new entry can be
    // made in it.
    const std::string inFolder = folder_.Write("ro/f.pft", "[Old]\r\n");
    fs::permissions(folder_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    // The file is read-only to its owner while its folder stays writable.
    const std::string lockedFile = folder_.Write("f.pft", "[Old]\r\n");
    fs::permissions(lockedFile, fs::perms::owner_read);
    // The first save must write the existing file in place, since its folder takes no new entry;
    // the second must refuse a read-only file although its folder would allow replacing it.
    ExpectAsUnprivileged(folder_.Path(), [&] {
        // A writable file in a folder that takes no new file is written in place.
        bool ok = Report(database_.Save(inFolder, &message), "not saved: " + message) &&
                  Report(FileBytes(inFolder) == table, "not written " + inFolder);
        // A file its owner made read-only is not replaced behind its back.
        ok = Report(!database_.Save(lockedFile, &message), "saved " + lockedFile) &&
             Report(message == "Not able to open table: " + lockedFile, message) &&
             Report(FileBytes(lockedFile) == "[Old]\r\n", "changed " + lockedFile) && ok;
        return ok && Report(FolderEntries(folder_ / "ro") == Names{"f.pft"}, "left a file") &&
               Report(FolderEntries(folder_.Path()) == (Names{"f.pft", "ro"}), "left a file");
    });
}

TEST_F(FilterDatabaseSaveFailure, FullDevice)
{
    // /dev/full is a character device whose writes fail with "No space left on device".
    struct stat info {};
    if (::stat("/dev/full", &info) != 0 || !S_ISCHR(info.st_mode))
        GTEST_SKIP() << "no /dev/full";
    // The write fails after the open, so the message names writing, not opening.
    ExpectFailure("/dev/full", "Not able to write table: /dev/full\nNo space left on device");
    // The device is still a character device, so Save did not replace it with a file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A write that fails half-way (here at the file-size limit, as on a full disk) keeps the old file.
TEST_F(FilterDatabaseSaveFailure, WriteFailsHalfWay)
{
    // An old table that the failed Save must leave whole.
    const std::string path = folder_.Write("f.pft", "[Old]\r\nX=9\r\n");
    std::string message;
    bool saved;
    {
        // Lowers the file-size limit to 8 bytes inside this scope; the table is longer, so the
        // write fails part way.
        testsupport::FileSizeLimit limit(8);
        ASSERT_TRUE(limit.Active());
        saved = database_.Save(path, &message);
    }
    // The limit is restored by the closing brace before the checks run.
    EXPECT_FALSE(saved);
    EXPECT_EQ(message, "Not able to write table: " + path + "\nFile too large");
    // The old bytes are intact and no other file is in the folder, so the partly written output
    // was removed.
    EXPECT_EQ(FileBytes(path), "[Old]\r\nX=9\r\n");
    EXPECT_EQ(FolderEntries(folder_.Path()), Names{"f.pft"});
}

TEST_F(FilterDatabaseSaveFailure, RenameOverAFolder)
{
    const std::string path = folder_ / "folder.pft";
    fs::create_directory(path);
    // The write succeeded, and replacing the folder with the written file fails with the system's
    // text.
    ExpectFailure(path, "Not able to replace table: " + path + "\nIs a directory");
    // The folder is still there, and no written file is left beside it.
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(FolderEntries(folder_.Path()), Names{"folder.pft"});
}

TEST_F(FilterDatabaseSaveFailure, FilterTheFileCannotHold)
{
    const std::string path = folder_.Write("f.pft", "[Old]\r\n");
    // StoreFilter accepts a name that CheckName refuses; Save checks every filter and names the
    // first it cannot write.
    database_.StoreFilter("a]b", {"X=1"});
    ExpectFailure(path, "The filter [a]b] cannot be saved: The filter name holds ']': a filter file ends the name there.");
    // Removed so the row check is reached rather than the name check again.
    database_.Remove("a]b");
    // A trailing empty row passes StoreFilter but not Save's row check.
    database_.StoreFilter("C", {"X=1", ""});
    ExpectFailure(path,
                  "The filter [C] cannot be saved: Row 2 of the filter is empty: a filter file cannot hold an empty row.");
}

TEST(FilterDatabaseSave, KeepsALinkAndTheFilesMode)
{
    testsupport::TempFolder folder;
    const std::string real = folder.Write("real.pft", "[Old]\r\n");
    // Mode 0640, which Save must keep on the file it writes through the link.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string link = folder.Link("link.pft", real);
    FilterDatabase database;
    database.StoreFilter("A", {"X=1"});
    std::string message;
    // Saving through the link writes the file it points to, not the link path.
    ASSERT_TRUE(database.Save(link, &message)) << message;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(real), "[A]\r\nX=1\r\n");
    // Masked with perms::all so only the permission bits are compared.
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file is left beside the link or its target.
    EXPECT_EQ(FolderEntries(folder.Path()), (Names{"link.pft", "real.pft"}));
}

// A FIFO picked for Open, Merge or Save is refused at once with what it is: reading it would
// wait for a writer, writing it for a reader. The database stays as it was.
TEST(FilterDatabaseFiles, AFifoIsRefusedWithoutWaiting)
{
    testsupport::TempFolder folder;
    const std::string fifo = folder / "filters.pft";
    // A FIFO readable and writable by its owner, in place of the filter file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Bounds the test at 20 seconds, so an open that waited for a writer or reader fails instead
    // of hanging.
    testsupport::Watchdog watchdog("a FIFO as a filter file", std::chrono::seconds(20));
    // Open, Merge and Save all give this same message.
    const std::string refusal = "Not able to open table: " + fifo + "\nIs a named pipe (FIFO), not a file";
    for (const bool merge : {false, true}) {
        FilterDatabase database;
        database.StoreFilter("Old", {"X=9"});
        Names names = {"stale"};
        std::string message;
        // Both read modes refuse the FIFO and leave the stored filter in place.
        EXPECT_FALSE(database.Read(fifo, merge, &names, &message));
        EXPECT_EQ(message, refusal);
        EXPECT_EQ(Contents(database), (Filters{{"Old", {"X=9"}}}));
    }
    FilterDatabase database;
    database.StoreFilter("A", {"X=1"});
    std::string message;
    // Save refuses the FIFO as well, and it stays a FIFO.
    EXPECT_FALSE(database.Save(fifo, &message));
    EXPECT_EQ(message, refusal);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderEntries(folder.Path()), Names{"filters.pft"});
    // /dev/null is a character device that takes writes, so Save refuses only the FIFO, not every
    // non-regular file.
    if (::access("/dev/null", W_OK) == 0) {
        EXPECT_TRUE(database.Save("/dev/null", &message)) << message;
    }
}

// A link that another user planted in a shared sticky folder is not followed by Save: the
// file it points to stays byte for byte. This user's own link there is written through.
TEST(FilterDatabaseSave, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    testsupport::TempFolder folder;
    const std::string victim = folder.Write("home/notes.txt", "the victim's notes\n");
    // A sticky folder writable by everyone.
    const fs::path shared = testsupport::MakeSharedFolder(folder.Path(), "tmp");
    const std::string link = (shared / "filters.pft").string();
    // Skipped when no second account is available, with the reason it gave.
    if (const std::string need = testsupport::OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's link: " << need;
    // The link in the shared folder belongs to another account and points at the notes file in
    // home.
    ASSERT_TRUE(testsupport::PlantLinkAsOtherUser(link, victim));
    FilterDatabase database;
    database.StoreFilter("A", {"X=1"});
    std::string message;
    // Save refuses to follow the other account's link, and the message says why.
    EXPECT_FALSE(database.Save(link, &message));
    EXPECT_EQ(message, "Not able to open table: " + link + "\n" + link +
                           " is another user's link in a shared folder: it is not followed");
    // The linked file keeps its bytes, and the shared folder holds only the link.
    EXPECT_EQ(FileBytes(victim), "the victim's notes\n");
    EXPECT_EQ(FolderEntries(shared), Names{"filters.pft"});
    // A link created by this test's own user, pointing at the same file.
    const std::string mine = (shared / "mine.pft").string();
    fs::create_symlink(victim, mine);
    // This link is written through, so the target now holds the table.
    ASSERT_TRUE(database.Save(mine, &message)) << message;
    EXPECT_EQ(FileBytes(victim), "[A]\r\nX=1\r\n");
}

} // namespace
