// The register panel on register files in a temporary folder and on the shipped protocol
// folders: loading and refusing files, the forced registers, the channel and value edits, the
// device checks, the set handed out at start, writing files and the file dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/host/CPelagorSettings.h"
#include "core/tables/TabDefRadioFile.h"
#include "core/tables/TabRadioSettings.h"
#include "gui/ControlId.h"
#include "gui/FileDialog.h"
#include "gui/GuiPlatform.h"
#include "gui/MessageBeep.h"
#include "gui/panels/CRadioSettingsPnl.h"
#include "gui/views/CListCtrlEx.h"
#include "gui/views/HelpTip.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

// The program folder with a trailing slash, so file names and "../Protocols/..." can be appended
// directly; relative plug-in paths in the default-file cases are expected to resolve against it.
const std::string kProgramFolder = PELAGOR_TEST_PROGRAM_DIR "/";
// The shipped protocol folder; the tests that load default files use its Generic, Fennet and
// Tolvane subfolders and their shipped .prs files.
const std::string kProtocols = PELAGOR_TEST_PROTOCOLS_DIR;

// Appended to every refusal of a register file: bad lines, too many registers, oversized,
// NUL-filled and FIFO files. The two leading newlines separate it from the reader's own text.
const std::string kFormatTail = "\n\nInvalid format in file with register settings.\nExample: \"FSCTRL1 |0xDF07|0x08\"";
// Expected whenever channel text is refused, both for text typed into the channel edit and for a
// stored channel read back when a new panel opens.
const std::string kInvalidChannel =
    "Invalid value. The channel number should be in the range 0 - 255, or in hex notation 0x00 - 0xFF.";
// Expected when a start asks for a chip other than the one the held set was loaded for, and no
// default file for that chip replaces the set.
const std::string kDeviceChanged =
    "The selected RF device has changed, but the register settings are unchanged!\nAs a consequence you might not be "
    "able to capture packets as expected.";

// One register row as the tests compare it. The name is empty when the row is built from the
// handed-out address/value list, so Pairs and AsPairs output compare with the defaulted equality.
struct Reg {
    std::string name;
    uint32_t address;
    uint32_t value;
    // Compares name, address and value. A name kept escaped or padded therefore fails a row match
    // even when address and value agree.
    bool operator==(const Reg& other) const = default;
};

// Lets gtest print a Reg in failure messages. For example {"CHANNR", 0x0A, 0x14} prints as
// {CHANNR, 0xa, 0x14}; std::dec restores the stream's base for whatever follows.
std::ostream& operator<<(std::ostream& out, const Reg& r)
{
    return out << '{' << r.name << ", 0x" << std::hex << r.address << ", 0x" << r.value << std::dec << '}';
}

// Reads a whole file in binary mode so CR LF endings survive and written files compare byte for
// byte. A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the file list the panel is expected to show for a folder: the stems of its .prs entries,
// sorted without regard to case. Names equal without case are ordered by their exact bytes, so the
// order is fixed.
std::vector<std::string> ShippedRegisterFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".prs")
            names.push_back(e.path().stem().string());
    // Lower-cases copies for the main comparison. Only names that are equal when lower-cased fall
    // back to the case-sensitive order, which puts "B" before "b".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = a, lb = b;
        std::transform(la.begin(), la.end(), la.begin(), ::tolower);
        std::transform(lb.begin(), lb.end(), lb.begin(), ::tolower);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

// Gives each test fresh stored settings, a scripted file dialog, recorded message boxes and a
// temporary folder. The panel itself exists only after Open, and a test may call Open again to
// stand for the next start.
class RegisterPanel : public ::testing::Test {
protected:
    // Tests also call SetUp directly between cases to start again from empty settings and no last
    // dialog folder.
    void SetUp() override
    {
        std::error_code ignored;
        // Deletes the stored settings under XDG_CONFIG_HOME, so StoredPath and StoredChip show
        // only what this test saved. The error_code overload keeps an absent folder from throwing.
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "pelagor", ignored);
        // The program tree is the parent of the program folder. The dialog tests check that a save
        // never starts inside it.
        SetProgramTree(kProgramFolder + "..");
        // Clears the remembered dialog folder, so a dialog's start folder depends on this test
        // alone.
        SetLastDialogFolder("");
        // Records every dialog request and answers from the front of the queue. With the queue
        // empty it answers an empty string, which the panel treats as a cancel: nothing is written
        // and no message appears.
        SetFileDialogHandler([this](const FileDialogRequest& request) {
            requests.push_back(request);
            if (answers.empty())
                return std::string();
            std::string answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }

    // Destroys the panel while the dialog handler, which captures this fixture, is still
    // installed. Only then is the handler removed and the events still pending processed.
    void TearDown() override
    {
        panel.reset();
        SetFileDialogHandler(nullptr);
        QCoreApplication::processEvents();
    }

    // Replaces any earlier panel and sets the program folder before the first show. It then waits
    // until the window is exposed, because grabs and key clicks need a visible window. Each call
    // builds a panel that reads the stored settings anew.
    CRadioSettingsPnl& Open()
    {
        panel = std::make_unique<CRadioSettingsPnl>(nullptr);
        panel->SetProgramFolder(kProgramFolder);
        panel->resize(980, 160);
        panel->show();
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    // Writes a register file into the temporary folder and loads it into the panel.
    int Load(const std::string& name, const std::string& text, const std::string& sub = "regs")
    {
        // Write returns the file's full path. FillRegisterFileList lists that file's folder and
        // returns the file's position in it, and LoadRegisterFile loads that position, returning 1
        // or 0. The sub argument lets a test switch the listed folder.
        const std::string path = folder.Write(sub + "/" + name, text);
        const int position = panel->FillRegisterFileList(path);
        return panel->LoadRegisterFile(position);
    }

    // The panel's held set as name/address/value rows, in the panel's order.
    std::vector<Reg> Rows() const
    {
        std::vector<Reg> rows;
        for (const TAB_RADIO_SETTINGS_REC& r : panel->Registers().Rows())
            rows.push_back({r.REGNAME, r.REGADDRESS, r.REGVALUE});
        return rows;
    }

    // The list as handed out: {address, value} per row.
    std::vector<Reg> Pairs() const
    {
        std::vector<Reg> pairs;
        // The handed-out list is flat: address, value, address, value. Count counts ints, not
        // rows. With Count 4, pairs are taken at i = 0 and i = 2, and the i + 1 < Count test keeps
        // a trailing odd int out.
        const int* list = panel->Registers().List();
        for (int i = 0; i + 1 < panel->Registers().Count(); i += 2)
            pairs.push_back({"", static_cast<uint32_t>(list[i]), static_cast<uint32_t>(list[i + 1])});
        return pairs;
    }
    // Drops the names so expected rows can be compared with Pairs, which carries no names.
    static std::vector<Reg> AsPairs(std::vector<Reg> rows)
    {
        for (Reg& r : rows)
            r.name.clear();
        return rows;
    }

    // Starts from 0xEE so an output left unset is not mistaken for channel 0. GetChannel must also
    // report success.
    int Channel() const
    {
        uint8_t channel = 0xEE;
        EXPECT_EQ(panel->GetChannel(&channel), 1);
        return channel;
    }

    // The texts of the recorded message boxes in the order they were raised; icons are checked
    // separately where they matter.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& r : boxes)
            texts.push_back(r.text);
        return texts;
    }

    // Finds a child control by its id, reporting the id when it is absent.
    template <typename T>
    T* Control(int id) const
    {
        T* control = FindControl<T>(panel.get(), id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Loads a fresh settings object from storage. What is compared is therefore what the panel
    // saved, not what the panel holds.
    static std::string Stored(std::string (*read)(const CPelagorSettings&))
    {
        CPelagorSettings settings;
        settings.Load();
        return read(settings);
    }
    // The stored register file path, as the next start would read it.
    static std::string StoredPath()
    {
        return Stored([](const CPelagorSettings& s) { return s.PathRegisterFile.str(); });
    }
    // The stored chip, which records the chip a set was loaded for; it is not the current device's
    // chip.
    static uint32_t StoredChip()
    {
        CPelagorSettings settings;
        settings.Load();
        return settings.ChipType;
    }

    // Every message box the panel raises. The platform answers each with the default for its
    // buttons, so no box waits for input. This member is declared before platform so the lambda's
    // capture is valid once it is called.
    std::vector<platform::MessageBoxRequest> boxes;
    GuiPlatform platform{[this](const platform::MessageBoxRequest& request) {
        boxes.push_back(request);
        return platform::DefaultAnswer(request.buttons);
    }};
    // Every file dialog request in order. Tests check their kind, filter, default extension,
    // overwrite prompt and start folder.
    std::vector<FileDialogRequest> requests;
    // Queued dialog answers, one taken per dialog. An answer pushed and not used carries over into
    // the next dialog.
    std::deque<std::string> answers;
    // The temporary folder. Its / operator yields a path string that tests compare directly with
    // panel paths.
    TempFolder folder;
    // Declared last, so it is destroyed before the folder, the dialog queues and the platform it
    // reports to.
    std::unique_ptr<CRadioSettingsPnl> panel;
};

// ---------------------------------------------------------------- register files

struct FileCase {
    // Shown by SCOPED_TRACE so a failing case can be identified.
    const char* label;
    std::string text;
    // The rows a good file gives, unescaped and in file order.
    std::vector<Reg> rows;  // empty with a refusal
    // The value of the register named exactly CHANNR, or 0 when the file has none; CHANNR2 does
    // not count.
    int channel;
    // Taken from a "$!RF_DEVICE=" line; empty when the file has none.
    std::string device;
    // The single message a refusal raises, with kFormatTail included.
    std::string refusal;    // the message; empty for a good file
};

// Each case loads its file after a good file in another folder. A good file replaces the rows,
// channel, device and path. A refused file leaves all of them, and the stored path, as the
// previous file set them.
TEST_F(RegisterPanel, RegisterFilesGiveTheirRowsChannelAndDeviceOrAreRefusedWithThePreviousSetKept)
{
    const std::vector<FileCase> cases = {
        {"padded example", "FSCTRL1 |0xDF07|0x08\nCHANNR  |0x000A|0x14|Channel number\n",
         {{"FSCTRL1", 0xDF07, 0x08}, {"CHANNR", 0x0A, 0x14}}, 20, "", ""},
        {"device line, CR LF", "$!RF_DEVICE=QZ3A02\r\nCHANNR |0x000A|0x1A\r\n", {{"CHANNR", 0x0A, 0x1A}}, 26,
         "QZ3A02", ""},
        {"no channel register", "# only a comment\nSYNC1|0x04|0xD3|Sync word\n", {{"SYNC1", 0x04, 0xD3}}, 0, "",
         ""},
        {"a name holding CHANNR is no channel", "CHANNR2|0x0A|0x07\n", {{"CHANNR2", 0x0A, 0x07}}, 0, "", ""},
        {"largest values", "CHANNR|0xFFFF|0xFF\n", {{"CHANNR", 0xFFFF, 0xFF}}, 255, "", ""},
        {"escaped name", "a\\|b\\\\|0x01|0x02\n\\#x|0x03|0x04\n", {{"a|b\\", 1, 2}, {"#x", 3, 4}}, 0, "", ""},
        {"empty file", "", {}, 0, "", ""},
        {"blank lines", "\nA|0x01|0x02\n   \r\n\t\nB|0x03|0x04\n\n", {{"A", 1, 2}, {"B", 3, 4}}, 0, "", ""},
        {"value beyond a byte", "A|0x0001|0x100\n", {}, 0, "",
         "Register A: the value 0x100 does not fit into a register byte (0x00 - 0xFF)." + kFormatTail},
        {"value of four hex characters", "A|0x0001|xFFF\n", {}, 0, "",
         "Register A: the value 0xFFF does not fit into a register byte (0x00 - 0xFF)." + kFormatTail},
        {"address beyond 16 bits", "OK|0x0001|0x01\nA|0x12345|0x01\n", {}, 0, "",
         "Register A: the address 0x12345 does not fit into 16 bits (0x0000 - 0xFFFF)." + kFormatTail},
        {"address without x", "A|1F|0x01\n", {}, 0, "",
         "Error reading table case.prs.\nInvalid value on line 1\nNot able to convert Hex value in field: REGADDRESS" +
             kFormatTail},
        {"missing value", "# c\nA|0x01|0x02\nB|0x01\n", {}, 0, "",
         "Error reading table case.prs.\nInvalid value on line 3\nNot able to convert Hex value in field: REGVALUE" +
             kFormatTail},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.label);
        Open();
        // The previous file sits in its own folder and has device QZ6F1C and channel 5. A refusal
        // is therefore visible as these values surviving.
        ASSERT_EQ(Load("previous.prs", "$!RF_DEVICE=QZ6F1C\nPREV|0x0001|0x02\nCHANNR|0x000A|0x05\n", "prev"), 1);
        // The path in effect before the case file, which a refusal must leave both current and
        // stored.
        const std::string previousPath = panel->CurrentRegisterFile();
        // Drops any message of the previous load, so only the case file's messages are counted.
        boxes.clear();
        const int loaded = Load("case.prs", c.text);
        if (c.refusal.empty()) {
            EXPECT_EQ(loaded, 1);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(Rows(), c.rows);
            // The handed-out list holds the same registers as the rows, in the same order.
            EXPECT_EQ(Pairs(), AsPairs(c.rows));
            EXPECT_EQ(Channel(), c.channel);
            // The channel edit shows the channel in decimal, whatever notation the file used.
            EXPECT_EQ(Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId)->text().toStdString(),
                      std::to_string(c.channel));
            EXPECT_EQ(panel->FileDeviceType(), c.device);
            // A good file becomes the current file under its full path in the case folder.
            EXPECT_EQ(panel->CurrentRegisterFile(), folder / "regs/case.prs");
            // The visible list has one row per held register; an empty file leaves it empty.
            EXPECT_EQ(panel->RegisterList()->GetRowCount(), static_cast<int>(c.rows.size()));
        } else {
            EXPECT_EQ(loaded, 0);
            // A refusal raises exactly one box, with the exclamation icon.
            EXPECT_EQ(Texts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(boxes.at(0).icon, platform::MessageIcon::Exclamation);
            EXPECT_EQ(Rows(), (std::vector<Reg>{{"PREV", 1, 2}, {"CHANNR", 0x0A, 5}}));
            EXPECT_EQ(Channel(), 5);
            EXPECT_EQ(panel->FileDeviceType(), "QZ6F1C");
            EXPECT_EQ(panel->CurrentRegisterFile(), previousPath);
            // A failed load is never stored, so the next start still opens the previous file.
            EXPECT_EQ(StoredPath(), previousPath);
            // A row reads name, TAB, value as 0x with two upper-case hex digits.
            EXPECT_EQ(panel->RegisterList()->GetRowText(0), "PREV\t0x02");
        }
        // Each case starts on a new panel. Stored settings are kept, though, and the previous file
        // is reloaded explicitly.
        panel.reset();
    }
}

// The list cuts cells at TABs and draws a cell that starts with '%' as a bar: a file's names
// are shown as text, and held unchanged.
TEST_F(RegisterPanel, NamesAreShownAsTextInTheRegisterList)
{
    // A name starting with '%' and a name holding a TAB would otherwise be drawn as a bar or split
    // into two cells.
    Open();
    // Both names are accepted by the reader as they stand.
    ASSERT_EQ(Load("names.prs", "%50|0x01|0x02\nA\tB|0x03|0x04\n"), 1);
    EXPECT_EQ(Rows(), (std::vector<Reg>{{"%50", 1, 2}, {"A\tB", 3, 4}}));
    // The list shows a space before the '%', so the cell is drawn as text, not as a bar.
    EXPECT_EQ(panel->RegisterList()->GetRowText(0), " %50\t0x02");
    // The TAB inside a name is shown as a space, while the held name keeps its TAB.
    EXPECT_EQ(panel->RegisterList()->GetRowText(1), "A B\t0x04");
}

// Fills a set exactly to kMaxRows, then adds one row more.
TEST_F(RegisterPanel, AFileWithMoreRowsThanTheCountOfIntsCanCountIsRefused)
{
    Open();
    std::string text;
    // kMaxRows identical rows. Duplicate names and addresses are kept as separate rows.
    for (size_t i = 0; i < RegisterSet::kMaxRows; ++i)
        text += "R|0x0001|0x01\n";
    ASSERT_EQ(Load("largest.prs", text), 1);
    // Two ints per row, so the count is 2 * kMaxRows.
    EXPECT_EQ(panel->Registers().Count(), 2 * RegisterSet::kMaxRows);
    const int* list = nullptr;
    uint16_t count = 0;
    // The full count is handed out through a uint16_t, so 2 * kMaxRows must fit in it.
    ASSERT_EQ(panel->GetRegisterSettings(panel->RegisterChip(), &list, &count), 1);
    EXPECT_EQ(count, 2 * RegisterSet::kMaxRows);

    // One row beyond the limit refuses the whole file, and the set of kMaxRows rows stays.
    EXPECT_EQ(Load("too_many.prs", text + "R|0x0001|0x01\n"), 0);
    // The reading stops at the register a set cannot hold: what follows it is not counted.
    EXPECT_EQ(Texts(), std::vector<std::string>{"The file holds more than 32761 registers; a register set holds at "
                                                "most 32761." + kFormatTail});
    // The held count is still the full earlier set's.
    EXPECT_EQ(panel->Registers().Count(), 2 * RegisterSet::kMaxRows);
}

// A file that does not load must not become the file of the next start, nor its chip.
TEST_F(RegisterPanel, AFailedLoadKeepsTheChipAndPathOfTheSetInEffect)
{
    // The chip in force when a file loads becomes the set's chip and is stored beside the path.
    Open();
    // Device set before the load, so the good file is loaded for chip 0x3A5C.
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A5C"), 1);
    ASSERT_EQ(Load("good.prs", "PKT_CFG1|0x0027|0x05\n"), 1);
    const std::string good = folder / "regs/good.prs";
    EXPECT_EQ(panel->RegisterChip(), 0x3A5C);
    EXPECT_EQ(StoredPath(), good);
    EXPECT_EQ(StoredChip(), 0x3A5Cu);

    // The device changes to QZ3A02, but the broken file that follows must not move the set's chip.
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A02"), 1);
    // An address without "0x" cannot be converted, so the load fails.
    EXPECT_EQ(Load("broken.prs", "PKTCTRL1|7|0x04\n"), 0);
    // The set's chip, the current file and both stored values stay those of good.prs.
    EXPECT_EQ(panel->RegisterChip(), 0x3A5C);
    EXPECT_EQ(panel->CurrentRegisterFile(), good);
    EXPECT_EQ(StoredPath(), good);
    EXPECT_EQ(StoredChip(), 0x3A5Cu);

    // The start on the new chip is told that the set is still the old chip's.
    boxes.clear();
    const int* list = nullptr;
    uint16_t count = 0;
    // No default file for this chip is known here, so the start keeps the old set, returns 1 and
    // warns.
    EXPECT_EQ(panel->GetRegisterSettings(0x3A02, &list, &count), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{kDeviceChanged});
}

// Covers how FillRegisterFileList treats paths whose folder has no register files, and how it
// finds a listed file.
TEST_F(RegisterPanel, AFolderWithoutRegisterFilesLeavesTheListAndItsFolderTogether)
{
    Open();
    ASSERT_EQ(Load("a.prs", "A|0x01|0x02\n"), 1);
    folder.Write("other/readme.txt", "not a register file");
    // A directory named like a register file is not a file, and readme.txt lacks the extension, so
    // "other" holds none.
    fs::create_directories(folder.Path() / "other/dir.prs");
    // A folder without register files returns 0 and leaves both the listed folder and its list as
    // they were.
    EXPECT_EQ(panel->FillRegisterFileList(folder / "other/b.prs"), 0);
    EXPECT_EQ(panel->RegisterFolder(), folder / "regs");
    EXPECT_EQ(panel->ListedFiles(), std::vector<std::string>{"a"});
    // A path that does not exist changes nothing either.
    EXPECT_EQ(panel->FillRegisterFileList(folder / "missing"), 0);
    EXPECT_EQ(panel->RegisterFolder(), folder / "regs");

    // A folder with files replaces both; the entry of the path is found with either separator.
    folder.Write("other/c.prs", "C|0x01|0x02\n");
    folder.Write("other/B.prs", "B|0x01|0x02\n");
    folder.Write("other/a.prs", "A|0x01|0x02\n");
    // Backslashes are read as separators. c is third of a, B, c, so its position is 2.
    EXPECT_EQ(panel->FillRegisterFileList(folder.Path().string() + "\\other\\c.prs"), 2);
    EXPECT_EQ(panel->RegisterFolder(), folder / "other");
    // Listed without regard to case, as ShippedRegisterFiles orders them.
    EXPECT_EQ(panel->ListedFiles(), (std::vector<std::string>{"a", "B", "c"}));
    auto* list = Control<QListWidget>(CRadioSettingsPnl::kFileListId);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text().toStdString(), "B");
    // The folder itself names no entry, so the returned position is 0.
    EXPECT_EQ(panel->FillRegisterFileList(folder / "other"), 0);

    // Enter on the file list loads the entry, as a double-click does.
    list->setCurrentRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(panel->CurrentRegisterFile(), folder / "other/B.prs");
    EXPECT_EQ(Rows(), (std::vector<Reg>{{"B", 1, 2}}));
}

// ---------------------------------------------------------------- forced registers

struct ForcedCase {
    // Set before the load, since the forced registers depend on the device's chip.
    const char* device;
    std::string text;
    // The rows held after loading: file rows changed in place, then any forced registers the file
    // lacked.
    std::vector<Reg> rows;
};

// Forced registers are matched by address, not name, as the row named X at 0x27 shows. For QZ3A5C,
// QZ3A5D and QZ3A5F, 0x30 is ORed into 0x27 and 0x29 (0x05 gives 0x35, 0x00 gives 0x30), and
// missing ones are appended as 0x35 and 0x3F. For QZ3A02, QZ3A0V and QZ3A3V, 0x04 is ORed into
// 0x07 and 0x08 and 0x0C into 0x17 (0x30 gives 0x3C), and missing ones are appended as 0x04, 0x04
// and 0x3C. QZ6F1C and QZ3B90 keep the file's values.
TEST_F(RegisterPanel, ForcedRegistersAreOredInOrAppendedForTheirChipFamilies)
{
    const std::vector<ForcedCase> cases = {
        {"QZ3A5C", "SYNC3|0x0004|0x93\nRFEND_CFG1|0x0029|0x00\n",
         {{"SYNC3", 0x04, 0x93}, {"RFEND_CFG1", 0x29, 0x30}, {"PKT_CFG1", 0x27, 0x35}}},
        {"QZ3A5C", "PKT_CFG1|0x0027|0x05\nRFEND_CFG1|0x0029|0x3F\n",
         {{"PKT_CFG1", 0x27, 0x35}, {"RFEND_CFG1", 0x29, 0x3F}}},
        {"QZ3A5D", "", {{"PKT_CFG1", 0x27, 0x35}, {"RFEND_CFG1", 0x29, 0x3F}}},
        {"QZ3A5F", "X|0x0027|0x00\n", {{"X", 0x27, 0x30}, {"RFEND_CFG1", 0x29, 0x3F}}},
        {"QZ3A02", "PKTCTRL1|0x0007|0x00\nPKTCTRL0|0x0008|0x01\nMCSM1|0x0017|0x30\n",
         {{"PKTCTRL1", 0x07, 0x04}, {"PKTCTRL0", 0x08, 0x05}, {"MCSM1", 0x17, 0x3C}}},
        {"QZ3A0V", "CHANNR|0x000A|0x03\n",
         {{"CHANNR", 0x0A, 0x03}, {"PKTCTRL1", 0x07, 0x04}, {"PKTCTRL0", 0x08, 0x04}, {"MCSM1", 0x17, 0x3C}}},
        {"QZ3A3V", "MCSM1|0x0017|0x03\n", {{"MCSM1", 0x17, 0x0F}, {"PKTCTRL1", 0x07, 0x04}, {"PKTCTRL0", 0x08, 0x04}}},
        {"QZ6F1C", "PKTCTRL1|0x0007|0x00\n", {{"PKTCTRL1", 0x07, 0x00}}},
        {"QZ3B90", "PKT_CFG1|0x0027|0x05\n", {{"PKT_CFG1", 0x27, 0x05}}},
    };
    for (const ForcedCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + ": " + c.text);
        Open();
        // Device set before the load, so the forcing of its family applies.
        ASSERT_EQ(panel->SetRfDeviceType(c.device), 1);
        ASSERT_EQ(Load("forced.prs", c.text), 1);
        EXPECT_EQ(Rows(), c.rows);
        const int* list = nullptr;
        uint16_t count = 0;
        // Asked for the device's own chip, so no warning and no switch of file.
        ASSERT_EQ(panel->GetRegisterSettings(panel->DeviceChip(), &list, &count), 1);
        ASSERT_EQ(count, 2 * c.rows.size());
        // The pointer handed out is the set's own storage, not a copy of it.
        EXPECT_EQ(list, panel->Registers().List());
        EXPECT_EQ(Pairs(), AsPairs(c.rows));
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(panel->RegisterList()->GetRowText(static_cast<int>(i)),
                      c.rows[i].name + "\t" + platform::FormatText("0x%2.2X", c.rows[i].value));
        // Forcing registers raises no message.
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        panel.reset();
    }
}

// ---------------------------------------------------------------- writing

TEST_F(RegisterPanel, WriteToFilePadsTheFilesNamesButNotThePanelsAndReadsBackTheSame)
{
    // QZ3A02 family, so three forced registers are appended and are then written with the file's
    // rows.
    Open();
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A02"), 1);
    // A description field, an unpadded address "0x0A", a one-digit value and an escaped '|' in a
    // name.
    ASSERT_EQ(Load("in.prs", "FSCTRL1|0xDF07|0x08|Frequency\nCHANNR|0x0A|0x05\nA\\|B|0x1|0x2\n"), 1);
    fs::create_directories(folder.Path() / "out");
    // The dialog's answer, taken by the click below.
    answers.push_back(folder / "out/saved.prs");
    Control<QPushButton>(CRadioSettingsPnl::kWriteId)->click();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogKind::Save);
    EXPECT_EQ(requests[0].filter, "Pelagor Radio setting files (*.prs);;All files (*)");
    EXPECT_EQ(requests[0].defaultExtension, "prs");
    // The panel's save dialog is asked not to prompt before overwriting.
    EXPECT_FALSE(requests[0].confirmOverwrite);
    // Starts in the register folder, which lies outside the program tree.
    EXPECT_EQ(requests[0].startFolder, folder / "regs");
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    // Names are padded to the longest, 8 for PKTCTRL1, with escapes kept ("A\|B" is four
    // characters, padded to eight). Addresses get four hex digits and values two. Lines end in CR
    // LF, descriptions are dropped and the forced rows follow the file's own.
    EXPECT_EQ(ReadBytes(folder / "out/saved.prs"), "FSCTRL1 |0xDF07|0x08\r\n"
                                                    "CHANNR  |0x000A|0x05\r\n"
                                                    "A\\|B    |0x0001|0x02\r\n"
                                                    "PKTCTRL1|0x0007|0x04\r\n"
                                                    "PKTCTRL0|0x0008|0x04\r\n"
                                                    "MCSM1   |0x0017|0x3C\r\n");
    // The held names are the file's names, so the channel register is still known as such.
    const std::vector<Reg> held = Rows();
    // Padding is written to the file only; the held name stays "CHANNR", so the channel register
    // is still recognised.
    EXPECT_EQ(held.at(1).name, "CHANNR");
    // Held unescaped, escaped again only when written.
    EXPECT_EQ(held.at(2).name, "A|B");
    EXPECT_EQ(panel->RegisterList()->GetRowText(1), "CHANNR\t0x05");
    // A second save of the same set must give the same bytes, showing that the first save changed
    // nothing held.
    answers.push_back(folder / "out/again.prs");
    panel->SaveRegisterFile();
    EXPECT_EQ(ReadBytes(folder / "out/again.prs"), ReadBytes(folder / "out/saved.prs"));

    // Read back: the same registers (the forced ones are now the file's own), the channel.
    EXPECT_EQ(panel->ListedFiles(), std::vector<std::string>{"in"}); // the list is not refreshed
    // Reading back gives the held rows exactly, now with no forcing needed, and channel 5.
    ASSERT_EQ(panel->LoadRegisterFile(panel->FillRegisterFileList(folder / "out/saved.prs")), 1);
    EXPECT_EQ(Rows(), held);
    EXPECT_EQ(Channel(), 5);
}

// Each case is one save attempt with its own dialog answer.
TEST_F(RegisterPanel, WriteFailuresAreReportedAndACancelWritesNothing)
{
    Open();
    ASSERT_EQ(Load("in.prs", "FSCTRL1|0xDF07|0x08\n"), 1);
    // An empty answer is a cancel: no message. /dev/full opens but fails on write with ENOSPC. A
    // missing folder fails on open with ENOENT. Each message ends in strerror's text for its
    // errno.
    const struct {
        std::string answer;
        std::vector<std::string> texts;
    } cases[] = {
        {"", {}},
        {"/dev/full", {std::string("Can't write to file: /dev/full: ") + std::strerror(ENOSPC)}},
        {folder / "missing/out.prs",
         {"Could not open file: " + folder / "missing/out.prs" + ": " + std::strerror(ENOENT)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        boxes.clear();
        answers.push_back(c.answer);
        panel->SaveRegisterFile();
        EXPECT_EQ(Texts(), c.texts);
        for (const platform::MessageBoxRequest& r : boxes)
            EXPECT_EQ(r.icon, platform::MessageIcon::Exclamation);
    }
    // A failed open does not create the missing folder.
    EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
}

// A save never starts in the program tree; the open dialog starts in the register folder.
TEST_F(RegisterPanel, DialogsStartOutsideTheProgramTreeForSaves)
{
    Open();
    // Loading the shipped defaults makes the register folder the shipped Generic folder, inside
    // the program tree.
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", "", "QZ3A5C"), 1);
    ASSERT_EQ(panel->RegisterFolder(), kProtocols + "/Generic");
    // An open dialog may start in the program tree, here in the register folder.
    panel->OnBrowse();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, FileDialogKind::Open);
    EXPECT_EQ(requests[0].startFolder, kProtocols + "/Generic");
    EXPECT_EQ(requests[0].filter, "Pelagor Radio setting files (*.prs);;All files (*)");

    // No answer is queued, so this save is cancelled; its start folder is home, because the
    // register folder lies in the program tree.
    panel->SaveRegisterFile();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(IsInProgramTree(requests[1].startFolder)) << requests[1].startFolder;
    EXPECT_EQ(requests[1].startFolder, QDir::homePath().toStdString());

    // After a save elsewhere, that folder is where the next save starts.
    answers.push_back(folder / "saved.prs");
    panel->SaveRegisterFile();
    panel->SaveRegisterFile();
    ASSERT_EQ(requests.size(), 4u);
    // Request index 3 is the fourth dialog, the cancelled save after the write.
    EXPECT_EQ(requests[3].startFolder, folder.Path().string());
    // A folder that is gone gives way to the last one used, then to the home folder.
    fs::create_directories(folder.Path() / "regs");
    // The remembered folder is now the temporary folder, set by the save, and it stands in for the
    // missing one.
    EXPECT_EQ(DialogStartFolder(FileDialogKind::Open, folder / "gone"), folder.Path().string());
    // Backslash separators name the same folder and are returned with '/'.
    EXPECT_EQ(DialogStartFolder(FileDialogKind::Open, folder.Path().string() + "\\regs"), folder / "regs");
    SetLastDialogFolder(folder / "gone");
    // Both the requested folder and the remembered one are gone, so the home folder is used.
    EXPECT_EQ(DialogStartFolder(FileDialogKind::Open, ""), QDir::homePath().toStdString());
    SetLastDialogFolder(kProtocols);
    // An open may start in the program tree, but a save may not.
    EXPECT_EQ(DialogStartFolder(FileDialogKind::Open, ""), kProtocols);
    EXPECT_EQ(DialogStartFolder(FileDialogKind::Save, ""), QDir::homePath().toStdString());
    // ".." parts are resolved before the tree is checked.
    EXPECT_TRUE(IsInProgramTree(kProtocols + "/Generic/../Generic"));
    EXPECT_TRUE(IsInProgramTree(kProgramFolder + ".."));
    EXPECT_FALSE(IsInProgramTree(folder.Path().string()));
    // Each description|patterns pair becomes one Qt filter: ';' becomes a space, "*.*" becomes
    // "*", and entries are joined with ";;".
    EXPECT_EQ(QtFileFilter("Text (*.x)|*.x;*.y|All files (*.*)|*.*||"), "Text (*.x *.y);;All files (*)");
}

// ---------------------------------------------------------------- browsing

TEST_F(RegisterPanel, BrowseListsTheChosenFilesFolderAndLoadsIt)
{
    // Two files in a folder not yet listed; only b has a device line and a channel register.
    Open();
    folder.Write("picked/a.prs", "A|0x01|0x02\n");
    folder.Write("picked/b.prs", "$!RF_DEVICE=QZ3A5C\nB|0x03|0x04\nCHANNR|0x0A|0x0B\n");
    answers.push_back(folder / "picked/b.prs");
    // Browse lists the chosen file's folder, selects it and loads it in one step.
    Control<QPushButton>(CRadioSettingsPnl::kBrowseId)->click();
    EXPECT_EQ(panel->ListedFiles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Control<QListWidget>(CRadioSettingsPnl::kFileListId)->currentRow(), 1);
    EXPECT_EQ(Rows(), (std::vector<Reg>{{"B", 3, 4}, {"CHANNR", 0x0A, 0x0B}}));
    // CHANNR 0x0B gives channel 11.
    EXPECT_EQ(Channel(), 11);
    // The browsed file becomes the stored path too.
    EXPECT_EQ(StoredPath(), folder / "picked/b.prs");
    EXPECT_EQ(Texts(), std::vector<std::string>{});

    // A chosen file that is no listed register file changes nothing.
    folder.Write("picked/notes.txt", "A|0x01|0x02\n");
    answers.push_back(folder / "picked/notes.txt");
    // A chosen file the listing does not include gets one beep and no message box.
    const int beeps = MessageBeepCount();
    panel->OnBrowse();
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    // The notes file is not loaded, and b stays current.
    EXPECT_EQ(panel->CurrentRegisterFile(), folder / "picked/b.prs");

    // A broken file chosen: the message, and the stored path stays the good one.
    folder.Write("picked/c.prs", "C|0x01\n");
    answers.push_back(folder / "picked/c.prs");
    // A listed but broken file raises its one message, and the stored path stays on b.
    panel->OnBrowse();
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(StoredPath(), folder / "picked/b.prs");
}

TEST_F(RegisterPanel, BrowseStopsWhenTheCurrentDirectoryIsGone)
{
    Open();
    // The working folder is saved so it can be restored before anything is checked.
    const fs::path before = fs::current_path();
    const fs::path gone = folder.Path() / "gone";
    fs::create_directories(gone);
    // Enters a folder and then removes it, so the current directory can no longer be retrieved.
    ASSERT_EQ(chdir(gone.c_str()), 0);
    fs::remove(gone);
    panel->OnBrowse();
    // Restored before the checks, so a failing check cannot leave the test in a removed folder.
    ASSERT_EQ(chdir(before.c_str()), 0);
    // Browse gives up before any dialog is shown, with a single message.
    EXPECT_EQ(requests.size(), 0u);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not able to retrieve current working directory.\r\nNot able to save file."});
}

// ---------------------------------------------------------------- channel and value edits

TEST_F(RegisterPanel, TheChannelEditTakesDecimalAndHexAndPutsThePreviousChannelBackOnBadText)
{
    Open();
    auto* edit = Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId);
    // Four characters fit "0x1A" and "255" but nothing longer.
    EXPECT_EQ(edit->maxLength(), 4);
    // TakeChannelChanged returns the changed flag and clears it; construction leaves it set.
    EXPECT_EQ(panel->TakeChannelChanged(), 1); // set after construction
    // Accepted text is decimal 0 to 255, or hex with a lower-case "0x". Refused text (too large, a
    // bad digit, a sign, "0X", a leading space) puts back the previous channel, 7, and raises the
    // message. Empty text and a bare "0x" pass quietly with the channel unchanged.
    const struct {
        const char* text;
        int channel;        // afterwards
        const char* shown;  // the edit's text afterwards
        bool refused;
        bool changed;
    } cases[] = {
        {"0x1A", 26, "0x1A", false, true}, {"26", 26, "26", false, true},   {"255", 255, "255", false, true},
        {"0", 0, "0", false, true},        {"0xFF", 255, "0xFF", false, true}, {"0x0", 0, "0x0", false, true},
        {"256", 7, "7", true, false},      {"abc", 7, "7", true, false},     {"1a", 7, "7", true, false},
        {"0x1G", 7, "7", true, false},     {"-1", 7, "7", true, false},      {"0XA", 7, "7", true, false},
        {" 0x1", 7, "7", true, false},
        // Passed through while typing over a number: no channel yet, and no complaint.
        {"", 7, "", false, false},         {"0x", 7, "0x", false, false},
    };
    // Sets "7" with signals blocked, so the edit is not validated by the setText itself. It then
    // validates explicitly to make 7 the channel, and clears the flag and the boxes.
    const auto reset = [&] {
        {
            const QSignalBlocker quiet(edit);
            edit->setText(QStringLiteral("7"));
        }
        panel->ValidateChannel();
        ASSERT_EQ(Channel(), 7);
        panel->TakeChannelChanged();
        boxes.clear();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        reset();
        // Signals are live here, so the change is validated as it happens.
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(Channel(), c.channel);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        EXPECT_EQ(Texts(), c.refused ? std::vector<std::string>{kInvalidChannel} : std::vector<std::string>{});
        EXPECT_EQ(panel->TakeChannelChanged(), c.changed ? 1 : 0);
        // A second take reads 0, showing the flag was cleared by the first.
        EXPECT_EQ(panel->TakeChannelChanged(), 0);
    }

    // Typed key by key, as the user does.
    reset();
    edit->selectAll();
    // Each key is validated in turn: "0", "0x", "0x1" and "0x1A" all pass.
    QTest::keyClicks(edit, QStringLiteral("0x1A"));
    EXPECT_EQ(Channel(), 26);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    reset();
    edit->selectAll();
    // "2" and "25" are accepted, "256" is refused, so the edit falls back to 25, the last accepted
    // channel.
    QTest::keyClicks(edit, QStringLiteral("256"));
    EXPECT_EQ(Channel(), 25);
    EXPECT_EQ(edit->text().toStdString(), "25");
    EXPECT_EQ(Texts(), std::vector<std::string>{kInvalidChannel});
    EXPECT_EQ(panel->TakeChannelChanged(), 0);

    // Stored on close, and checked again at the next start.
    {
        const QSignalBlocker quiet(edit);
        edit->setText(QStringLiteral("0x1A"));
    }
    panel->SaveChannel();
    // A new panel reads the stored channel, 26.
    Open();
    EXPECT_EQ(Channel(), 26);
    CPelagorSettings settings;
    settings.Load();
    // Stores text that is no channel, so the next start must refuse it.
    settings.strChannel = "abc";
    ASSERT_EQ(settings.Save(), 0);
    boxes.clear();
    Open();
    // The stored text is refused at start and the channel becomes 0, not the previous one.
    EXPECT_EQ(Texts(), std::vector<std::string>{kInvalidChannel});
    EXPECT_EQ(Channel(), 0);
    EXPECT_EQ(Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId)->text().toStdString(), "0");
}

TEST_F(RegisterPanel, ApplySetsTheSelectedRegisterAndRefusesValuesBeyondAByte)
{
    Open();
    // The fourth field of a line is the register's description, shown when the register is
    // selected.
    ASSERT_EQ(Load("in.prs", "FSCTRL1|0xDF07|0x08|Frequency synthesizer\nCHANNR|0x000A|0x05|Channel number\n"), 1);
    auto* name = Control<QLineEdit>(CRadioSettingsPnl::kNameEditId);
    auto* value = Control<QLineEdit>(CRadioSettingsPnl::kValueEditId);
    auto* description = Control<QPlainTextEdit>(CRadioSettingsPnl::kDescriptionId);
    auto* apply = Control<QPushButton>(CRadioSettingsPnl::kApplyId);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(description->isReadOnly());

    // Nothing selected yet: nothing to apply.
    value->setText(QStringLiteral("0x01"));
    apply->click();
    EXPECT_EQ(Rows()[0].value, 0x08u);

    // Enter on the register list selects, as a double-click does.
    CListCtrlEx* list = panel->RegisterList();
    list->SelectRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(name->text().toStdString(), "CHANNR");
    // The value edit shows the held value as 0x with two digits.
    EXPECT_EQ(value->text().toStdString(), "0x05");
    EXPECT_EQ(description->toPlainText().toStdString(), "Channel number");

    // Cases run in order on CHANNR. A refused value leaves the last accepted one, 0x02 from "0X2".
    const struct {
        const char* text;
        uint32_t value; // held after Apply
        bool refused;
    } cases[] = {
        {"0x1F", 0x1F, false}, {"0xff", 0xFF, false},  {"0x000001", 0x01, false}, {"0X2", 0x02, false},
        {"0x100", 0x02, true}, {"0x10001", 0x02, true}, {"12", 0x02, true},        {"0x", 0x02, true},
        {"zz", 0x02, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        value->setText(QString::fromLatin1(c.text));
        apply->click();
        EXPECT_EQ(Rows()[1].value, c.value);
        EXPECT_EQ(Pairs()[1].value, c.value);
        if (c.refused) {
            EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Invalid register value: ") + c.text +
                                                        "\nA register holds one byte: 0x00 - 0xFF."});
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            // After an Apply the row shows the value text as typed, so "0xff" stays lower case.
            EXPECT_EQ(list->GetRowText(1), std::string("CHANNR\t") + c.text);
            // Applying to CHANNR moves the channel and its edit, which shows decimal.
            EXPECT_EQ(Channel(), static_cast<int>(c.value));
            EXPECT_EQ(Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId)->text().toStdString(),
                      std::to_string(c.value));
        }
    }

    // Another register: the channel stays; an empty value edit applies nothing.
    list->SelectRow(0);
    // SelectRegister takes the list's selected row, here FSCTRL1.
    panel->SelectRegister();
    EXPECT_EQ(description->toPlainText().toStdString(), "Frequency synthesizer");
    value->setText(QStringLiteral("0x44"));
    apply->click();
    EXPECT_EQ(Rows()[0].value, 0x44u);
    // A register other than CHANNR leaves the channel at 2.
    EXPECT_EQ(Channel(), 2);
    // An empty value edit makes Apply a no-op.
    value->clear();
    apply->click();
    EXPECT_EQ(Rows()[0].value, 0x44u);

    // A new file clears the edits and the current register.
    ASSERT_EQ(Load("next.prs", "N|0x01|0x02\n"), 1);
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(value->text().isEmpty());
    value->setText(QStringLiteral("0x03"));
    apply->click();
    EXPECT_EQ(Rows()[0].value, 0x02u);
}

// A loaded file leaves no register selected, as the name and value edits are empty: a row
// that looked selected would invite an Apply that has no register to act on.
TEST_F(RegisterPanel, ALoadedFileShowsNoRegisterSelected)
{
    Open();
    std::string text;
    // Forty rows, enough that row 30 scrolls the list. Addresses run "0x10" to "0x49".
    for (int i = 0; i < 40; ++i)
        text += "REG" + std::to_string(i) + "|0x" + std::to_string(10 + i) + "|0x01\n";
    CListCtrlEx* list = panel->RegisterList();
    auto* name = Control<QLineEdit>(CRadioSettingsPnl::kNameEditId);
    auto* value = Control<QLineEdit>(CRadioSettingsPnl::kValueEditId);
    // How many pixels of the list are painted in colour.
    const auto pixels = [list](QRgb colour) {
        const QImage image = list->viewport()->grab().toImage();
        int count = 0;
        for (int y = CListCtrlEx::kHeaderHeight; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) | 0xFF000000u) == colour ? 1 : 0;
        return count;
    };

    // A register chosen in the first file shows the selection's colour.
    ASSERT_EQ(Load("first.prs", text), 1);
    list->SelectRow(30);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(name->text().toStdString(), "REG30");
    QApplication::processEvents();
    // The viewport y of row 30's band. For instance, with row 25 first on screen and rows 20
    // pixels high, the sample is at 5 * 20 + kHeaderHeight + 1.
    const int band = (30 - list->GetFirstRow()) * list->GetRowHeight() + CListCtrlEx::kHeaderHeight + 1;
    // Sampled 3 pixels from the right edge, inside the highlight and clear of the row's text.
    const QRgb selection = list->viewport()->grab().toImage().pixel(list->viewport()->width() - 3, band) | 0xFF000000u;
    ASSERT_GT(pixels(selection), 0);
    // The list is scrolled, so the loads below also check that the view returns to the first row.
    ASSERT_GT(list->GetFirstRow(), 0);

    const struct {
        const char* name;
        std::function<int()> load;
        // The first file's first register is 0x01; third.prs's is 0x02.
        uint32_t firstValue; // of the first register, which an Apply must leave alone
    } loads[] = {
        {"another_file", [&] { return Load("second.prs", text); }, 0x01},
        {"the_same_file_again",
         [&] { return panel->LoadRegisterFile(panel->FillRegisterFileList(folder / "regs/second.prs")); }, 0x01},
        {"a_file_of_another_folder", [&] { return Load("third.prs", "A|0x01|0x02\nB|0x03|0x04\n", "other"); }, 0x02},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.name);
        // Each load follows the previous iteration's selection of row 1, so there is always a
        // selection to clear.
        ASSERT_EQ(l.load(), 1);
        QApplication::processEvents();
        // No current row, the view back at the top, empty edits, and no pixel of the selection
        // colour.
        EXPECT_EQ(list->GetCurSel(), -1);
        EXPECT_EQ(list->GetFirstRow(), 0);
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_TRUE(value->text().isEmpty());
        EXPECT_EQ(pixels(selection), 0) << "a row looks selected";
        SaveScreen(panel.get(), std::string("register_panel_after_") + l.name);
        // Nothing is chosen, so Apply changes nothing until a register is.
        value->setText(QStringLiteral("0x7F"));
        Control<QPushButton>(CRadioSettingsPnl::kApplyId)->click();
        // Apply with a value but no register leaves the first register as loaded.
        EXPECT_EQ(Rows()[0].value, l.firstValue);
        value->clear();
        // A register chosen now is the one shown.
        list->SelectRow(1);
        // Choosing a row again fills the name and paints the selection, so the earlier zero count
        // came from the clear.
        panel->SelectRegister();
        EXPECT_EQ(name->text().toStdString(), Rows()[1].name);
        EXPECT_GT(pixels(selection), 0);
    }
}

// ---------------------------------------------------------------- device type

TEST_F(RegisterPanel, TheDeviceTypeGivesTheChipAndWhetherTheChannelCanBeTyped)
{
    // Each case sets the device and checks the chip it yields and whether the channel edit is
    // enabled.
    Open();
    auto* edit = Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId);
    const struct {
        const char* device;
        uint16_t chip;
        bool channelEdit;
    } cases[] = {
        {"QZ3A5C", 0x3A5C, false}, {"QZ3A5D", 0x3A5D, false}, {"QZ3A5F", 0x3A5F, false}, {"QZ3B90", 0x3B90, false},
        {"QZ3B91", 0x3B91, false}, {"QZ3B92", 0x3B92, false}, {"QZ3B93", 0x3B93, false}, {"QZ3BC6", 0x3BC6, false},
        {"QZ3A02", 0x3A02, true},  {"QZ3A0V", 0x3A0B, true},  {"QZ3A3V", 0x3A0C, true},  {"QZ6F1C", 0x6F1C, true},
        {"QZ3B94", 0x3B94, true},  {"QZE61", 0x0E61, true},   {"Board QZ3A5E x", 0x3A5E, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        EXPECT_EQ(panel->SetRfDeviceType(c.device), 1);
        EXPECT_EQ(panel->DeviceChip(), c.chip);
        EXPECT_EQ(edit->isEnabled(), c.channelEdit);
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    // Text giving no chip is refused with its own message and returns 0.
    for (const char* bad : {"abc", "QZ", "QZzz", ""}) {
        boxes.clear();
        EXPECT_EQ(panel->SetRfDeviceType(bad), 0);
        EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Invalid RF device type: ") + bad});
        // The chip stays 0x3A5E, from the last accepted case.
        EXPECT_EQ(panel->DeviceChip(), 0x3A5E); // unchanged
    }
}

TEST_F(RegisterPanel, AFileForAnotherDeviceTypeIsLoadedWithAWarning)
{
    Open();
    // The device differs from the file's line, so the load warns but still succeeds.
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A5D"), 1);
    ASSERT_EQ(Load("for3a5c.prs", "$!RF_DEVICE=QZ3A5C\nSYNC3|0x0004|0x93\n"), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Warning: register settings are valid for QZ3A5C exclusively");
    // The warning uses the information icon, unlike a refusal's exclamation.
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(Rows().front(), (Reg{"SYNC3", 4, 0x93}));

    boxes.clear();
    // Moving to the file's own device is quiet, but moving away from it again repeats the warning.
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A5C"), 1);
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A02"), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Warning: register settings are valid for QZ3A5C exclusively"});
    boxes.clear();
    // A file without a device line raises no warning on load.
    ASSERT_EQ(Load("nodevice.prs", "SYNC3|0x0004|0x93\n"), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

// "Write to file" keeps the device line of the file it was loaded from, so that the next user
// of the written file is warned as the user of the original was; a file without one is
// written without one.
TEST_F(RegisterPanel, WriteToFileKeepsTheLoadedFilesDeviceLine)
{
    // The device matches the files' line, so loading them is quiet.
    Open();
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A5C"), 1);
    const struct {
        const char* label;
        std::string text;
        std::string written;
        std::string device;
    } cases[] = {
        {"with a device line", "# for one chip\n$!RF_DEVICE=QZ3A5C\nSYNC3|0x0004|0x93\n",
         "$!RF_DEVICE=QZ3A5C\r\nSYNC3     |0x0004|0x93\r\nPKT_CFG1  |0x0027|0x35\r\nRFEND_CFG1|0x0029|0x3F\r\n",
         "QZ3A5C"},
        {"without one", "SYNC3|0x0004|0x93\n",
         "SYNC3     |0x0004|0x93\r\nPKT_CFG1  |0x0027|0x35\r\nRFEND_CFG1|0x0029|0x3F\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The same file name is reused in each case, so the second case overwrites it.
        ASSERT_EQ(Load("in.prs", c.text), 1);
        fs::create_directories(folder.Path() / "out");
        answers.push_back(folder / "out/written.prs");
        Control<QPushButton>(CRadioSettingsPnl::kWriteId)->click();
        EXPECT_EQ(ReadBytes(folder / "out/written.prs"), c.written);
        // Reading the written file back recovers the device line, or its absence.
        ASSERT_EQ(panel->LoadRegisterFile(panel->FillRegisterFileList(folder / "out/written.prs")), 1);
        EXPECT_EQ(panel->FileDeviceType(), c.device);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        // Only a written device line makes this device change warn.
        ASSERT_EQ(panel->SetRfDeviceType("QZ3A5D"), 1);
        EXPECT_EQ(Texts(), c.device.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{
                                                  "Warning: register settings are valid for QZ3A5C exclusively"});
        boxes.clear();
        // Back to the files' device, so the next case's load raises no warning.
        ASSERT_EQ(panel->SetRfDeviceType("QZ3A5C"), 1);
    }
}

// A register file far beyond what a set holds, a file of a size no register file has (a sparse
// file of gigabytes, refused unread), a file of NUL bytes and a FIFO are refused with their
// reasons, the set in effect staying. A FIFO named like a register file is not listed; picked
// with "Browse..." it is refused as a load of it would be, and "Write to file" refuses it.
TEST_F(RegisterPanel, HugeFilesAndFifosAreRefusedWithTheSetKept)
{
    Open();
    // The good set that every refusal below must leave in place.
    ASSERT_EQ(Load("in.prs", "FSCTRL1|0xDF07|0x08\n"), 1);
    const std::vector<Reg> held = Rows();
    // Fails the test if these files take longer than a minute.
    testsupport::Watchdog watchdog("files that are no register files", std::chrono::seconds(60));
    {
        std::ofstream out(folder / "regs/huge.prs", std::ios::binary);
        // 500000 register lines, far beyond kMaxRows, with comments and blank lines between them.
        for (int i = 0; i < 500000; ++i)
            out << "R|0x0001|0x01\n# a comment\n\n";
    }
    // Refused with the too-many message, the reading having stopped at the limit.
    EXPECT_EQ(panel->LoadRegisterFile(panel->FillRegisterFileList(folder / "regs/huge.prs")), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"The file holds more than 32761 registers; a register set holds at "
                                                "most 32761." + kFormatTail});
    EXPECT_EQ(Rows(), held);

    const std::string sparse = folder / "regs/sparse.prs";
    std::ofstream(sparse).close();
    // An 8 GiB sparse file, refused by size before it is read.
    fs::resize_file(sparse, uint64_t{8} << 30);
    const std::string nul = folder.Write("regs/zeros.prs", std::string(65536, '\0'));
    const struct {
        std::string path;
        std::string reason;
    } refused[] = {
        {sparse, "Not able to open table: " + sparse + "\nthe file is larger than 67108864 bytes."},
        {nul, "Error reading table zeros.prs.\nInvalid value on line 1\nthe line holds a NUL character."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        boxes.clear();
        answers.push_back(r.path);
        Control<QPushButton>(CRadioSettingsPnl::kBrowseId)->click();
        // The reader's text is kept to its 127 characters.
        EXPECT_EQ(Texts(), std::vector<std::string>{r.reason.substr(0, PelagorTable::kErrorSize - 1) + kFormatTail});
        EXPECT_EQ(Rows(), held);
        // Neither refusal changes the stored path.
        EXPECT_EQ(StoredPath(), folder / "regs/in.prs");
    }

    const std::string fifo = folder / "regs/pipe.prs";
    // Readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The list holds register files only: the FIFO is not among them.
    panel->FillRegisterFileList(fifo);
    // A FIFO named .prs is left out of the listing, while the oversized and NUL files, being
    // regular files, are listed.
    EXPECT_EQ(panel->ListedFiles(), (std::vector<std::string>{"huge", "in", "sparse", "zeros"}));
    boxes.clear();
    answers.push_back(fifo);
    const int beeps = MessageBeepCount();
    Control<QPushButton>(CRadioSettingsPnl::kBrowseId)->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Not able to open table: " + fifo +
                                                "\nIs a named pipe (FIFO), not a file" + kFormatTail});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::Exclamation);
    // A FIFO picked with Browse is refused by message, not by the beep that a file missing from
    // the listing gets.
    EXPECT_EQ(MessageBeepCount(), beeps);
    EXPECT_EQ(Rows(), held);
    boxes.clear();
    answers.push_back(fifo);
    // Saving onto the FIFO is refused at open, and the FIFO stays a FIFO.
    panel->SaveRegisterFile();
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"Could not open file: " + fifo + ": Is a named pipe (FIFO), not a file"});
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// "Write to file" onto a link that another user planted in a shared folder leaves the file it
// points to as it was.
TEST_F(RegisterPanel, WriteToFileDoesNotFollowAnotherUsersLinkInASharedFolder)
{
    Open();
    ASSERT_EQ(Load("in.prs", "FSCTRL1|0xDF07|0x08\n"), 1);
    const std::string victim = folder.Write("home/notes.txt", "the victim's notes\n");
    // A folder other accounts can write into, standing for a shared temporary folder.
    const fs::path shared = testsupport::MakeSharedFolder(folder.Path(), "tmp");
    const std::string link = (shared / "my.prs").string();
    // Skipped when no second account is available to plant the link.
    if (const std::string need = testsupport::OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's link: " << need;
    // The link, owned by the other account, points at a file of this user.
    ASSERT_TRUE(testsupport::PlantLinkAsOtherUser(link, victim));
    answers.push_back(link);
    panel->SaveRegisterFile();
    // The save is refused at open with its own message.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Could not open file: " + link +
                                                " is another user's link in a shared folder: it is not followed"});
    // The file behind the link keeps its bytes.
    EXPECT_EQ(ReadBytes(victim), "the victim's notes\n");
}

// ---------------------------------------------------------------- the set at start

TEST_F(RegisterPanel, NothingLoadedGivesNoRegisterList)
{
    Open();
    // Non-null list and non-zero count, so the reset of both outputs on failure is visible.
    const int sentinel = 0;
    const int* list = &sentinel;
    uint16_t count = 7;
    // Nothing loaded yet: returns 0 with a null list and zero count.
    EXPECT_EQ(panel->GetRegisterSettings(0x3A5C, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);

    // A plug-in folder without register files: still nothing to hand out.
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Tolvane/Tolvane.so", "", "QZ6F1C"), 1);
    EXPECT_TRUE(panel->ListedFiles().empty());
    EXPECT_EQ(panel->GetRegisterSettings(0x6F1C, &list, &count), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(RegisterPanel, AStartOnAnotherChipSwitchesToItsDefaultFileOrWarnsOnce)
{
    Open();
    // Loads the Generic defaults for QZ3A5C; the device is then set to match, so no warning.
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", "", "QZ3A5C"), 1);
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A5C"), 1);
    ASSERT_EQ(Texts(), std::vector<std::string>{});
    const std::string generic = kProtocols + "/Generic/";
    EXPECT_EQ(panel->CurrentRegisterFile(), generic + "QZ3A5C_default.prs");

    const int* list = nullptr;
    uint16_t count = 0;
    ASSERT_EQ(panel->GetRegisterSettings(0x3A5C, &list, &count), 1);
    EXPECT_EQ(panel->RegisterChip(), 0x3A5C);
    TabRadioSettings shipped(kProtocols + "/Generic", "QZ3A5C_default.prs");
    ASSERT_EQ(shipped.Read(), 1);
    // The shipped default already holds its forced registers, so the set has exactly the file's
    // rows.
    EXPECT_EQ(count, 2 * shipped.Count()); // its PKT_CFG1 and RFEND_CFG1 are already set
    EXPECT_EQ(list, panel->Registers().List());

    // Another chip with a default file: that file, selected in the list.
    ASSERT_EQ(panel->GetRegisterSettings(0x3A02, &list, &count), 1);
    EXPECT_EQ(panel->CurrentRegisterFile(), generic + "QZ3A02_default.prs");
    EXPECT_EQ(Control<QListWidget>(CRadioSettingsPnl::kFileListId)->currentItem()->text().toStdString(),
              "QZ3A02_default");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Warning: register settings are valid for QZ3A02 exclusively"});
    // The set's chip follows the switch.
    EXPECT_EQ(panel->RegisterChip(), 0x3A02);

    // A chip without one: the warning once, and the set in effect.
    boxes.clear();
    const int* before = panel->Registers().List();
    // A chip without a default file keeps the set in effect and its list pointer.
    ASSERT_EQ(panel->GetRegisterSettings(0x6F48, &list, &count), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{kDeviceChanged});
    EXPECT_EQ(list, before);
    ASSERT_EQ(panel->GetRegisterSettings(0x6F48, &list, &count), 1);
    // Each start on that chip warns again, and the current file stays the QZ3A02 default.
    EXPECT_EQ(Texts(), std::vector<std::string>{kDeviceChanged});
    EXPECT_EQ(panel->CurrentRegisterFile(), generic + "QZ3A02_default.prs");
}

// ---------------------------------------------------------------- the default files

struct DefaultCase {
    // Forward or backward slashes, absolute or relative to the program folder.
    std::string pluginPath;
    // The folder the panel must list and load from, with forward slashes.
    std::string folder; // the protocol folder it stands for
};

TEST_F(RegisterPanel, TheShippedFoldersAreListedWhenTheDeviceHasNoFolderOfItsOwn)
{
    // "x\General\..\Protocols\..." resolves, after the ".." is taken, to the program folder's
    // ../Protocols/Fennet.
    const std::vector<DefaultCase> cases = {
        {kProtocols + "/Generic/Halyard.so", kProtocols + "/Generic"},
        {kProtocols + "/Fennet/Fennetd.so", kProtocols + "/Fennet"},
        {kProtocols + "\\Fennet\\Fennetd.so", kProtocols + "/Fennet"},
        {"../Protocols/Generic/Halyard.so", kProgramFolder + "../Protocols/Generic"},
        {"x\\General\\..\\Protocols\\Fennet\\Fennetd.so", kProgramFolder + "../Protocols/Fennet"},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.pluginPath);
        // Fresh settings for each case, so no stored path from a previous case decides the file.
        SetUp(); // fresh settings
        boxes.clear();
        Open();
        ASSERT_EQ(panel->LoadDefaultRegisterFiles(c.pluginPath, "", "QZ3A5C"), 1);
        // Nothing stored and no config file, so the shipped folder is listed and its QZ3A5C
        // default chosen.
        EXPECT_TRUE(panel->UsesShippedFiles());
        EXPECT_EQ(panel->ListedFiles(), ShippedRegisterFiles(c.folder));
        EXPECT_EQ(panel->CurrentRegisterFile(), c.folder + "/QZ3A5C_default.prs");
        EXPECT_EQ(Control<QListWidget>(CRadioSettingsPnl::kFileListId)->currentItem()->text().toStdString(),
                  "QZ3A5C_default");
        EXPECT_EQ(StoredPath(), c.folder + "/QZ3A5C_default.prs");
        EXPECT_GT(panel->Registers().Count(), 0);
        EXPECT_EQ(panel->FileDeviceType(), "QZ3A5C");

        // The folder's default-file table, read directly, must match the panel's entries in order.
        TabDefRadioFile table(c.folder);
        ASSERT_EQ(table.Read(), 1);
        ASSERT_EQ(panel->DefaultFiles().size(), static_cast<size_t>(table.Count()));
        for (int i = 0; i < table.Count(); ++i)
            EXPECT_STREQ(panel->DefaultFiles()[static_cast<size_t>(i)].fileName, table.At(i).FILE_NAME);
        EXPECT_EQ(Texts(), std::vector<std::string>{});

        // The next start begins with the file loaded last, from the settings.
        panel->SetRfDeviceType("QZ3A5C");
        const int* list = nullptr;
        uint16_t count = 0;
        // A start on QZ3A5D switches to that chip's default and warns from its device line.
        ASSERT_EQ(panel->GetRegisterSettings(0x3A5D, &list, &count), 1);
        EXPECT_EQ(Texts(), std::vector<std::string>{"Warning: register settings are valid for QZ3A5D exclusively"});
        // The stored chip stays the one the set was loaded for, 0x3A5C, though the start asked for
        // 0x3A5D.
        EXPECT_EQ(StoredChip(), 0x3A5Cu); // the device chip it was loaded for
        Open();
        // A new panel now loads the stored path, the QZ3A5D default, rather than choosing from the
        // shipped listing.
        ASSERT_EQ(panel->LoadDefaultRegisterFiles(c.pluginPath, "", "QZ3A5D"), 1);
        EXPECT_FALSE(panel->UsesShippedFiles());
        EXPECT_EQ(panel->CurrentRegisterFile(), c.folder + "/QZ3A5D_default.prs");
        // The set's chip comes from the settings, 0x3A5C, not from the device argument.
        EXPECT_EQ(panel->RegisterChip(), 0x3A5C);
        panel.reset();
    }

    // The defaults appended again by a second call; the first row of a chip wins.
    SetUp();
    Open();
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", "", "QZ3A5C"), 1);
    // A second call appends the same table again, so the entries double; the first entry for a
    // chip is the one used.
    const size_t once = panel->DefaultFiles().size();
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", "", "QZ3A5C"), 1);
    EXPECT_EQ(panel->DefaultFiles().size(), 2 * once);
}

TEST_F(RegisterPanel, TheConfigFileAndTheDevicesOwnFolderComeBeforeTheShippedFiles)
{
    Open();
    const std::string config = folder.Write("mine/b.prs", "B|0x01|0x02\n");
    folder.Write("mine/a.prs", "A|0x01|0x02\n");
    // A config file takes precedence over the shipped listing: its folder is listed and the file
    // loaded.
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", config, "QZ3A5C"), 1);
    EXPECT_FALSE(panel->UsesShippedFiles());
    EXPECT_EQ(panel->ListedFiles(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(panel->CurrentRegisterFile(), config);
    EXPECT_EQ(Rows(), (std::vector<Reg>{{"B", 1, 2}}));

    // Without a folder in the plug-in path, or without its default-file table: refused,
    // without a message of the panel.
    Open();
    // A plug-in path without a folder is refused, with nothing listed.
    EXPECT_EQ(panel->LoadDefaultRegisterFiles("Halyard.so", "", "QZ3A5C"), 0);
    EXPECT_TRUE(panel->ListedFiles().empty());
    boxes.clear();
    // A folder without a default-file table is refused too, with no message of the panel.
    EXPECT_EQ(panel->LoadDefaultRegisterFiles(folder / "noplt/Plugin.so", "", "QZ3A5C"), 0);
    // The new panel already loaded the config file from the stored path, and the refused call
    // leaves it current.
    EXPECT_EQ(panel->CurrentRegisterFile(), config); // the file loaded last, from the settings
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

// The file /config names is the file loaded, however its path is written: a bare name lies in
// the current folder (the program folder, while the window runs), and doubled or backward
// separators name the same file. The first file of the folder ("a") must never stand in for it.
TEST_F(RegisterPanel, TheConfigFileIsLoadedHoweverItsPathIsWritten)
{
    folder.Write("mine/a.prs", "A|0x01|0x02\n");
    folder.Write("mine/b.prs", "B|0x03|0x04\n");
    // Bare and relative config paths are resolved against the current folder each case switches
    // to.
    const std::string mine = folder / "mine";
    const struct {
        const char* name;
        std::string config;
        std::string current; // the folder the program runs in
    } cases[] = {
        {"bare name", "b.prs", mine},
        {"dot folder", "./b.prs", mine},
        {"relative folder", "mine/b.prs", folder.Path().string()},
        {"backslashes", "mine\\b.prs", folder.Path().string()},
        {"doubled separator before the name", mine + "//b.prs", "/"},
        {"doubled separators in the folder", folder.Path().string() + "//mine///b.prs", "/"},
        {"doubled backslashes", "mine\\\\b.prs", folder.Path().string()},
    };
    // The working folder is saved and restored after all cases, since each case changes it.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases run from "/" with an absolute path, others from the folder that makes the
        // relative path resolve.
        ASSERT_EQ(chdir(c.current.c_str()), 0);
        Open();
        boxes.clear();
        ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", c.config, "QZ3A5C"), 1);
        EXPECT_EQ(panel->ListedFiles(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(Rows(), (std::vector<Reg>{{"B", 3, 4}}));
        // b is the second of a and b, so it is the selected row.
        EXPECT_EQ(Control<QListWidget>(CRadioSettingsPnl::kFileListId)->currentRow(), 1);
        const std::string current = panel->CurrentRegisterFile();
        EXPECT_EQ(current.substr(current.size() - 6), "/b.prs");
        // Doubled separators are collapsed in the current path.
        EXPECT_EQ(current.find("//"), std::string::npos) << current;
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        panel.reset();
    }
    ASSERT_EQ(chdir(saved), 0);
}

// ---------------------------------------------------------------- look

TEST_F(RegisterPanel, ControlsTipsAndLayout)
{
    // Checks the texts of labels, groups, buttons and tips, the register list's two columns, and
    // the layout at two widths.
    Open();
    const struct {
        int id;
        const char* text;
    } labels[] = {
        {CRadioSettingsPnl::kChannelLabelId, "Select Channel:"},
        {CRadioSettingsPnl::kNameLabelId, "Register:"},
        {CRadioSettingsPnl::kValueLabelId, "Value:"},
    };
    for (const auto& l : labels)
        EXPECT_EQ(Control<QLabel>(l.id)->text().toStdString(), l.text);
    const struct {
        int id;
        const char* title;
    } groups[] = {
        {CRadioSettingsPnl::kSettingsGroupId, "Register settings"},
        {CRadioSettingsPnl::kFileGroupId, "Select File"},
        {CRadioSettingsPnl::kRegistersGroupId, "Registers"},
        {CRadioSettingsPnl::kUpdateGroupId, "Register Update"},
    };
    for (const auto& g : groups)
        EXPECT_EQ(Control<QGroupBox>(g.id)->title().toStdString(), g.title);
    EXPECT_EQ(Control<QPushButton>(CRadioSettingsPnl::kBrowseId)->text().toStdString(), "Browse...");
    EXPECT_EQ(Control<QPushButton>(CRadioSettingsPnl::kWriteId)->text().toStdString(), "Write to file");
    EXPECT_EQ(Control<QPushButton>(CRadioSettingsPnl::kApplyId)->text().toStdString(), "Apply");
    CListCtrlEx* list = panel->RegisterList();
    ASSERT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumn(0).name, "Name");
    // Column widths in pixels: 90 for names, 70 for values.
    EXPECT_EQ(list->GetColumn(0).width, 90);
    EXPECT_EQ(list->GetColumn(1).name, "Value");
    EXPECT_EQ(list->GetColumn(1).width, 70);

    const struct {
        QWidget* control;
        const char* tip;
    } tips[] = {
        {Control<QListWidget>(CRadioSettingsPnl::kFileListId),
         "List of all files with extension \".prs\" in current directory of register files.\r\nClick on required "
         "file.\r\nThe registers will be shown in the column to the right."},
        {Control<QPushButton>(CRadioSettingsPnl::kBrowseId), "Browse directories to find required register setting files."},
        {list, "List of all registers for selected register settings.\r\n Click on register to do an update and to "
               "see the descirption in the right column."},
        {Control<QPushButton>(CRadioSettingsPnl::kWriteId), "The register values can be saved to file."},
        {Control<QLineEdit>(CRadioSettingsPnl::kNameEditId), "Name of current register that can be updated."},
        {Control<QLineEdit>(CRadioSettingsPnl::kValueEditId), "Value of current register that can be updated."},
        {Control<QPlainTextEdit>(CRadioSettingsPnl::kDescriptionId), "Description of current register."},
        {Control<QPushButton>(CRadioSettingsPnl::kApplyId), "Apply current register value."},
        {Control<QGroupBox>(CRadioSettingsPnl::kRegistersGroupId),
         "List of all registers for selected register settings.\r\nClick on register to select register for "
         "update.\r\nUpdate register in column to the right."},
    };
    // Tips are held by the panel's tip object, so they are read through it, not from the widgets.
    for (const auto& t : tips)
        EXPECT_EQ(panel->Tips().TextOf(t.control).toStdString(), t.tip) << t.control->objectName().toStdString();

    // Wide: groups of 180 pixels, 10 apart; narrow: a third of the rest each.
    for (const auto& size : {QSize(980, 160), QSize(600, 160)}) {
        SCOPED_TRACE(size.width());
        panel->resize(size);
        QCoreApplication::processEvents();
        const int w = size.width() - 100;
        const int expected = w > 580 ? 180 : (w - 40) / 3;
        const QRect outer = Control<QGroupBox>(CRadioSettingsPnl::kSettingsGroupId)->geometry();
        EXPECT_EQ(outer, QRect(100, 0, w, 160));
        int x = 110;
        for (int id : {CRadioSettingsPnl::kFileGroupId, CRadioSettingsPnl::kRegistersGroupId,
                       CRadioSettingsPnl::kUpdateGroupId}) {
            const QRect g = Control<QGroupBox>(id)->geometry();
            EXPECT_EQ(g.x(), x);
            EXPECT_EQ(g.width(), expected);
            EXPECT_TRUE(outer.contains(g));
            x += expected + 10;
        }
        const QRect edit = Control<QLineEdit>(CRadioSettingsPnl::kChannelEditId)->geometry();
        // The channel edit sits left of the outer group, at x 10 and 80 wide.
        EXPECT_EQ(edit.x(), 10);
        EXPECT_EQ(edit.width(), 80);
        // Each control must lie wholly inside its group's rectangle.
        const auto inside = [&](int group, QWidget* control) {
            EXPECT_TRUE(Control<QGroupBox>(group)->geometry().contains(control->geometry()))
                << control->objectName().toStdString();
        };
        inside(CRadioSettingsPnl::kFileGroupId, Control<QListWidget>(CRadioSettingsPnl::kFileListId));
        inside(CRadioSettingsPnl::kFileGroupId, Control<QPushButton>(CRadioSettingsPnl::kBrowseId));
        inside(CRadioSettingsPnl::kRegistersGroupId, list);
        inside(CRadioSettingsPnl::kRegistersGroupId, Control<QPushButton>(CRadioSettingsPnl::kWriteId));
        for (int id : {CRadioSettingsPnl::kNameEditId, CRadioSettingsPnl::kValueEditId})
            inside(CRadioSettingsPnl::kUpdateGroupId, Control<QLineEdit>(id));
        inside(CRadioSettingsPnl::kUpdateGroupId, Control<QPlainTextEdit>(CRadioSettingsPnl::kDescriptionId));
        inside(CRadioSettingsPnl::kUpdateGroupId, Control<QPushButton>(CRadioSettingsPnl::kApplyId));
        const QRect name = Control<QLineEdit>(CRadioSettingsPnl::kNameEditId)->geometry();
        const QRect value = Control<QLineEdit>(CRadioSettingsPnl::kValueEditId)->geometry();
        // The name edit ends before the value edit begins, and its label sits above it.
        EXPECT_LT(name.right(), value.left());
        EXPECT_LT(Control<QLabel>(CRadioSettingsPnl::kNameLabelId)->geometry().bottom(), name.top());
        EXPECT_LT(Control<QPlainTextEdit>(CRadioSettingsPnl::kDescriptionId)->geometry().bottom(),
                  Control<QPushButton>(CRadioSettingsPnl::kApplyId)->geometry().top());
    }
}

TEST_F(RegisterPanel, Screen)
{
    Open();
    // Loads the shipped Generic defaults for QZ3A02 and sets that device to match, so no warning
    // arises.
    ASSERT_EQ(panel->LoadDefaultRegisterFiles(kProtocols + "/Generic/Halyard.so", "", "QZ3A02"), 1);
    ASSERT_EQ(panel->SetRfDeviceType("QZ3A02"), 1);
    // Row 6 is selected, so the edits are filled in the saved picture.
    panel->RegisterList()->SelectRow(6);
    panel->SelectRegister();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    QCoreApplication::processEvents();
    // Saved only after pending events have run, so the picture shows the finished layout.
    SaveScreen(panel.get(), "register_panel");
}

} // namespace
