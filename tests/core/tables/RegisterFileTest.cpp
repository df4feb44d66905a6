// Register files written by RegisterFileWriter and read back by TabRadioSettings, in a
// temporary folder: the written form, names with the file's special characters, refused rows
// and failing writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/tables/RegisterFileWriter.h"
#include "core/tables/TabRadioSettings.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/Watchdog.h"

using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

std::string Nul()
{
    return std::string(1, '\0');
}

TAB_RADIO_SETTINGS_REC Row(const std::string& name, uint32_t address, uint32_t value)
{
    TAB_RADIO_SETTINGS_REC row{};
    std::memcpy(row.REGNAME, name.data(), std::min(name.size(), sizeof row.REGNAME));
    row.REGADDRESS = address;
    row.REGVALUE = value;
    return row;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Printable(const std::string& text)
{
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            shown += hex;
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

class RegisterFile : public ::testing::Test {
protected:
    // Writes rows to name in the folder and reads them back; the read must succeed.
    std::vector<TAB_RADIO_SETTINGS_REC> RoundTrip(const std::vector<TAB_RADIO_SETTINGS_REC>& rows,
                                                  const std::string& name = "set.prs")
    {
        std::string error;
        EXPECT_EQ(RegisterFileWriter::Write(folder / name, rows, &error), 1) << error;
        TabRadioSettings table(folder.Path().string(), name);
        const int read = table.Read();
        const char* reason = table.GetError();
        EXPECT_EQ(read, 1) << (reason != nullptr ? reason : "") << "\n" << Printable(ReadBytes(folder / name));
        return table.Rows();
    }

    TempFolder folder;
    platform::MessageBoxRecorder boxes;
};

TEST_F(RegisterFile, WritesOneLinePerRegisterWithNamesPaddedToTheLongest)
{
    const std::vector<TAB_RADIO_SETTINGS_REC> rows = {Row("FSCTRL1", 0xDF07, 0x08), Row("CHANNR", 0x0A, 0x00),
                                                      Row("X", 0x12345 & 0xFFFF, 0xFF)};
    std::string error;
    ASSERT_EQ(RegisterFileWriter::Write(folder / "a.prs", rows, &error), 1) << error;
    EXPECT_EQ(ReadBytes(folder / "a.prs"), "FSCTRL1|0xDF07|0x08\r\n"
                                           "CHANNR |0x000A|0x00\r\n"
                                           "X      |0x2345|0xFF\r\n");

    // The example line of the format: the longest name has eight characters.
    std::string text;
    ASSERT_TRUE(RegisterFileWriter::Format({Row("FSCTRL1", 0xDF07, 0x08), Row("FREQ_EST", 0xDF0C, 0)}, &text, &error));
    EXPECT_EQ(text, "FSCTRL1 |0xDF07|0x08\r\nFREQ_EST|0xDF0C|0x00\r\n");

    const std::vector<TAB_RADIO_SETTINGS_REC> back = RoundTrip(rows);
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(back[i].REGNAME, rows[i].REGNAME);
        EXPECT_EQ(back[i].REGADDRESS, rows[i].REGADDRESS);
        EXPECT_EQ(back[i].REGVALUE, rows[i].REGVALUE);
        EXPECT_STREQ(back[i].REGDESCRIPTION, "");
    }

    // No rows: an empty file, which reads as an empty set.
    ASSERT_EQ(RegisterFileWriter::Write(folder / "empty.prs", {}, &error), 1);
    EXPECT_EQ(ReadBytes(folder / "empty.prs"), "");
}

// Names that hold the characters the line grammar gives a meaning to must read back unchanged.
TEST_F(RegisterFile, NamesWithTheFilesSpecialCharactersReadBackUnchanged)
{
    const std::vector<std::string> names = {
        "",       " ",         "   ",       "  lead",  "trail ",   "trail\t",  "\tlead",  "a  b",
        "a|b",    "|",         "||",        "|lead",   "trail|",   "\\",       "\\\\",    "a\\b",
        "\\|",    "\\n",       "a\\nb",     "n",       "\n",       "x\ny",     "\n\n",    "\r",
        "a\rb",   "trail\r",   "\r\n",      "#",       "#comment", "a#",       "$!",      "$!RF_DEVICE=QZ3A5C",
        "$",      "$x",        "!$",        "\x01",    "a\x1F",    "\x7F",     "\xFF\xA0", " | \\ \n ",
        "19 characters long",  "\\ \\ \\ \\ \\ \\ \\ \\ \\ ",
    };
    std::vector<TAB_RADIO_SETTINGS_REC> rows;
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back(Row(names[i], static_cast<uint32_t>(i), static_cast<uint32_t>(i)));
    const std::vector<TAB_RADIO_SETTINGS_REC> back = RoundTrip(rows);
    ASSERT_EQ(back.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::string(back[i].REGNAME), names[i])
            << Printable(names[i]) << " read as " << Printable(back[i].REGNAME) << " from "
            << Printable(RegisterFileWriter::EscapeName(names[i]));
        EXPECT_EQ(back[i].REGADDRESS, i);
        EXPECT_EQ(back[i].REGVALUE, i);
    }
}

// Every byte a name can hold, alone, first, last and inside, and the longest names with it.
TEST_F(RegisterFile, EveryByteOfANameReadsBackUnchanged)
{
    std::vector<std::string> names;
    for (int b = 0x01; b <= 0xFF; ++b) {
        const std::string c(1, static_cast<char>(b));
        names.insert(names.end(), {c, c + "A", "A" + c, "A" + c + "A", c + c + c, std::string(18, 'R') + c,
                                   c + std::string(18, 'R')});
    }
    std::vector<TAB_RADIO_SETTINGS_REC> rows;
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back(Row(names[i], static_cast<uint32_t>(i & 0xFFFF), static_cast<uint32_t>(i & 0xFF)));
    const std::vector<TAB_RADIO_SETTINGS_REC> back = RoundTrip(rows);
    ASSERT_EQ(back.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::string(back[i].REGNAME), names[i])
            << Printable(names[i]) << " read as " << Printable(back[i].REGNAME);
        EXPECT_EQ(back[i].REGADDRESS, i & 0xFFFF);
        EXPECT_EQ(back[i].REGVALUE, i & 0xFF);
    }
}

TEST_F(RegisterFile, RowsThatNoRegisterFileCanHoldAreRefusedBeforeTheFileIsTouched)
{
    TAB_RADIO_SETTINGS_REC unterminated = Row("", 1, 1);
    std::memset(unterminated.REGNAME, 'N', sizeof unterminated.REGNAME);
    const struct {
        TAB_RADIO_SETTINGS_REC row;
        std::string reason;
    } cases[] = {
        {Row("PKTLEN", 0x06, 0x100), "Register PKTLEN: the value 0x100 does not fit into a register byte (0x00 - 0xFF)."},
        {Row("PKTLEN", 0x06, 0xFFFFFFFF),
         "Register PKTLEN: the value 0xFFFFFFFF does not fit into a register byte (0x00 - 0xFF)."},
        {Row("FREQ", 0x10000, 0x01), "Register FREQ: the address 0x10000 does not fit into 16 bits (0x0000 - 0xFFFF)."},
        {unterminated, "Register name NNNNNNNNNNNNNNNNNNN is longer than 19 characters."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegisterFileWriter::CheckRow(c.row), c.reason);
        const std::string path = folder / "kept.prs";
        std::ofstream(path, std::ios::binary) << "OLD|0x0001|0x01\n";
        std::string error;
        EXPECT_EQ(RegisterFileWriter::Write(path, {Row("A", 1, 1), c.row}, &error), 0);
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(ReadBytes(path), "OLD|0x0001|0x01\n");
    }
    EXPECT_EQ(RegisterFileWriter::CheckRow(Row("CHANNR", 0xFFFF, 0xFF)), "");
}

TEST_F(RegisterFile, FailedOpensAndWritesAreReportedWithTheSystemsText)
{
    const std::vector<TAB_RADIO_SETTINGS_REC> rows = {Row("FSCTRL1", 0xDF07, 0x08)};
    std::string error;
    // Each names the file, as a message without it leaves the user guessing.
    EXPECT_EQ(RegisterFileWriter::Write(folder / "missing/set.prs", rows, &error), 0);
    EXPECT_EQ(error, "Could not open file: " + folder / "missing/set.prs" + ": " + std::strerror(ENOENT));

    EXPECT_EQ(RegisterFileWriter::Write(folder.Path().string(), rows, &error), 0);
    EXPECT_EQ(error, "Could not open file: " + folder.Path().string() + ": " + std::strerror(EISDIR));

    ASSERT_TRUE(std::filesystem::exists("/dev/full"));
    EXPECT_EQ(RegisterFileWriter::Write("/dev/full", rows, &error), 0);
    EXPECT_EQ(error, std::string("Can't write to file: /dev/full: ") + std::strerror(ENOSPC));

    // A path written with '\' between folder names.
    std::filesystem::create_directories(folder.Path() / "sub");
    ASSERT_EQ(RegisterFileWriter::Write(folder.Path().string() + "\\sub\\set.prs", rows, &error), 1) << error;
    EXPECT_EQ(ReadBytes(folder / "sub/set.prs"), "FSCTRL1|0xDF07|0x08\r\n");
}

// A write that fails half-way keeps the file that was there, byte for byte, and leaves no
// temporary file: on a full file system, and at the file-size limit.
TEST_F(RegisterFile, AFailedWriteKeepsTheOldFile)
{
    std::vector<TAB_RADIO_SETTINGS_REC> rows;
    for (uint32_t i = 0; i < 400; ++i)
        rows.push_back(Row("REGISTER" + std::to_string(i), i, i & 0xFF));
    const std::string old = "FSCTRL1|0xDF07|0x08\r\nCHANNR |0x000A|0x05\r\n";

    // A file system with no room left beyond the old file: the old file's own block, freed by
    // truncating it, would have taken the first 4096 bytes.
    testsupport::SmallTmpfs disk(64 * 1024);
    const bool mounted = disk.Mounted();
    if (mounted) {
        const fs::path full = disk.Folder();
        const std::string path = (full / "my.prs").string();
        std::ofstream(path, std::ios::binary) << old;
        {
            std::ofstream filler(full / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), block.size()))
                filler.flush();
        }
        std::string error;
        EXPECT_EQ(RegisterFileWriter::Write(path, rows, &error), 0) << "written on a full file system";
        EXPECT_EQ(error, "Can't write to file: " + path + ": " + std::strerror(ENOSPC));
        EXPECT_EQ(ReadBytes(path), old) << "old file changed";
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(full))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"filler", "my.prs"})) << "a temporary file was left";
    }

    const std::string path = folder.Write("limit/my.prs", old);
    std::string error;
    int written;
    {
        testsupport::FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Active());
        written = RegisterFileWriter::Write(path, rows, &error);
    }
    EXPECT_EQ(written, 0);
    EXPECT_EQ(error, "Can't write to file: " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "limit"), fs::directory_iterator()), 1);
    if (!mounted)
        GTEST_SKIP() << "no file system could be mounted here: only the file-size limit was tried";
}

// The "$!RF_DEVICE=" line goes first when the set is meant for one device type, and reads back.
TEST_F(RegisterFile, TheDeviceLineIsWrittenWhenGivenAndReadsBack)
{
    const std::vector<TAB_RADIO_SETTINGS_REC> rows = {Row("FSCTRL1", 0xDF07, 0x08), Row("CHANNR", 0x0A, 0x05)};
    const struct {
        std::string device;
        std::string text;
    } cases[] = {
        {"QZ3A5C", "$!RF_DEVICE=QZ3A5C\r\nFSCTRL1|0xDF07|0x08\r\nCHANNR |0x000A|0x05\r\n"},
        {"", "FSCTRL1|0xDF07|0x08\r\nCHANNR |0x000A|0x05\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        std::string error;
        ASSERT_EQ(RegisterFileWriter::Write(folder / "set.prs", rows, &error, c.device), 1) << error;
        EXPECT_EQ(ReadBytes(folder / "set.prs"), c.text);
        TabRadioSettings table(folder.Path().string(), "set.prs");
        ASSERT_EQ(table.Read(), 1);
        EXPECT_EQ(table.GetRfDevice(), c.device);
        EXPECT_EQ(table.Count(), 2);
    }
}

// A file of more registers than a set can hold is read up to the limit and no further: what
// the reader holds or reads never grows with the file.
TEST_F(RegisterFile, ReadingStopsAtTheFirstRowBeyondTheLimit)
{
    constexpr size_t kKeep = 32761;
    const struct {
        const char* label;
        size_t rows;
        std::string tail; // lines after the rows that are no registers
        size_t held;
        bool more;
    } cases[] = {
        {"below the limit", 1000, "", 1000, false},
        {"at the limit", kKeep, "# end\n\n   \n$!RF_DEVICE=QZ3A5C\n", kKeep, false},
        {"one beyond", kKeep + 1, "", kKeep, true},
        // What follows the first row beyond is not read: its NUL line is not found.
        {"beyond, then no text", kKeep + 10, "R|0x01|" + Nul() + Nul() + "\n", kKeep, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            std::ofstream out(folder / "big.prs", std::ios::binary);
            for (size_t i = 0; i < c.rows; ++i) {
                out << "R|0x0001|0x01\r\n";
                if (i == kKeep - 2)
                    out << "# a comment between the rows\r\n\r\n";
            }
            out << c.tail;
        }
        TabRadioSettings table(folder.Path().string(), "big.prs");
        EXPECT_EQ(table.Read(kKeep), 1);
        EXPECT_EQ(table.Rows().size(), c.held);
        EXPECT_LE(table.Rows().capacity(), 2 * kKeep);
        EXPECT_EQ(table.MoreRows(), c.more);
    }
}

// A file that is no register file is refused as soon as that is known, with the reason: a size
// no register file has (before a byte is read, however large and sparse it is), a NUL byte,
// a line far longer than the format's. Lines within the bounds read as before.
TEST_F(RegisterFile, FilesBeyondTheBoundsAreRefusedWhenThatIsKnown)
{
    const std::string longLine(PelagorTable::kMaxLineLength - 20, 'd');
    const struct {
        const char* label;
        std::string text;  // the file's bytes, or empty for a sparse file of sparseSize bytes
        uint64_t sparseSize;
        int read;
        std::string error; // "%s" stands for the path
        size_t rows;
    } cases[] = {
        {"sparse, 8 GiB", "", uint64_t{8} << 30, 0,
         "Not able to open table: %s\nthe file is larger than 67108864 bytes.", 0},
        {"sparse, one byte too many", "", PelagorTable::kMaxFileSize + 1, 0,
         "Not able to open table: %s\nthe file is larger than 67108864 bytes.", 0},
        {"NUL bytes only", std::string(4096, '\0'), 0, 0,
         "Error reading table in.prs.\nInvalid value on line 1\nthe line holds a NUL character.", 0},
        {"a NUL inside a line", "A|0x01|0x02\nB|0x03|0x" + Nul() + "04\nC|0x05|0x06\n", 0, 0,
         "Error reading table in.prs.\nInvalid value on line 2\nthe line holds a NUL character.", 1},
        {"a NUL first on a line", "A|0x01|0x02\n" + Nul() + "# no comment\n", 0, 0,
         "Error reading table in.prs.\nInvalid value on line 2\nthe line holds a NUL character.", 1},
        {"a line far too long", "A|0x01|0x02\nB|0x03|0x04|" + std::string(1u << 20, 'x') + "\n", 0, 0,
         "Error reading table in.prs.\nInvalid value on line 2\nthe line is longer than 4096 characters.", 1},
        {"a long description", "A|0x01|0x02|" + longLine + "\r\nB|0x03|0x04\n", 0, 1, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder / "in.prs";
        fs::remove(path);
        if (c.text.empty()) {
            std::ofstream(path, std::ios::binary).close();
            fs::resize_file(path, c.sparseSize);
        } else {
            folder.Write("in.prs", c.text);
        }
        testsupport::Watchdog watchdog(c.label, std::chrono::seconds(60));
        TabRadioSettings table(folder.Path().string(), "in.prs");
        EXPECT_EQ(table.Read(32761), c.read);
        const char* error = table.GetError();
        std::string expected = c.error;
        if (const size_t at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, path);
        EXPECT_EQ(std::string(error != nullptr ? error : ""), expected.substr(0, PelagorTable::kErrorSize - 1));
        EXPECT_EQ(table.Rows().size(), c.rows);
    }
}

// A FIFO in the place of a register file is refused at once, for reading and for writing.
TEST_F(RegisterFile, AFifoIsRefusedWithoutWaiting)
{
    const std::string fifo = folder / "pipe.prs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testsupport::Watchdog watchdog("a FIFO as a register file", std::chrono::seconds(20));
    TabRadioSettings table(folder.Path().string(), "pipe.prs");
    EXPECT_EQ(table.Read(), 0);
    const char* reason = table.GetError();
    EXPECT_EQ(std::string(reason != nullptr ? reason : ""),
              "Not able to open table: " + fifo + "\nIs a named pipe (FIFO), not a file");
    std::string error;
    EXPECT_EQ(RegisterFileWriter::Write(fifo, {Row("A", 1, 1)}, &error), 0);
    EXPECT_EQ(error, "Could not open file: " + fifo + ": Is a named pipe (FIFO), not a file");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A link that another user planted in a shared sticky folder is not written through.
TEST_F(RegisterFile, AnotherUsersLinkInASharedFolderIsNotFollowed)
{
    const std::string victim = folder.Write("home/notes.txt", "the victim's notes\n");
    const fs::path shared = testsupport::MakeSharedFolder(folder.Path(), "tmp");
    const std::string link = (shared / "my.prs").string();
    if (const std::string need = testsupport::OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's link: " << need;
    ASSERT_TRUE(testsupport::PlantLinkAsOtherUser(link, victim));
    std::string error;
    EXPECT_EQ(RegisterFileWriter::Write(link, {Row("A", 1, 1)}, &error), 0);
    EXPECT_EQ(error, "Could not open file: " + link + " is another user's link in a shared folder: it is not followed");
    EXPECT_EQ(ReadBytes(victim), "the victim's notes\n");
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
