/*
 * Tests how TabPlugin reads tag tables. Grammar and firmware cases feed text through an in-memory
 * stream and compare IsEmpty, GetValue and the section lists against expected values. File cases
 * build the table from a path while a MessageBoxRecorder captures every message shown, covering
 * paths that cannot be opened, files that break the size, line or NUL bounds, backslash paths and
 * the shipped common.plt. Each file case creates a fresh recorder so its message list holds only
 * that case's output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/tables/TabPlugin.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/support/TempFolder.h"

namespace {

// Holds the three section lists together so that one struct fills them and each list can be
// compared to its expected vector.
struct Sections {
    std::vector<std::string> versions;
    std::vector<std::string> radio;
    std::vector<FW_REC> firmware;
};

// Each getter appends into the vector it is given; the struct starts empty, so the lists hold only
// this table's lines.
Sections SectionsOf(const TabPlugin& table)
{
    Sections s;
    table.GetProtocolVersions(s.versions);
    table.GetRadioSettings(s.radio);
    table.GetFirmwareList(s.firmware);
    return s;
}

template <size_t N>
std::string WithNuls(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every embedded NUL and drops only the
    // last one; "a\0b" gives N = 4 and a string of 3 bytes. Building from const char* would stop
    // at the first NUL.
    return std::string(text, N - 1);
}

// Reading from a stream needs no file, so the grammar cases test parsing apart from opening and
// size checks.
TabPlugin FromText(const std::string& text)
{
    std::istringstream in(text);
    return TabPlugin(in);
}

struct GrammarCase {
    const char* name;
    std::string text;
    // The expected result of IsEmpty().
    bool empty;
    std::vector<std::pair<std::string, std::string>> keys; // key, value ("<none>": absent)
    std::vector<std::string> versions;
    std::vector<std::string> radio;
};

// gtest calls this to print a failing parameter, so the report shows the case name and not the raw
// text.
void PrintTo(const GrammarCase& c, std::ostream* os)
{
    *os << c.name;
}

class TagGrammar : public ::testing::TestWithParam<GrammarCase> {};

} // namespace

TEST_P(TagGrammar, Reads)
{
    const GrammarCase& c = GetParam();
    TabPlugin table = FromText(c.text);
    EXPECT_EQ(table.IsEmpty(), c.empty);
    for (const auto& [key, value] : c.keys) {
        const char* found = table.GetValue(key);
        EXPECT_EQ(found != nullptr ? std::string(found) : "<none>", value) << key;
    }
    Sections s = SectionsOf(table);
    EXPECT_EQ(s.versions, c.versions);
    EXPECT_EQ(s.radio, c.radio);
}

// The name generator turns each case name into the test name, so case names must stay unique and
// hold only identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TagGrammar,
    ::testing::Values(
        GrammarCase{"only_comments_and_blank_lines", "# a\n\n#b=c\n\n", true, {{"#b", "<none>"}}, {}, {}},
        GrammarCase{"empty_file", "", true, {}, {}, {}},
        GrammarCase{"keys_and_sections",
                    "Protocol_name=Generic\nPacket_length_raw_data=271\n[Protocol_versions]\nV1\nV2\n"
                    "[Radio_Settings]\nQZ6F1C\n",
                    false, {{"Protocol_name", "Generic"}, {"Packet_length_raw_data", "271"}},
                    {"V1", "V2"}, {"QZ6F1C"}},
        GrammarCase{"blanks_are_kept", " key = value \n[Protocol_versions]\n   \n",
                    false, {{" key ", " value "}, {"key", "<none>"}}, {"   "}, {}},
        GrammarCase{"empty_value", "Protocol_name=\n", false, {{"Protocol_name", ""}}, {}, {}},
        GrammarCase{"later_key_replaces", "a=1\na=2\n", false, {{"a", "2"}}, {}, {}},
        GrammarCase{"value_holds_more_equals", "a=b=c\n", false, {{"a", "b=c"}}, {}, {}},
        // '=' at position 0 makes no key line; the line is ignored before any section.
        GrammarCase{"equals_first", "=value\n", true, {{"", "<none>"}}, {}, {}},
        GrammarCase{"bracket_key_line_in_header", "[a=b]\n", false, {{"[a", "b]"}}, {}, {}},
        // Empty brackets clear the empty flag but begin no section.
        GrammarCase{"empty_brackets", "[]\nfree line\n", false, {}, {}, {}},
        GrammarCase{"empty_brackets_keep_section", "[Protocol_versions]\nA\n[]\nB\n", false, {},
                    {"A", "B"}, {}},
        GrammarCase{"close_before_open", "x]y[z\n", false, {}, {}, {}},
        GrammarCase{"keys_after_sections_are_lines", "[Protocol_versions]\nName=V\n", false,
                    {{"Name", "<none>"}}, {"Name=V"}, {}},
        GrammarCase{"unknown_section_dropped", "[Other]\nx\n[Radio_Settings]\ny\n", false, {}, {}, {"y"}},
        GrammarCase{"section_names_are_case_sensitive", "[radio_settings]\ny\n", false, {}, {}, {}},
        GrammarCase{"section_name_inside_text", "junk [Radio_Settings] junk\nQZE61\n", false, {},
                    {}, {"QZE61"}},
        GrammarCase{"crlf_line_ends", "a=1\r\n[Protocol_versions]\r\nV\r\n", false, {{"a", "1"}},
                    {"V"}, {}},
        GrammarCase{"no_final_line_end", "a=1", false, {{"a", "1"}}, {}, {}},
        GrammarCase{"text_without_equals_before_sections", "hello\nworld\n", true, {}, {}, {}},
        GrammarCase{"nul_bytes_in_a_line", WithNuls("a=1\0x\n[Protocol_versions]\nv\0w\n"),
                    false, {{"a", "1"}}, {std::string("v\0w", 3)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagGrammar, VeryLongLine)
{
    // 1 << 20 is 1,048,576 characters. Read from a stream, a line this long is kept whole both as
    // a value and as a section line, unlike the 65536-character refusal in the file test below.
    std::string value(1 << 20, 'v');
    TabPlugin table = FromText("key=" + value + "\n[Protocol_versions]\n" + value + "\n");
    ASSERT_NE(table.GetValue("key"), nullptr);
    EXPECT_EQ(std::string(table.GetValue("key")).size(), value.size());
    EXPECT_EQ(SectionsOf(table).versions, std::vector<std::string>{value});
}

namespace {

// usart is the expected usartChoice and file the expected file name; both are checked only when
// the line is accepted.
struct FirmwareCase {
    const char* line;
    bool accepted;
    uint16_t code;
    int usart;
    const char* file;
};

void PrintTo(const FirmwareCase& c, std::ostream* os)
{
    *os << '"' << c.line << '"';
}

class FirmwareLine : public ::testing::TestWithParam<FirmwareCase> {};

} // namespace

TEST_P(FirmwareLine, Parses)
{
    const FirmwareCase& c = GetParam();
    // Each case becomes the only line of a [Firmware] section.
    TabPlugin table = FromText(std::string("[Firmware]\n") + c.line + "\n");
    std::vector<FW_REC> list;
    // The return value is compared as a count of accepted lines: 1 or 0 for a single line.
    EXPECT_EQ(table.GetFirmwareList(list), c.accepted ? 1 : 0);
    // The size check keeps list[0] from being read when a count mismatch has already been
    // reported.
    if (c.accepted && list.size() == 1) {
        EXPECT_EQ(list[0].chipCode, c.code);
        EXPECT_EQ(list[0].usartChoice, c.usart);
        EXPECT_EQ(list[0].file, c.file);
    }
}

// The cases show a missing ::USART part gives choice 1, USART2 is refused, 0x123456 keeps only its
// low 16 bits (0x3456), and a line with no '=' keeps the whole line as its file.
INSTANTIATE_TEST_SUITE_P(
    Firmware, FirmwareLine,
    ::testing::Values(FirmwareCase{"0x6F1C=fw.hex", true, 0x6F1C, 1, "fw.hex"},
                      FirmwareCase{"0x6F1C::USART0=fw.hex", true, 0x6F1C, 0, "fw.hex"},
                      FirmwareCase{"0x6F1C::USART1=fw.hex", true, 0x6F1C, 1, "fw.hex"},
                      FirmwareCase{"0x6F1C::USART2=fw.hex", false, 0, 0, ""},
                      FirmwareCase{"0x=fw.hex", false, 0, 0, ""},
                      FirmwareCase{"0x6F1C::US", false, 0, 0, ""},
                      // The five characters and the "0x" are not examined.
                      FirmwareCase{"ZZ3a1e::abcde0=a=b", true, 0x3A1E, 0, "a=b"},
                      FirmwareCase{"0x6F1C::USART0", true, 0x6F1C, 0, "0x6F1C::USART0"},
                      FirmwareCase{"0x123456=big.hex", true, 0x3456, 1, "big.hex"},
                      FirmwareCase{"0xQQ=fw.hex", false, 0, 0, ""},
                      FirmwareCase{"0x6F1C=", true, 0x6F1C, 1, ""},
                      FirmwareCase{"=fw.hex", false, 0, 0, ""}));

TEST(FirmwareLine, BracketsMakeASectionLine)
{
    // The '[' and ']' in the first value make that line a section header for a section no getter
    // knows, so both lines end up outside [Firmware] and no firmware is listed.
    TabPlugin table = FromText("[Firmware]\n0x6F1C=[fw].hex\n0x3A1E=ok.hex\n");
    std::vector<FW_REC> list;
    table.GetFirmwareList(list);
    EXPECT_TRUE(list.empty());
}

// A folder opens for reading here and fails only at the first read: it is refused like a
// missing file, not read as an empty table.
TEST(TagTableFile, NoFileToReadShowsItsPath)
{
    testsupport::TempFolder folder;
    // A folder named proto.plt can be opened for reading but not read, so it reaches the same
    // refusal as a missing file.
    std::filesystem::create_directories(folder.Path() / "proto.plt");
    folder.Write("sub/x.plt", "Protocol_name=X\n");
    // Forward-slash, trailing-slash and backslash forms of a folder path must all be refused in
    // the same way.
    for (const std::string& path : {std::string("/nonexistent/folder/proto.plt"), folder / "proto.plt", folder / "sub",
                                    folder / "sub/", folder.Path().string() + "\\sub"}) {
        platform::MessageBoxRecorder recorder;
        // The constructor shows the message once and the Read call below shows it again, so two
        // identical texts are expected.
        TabPlugin table(path);
        EXPECT_TRUE(table.IsEmpty()) << path;
        // Read returns 0 when the path cannot be read.
        EXPECT_EQ(table.Read(path), 0) << path;
        const std::string text = "Not able to open table: " + path;
        EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{text, text}));
        for (const platform::MessageBoxRequest& request : recorder.Requests())
            EXPECT_EQ(request.icon, platform::MessageIcon::Exclamation) << path;
    }
}

// A plug-in description or common.plt that is no text within the bounds (a NUL byte, a line
// or the file far too long) is refused with the reason and read as empty: the plug-in is not
// loaded from it. A huge or sparse file is refused before a byte is read.
TEST(TagTableFile, FilesBeyondTheBoundsAreRefusedAndReadAsEmpty)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "proto.plt";
    const struct {
        const char* label;
        std::string text; // empty: a sparse file of sparseSize bytes
        uint64_t sparseSize;
        std::string message; // "%s" stands for the path
    } cases[] = {
        {"NUL bytes", std::string(4096, '\0'), 0,
         "Error reading table %s.\nInvalid value on line 1\nthe line holds a NUL character."},
        {"a NUL in a key line", "Protocol_name=X\nPacket_length_raw_data=1" + std::string(1, '\0') + "\n", 0,
         "Error reading table %s.\nInvalid value on line 2\nthe line holds a NUL character."},
        {"a line far too long", "Protocol_name=" + std::string(TagTable::kMaxLineLength, 'x') + "\n", 0,
         "Error reading table %s.\nInvalid value on line 1\nthe line is longer than 65536 characters."},
        {"sparse, 8 GiB", "", uint64_t{8} << 30, "Not able to open table: %s\nthe file is larger than 16777216 bytes."},
    };
    // SCOPED_TRACE tags each failure with the case label, since every case writes the same path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing the file first makes sure each case starts from a new file and does not inherit
        // bytes from the case before.
        std::filesystem::remove(path);
        if (c.text.empty()) {
            // Creating an empty file and then resizing it gives an 8 GiB sparse file with no data
            // written; it must be refused by its size alone.
            std::ofstream(path).close();
            std::filesystem::resize_file(path, c.sparseSize);
        } else {
            folder.Write("proto.plt", c.text);
        }
        platform::MessageBoxRecorder recorder;
        TabPlugin table(path);
        EXPECT_TRUE(table.IsEmpty());
        EXPECT_EQ(table.GetValue("Protocol_name"), nullptr);
        std::string message = c.message;
        // Puts the real path where "%s" stands, so the expected text matches the one the table
        // shows.
        message.replace(message.find("%s"), 2, path);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{message});
    }
}

TEST(TagTableFile, ReadsAFileWithBackslashPath)
{
    testsupport::TempFolder folder;
    folder.Write("proto/x.plt", "Protocol_name=X\n");
    // Backslash separators in the path still reach the file.
    TabPlugin table(folder.Path().string() + "\\proto\\x.plt");
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_STREQ(table.GetValue("Protocol_name"), "X");
}

TEST(TagTableFile, ShippedTablesReadWithoutRejectedLines)
{
    platform::MessageBoxRecorder recorder;
    // The shipped common.plt must load with its radio section filled and without showing any
    // message.
    TabPlugin common(PELAGOR_PROTOCOLS_SOURCE "/common.plt");
    Sections s = SectionsOf(common);
    EXPECT_FALSE(common.IsEmpty());
    EXPECT_FALSE(s.radio.empty());
    // Every firmware line of the file was taken.
    std::ifstream in(PELAGOR_PROTOCOLS_SOURCE "/common.plt");
    std::string line;
    bool inFirmware = false;
    size_t lines = 0;
    // Counts the firmware lines the same way the table is expected to: a line starting with '['
    // switches sections, and blank lines and '#' lines inside [Firmware] are skipped.
    while (std::getline(in, line)) {
        if (line.rfind('[', 0) == 0)
            inFirmware = line == "[Firmware]";
        else if (inFirmware && !line.empty() && line[0] != '#')
            ++lines;
    }
    // An equal count shows that no firmware line of the shipped file was dropped.
    EXPECT_EQ(s.firmware.size(), lines);
    // An empty recorder shows that reading the file raised no error message.
    EXPECT_TRUE(recorder.Texts().empty());
}
