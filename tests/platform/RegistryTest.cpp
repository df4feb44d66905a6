/*
 * Tests a registry kept as text files, one file per key, with values as quoted lines. The
 * RegistryStore fixture gives each test a fresh temporary folder and a RegistryRoot at its
 * "registry" subfolder. Tests drive RegistryKey through Create or Open, then Set and Query calls,
 * and check the files directly with ReadText and FilesBelow. Three parameterized suites cover the
 * mapping from key path to file name, exact round trips of names and data, and how each kind of
 * line parses. The remaining tests cover links, permissions, odd file types, and writers in
 * several threads and processes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/RegistryFile.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryRoot.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/TempFolder.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The key path most tests use: backslash-separated names, which map to
// "software/korvath/pelagor/settings.key" below the root.
const char* const kSettings = "Software\\Korvath\\Pelagor\\Settings";

// Reads a whole file byte for byte, with no line-end conversion; a file that cannot be opened
// yields an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Encodes a value as the 4 bytes a DWORD value stores, least significant first: 5000 (0x1388)
// gives 0x88, 0x13, 0x00, 0x00.
std::string Dword(uint32_t value)
{
    std::string data;
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((value >> shift) & 0xFF);
    return data;
}

// Every file below folder, relative to it.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.push_back(fs::relative(entry.path(), folder).string());
    // Sorted so comparisons with expected lists do not depend on the directory iterator's order.
    std::sort(files.begin(), files.end());
    return files;
}

// Finds any leftover path containing ".tmp-", anywhere below the folder; tests use it to check
// that a write or a failed write cleans up after itself.
bool HasTemporaryFile(const fs::path& folder)
{
    for (const std::string& file : FilesBelow(folder))
        if (file.find(".tmp-") != std::string::npos)
            return true;
    return false;
}

// Each test gets its own folder, so key files never carry over from one test to the next.
class RegistryStore : public ::testing::Test {
protected:
    // folder_ is declared before root_, so it is built first and can be used here; swapping the
    // two fields would hand root_ an unbuilt folder.
    RegistryStore() : root_(folder_ / "registry") {}

    // Dereferences the optional, so this is only for key paths that map to a file; a refused path
    // would be undefined behaviour here.
    std::string KeyFile(const char* keyPath = kSettings) const { return *root_.KeyFile(keyPath); }

    testsupport::TempFolder folder_;
    RegistryRoot root_;
};

using testsupport::Report;
using testsupport::ScopedEnvironment;

// One key path and the file name it must map to, relative to the root.
struct MappingCase {
    const char* name;
    std::string keyPath;
    std::optional<std::string> file; // nullopt: refused
};

// Lets gtest print a case by its name instead of dumping the raw path bytes.
void PrintTo(const MappingCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeyPathMapping : public ::testing::TestWithParam<MappingCase> {};

} // namespace

TEST_P(KeyPathMapping, FileNameOrRefusal)
{
    const MappingCase& c = GetParam();
    const std::optional<std::string> file = RegistryRoot::KeyFileName(c.keyPath);
    // A refused path must fail the same way in both Create and Open, and must leave nothing on
    // disk.
    if (!c.file) {
        // gtest evaluates the streamed message only when the check fails, so *file is dereferenced
        // only when a value is present.
        EXPECT_FALSE(file) << *file;
        testsupport::TempFolder folder;
        RegistryKey key;
        EXPECT_EQ(key.Create(RegistryRoot(folder.Path().string()), c.keyPath), kRegistryBadPathName);
        EXPECT_EQ(key.Open(RegistryRoot(folder.Path().string()), c.keyPath), kRegistryBadPathName);
        EXPECT_TRUE(fs::is_empty(folder.Path()));
    } else {
        ASSERT_TRUE(file);
        EXPECT_EQ(*file, c.file);
    }
}

// The cases show the rules. Names are lowercased, backslashes become folders, and only the last
// name gets ".key". Dots, blanks, '/', '%' and bytes above 0x7F become %XX. Empty names, "." and
// "..", and control bytes are refused. Encoding the dot means folder "x.key" can never collide
// with the file of key "x". Limits are counted on the encoded name: 230 raw bytes pass and 231
// fail; 76 dots encode to 228 bytes and pass, while 77 encode to 231 and fail.
INSTANTIATE_TEST_SUITE_P(
    Paths, KeyPathMapping,
    ::testing::Values(
        MappingCase{"settings", kSettings, "software/korvath/pelagor/settings.key"},
        MappingCase{"launcher", "Software\\Korvath\\Startup\\Settings", "software/korvath/startup/settings.key"},
        MappingCase{"one_name", "Pelagor", "pelagor.key"},
        MappingCase{"dots_and_blanks_encoded", "A.B\\c d", "a%2Eb/c%20d.key"},
        MappingCase{"name_ending_in_key", "x.key\\y", "x%2Ekey/y.key"},
        MappingCase{"slashes_stay_in_the_name", "x/../../etc", "x%2F%2E%2E%2F%2E%2E%2Fetc.key"},
        MappingCase{"absolute_path_stays_in_the_name", "/etc/passwd", "%2Fetc%2Fpasswd.key"},
        MappingCase{"percent_encoded", "100%", "100%25.key"},
        MappingCase{"high_bytes_encoded", "\xAF\xE9", "%AF%E9.key"},
        MappingCase{"dots_inside_a_name", "...x", "%2E%2E%2Ex.key"},
        MappingCase{"longest_name", std::string(230, 'k'), std::string(230, 'k') + ".key"},
        MappingCase{"longest_encoded_name", std::string(76, '.'), [] {
                        // Builds 76 times "%2E" (228 bytes) plus ".key": the longest all-dot name
                        // that still maps.
                        std::string file;
                        for (int i = 0; i < 76; ++i)
                            file += "%2E";
                        return file + ".key";
                    }()},
        MappingCase{"empty", "", std::nullopt},
        MappingCase{"leading_separator", "\\Software", std::nullopt},
        MappingCase{"trailing_separator", "Software\\", std::nullopt},
        MappingCase{"doubled_separator", "Software\\\\Korvath", std::nullopt},
        MappingCase{"parent", "..", std::nullopt},
        MappingCase{"parent_inside", "Software\\..\\..\\x", std::nullopt},
        MappingCase{"current", "Software\\.\\x", std::nullopt},
        MappingCase{"nul", std::string("Soft\0ware", 9), std::nullopt},
        MappingCase{"tab", "Soft\tware", std::nullopt},
        MappingCase{"newline", "Soft\nware", std::nullopt},
        MappingCase{"delete_character", "Soft\x7Fware", std::nullopt},
        MappingCase{"name_over_255_bytes", std::string(256, 'k'), std::nullopt},
        MappingCase{"name_too_long", std::string(231, 'k'), std::nullopt},
        MappingCase{"name_too_long_once_encoded", std::string(77, '.'), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every path here is either refused or mapped into a file under registry/. The check runs on the
// files, not on the statuses.
TEST_F(RegistryStore, HostileKeyPathsStayInsideTheFolder)
{
    const std::vector<std::string> paths = {"..\\..\\escaped",     "x/../../escaped", "/tmp/escaped",
                                            "a\\..\\..\\escaped", "...\\escaped",     "~\\escaped",
                                            "a\\b/../../../escaped"};
    for (const std::string& path : paths) {
        RegistryKey key;
        // A path that maps is written to, so any file it could escape to would actually appear.
        const RegistryStatus status = key.Create(root_, path);
        if (status == kRegistryOk) {
            EXPECT_EQ(key.SetDword("v", 1), kRegistryOk) << path;
        }
    }
    for (const std::string& file : FilesBelow(folder_.Path()))
        EXPECT_EQ(file.rfind("registry/", 0), 0u) << file;
    EXPECT_FALSE(fs::exists(folder_.Path() / "escaped.key"));
    EXPECT_FALSE(fs::exists(folder_.Path().parent_path() / "escaped.key"));
}

// Key names and value names both compare without regard to case.
TEST_F(RegistryStore, KeyAndValueNamesIgnoreCase)
{
    RegistryKey writer;
    ASSERT_EQ(writer.Create(root_, "SOFTWARE\\korvath\\PELAGOR\\settings"), kRegistryOk);
    ASSERT_EQ(writer.SetDword("PacketCount", 7), kRegistryOk);
    // Replaces the value just written instead of adding a second one, which is why only one name
    // is listed below.
    ASSERT_EQ(writer.SetDword("PACKETCOUNT", 8), kRegistryOk);

    RegistryKey reader;
    ASSERT_EQ(reader.Open(root_, kSettings), kRegistryOk);
    uint32_t value = 0;
    EXPECT_EQ(reader.QueryDword("packetcount", value), kRegistryOk);
    EXPECT_EQ(value, 8u);
    std::vector<std::string> names;
    ASSERT_EQ(reader.QueryValueNames(names), kRegistryOk);
    EXPECT_EQ(names, std::vector<std::string>{"PacketCount"}); // the name as first written
}

// Covers the key life cycle: a key that is not open refuses every call, Create keeps existing
// values, and Open without an access argument gives a read-only key.
TEST_F(RegistryStore, OpenCreateAndAccess)
{
    RegistryKey key;
    EXPECT_EQ(key.Open(root_, kSettings), kRegistryNotFound);
    EXPECT_FALSE(key.IsOpen());
    uint32_t value = 0;
    // A failed Open leaves the key closed, so calls report an invalid handle rather than a missing
    // value.
    EXPECT_EQ(key.QueryDword("x", value), kRegistryInvalidHandle);
    EXPECT_EQ(key.SetDword("x", 1), kRegistryInvalidHandle);

    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    EXPECT_EQ(key.FilePath(), folder_ / "registry/software/korvath/pelagor/settings.key");
    EXPECT_EQ(key.QueryDword("x", value), kRegistryNotFound);
    ASSERT_EQ(key.SetDword("x", 1), kRegistryOk);
    // Creating an existing key keeps its values.
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    EXPECT_EQ(key.QueryDword("x", value), kRegistryOk);
    EXPECT_EQ(key.DeleteValue("x"), kRegistryOk);
    EXPECT_EQ(key.DeleteValue("x"), kRegistryNotFound);

    RegistryKey reader;
    ASSERT_EQ(reader.Open(root_, kSettings), kRegistryOk);
    // Open defaults to read access, so writing through it is refused.
    EXPECT_EQ(reader.SetDword("x", 2), kRegistryAccessDenied);
    EXPECT_EQ(reader.QueryDword("x", value), kRegistryNotFound);
    RegistryKey writer;
    ASSERT_EQ(writer.Open(root_, kSettings, RegistryKey::Access::ReadWrite), kRegistryOk);
    EXPECT_EQ(writer.SetDword("x", 2), kRegistryOk);
    // Queries see what others wrote since the key was opened.
    EXPECT_EQ(reader.QueryDword("x", value), kRegistryOk);
    EXPECT_EQ(value, 2u);
    reader.Close();
    EXPECT_EQ(reader.QueryDword("x", value), kRegistryInvalidHandle);
}

// QueryValue takes the largest size the caller accepts. A value longer than that reports
// kRegistryMoreData: here 6 bytes against a limit of 5.
TEST_F(RegistryStore, QueriesByTypeAndSize)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    ASSERT_EQ(key.SetValue("buffer", RegistryType::Sz, std::string("20\0\0\0\0", 6)), kRegistryOk);
    ASSERT_EQ(key.SetDword("port", 5000), kRegistryOk);
    ASSERT_EQ(key.SetString("text", "abc"), kRegistryOk);

    RegistryValue value;
    EXPECT_EQ(key.QueryValue("buffer", 5, value), kRegistryMoreData);
    ASSERT_EQ(key.QueryValue("buffer", 6, value), kRegistryOk);
    EXPECT_EQ(value.type, RegistryType::Sz);
    EXPECT_EQ(value.data, std::string("20\0\0\0\0", 6));
    // Whatever the type: a DWORD is its 4 bytes.
    ASSERT_EQ(key.QueryValue("port", 4, value), kRegistryOk);
    EXPECT_EQ(value.type, RegistryType::Dword);
    EXPECT_EQ(value.data, Dword(5000));
    ASSERT_EQ(key.QueryValue("text", 100, value), kRegistryOk);
    // SetString stores its terminating zero, so "abc" comes back as 4 bytes.
    EXPECT_EQ(value.data, std::string("abc\0", 4));

    uint32_t number = 0;
    std::string text;
    // QueryDword accepts only Dword values and QueryString only Sz values, whatever the data looks
    // like.
    EXPECT_EQ(key.QueryDword("buffer", number), kRegistryUnsupportedType);
    EXPECT_EQ(key.QueryDword("text", number), kRegistryUnsupportedType);
    EXPECT_EQ(key.QueryString("port", text), kRegistryUnsupportedType);
    // QueryString stops at the first zero byte, so the 6-byte "20\0\0\0\0" reads as "20".
    EXPECT_EQ(key.QueryString("buffer", text), kRegistryOk);
    EXPECT_EQ(text, "20");
    EXPECT_EQ(key.QueryDword("missing", number), kRegistryNotFound);

    // A Dword must be exactly 4 bytes; "abc" is 3. Names and data over their limits are refused
    // too.
    EXPECT_EQ(key.SetValue("bad", RegistryType::Dword, "abc"), kRegistryInvalidParameter);
    EXPECT_EQ(key.SetValue(std::string(RegistryFile::kMaxNameBytes + 1, 'n'), RegistryType::Sz, ""),
              kRegistryInvalidParameter);
    EXPECT_EQ(key.SetValue("big", RegistryType::Sz, std::string(RegistryFile::kMaxValueBytes + 1, 'x')),
              kRegistryInvalidParameter);
}

namespace {

struct RoundTripCase {
    const char* name;
    std::string valueName;
    RegistryType type;
    std::string data;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

// All 256 byte values, NUL and the control bytes included, to exercise every escape.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

// Adds test parameters to the RegistryStore fixture, so each case gets its own folder.
class RegistryRoundTrip : public RegistryStore, public ::testing::WithParamInterface<RoundTripCase> {};

} // namespace

// Neighbouring values on both sides show that the value's line neither swallows nor damages the
// lines around it. The block closes the writing key, so the reopened key reads only what is on
// disk.
TEST_P(RegistryRoundTrip, DataAndNameComeBackExactly)
{
    const RoundTripCase& c = GetParam();
    {
        RegistryKey key;
        ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
        ASSERT_EQ(key.SetDword("before", 1), kRegistryOk);
        ASSERT_EQ(key.SetValue(c.valueName, c.type, c.data), kRegistryOk);
        ASSERT_EQ(key.SetDword("after", 2), kRegistryOk);
    }
    RegistryKey key;
    ASSERT_EQ(key.Open(root_, kSettings), kRegistryOk);
    RegistryValue value;
    ASSERT_EQ(key.QueryValue(c.valueName, c.data.size(), value), kRegistryOk);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.data);
    std::vector<std::string> names;
    ASSERT_EQ(key.QueryValueNames(names), kRegistryOk);
    // Names come back in the order they were first written.
    EXPECT_EQ(names, (std::vector<std::string>{"before", c.valueName, "after"}));

    // The file stays plain text, one value a line.
    const std::string text = ReadText(key.FilePath());
    for (char ch : text)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << static_cast<int>(ch);
    // Four line ends: the header comment plus one line for each of the three values.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// Covers extreme data (all zeros, every byte, line breaks, the largest size) and names that look
// like syntax.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRoundTrip,
    ::testing::Values(
        RoundTripCase{"dword_zero", "v", RegistryType::Dword, Dword(0)},
        RoundTripCase{"dword_all_ones", "v", RegistryType::Dword, Dword(0xFFFFFFFF)},
        RoundTripCase{"dword_address", "bcAddress", RegistryType::Dword, Dword(0x7F0000FF)},
        RoundTripCase{"empty_string_no_zero", "v", RegistryType::Sz, ""},
        RoundTripCase{"fixed_buffer", "PacketBufferSize", RegistryType::Sz, std::string("20") + std::string(19, '\0')},
        RoundTripCase{"only_zeros", "v", RegistryType::Sz, std::string(512, '\0')},
        RoundTripCase{"every_byte", "v", RegistryType::Sz, AllBytes()},
        RoundTripCase{"zeros_inside", "v", RegistryType::Sz, std::string("a\0b\0\0c\0", 7)},
        RoundTripCase{"quotes_and_backslashes", "v", RegistryType::Sz, "bmp\\qz6e7b.bmp \"x\" \\\\ \\x41"},
        RoundTripCase{"line_breaks", "v", RegistryType::Sz, "one\ntwo\r\nthree\n"},
        RoundTripCase{"largest_value", "v", RegistryType::Sz, std::string(RegistryFile::kMaxValueBytes, '\xAF')},
        RoundTripCase{"name_with_every_byte", AllBytes(), RegistryType::Sz, "x"},
        RoundTripCase{"empty_name", "", RegistryType::Dword, Dword(5)},
        RoundTripCase{"name_like_a_comment", "# not a comment", RegistryType::Dword, Dword(5)}),
    [](const auto& info) { return std::string(info.param.name); });

// Shows the exact file text. The header repeats the key path with backslashes doubled. Dword
// values are written as 8 uppercase hex digits. Sz lines carry the byte length and then the
// escaped text without its trailing zeros: "Path" holds 15 bytes, but its text ends at "c", and
// the length restores the two dropped zeros. A zero inside the text is written as \x00.
TEST_F(RegistryStore, FileFormat)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    ASSERT_EQ(key.SetValue("PacketBufferSize", RegistryType::Sz, std::string("20") + std::string(19, '\0')),
              kRegistryOk);
    ASSERT_EQ(key.SetDword("bcAddress", 0x7F0000FF), kRegistryOk);
    ASSERT_EQ(key.SetValue("Path", RegistryType::Sz, std::string("bmp\\a \"b\"\x01\xAF\0c\0\0", 15)), kRegistryOk);
    // Replacing a value with one of another type keeps its place, so PacketBufferSize stays on the
    // first value line.
    ASSERT_EQ(key.SetDword("PacketBufferSize", 3), kRegistryOk); // a new type in the same place
    EXPECT_EQ(ReadText(key.FilePath()),
              "# Pelagor registry key \"Software\\\\Korvath\\\\Pelagor\\\\Settings\"\n"
              "dword \"PacketBufferSize\" 0x00000003\n"
              "dword \"bcAddress\" 0x7F0000FF\n"
              "sz \"Path\" 15 \"bmp\\\\a \\\"b\\\"\\x01\\xAF\\x00c\"\n");
}

namespace {

// A file line placed between two good lines, and what value "v" must read as.
struct ParseCase {
    const char* name;
    std::string text;
    // What value "v" reads as; nullptr: missing.
    std::optional<RegistryValue> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegistryParse : public RegistryStore, public ::testing::WithParamInterface<ParseCase> {};

// Builds the expected Sz value from raw bytes.
RegistryValue Sz(std::string data)
{
    return RegistryValue{RegistryType::Sz, std::move(data)};
}

// Builds the expected Dword value from a number, in the 4-byte form Dword() gives.
RegistryValue Dw(uint32_t value)
{
    return RegistryValue{RegistryType::Dword, Dword(value)};
}

} // namespace

// Each text sits between two good lines, which must read whatever the middle holds.
TEST_P(RegistryParse, LineReadsAsValueOrMissing)
{
    const ParseCase& c = GetParam();
    const std::string file = KeyFile();
    fs::create_directories(fs::path(file).parent_path());
    // The case text goes between two newlines, so it can add lines of its own. "last" uses a
    // decimal number, which must also parse.
    std::ofstream(file, std::ios::binary) << "dword \"first\" 0x00000001\n" << c.text << "\ndword \"last\" 2\n";

    RegistryKey key;
    ASSERT_EQ(key.Open(root_, kSettings), kRegistryOk);
    RegistryValue value;
    // Asks with the largest allowed size, so a missing value is never confused with
    // kRegistryMoreData.
    const RegistryStatus status = key.QueryValue("v", RegistryFile::kMaxValueBytes, value);
    if (c.expected) {
        ASSERT_EQ(status, kRegistryOk);
        EXPECT_EQ(value.type, c.expected->type);
        EXPECT_EQ(value.data, c.expected->data);
    } else {
        EXPECT_EQ(status, kRegistryNotFound);
    }
    uint32_t number = 0;
    EXPECT_EQ(key.QueryDword("first", number), kRegistryOk);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(key.QueryDword("last", number), kRegistryOk);
    EXPECT_EQ(number, 2u);
}

// Accepted: hex or decimal numbers, extra blanks, a CR before the line end, and a length longer
// than the text (zeros pad it). When "v" appears twice, the later line wins even with a different
// case. Refused: numbers beyond 32 bits, malformed numbers, unknown or uppercase types, broken
// quotes or escapes, trailing junk, lengths over the limit, and comment lines. A refused line
// makes "v" read as missing.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryParse,
    ::testing::Values(
        ParseCase{"hex", "dword \"v\" 0xdeadBEEF", Dw(0xDEADBEEF)},
        ParseCase{"decimal", "dword \"v\" 4294967295", Dw(0xFFFFFFFF)},
        ParseCase{"blanks_and_tabs", "dword\t \"v\"   7  \t", Dw(7)},
        ParseCase{"windows_line_end", "dword \"v\" 7\r", Dw(7)},
        ParseCase{"padding_added", "sz \"v\" 5 \"ab\"", Sz(std::string("ab\0\0\0", 5))},
        ParseCase{"later_line_holds", "dword \"v\" 1\nsz \"V\" 1 \"x\"", Sz("x")},
        ParseCase{"decimal_too_large", "dword \"v\" 4294967296", std::nullopt},
        ParseCase{"hex_too_long", "dword \"v\" 0x100000000", std::nullopt},
        ParseCase{"bad_digit", "dword \"v\" 0x12G4", std::nullopt},
        ParseCase{"negative", "dword \"v\" -1", std::nullopt},
        ParseCase{"no_number", "dword \"v\"", std::nullopt},
        ParseCase{"bare_hex_prefix", "dword \"v\" 0x", std::nullopt},
        ParseCase{"unknown_type", "qword \"v\" 1", std::nullopt},
        ParseCase{"type_in_capitals", "DWORD \"v\" 1", std::nullopt},
        ParseCase{"unquoted_name", "dword v 1", std::nullopt},
        ParseCase{"unterminated_name", "dword \"v 1", std::nullopt},
        ParseCase{"unterminated_text", "sz \"v\" 4 \"ab", std::nullopt},
        ParseCase{"text_longer_than_length", "sz \"v\" 1 \"ab\"", std::nullopt},
        ParseCase{"length_over_limit", "sz \"v\" 1048577 \"\"", std::nullopt},
        ParseCase{"huge_length", "sz \"v\" 99999999999999999999 \"\"", std::nullopt},
        ParseCase{"bad_escape", "sz \"v\" 4 \"a\\q\"", std::nullopt},
        ParseCase{"short_hex_escape", "sz \"v\" 4 \"a\\x4\"", std::nullopt},
        ParseCase{"trailing_junk", "dword \"v\" 1 2", std::nullopt},
        ParseCase{"junk_after_text", "sz \"v\" 4 \"ab\"x", std::nullopt},
        ParseCase{"binary_junk", std::string("\x00\xFF\x7F\"v\"\x01 sz", 10), std::nullopt},
        ParseCase{"comment", "# dword \"v\" 1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A last line with no line end is treated as cut off and ignored, even though its prefix looks
// valid.
TEST_F(RegistryStore, CutLastLineIsDropped)
{
    const std::string file = KeyFile();
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << "dword \"first\" 0x00000001\ndword \"last\" 0x000000";

    RegistryKey key;
    // ReadWrite is needed for the SetDword below.
    ASSERT_EQ(key.Open(root_, kSettings, RegistryKey::Access::ReadWrite), kRegistryOk);
    uint32_t number = 0;
    EXPECT_EQ(key.QueryDword("first", number), kRegistryOk);
    EXPECT_EQ(key.QueryDword("last", number), kRegistryNotFound);
    // The next write leaves a whole file again.
    ASSERT_EQ(key.SetDword("next", 3), kRegistryOk);
    const std::string text = ReadText(file);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("last"), std::string::npos);
}

// If every line were expanded, 20000 lines times 1048576 bytes would be about 20 GB. The test
// passes only if building stops at the one value asked for. It also shows that 1048576 is the size
// kMaxValueBytes allows.
TEST_F(RegistryStore, ManyLongValuesAreNotExpandedWhenRead)
{
    // Each line claims a full megabyte of zeros; only the value asked for is built.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "sz \"v" + std::to_string(i) + "\" 1048576 \"\"\n";
    const std::string file = KeyFile();
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;

    RegistryKey key;
    ASSERT_EQ(key.Open(root_, kSettings), kRegistryOk);
    RegistryValue value;
    ASSERT_EQ(key.QueryValue("v19999", RegistryFile::kMaxValueBytes, value), kRegistryOk);
    EXPECT_EQ(value.data.size(), RegistryFile::kMaxValueBytes);
}

TEST_F(RegistryStore, WhatIsNoKeyFile)
{
    const std::string file = KeyFile();
    // Turns the key's file path into a directory.
    fs::create_directories(file); // a folder in place of the key's file
    RegistryKey key;
    EXPECT_EQ(key.Open(root_, kSettings), kRegistryNotFound);
    // Create must not turn the directory into a key, nor report success.
    EXPECT_NE(key.Create(root_, kSettings), kRegistryOk);
    EXPECT_FALSE(key.IsOpen());
    fs::remove(file);

    // A pipe must not stall the open.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(key.Open(root_, kSettings), kRegistryNotFound);
    // Five seconds bounds the open, so a hang shows up as a failure rather than a stuck run.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    fs::remove(file);

    // Larger than any key file of ours (sparse, so it costs no disk).
    { std::ofstream(file, std::ios::binary) << "dword \"v\" 1\n"; }
    // Extends the file to 16 MiB (16777216 bytes) plus one byte. The open must refuse it with
    // kRegistryCantRead rather than read it.
    fs::resize_file(file, (size_t{16} << 20) + 1);
    EXPECT_EQ(key.Open(root_, kSettings), kRegistryCantRead);
}

// After five writes only the key file itself remains, and it is readable and writable only by its
// owner.
TEST_F(RegistryStore, WritesLeaveNoTemporaryFile)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(key.SetDword("v" + std::to_string(i), i), kRegistryOk);
    // Only one entry may exist: no temporary file and no copy.
    EXPECT_EQ(FilesBelow(folder_.Path()), std::vector<std::string>{"registry/software/korvath/pelagor/settings.key"});
    struct stat status {};
    ASSERT_EQ(::stat(key.FilePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Settings kept elsewhere (a repository of the user's files) through a link of the user's own:
// a change goes to the linked file and the link stays.
TEST_F(RegistryStore, OwnLinkToAKeyFileIsWrittenThrough)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    ASSERT_EQ(key.SetDword("v", 1), kRegistryOk);
    const fs::path kept = folder_.Path() / "dotfiles/pelagor/settings.key";
    fs::create_directories(kept.parent_path());
    // Moves the key file into the user's folder and puts a link to it in its place.
    fs::rename(key.FilePath(), kept);
    fs::create_symlink(kept, key.FilePath());

    ASSERT_EQ(key.SetDword("v", 2), kRegistryOk);
    ASSERT_EQ(key.SetString("name", "linked"), kRegistryOk);
    EXPECT_TRUE(fs::is_symlink(key.FilePath())) << "the link stays";
    uint32_t value = 0;
    EXPECT_EQ(key.QueryDword("v", value), kRegistryOk);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(ReadText(kept.string()), "# Pelagor registry key \"Software\\\\Korvath\\\\Pelagor\\\\Settings\"\n"
                                      "dword \"v\" 0x00000002\n"
                                      "sz \"name\" 7 \"linked\"\n");
    // The write through the link must not leave a temporary file next to either the link or its
    // target.
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
}

// The same where the linked file lies in a folder the user may not write (a read-only copy of
// a repository, say): it cannot be replaced, so the change is written into it in place rather
// than lost. Root writes into any folder: an ordinary account makes the change.
TEST_F(RegistryStore, OwnLinkIntoAReadOnlyFolderIsWrittenInPlace)
{
    // An unprivileged uid; when the test runs as root, the folder is handed to this uid so that
    // uid can create files in it.
    constexpr uid_t kUser = 4242;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder_.Path().c_str(), kUser, kUser), 0);
    }
    const fs::path kept = folder_.Path() / "dotfiles/pelagor/settings.key";
    // Each check returns through Report, so a failure names the step that failed. The lambda runs
    // as kUser when the test runs as root.
    auto change = [&] {
        RegistryKey key;
        if (key.Create(root_, kSettings) != kRegistryOk || key.SetDword("v", 1) != kRegistryOk)
            return Report(false, "the key made");
        fs::create_directories(kept.parent_path());
        fs::rename(key.FilePath(), kept);
        fs::create_symlink(kept, key.FilePath());
        struct stat before {};
        // The inode recorded before the write tells an in-place write from a replacement.
        if (::stat(kept.c_str(), &before) != 0 || ::chmod(kept.parent_path().c_str(), 0555) != 0)
            return Report(false, "the folder made read-only");
        const RegistryStatus status = key.SetString("name", "kept");
        uint32_t value = 0;
        std::string name;
        struct stat after {};
        const std::string text = "# Pelagor registry key \"Software\\\\Korvath\\\\Pelagor\\\\Settings\"\n"
                                  "dword \"v\" 0x00000001\n"
                                  "sz \"name\" 5 \"kept\"\n";
        const bool read = key.QueryDword("v", value) == kRegistryOk && key.QueryString("name", name) == kRegistryOk;
        ::chmod(kept.parent_path().c_str(), 0755);
        return Report(status == kRegistryOk, "the change written: status " + std::to_string(status)) &&
               Report(read && value == 1 && name == "kept", "the values read back") &&
               Report(fs::is_symlink(key.FilePath()), "the link stays") &&
               Report(::stat(kept.c_str(), &after) == 0 && after.st_ino == before.st_ino, "written in place") &&
               Report(ReadText(kept.string()) == text, "the file's text") &&
               Report(!HasTemporaryFile(folder_.Path()), "no temporary file");
    };
    EXPECT_TRUE(root ? testsupport::OtherAccount(kUser).Act(change) : change());
}

// An identical value skips the write, so the inode stays the same. A real change gives a new
// inode, which shows that writes replace the file instead of editing it.
TEST_F(RegistryStore, UnchangedValueIsNotRewritten)
{
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    ASSERT_EQ(key.SetDword("v", 1), kRegistryOk);
    struct stat before {};
    ASSERT_EQ(::stat(key.FilePath().c_str(), &before), 0);
    ASSERT_EQ(key.SetDword("v", 1), kRegistryOk);
    struct stat after {};
    ASSERT_EQ(::stat(key.FilePath().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(key.SetDword("v", 2), kRegistryOk);
    ASSERT_EQ(::stat(key.FilePath().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
}

TEST_F(RegistryStore, FailedWritesAreReportedAndLeaveNothing)
{
    // A file where the key's folder belongs.
    folder_.Write("registry/software/korvath", "not a folder");
    RegistryKey key;
    EXPECT_EQ(key.Create(root_, kSettings), kRegistryPathNotFound);
    // The failed Create leaves the blocking file as the only entry, with no folder or temporary
    // file added.
    EXPECT_EQ(FilesBelow(folder_.Path()), std::vector<std::string>{"registry/software/korvath"});

    // The key's file taken away while the key is open: no value is written, none recreated.
    ASSERT_EQ(key.Create(root_, "Software\\Other"), kRegistryOk);
    fs::remove(key.FilePath());
    // A key whose file has vanished reports kRegistryKeyDeleted rather than creating the file
    // again.
    EXPECT_EQ(key.SetDword("v", 1), kRegistryKeyDeleted);
    EXPECT_FALSE(fs::exists(key.FilePath()));

    // A folder put in place of the file.
    ASSERT_EQ(key.Create(root_, "Software\\Third"), kRegistryOk);
    fs::remove(key.FilePath());
    fs::create_directory(key.FilePath());
    // Whatever the status, the directory must survive and no temporary file may remain.
    EXPECT_NE(key.SetDword("v", 1), kRegistryOk);
    EXPECT_TRUE(fs::is_directory(key.FilePath()));
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
}

TEST_F(RegistryStore, ReadOnlyFolderRefusesWritesAndKeepsTheOldFile)
{
    // Root ignores folder permissions, so the refusal below cannot happen for root.
    if (geteuid() == 0)
        GTEST_SKIP() << "this user writes into read-only folders";
    RegistryKey key;
    ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    ASSERT_EQ(key.SetDword("v", 1), kRegistryOk);
    const std::string before = ReadText(key.FilePath());
    const fs::path folder = fs::path(key.FilePath()).parent_path();
    // Read and search only: the key's folder takes no new files.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(key.SetDword("v", 2), kRegistryAccessDenied);
    // Full access is restored before the checks, so the fixture can clean up even if a check
    // fails.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(ReadText(key.FilePath()), before);
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
}

// The folder is XDG_CONFIG_HOME plus "/pelagor/registry/" when that variable is absolute, and
// otherwise HOME plus "/.config/pelagor/registry/".
TEST(RegistryCurrentUser, FolderFromTheEnvironment)
{
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "/home/u/cfg");
        EXPECT_EQ(RegistryRoot::CurrentUser().Folder(), "/home/u/cfg/pelagor/registry/");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
        ScopedEnvironment home("HOME", "/home/u");
        EXPECT_EQ(RegistryRoot::CurrentUser().Folder(), "/home/u/.config/pelagor/registry/");
    }
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home("HOME", nullptr);
        // With neither variable set, the folder is empty and no key path maps, so Open finds
        // nothing and Create has nowhere to go.
        const RegistryRoot nowhere = RegistryRoot::CurrentUser();
        EXPECT_EQ(nowhere.Folder(), "");
        EXPECT_FALSE(nowhere.KeyFile(kSettings));
        RegistryKey key;
        EXPECT_EQ(key.Open(nowhere, kSettings), kRegistryNotFound);
        EXPECT_EQ(key.Create(nowhere, kSettings), kRegistryPathNotFound);
    }
}

TEST_F(RegistryStore, CreateMakesTheConfigurationFolder)
{
    // Points the configuration folder at a path whose parents do not exist yet.
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder_ / "not/yet").c_str());
    RegistryKey key;
    ASSERT_EQ(key.Create(RegistryRoot::CurrentUser(), kSettings), kRegistryOk);
    // Create made every missing folder, from the configuration folder down to the key's own.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "not/yet/pelagor/registry/software/korvath/pelagor/settings.key"));
}

// Two writers share one key through separate RegistryKey objects, while a reader keeps checking a
// value neither writer touches. No write may be lost, and the key must never look missing or
// partly written.
TEST_F(RegistryStore, ConcurrentWritersLoseNothingAndReadersAlwaysFindTheKey)
{
    constexpr int kWrites = 40;
    {
        RegistryKey key;
        ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
        ASSERT_EQ(key.SetString("seed", "kept"), kRegistryOk);
    }
    std::atomic<bool> writing{true};
    std::atomic<int> failedReads{0};
    auto writer = [&](const std::string& prefix) {
        RegistryKey key;
        if (key.Create(root_, kSettings) != kRegistryOk)
            return;
        for (int i = 0; i < kWrites; ++i) {
            EXPECT_EQ(key.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i)), kRegistryOk);
            // Both writers also keep overwriting one shared value, so the writes really do
            // compete.
            EXPECT_EQ(key.SetString("shared", prefix + std::to_string(i)), kRegistryOk);
        }
    };
    std::thread reader([&] {
        RegistryKey key;
        if (key.Open(root_, kSettings) != kRegistryOk) {
            ++failedReads;
            return;
        }
        std::string text;
        while (writing.load()) {
            if (key.QueryString("seed", text) != kRegistryOk || text != "kept")
                ++failedReads;
        }
    });
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    // Cleared only after both writers have finished, so the reader covers the whole writing
    // period.
    writing = false;
    reader.join();
    EXPECT_EQ(failedReads.load(), 0);

    RegistryKey key;
    ASSERT_EQ(key.Open(root_, kSettings), kRegistryOk);
    std::vector<std::string> names;
    ASSERT_EQ(key.QueryValueNames(names), kRegistryOk);
    // seed and shared plus 40 names from each writer: 2 + 80 = 82.
    EXPECT_EQ(names.size(), 2u + 2u * kWrites);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kWrites; ++i) {
            uint32_t value = 0;
            EXPECT_EQ(key.QueryDword(prefix + std::to_string(i), value), kRegistryOk) << prefix << i;
            EXPECT_EQ(value, static_cast<uint32_t>(i));
        }
    }
    std::string shared;
    ASSERT_EQ(key.QueryString("shared", shared), kRegistryOk);
    // Whichever writer finished last, its final write, number 39, must be the one kept.
    EXPECT_TRUE(shared == "a" + std::to_string(kWrites - 1) || shared == "b" + std::to_string(kWrites - 1)) << shared;
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
}

// The same kind of check across two processes, which cannot share anything in memory.
TEST_F(RegistryStore, WritersInTwoProcessesLoseNothing)
{
    constexpr int kWrites = 30;
    {
        RegistryKey key;
        ASSERT_EQ(key.Create(root_, kSettings), kRegistryOk);
    }
    std::vector<pid_t> children;
    for (const char* prefix : {"p", "q"}) {
        // Each child gets a copy of the fixture and writes its own 30 names.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegistryKey key;
            // ReadWrite is needed because Open defaults to read-only.
            bool ok = key.Open(root_, kSettings, RegistryKey::Access::ReadWrite) == kRegistryOk;
            for (int i = 0; ok && i < kWrites; ++i)
                ok = key.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i)) == kRegistryOk;
            // _exit ends the child without unwinding or exit handlers, so the child's copy of the
            // fixture is not destroyed and the exit status is the only result.
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryKey key;
    ASSERT_EQ(key.Open(root_, kSettings), kRegistryOk);
    std::vector<std::string> names;
    ASSERT_EQ(key.QueryValueNames(names), kRegistryOk);
    // 2 times 30 = 60 names: each child's writes survive the other's.
    EXPECT_EQ(names.size(), 2u * kWrites);
}
