// The tables shipped in the build tree's protocol folders, read with the real readers, and
// the Generic folder's catalogue against the fields that the built Halyard decodes, and the Fennet
// folder's description files and version-specific item tables; the Tolvane folder is read with
// the built Tolvane's field names and checked against the frames it decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chips/ChipCodes.h"
#include "core/host/PluginHandler.h"
#include "core/tables/FieldInfo.h"
#include "core/tables/PelagorTable.h"
#include "core/tables/TabAddrBook.h"
#include "core/tables/TabDefRadioFile.h"
#include "core/tables/TabFieldDef.h"
#include "core/tables/TabFilterDepTemplate.h"
#include "core/tables/TabFrameDef.h"
#include "core/tables/TabListBoxItems.h"
#include "core/tables/TabListBoxes.h"
#include "core/tables/TabPlugin.h"
#include "core/tables/TabRadioSettings.h"
#include "core/tables/TabSelGroup.h"
#include "core/tables/TabSelGroupItems.h"
#include "core/tables/TabSupChipType.h"
#include "platform/MessageBoxRecorder.h"
#include "plugin/frame/ParsedFieldRec.h"
#include "tests/plugin/fennet/FennetRecord.h"
#include "tests/support/GenericRecord.h"
#include "tests/support/PluginUnderTest.h"

namespace fs = std::filesystem;
using platform::MessageBoxRecorder;

namespace {

// Root of every lookup below; the build supplies it through PELAGOR_PROTOCOLS_DIR, and folders,
// tables and common.plt are all named relative to it.
const fs::path kProtocols = PELAGOR_PROTOCOLS_DIR;

// Every folder of the build tree's protocol folder, so that a new protocol is covered too.
std::vector<std::string> ProtocolFolders()
{
    std::vector<std::string> folders;
    // The error_code overload means a missing or unreadable protocol root yields an empty list
    // rather than an exception thrown while the test parameters are being built;
    // TheGenericFolderIsInTheBuildTree then reports the absence.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(kProtocols, error))
        if (entry.is_directory())
            folders.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting keeps the parameter order and the
    // generated test names the same from run to run.
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool Exists(const fs::path& folder, const std::string& file)
{
    // Only a regular file counts, so a directory or a dangling path with the expected name reads
    // as absent.
    return fs::is_regular_file(folder / file);
}

// Blanks at either end of a text field mean a table line was padded where the grammar keeps them.
void ExpectTrimmed(const std::string& text, const std::string& where)
{
    // An empty text has no ends to check, and front() or back() on it would be undefined.
    if (text.empty())
        return;
    // The cast to unsigned char keeps std::isspace defined for bytes above 0x7F, which a plain
    // char would pass as negative values.
    EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.front())) ||
                 std::isspace(static_cast<unsigned char>(text.back())))
        << where << ": \"" << text << '"';
}

// The files of folder whose names begin with prefix and end with ".plt": the protocol-version copies.
std::vector<std::string> VersionSuffixes(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> suffixes;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length test demands at least one character between prefix and ".plt", so a file
        // named exactly prefix + ".plt" is not a version copy; for example "FsListBoxItems_ab.plt"
        // (21 characters, prefix 15) passes 21 > 19 and yields substr(15, 2) = "ab". rfind(prefix,
        // 0) == 0 is a starts-with test.
        if (name.size() > prefix.size() + 4 && name.rfind(prefix, 0) == 0 && name.ends_with(".plt"))
            suffixes.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
    }
    return suffixes;
}

// Selects every list-box item as the field-selection panel does.
void ShowEveryListedFieldOf(FieldInfo& info)
{
    // Each list box is walked with the FindFirst/FindNext pair; id is passed by reference and
    // carries the position from one call to the next, and a nullptr name ends the group.
    for (int g = 0; g < info.GetListBoxCount(); ++g) {
        int id = -1;
        for (const char* name = info.FindFirstListBoxField(g, id); name != nullptr;
             name = info.FindNextListBoxField(g, id))
            info.ShowField(id);
    }
}

// The field ids of a field buffer, in order.
std::vector<int> FieldIdsOf(const std::vector<char>& buffer, int32_t bytesUsed, int32_t parsedLength)
{
    std::vector<int> ids;
    // The walk is limited to the smaller of the decoder's reported bytesUsed and the buffer size,
    // so an oversized count cannot make the cursor read past the vector.
    ParsedFieldCursor cursor(buffer.data(), std::min<int32_t>(bytesUsed, parsedLength));
    // Next yields an empty result at the end of the used bytes, which ends the loop; the ids come
    // out in buffer order.
    while (auto field = cursor.Next())
        ids.push_back(field->fieldId);
    return ids;
}

// The plug-in whose field names (GetFieldIndexTable) the tables of a folder use as symbols;
// empty for a folder whose Mnemonic.plt defines every symbol itself.
std::string PluginOfFolder(const std::string& folder)
{
    // Only the Tolvane folder maps to a plug-in path (the TOLVANE_PATH build macro); every other
    // folder gets an empty string and is read without a handler.
    if (folder == "Tolvane")
        return TOLVANE_PATH;
    return "";
}

// Parameterised by a protocol folder name from ProtocolFolders. Each test reads that folder's
// tables with the real readers, and SetUp decides whether a plug-in must be loaded first.
class ShippedFolder : public ::testing::TestWithParam<std::string> {
protected:
    // A folder that uses a plug-in's field names is read with that plug-in loaded and offered
    // to the table reader, as the main program reads it.
    void SetUp() override
    {
        // An empty plug-in path leaves the table reader's handler unset, so the folder's
        // Mnemonic.plt alone must resolve its symbols.
        const std::string plugin = PluginOfFolder(GetParam());
        if (plugin.empty())
            return;
        // A missing plug-in skips the test rather than failing it, because without its field names
        // the folder's tables could not resolve their symbols.
        if (!fs::is_regular_file(plugin))
            GTEST_SKIP() << "plug-in " << fs::path(plugin).filename().string() << " missing (" << plugin
                         << "): the " << GetParam() << " tables use its field names";
        // Load reports success as 1; on any other value LoadErrorText carries the reason into the
        // failure message.
        ASSERT_EQ(host_.Load(plugin.c_str(), ""), 1) << host_.LoadErrorText();
        ASSERT_NE(host_.GetFieldIndexTable(), nullptr)
            << plugin << " offers no field names (the host binds GetFieldIndexTable only beside GetPendingRec)";
        // The handler is registered on PelagorTable itself rather than on one table, so every
        // table read during the test sees it; TearDown clears it, so the next parameter's folder
        // is not read with this plug-in.
        PelagorTable::SetPluginHandler(&host_);
    }
    void TearDown() override { PelagorTable::SetPluginHandler(nullptr); }

    fs::path Folder() const { return kProtocols / GetParam(); }
    std::string FolderText() const { return Folder().string(); }

    // Reads a table that the folder must hold, or may hold; rows through check.
    template <typename Table>
    void ExpectRead(Table& table, bool required, const std::function<void(const Table&)>& check = nullptr)
    {
        const std::string name = table.TableName();
        // A missing optional table is not an error and skips its row checks; a missing required
        // table still reaches Read and fails there.
        if (!required && !Exists(Folder(), name))
            return;
        // Read returns 1 on success. GetError may be null even when a line is rejected, hence the
        // fallback text in the message.
        EXPECT_EQ(table.Read(), 1) << name << ": " << (table.GetError() ? table.GetError() : "rejected line");
        if (required) {
            // A required table that reads but holds no rows fails here; optional tables may be
            // empty.
            EXPECT_GT(table.Count(), 0) << name;
        }
        // The check runs even after a failed Read, over whatever rows the table holds.
        if (check)
            check(table);
    }

    // Every test ends by comparing Texts() with an empty list, so a reader that reports a problem
    // through a message box fails the test even when its return value looks fine.
    MessageBoxRecorder boxes_;
    PluginHandler host_;
};

// Test parameter names may contain only letters, digits and underscores, so each other character
// becomes '_', for example "My-Proto" gives "My_Proto".
std::string FolderName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (char c : info.param)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

TEST(ShippedProtocols, TheGenericFolderIsInTheBuildTree)
{
    // The parameterised tests cover whatever folders exist, so this test is what fails if the
    // Generic folder or the shared common.plt is missing from the build tree.
    const std::vector<std::string> folders = ProtocolFolders();
    EXPECT_NE(std::find(folders.begin(), folders.end(), "Generic"), folders.end());
    EXPECT_TRUE(Exists(kProtocols, "common.plt"));
}

TEST_P(ShippedFolder, EveryTableReads)
{
    const std::string folder = FolderText();
    // Mnemonic.plt is only required to exist here; its symbols are exercised indirectly when the
    // other tables read.
    EXPECT_TRUE(Exists(Folder(), "Mnemonic.plt"));

    TabFieldDef fieldDef(folder);
    // FieldDef.plt is required; every row needs a NAME, and none of its four text columns may
    // carry blanks at either end.
    ExpectRead<TabFieldDef>(fieldDef, true, [](const TabFieldDef& t) {
        for (const TAB_FIELD_DEF_REC& r : t.Rows()) {
            const std::string where = "FieldDef.plt field " + std::to_string(r.INDEX);
            EXPECT_NE(r.NAME[0], '\0') << where;
            for (const char* text : {r.NAME, r.SHORTNAME, r.HEADER, r.SUBHEADER})
                ExpectTrimmed(text, where);
        }
    });
    TabFrameDef frameDef(folder);
    // FrameDef.plt is required: frame types are non-negative and FORMAT lies in 0..2.
    ExpectRead<TabFrameDef>(frameDef, true, [](const TabFrameDef& t) {
        for (const TAB_FRAME_DEF_REC& r : t.Rows()) {
            EXPECT_GE(r.FRAME_TYPE, 0);
            EXPECT_TRUE(r.FORMAT >= 0 && r.FORMAT <= 2) << "frame type " << r.FRAME_TYPE;
        }
    });
    TabAddrBook addrBook(folder);
    // AddrBook.plt is required; each column needs positive MAX_CHAR and COLUMN_WIDTH, and
    // CTRL_TYPE must be 1 or 2.
    ExpectRead<TabAddrBook>(addrBook, true, [](const TabAddrBook& t) {
        for (const TAB_ADDR_BOOK_REC& r : t.Rows()) {
            EXPECT_GT(r.MAX_CHAR, 0) << r.ITEM_NAME;
            EXPECT_GT(r.COLUMN_WIDTH, 0) << r.ITEM_NAME;
            EXPECT_TRUE(r.CTRL_TYPE == 1 || r.CTRL_TYPE == 2) << r.ITEM_NAME;
            ExpectTrimmed(r.ITEM_NAME, "AddrBook.plt");
            ExpectTrimmed(r.CTRL_LABEL, "AddrBook.plt");
        }
    });
    TabSupChipType supChipType(folder);
    ExpectRead<TabSupChipType>(supChipType, true, [](const TabSupChipType& t) {
        // A chip name that the chip table cannot resolve yields id 0, which fails here.
        for (const TAB_SUP_CHIP_TYPE_REC& r : t.Rows())
            EXPECT_NE(PluginHandler::ChipIdFromName(r.CHIPTYPE), 0u) << "not a chip of the chip table: " << r.CHIPTYPE;
    });

    TabFilterDepTemplate filterDep(folder);
    // The lambda captures fieldDef by reference, so each template's SHORTNAME is matched against
    // the FieldDef rows read above; if FieldDef.plt had failed to read, every template would fail
    // this check too.
    ExpectRead<TabFilterDepTemplate>(filterDep, false, [&](const TabFilterDepTemplate& t) {
        for (const TAB_DEPENDENT_TEMPLATE_REC& r : t.Rows()) {
            const auto& fields = fieldDef.Rows();
            EXPECT_TRUE(std::any_of(fields.begin(), fields.end(),
                                    [&](const TAB_FIELD_DEF_REC& f) { return std::string(f.SHORTNAME) == r.SHORTNAME; }))
                << "no field has the short name " << r.SHORTNAME;
            ExpectTrimmed(r.DEPENDENT_TEMPLATE, "FilterDepTemplate.plt");
        }
    });
    TabListBoxes listBoxes(folder);
    ExpectRead<TabListBoxes>(listBoxes, false, [](const TabListBoxes& t) {
        for (const TAB_LIST_BOX_REC& r : t.Rows())
            ExpectTrimmed(r.GROUP_NAME, "FsListBoxes.plt");
    });
    TabListBoxItems listBoxItems(folder);
    // Without a check function the table type is deduced and only a successful Read is demanded.
    ExpectRead(listBoxItems, false);
    TabSelGroup selGroup(folder);
    ExpectRead<TabSelGroup>(selGroup, false, [](const TabSelGroup& t) {
        for (const TAB_SEL_GROUP_REC& r : t.Rows())
            ExpectTrimmed(r.SG_NAME, "FsSelGroup.plt");
    });
    TabSelGroupItems selGroupItems(folder);
    ExpectRead(selGroupItems, false);
    TabDefRadioFile defRadioFile(folder);
    ExpectRead(defRadioFile, false);

    // Each version copy found in the folder must read through the version constructor, and its
    // Path must name the suffixed file, which shows the constructor picks that copy rather than
    // the plain table.
    for (const std::string& version : VersionSuffixes(Folder(), "FsListBoxItems_")) {
        TabListBoxItems items(folder, version);
        EXPECT_EQ(items.Read(), 1) << version;
        EXPECT_EQ(fs::path(items.Path()).filename(), "FsListBoxItems_" + version + ".plt");
    }
    for (const std::string& version : VersionSuffixes(Folder(), "FsSelGroupItems_")) {
        TabSelGroupItems items(folder, version);
        EXPECT_EQ(items.Read(), 1) << version;
        EXPECT_EQ(fs::path(items.Path()).filename(), "FsSelGroupItems_" + version + ".plt");
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_P(ShippedFolder, EveryRegisterFileReads)
{
    // Every .prs file in the folder is a register file; files with any other extension are passed
    // over.
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder())) {
        if (entry.path().extension() != ".prs")
            continue;
        const std::string file = entry.path().filename().string();
        TabRadioSettings registers(FolderText(), file);
        // ASSERT ends the test at the first unreadable register file, since its rows and device
        // name would be meaningless.
        ASSERT_EQ(registers.Read(), 1) << file << ": " << (registers.GetError() ? registers.GetError() : "");
        // Read returning 1 is not enough: the reader must also have left no error text behind.
        EXPECT_EQ(registers.GetError(), nullptr) << file;
        // The device named in the file must resolve to a chip through the same lookup the chip
        // lists use; 0 means unknown.
        EXPECT_NE(PluginHandler::ChipIdFromName(registers.GetRfDevice()), 0u)
            << file << " names no chip: \"" << registers.GetRfDevice() << '"';
        EXPECT_GT(registers.Count(), 0) << file;
        std::set<uint32_t> addresses;
        for (const TAB_RADIO_SETTINGS_REC& r : registers.Rows()) {
            EXPECT_NE(r.REGNAME[0], '\0') << file;
            ExpectTrimmed(r.REGNAME, file);
            ExpectTrimmed(r.REGDESCRIPTION, file);
            // Addresses must fit 16 bits and values 8 bits.
            EXPECT_LE(r.REGADDRESS, 0xFFFFu) << file << ' ' << r.REGNAME;
            EXPECT_LE(r.REGVALUE, 0xFFu) << file << ' ' << r.REGNAME;
            // insert reports false in .second when the address is already in the set, which
            // catches a register address written twice in one file.
            EXPECT_TRUE(addresses.insert(r.REGADDRESS).second) << file << ": address used twice by " << r.REGNAME;
        }
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_P(ShippedFolder, EveryRadioDeviceHasADefaultRegisterFile)
{
    // A folder without DefRadioFile.plt has no default register files to check, so the whole test
    // is skipped rather than failed.
    if (!Exists(Folder(), "DefRadioFile.plt"))
        GTEST_SKIP() << "no default register files";
    TabDefRadioFile defaults(FolderText());
    ASSERT_EQ(defaults.Read(), 1);
    // emplace leaves an existing entry untouched, so a second row for the same chip does not
    // replace the first; the later row's file is still opened and checked below.
    std::map<int, std::string> fileOfChip; // the first row of a chip wins
    for (const TAB_DEF_RADIO_FILE_REC& r : defaults.Rows()) {
        // CHIP_TYPE goes through ChipIdFromDeviceType while the register file's device goes
        // through ChipIdFromName; the comparison below demands that both lookups land on the same
        // chip.
        const int chip = ChipIdFromDeviceType(r.CHIP_TYPE);
        ASSERT_NE(chip, 0) << "CHIP_TYPE without a chip code: " << r.CHIP_TYPE;
        fileOfChip.emplace(chip, r.FILE_NAME);
        // FILE_NAME is stored without an extension; the register file on disk carries ".prs".
        const std::string file = std::string(r.FILE_NAME) + ".prs";
        ASSERT_TRUE(Exists(Folder(), file)) << file;
        TabRadioSettings registers(FolderText(), file);
        ASSERT_EQ(registers.Read(), 1) << file;
        EXPECT_EQ(static_cast<int>(PluginHandler::ChipIdFromName(registers.GetRfDevice())), chip)
            << file << " is the default of " << r.CHIP_TYPE << " but written for " << registers.GetRfDevice();
    }

    // The devices with register files that this protocol supports.
    TabSupChipType supported(FolderText());
    ASSERT_EQ(supported.Read(), 1);
    std::vector<std::string> radio;
    // The shared common.plt at the top of the protocol root lists the devices that take register
    // settings.
    TabPlugin common((kProtocols / "common.plt").string());
    common.GetRadioSettings(radio);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(radio.empty());
    for (const std::string& device : radio) {
        const auto& chips = supported.Rows();
        // Devices this folder does not list in SupChipType.plt are skipped; only supported ones
        // need a default.
        if (std::none_of(chips.begin(), chips.end(),
                         [&](const TAB_SUP_CHIP_TYPE_REC& c) { return device == c.CHIPTYPE; }))
            continue;
        EXPECT_TRUE(fileOfChip.count(static_cast<int>(PluginHandler::ChipIdFromName(device))))
            << device << " has no default register file";
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_P(ShippedFolder, TheCatalogueAndItsGroupsAgree)
{
    const std::string folder = FolderText();
    FieldInfo info;
    ASSERT_EQ(info.Load(folder), 1);
    // A field counts as defined when its id is within the catalogue and its NAME is not empty;
    // several checks below rely on this guard before calling GetFieldDef.
    auto defined = [&](int id) { return id >= 0 && id < info.GetFieldDefCount() && info.GetFieldDef(id).NAME[0] != '\0'; };

    // A pair is two consecutive ids, the odd mode first.
    for (int id = 0; id < info.GetFieldDefCount(); ++id) {
        // SHOWMODE 0 is a field on its own; 1/2, 3/4 and 5/6 are the first and second members of a
        // pair. For example, a field 3 with mode 1 needs field 4 defined with mode 2, and that
        // field 4 in turn needs field 3 with mode 1.
        const int mode = info.GetFieldDef(id).SHOWMODE;
        EXPECT_TRUE(mode >= 0 && mode <= 6) << "field " << id;
        if (mode == 1 || mode == 3 || mode == 5) {
            EXPECT_TRUE(defined(id + 1) && info.GetFieldDef(id + 1).SHOWMODE == mode + 1) << "partner of field " << id;
        } else if (mode == 2 || mode == 4 || mode == 6) {
            EXPECT_TRUE(defined(id - 1) && info.GetFieldDef(id - 1).SHOWMODE == mode - 1) << "partner of field " << id;
        }
    }

    // The panel asks for list box i and selection group g by position.
    TabListBoxes listBoxes(folder);
    // A non-zero Read result means the table was read; a missing optional table skips the position
    // check.
    if (listBoxes.Read() != 0) {
        // Row i must carry index i, otherwise asking for list box i by position would return
        // another box.
        for (int i = 0; i < listBoxes.Count(); ++i)
            EXPECT_EQ(listBoxes.At(i).INDEX, i) << "FsListBoxes.plt row " << i;
    }
    TabSelGroup selGroups(folder);
    if (selGroups.Read() != 0) {
        for (int i = 0; i < selGroups.Count(); ++i)
            EXPECT_EQ(selGroups.At(i).SG_INDEX, i) << "FsSelGroup.plt row " << i;
    }

    TabListBoxItems listBoxItems(folder);
    // Item rows are only checked when the catalogue itself loaded the list boxes; otherwise the
    // walks below would have nothing to compare with.
    if (info.ListBoxesLoaded() && listBoxItems.Read() != 0) {
        std::map<int, int> itemsOfGroup;
        for (const TAB_LIST_BOX_ITEM_REC& item : listBoxItems.Rows()) {
            ++itemsOfGroup[item.GROUPINDEX];
            EXPECT_TRUE(item.GROUPINDEX >= 0 && item.GROUPINDEX < info.GetListBoxCount()) << item.GROUPINDEX;
            EXPECT_TRUE(defined(item.FIELDINDEX)) << "list-box item of undefined field " << item.FIELDINDEX;
            // Its first member stands for a pair: a listed second member would show both.
            if (defined(item.FIELDINDEX)) {
                const int mode = info.GetFieldDef(item.FIELDINDEX).SHOWMODE;
                EXPECT_FALSE(mode == 2 || mode == 4 || mode == 6) << "second pair member listed: " << item.FIELDINDEX;
            }
        }
        // Items of a group that do not follow its first run would never be listed.
        for (const auto& [group, count] : itemsOfGroup) {
            // The walk counts what the panel would list for this group; when it finds fewer than
            // the rows counted above, some of the group's items lie outside the run it follows.
            int listed = 0, id = -1;
            for (const char* name = info.FindFirstListBoxField(group, id); name != nullptr;
                 name = info.FindNextListBoxField(group, id))
                ++listed;
            EXPECT_EQ(listed, count) << "group " << group << " is split";
        }
    }

    TabSelGroupItems selGroupItems(folder);
    if (selGroupItems.Read() != 0) {
        std::map<int, int> itemsOfGroup;
        for (const TAB_SEL_GROUP_ITEM_REC& item : selGroupItems.Rows()) {
            ++itemsOfGroup[item.SG_INDEX];
            EXPECT_TRUE(item.SG_INDEX >= 0 && item.SG_INDEX < info.GetSelGroupCount()) << item.SG_INDEX;
            // FirstSelGroupItem returns 1 when some list box holds the field; group and position
            // receive where it was found but are not checked.
            int group = -1, position = -1;
            EXPECT_EQ(info.FirstSelGroupItem(item.FIELDINDEX, group, position), 1)
                << "selection of field " << item.FIELDINDEX << ", which no list box holds";
        }
        for (const auto& [group, count] : itemsOfGroup) {
            int listed = 0, id = -1;
            // Unlike the list-box walk, the selection-group walk returns an int, with 0 ending the
            // group.
            for (int found = info.FindFirstSelGroupField(group, id); found != 0; found = info.FindNextSelGroupField(group, id))
                ++listed;
            EXPECT_EQ(listed, count) << "selection group " << group << " is split";
        }
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

// One instance per folder found under the protocol root, named through FolderName, so a newly
// added folder is tested without editing this file.
INSTANTIATE_TEST_SUITE_P(BuildTree, ShippedFolder, ::testing::ValuesIn(ProtocolFolders()), FolderName);

namespace {

// The built Halyard, loaded by the plug-in host as the main program loads it, with its
// names offered to the table reader while the test runs.
class ShippedGeneric : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Halyard is loaded and registered before the Generic catalogue is read, so the reader can
        // resolve names from the plug-in while loading.
        ASSERT_EQ(host_.Load(HALYARD_PATH, ""), 1) << host_.LoadErrorText();
        PelagorTable::SetPluginHandler(&host_);
        ASSERT_EQ(info_.Load((kProtocols / "Generic").string()), 1);
    }
    void TearDown() override { PelagorTable::SetPluginHandler(nullptr); }

    // The field ids of one decoded record; the record must decode without a status.
    std::vector<int> DecodedIds(const std::vector<uint8_t>& payload)
    {
        // The test-support helper builds one raw Generic record around the payload, sized by the
        // host's raw length.
        std::vector<uint8_t> record =
            testsupport::MakeGenericRecord(7, 123456, payload, 0xB0, 0x85, host_.RawLength());
        // A frame larger than the raw record would be cut, so the decoded fields would not
        // describe the frame that was built.
        EXPECT_LE(record.size(), host_.RawLength()) << "a frame the raw record cannot hold";
        std::vector<char> buffer(host_.ParsedLength());
        PARSED_DATA data{};
        data.fieldBuffer = buffer.data();
        // The length argument grows with the payload: a 5-byte payload passes 10 + 5 + 2 = 17.
        host_.ParsePacket(record.data(), &data, 1.0, static_cast<int>(10 + payload.size() + 2));
        EXPECT_EQ(data.status, 0) << "payload of " << payload.size() << " bytes";
        // The ids are read back from the field buffer itself, so the decoder's fieldCount can be
        // checked against what it actually wrote.
        std::vector<int> ids = FieldIdsOf(buffer, data.bytesUsed, host_.ParsedLength());
        EXPECT_EQ(ids.size(), data.fieldCount);
        return ids;
    }

    void ShowEveryListedField() { ShowEveryListedFieldOf(info_); }

    MessageBoxRecorder boxes_;
    PluginHandler host_;
    FieldInfo info_;
};

} // namespace

TEST_F(ShippedGeneric, EveryDecodedFieldHasADefinitionAndAListEntry)
{
    std::set<int> ids;
    // The largest frame is the one the raw record just holds.
    const size_t largest = static_cast<size_t>(host_.RawLength()) - kRawPacketHeaderSize - 2;
    // An empty, a short and a largest payload together cover the fields the decoder writes for
    // each size.
    for (size_t size : {size_t{0}, size_t{5}, largest}) {
        const std::vector<int> decoded = DecodedIds(std::vector<uint8_t>(size, 0x41));
        ids.insert(decoded.begin(), decoded.end());
    }
    // The union over the three payloads must be exactly ids 0 to 8; an extra or a missing id fails
    // here before the per-field checks.
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    for (int id : ids) {
        ASSERT_LT(id, info_.GetFieldDefCount());
        const TAB_FIELD_DEF_REC& def = info_.GetFieldDef(id);
        EXPECT_EQ(def.INDEX, id);
        EXPECT_NE(def.NAME[0], '\0') << "field " << id;
        EXPECT_NE(def.HEADER[0], '\0') << "field " << id;
        // Background and text colour must differ for each decoded field.
        EXPECT_NE(def.BACKGRCOLOUR, def.TEXTCOLOUR) << "field " << id;
        // Listed itself, or the second member of a listed pair.
        int group = -1, position = -1;
        // A second pair member has no list entry of its own, so its listing is looked up through
        // the first member, one id lower.
        const bool second = def.SHOWMODE == 2 || def.SHOWMODE == 4 || def.SHOWMODE == 6;
        EXPECT_EQ(info_.FirstSelGroupItem(second ? id - 1 : id, group, position), 1) << "field " << id;
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

namespace {

struct ChoiceCase {
    const char* name;
    // Set to true, the microseconds and bytes flags are switched on; false switches both off.
    bool odd;           // the first member of each pair chosen
    // Character i is '1' when field i ends up with SHOW set, for ids 0 to 8.
    const char* shown;  // SHOW of ids 0..8 with every list-box item selected
};

// gtest prints the parameter through this overload in failure messages, so a failing case shows
// its name instead of raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Combines the Generic fixture's loaded plug-in and catalogue with a ChoiceCase parameter.
class ShippedGenericChoices : public ShippedGeneric, public ::testing::WithParamInterface<ChoiceCase> {};

} // namespace

TEST_P(ShippedGenericChoices, EachChoiceShowsOneMemberOfEachPair)
{
    const ChoiceCase& c = GetParam();
    EXPECT_TRUE(info_.HasTimeStampPair());
    EXPECT_TRUE(info_.HasPayloadPair());
    // Each flag is set before the SetDisplayMode call that applies it; the mode numbers passed,
    // 3/4 and 1/2, are the SHOWMODE values of the two members of each pair.
    info_.SetMicrosecondsFlag(c.odd);
    info_.SetDisplayMode(c.odd ? 3 : 4);
    info_.SetBytesFlag(c.odd);
    info_.SetDisplayMode(c.odd ? 1 : 2);
    // Selecting every listed field afterwards must still leave only the chosen member of each pair
    // shown.
    ShowEveryListedField();
    std::string shown;
    for (int id = 0; id < info_.GetFieldDefCount(); ++id)
        shown += info_.GetFieldDef(id).SHOW ? '1' : '0';
    // With odd true, ids 1 and 4 show and 2 and 5 are hidden ("110110111"); with odd false the two
    // pairs swap ("101101111"), and every other field stays shown.
    EXPECT_EQ(shown, c.shown);
}

// The case names become the test names, so they must stay alphanumeric with underscores.
INSTANTIATE_TEST_SUITE_P(Generic, ShippedGenericChoices,
                         ::testing::Values(ChoiceCase{"microseconds_and_bytes", true, "110110111"},
                                           ChoiceCase{"milliseconds_and_text", false, "101101111"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShippedGeneric, TheStartingFlagsShowOneMemberOfEachPair)
{
    std::string shown;
    for (int id = 0; id < info_.GetFieldDefCount(); ++id)
        shown += info_.GetFieldDef(id).SHOW ? '1' : '0';
    // Right after loading, with no flag set, the catalogue matches the "microseconds_and_bytes"
    // case: the first members shown, the second members hidden.
    EXPECT_EQ(shown, "110110111");
}

namespace {

// The Fennet folder: the description files of its two plug-in files, and its catalogue with
// the version-specific item tables of each protocol version the description lists.
class ShippedFennet : public ::testing::Test {
protected:
    static fs::path Folder() { return kProtocols / "Fennet"; }
    static std::string FolderText() { return Folder().string(); }

    static std::vector<std::string> Versions()
    {
        // Fennetd.plt is the reference list of versions; the test of both description files
        // demands that fennet.plt lists the same ones.
        TabPlugin description((Folder() / "Fennetd.plt").string());
        std::vector<std::string> versions;
        description.GetProtocolVersions(versions);
        return versions;
    }

    static std::set<int> Range(int first, int last)
    {
        std::set<int> ids;
        for (int id = first; id <= last; ++id)
            ids.insert(id);
        return ids;
    }

    // The field ids the decoder writes in protocol version index v (0, 1, 3 and the others).
    static std::set<int> DecodedIds(int v)
    {
        // For v = 2, the ids are these 15, 53..64 (12), 6 and 7, and 36..47 plus 33, 65, 66 and 67
        // (16): 45 in all; v = 3 swaps 6 and 7 for 48, 49 and 52, making 46.
        std::set<int> ids = {0, 1, 2, 3, 4, 5, 8, 9, 10, 19, 20, 21, 22, 24, 35};
        const std::set<int> flagged = Range(53, 64);
        ids.insert(flagged.begin(), flagged.end());
        const std::set<int> header = v == 3 ? std::set<int>{48, 49, 52} : std::set<int>{6, 7};
        ids.insert(header.begin(), header.end());
        std::set<int> application;
        // Indices 0 and 1 each have their own application ids; 2 and every later index share the
        // last set.
        if (v == 0) {
            application = Range(11, 18);
        } else if (v == 1) {
            application = Range(25, 34);
        } else {
            application = Range(36, 47);
            application.insert({33, 65, 66, 67});
        }
        ids.insert(application.begin(), application.end());
        return ids;
    }

    // Every list-box item and, for a pair's first member, its partner.
    static std::set<int> ListedIdsWithPartners(FieldInfo& info)
    {
        std::set<int> ids;
        for (int g = 0; g < info.GetListBoxCount(); ++g) {
            int id = -1;
            for (const char* name = info.FindFirstListBoxField(g, id); name != nullptr;
                 name = info.FindNextListBoxField(g, id)) {
                ids.insert(id);
                const int mode = info.GetFieldDef(id).SHOWMODE;
                // Second pair members are never listed, yet the decoder writes them, so each
                // listed first member brings in its partner at the next id.
                if (mode == 1 || mode == 3 || mode == 5)
                    ids.insert(id + 1);
            }
        }
        return ids;
    }

    MessageBoxRecorder boxes_;
};

// Text length plus NUL of a hex dump and of a printable dump of n bytes in the given lines.
int HexDumpSize(int n, int lines)
{
    // Items per line is n divided by lines, rounded up; each line takes three characters per item
    // less one, with one character between lines and a closing NUL. For n = 5 and lines = 2: 3
    // items per line, 2 * 8 + 1 + 1 = 18.
    const int items = (n + lines - 1) / lines;
    return lines * (3 * items - 1) + (lines - 1) + 1;
}

int TextDumpSize(int n, int lines)
{
    // The same layout at one character per byte: n = 5 and lines = 2 give 2 * 3 + 1 + 1 = 8.
    const int items = (n + lines - 1) / lines;
    return lines * items + (lines - 1) + 1;
}

} // namespace

TEST_F(ShippedFennet, BothPluginFilesHaveADescriptionWithTheVersionChoice)
{
    // The longest field records of the longest frames: 255 counted frame bytes; on the chips
    // with an 802.15.4 header 3 of them go to it, on the others two status bytes follow them.
    auto largestFields = [](int payload, bool macHeader) {
        // Each field record costs 8 bytes beyond its text and NUL; the twelve fixed fields add up
        // their text widths on top of that.
        int bytes = 0;
        for (int text : {10, 43, 43, 3, 11, 11, 20, 35, 4, 4, 3, 3}) // number .. CRC, without payload
            bytes += 8 + text + 1;
        if (macHeader)
            bytes += 8 + 35 + 1;
        // The payload appears twice: as a hex dump and as a printable dump, each over two lines.
        bytes += 8 + HexDumpSize(payload, 2) + 8 + TextDumpSize(payload, 2);
        bytes += 8 + 9 + HexDumpSize(255, 1); // port 1 of version 0: up to 255 dumped bytes
        return bytes;
    };
    // With the 802.15.4 header the payload is 255 - 3 - 11 - 2 = 239 bytes; without it, 255 + 2 -
    // 11 - 2 = 244. The larger of the two field totals is the space the parsed buffer must hold.
    const int parsedNeeded = std::max(largestFields(255 - 3 - 11 - 2, true), largestFields(255 + 2 - 11 - 2, false));

    std::vector<std::string> first;
    for (const char* file : {"Fennetd.plt", "fennet.plt"}) {
        ASSERT_TRUE(Exists(Folder(), file)) << file;
        TabPlugin description((Folder() / file).string());
        EXPECT_FALSE(description.IsEmpty()) << file;
        ASSERT_NE(description.GetValue("Protocol_name"), nullptr) << file;
        EXPECT_STREQ(description.GetValue("Protocol_name"), "Fennet") << file;
        const char* raw = description.GetValue("Packet_length_raw_data");
        const char* parsed = description.GetValue("Packet_length_parsed_data");
        ASSERT_TRUE(raw != nullptr && parsed != nullptr) << file;
        // atoi gives 0 for text that is not a number, which the lower bounds below then reject.
        const int h = std::atoi(raw), p = std::atoi(parsed);
        EXPECT_GE(h, kRawPacketHeaderSize + 1 + 255 + 2) << file << ": the longest frame does not fit";
        EXPECT_GE(p, parsedNeeded) << file << ": the fields of the longest frame do not fit";
        // The raw length, the parsed length and 80 more bytes must together stay within 16 bits.
        EXPECT_LE(h + 80 + p, 65535) << file;
        std::vector<std::string> versions;
        description.GetProtocolVersions(versions);
        // Positions 0, 1, 3 and one later version are the ones the decoder tells apart.
        EXPECT_GE(versions.size(), 4u) << file;
        // The first file's version list becomes the reference, and the second file must match it
        // entry for entry.
        if (first.empty())
            first = versions;
        EXPECT_EQ(versions, first) << file << " lists other versions";
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedFennet, EveryFieldIdHasADefinitionAndItsPairs)
{
    FieldInfo info;
    ASSERT_EQ(info.Load(FolderText()), 1);
    // The decoder's ids run from 0 to 67, so the catalogue must hold exactly 68 definitions.
    ASSERT_EQ(info.GetFieldDefCount(), 68);
    std::set<std::string> shortNames;
    for (int id = 0; id < 68; ++id) {
        const TAB_FIELD_DEF_REC& def = info.GetFieldDef(id);
        // Ids 23, 50 and 51 must stay without a name; they are the gaps in the decoder's
        // numbering.
        if (id == 23 || id == 50 || id == 51) {
            EXPECT_EQ(def.NAME[0], '\0') << "field " << id << " is not written by the decoder";
            continue;
        }
        EXPECT_EQ(def.INDEX, id);
        EXPECT_NE(def.NAME[0], '\0') << "field " << id;
        EXPECT_NE(def.HEADER[0], '\0') << "field " << id;
        EXPECT_NE(def.BACKGRCOLOUR, def.TEXTCOLOUR) << "field " << id;
        if (def.TYPE == 3) {
            EXPECT_NE(def.SUBHEADER[0], '\0') << "field " << id << " has parameters without names";
        }
        // Short names are only required to be unique when they are set; empty ones may repeat.
        if (def.SHORTNAME[0] != '\0') {
            EXPECT_TRUE(shortNames.insert(def.SHORTNAME).second) << "short name used twice: " << def.SHORTNAME;
        }
    }
    // Each entry pairs a first member's id with its SHOWMODE, so its partner at id + 1 must carry
    // mode + 1. The loop adds ids 53, 55, ..., 63 with mode 1, which makes six pairs covering 53
    // to 64.
    std::vector<std::pair<int, int>> pairs = {{1, 3}, {9, 1}, {20, 5}};
    for (int id = 53; id <= 63; id += 2)
        pairs.emplace_back(id, 1);
    for (const auto& [id, mode] : pairs) {
        EXPECT_EQ(info.GetFieldDef(id).SHOWMODE, mode) << "field " << id;
        EXPECT_EQ(info.GetFieldDef(id + 1).SHOWMODE, mode + 1) << "field " << id + 1;
        // At load, each first member is shown and its partner hidden.
        EXPECT_TRUE(info.GetFieldDef(id).SHOW && !info.GetFieldDef(id + 1).SHOW) << "pair " << id;
    }
    EXPECT_TRUE(info.HasTimeStampPair());
    EXPECT_TRUE(info.HasPayloadPair());
    EXPECT_TRUE(info.HasLqiRssiPair());
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

// Every frame class that the built decoders set, in every protocol version, on a chip with and
// one without the 802.15.4 header: every port byte, with and without the bytes after the header.
std::set<int> FennetFrameClasses(const std::string& pluginPath)
{
    testsupport::PluginUnderTest plugin(pluginPath);
    std::set<int> classes;
    // Two chips: HasMacHeader decides whether the 802.15.4 header bytes go in front of each frame.
    // Two chips, four versions, 256 port bytes and two body lengths make 4096 decodes per plug-in.
    for (int chip : {0x6F1C, 0x6F86}) {
        plugin.setChipType(chip);
        const std::vector<uint8_t> mac = testsupport::HasMacHeader(chip) ? std::vector<uint8_t>{0x41, 0x88, 0x01}
                                                                          : std::vector<uint8_t>{};
        for (int version = 0; version <= 3; ++version) {
            plugin.setProtocolVersion(version);
            for (int portByte = 0; portByte < 256; ++portByte) {
                for (size_t body : {size_t{0}, size_t{27}}) {
                    std::vector<uint8_t> frame = mac;
                    // Eleven header bytes, with the port byte at position 8 taking every value
                    // from 0 to 255.
                    const std::vector<uint8_t> header = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                                                         static_cast<uint8_t>(portByte), 0xA5, 0x7E};
                    frame.insert(frame.end(), header.begin(), header.end());
                    frame.insert(frame.end(), body, 0x01); // the security bytes of version 3, then payload
                    frame.insert(frame.end(), {0x10, 0x9A});     // RSSI and status
                    const auto record = testsupport::MakeFennetRecord(chip, 1, 0, frame);
                    const testsupport::Decoded d = plugin.Decode(record, testsupport::CapturedFromDevice(record));
                    // Frames the decoder rejects with a status are left out; only their classes
                    // would not be drawn.
                    if (d.data.status == 0)
                        classes.insert(d.data.frameClass);
                }
            }
        }
    }
    return classes;
}

TEST_F(ShippedFennet, EveryFrameClassTheDecodersSetHasAMark)
{
    TabFrameDef frames(FolderText());
    ASSERT_EQ(frames.Read(), 1);
    // The time line inserts each row at its class: rows in class order.
    for (int i = 0; i < frames.Count(); ++i)
        EXPECT_EQ(frames.At(i).FRAME_TYPE, i) << "FrameDef.plt row " << i;
    for (const char* plugin : {FENNETD_PATH, FENNET_PATH}) {
        const std::set<int> classes = FennetFrameClasses(plugin);
        // Ports 0 to 63 of flagged version-3 frames keep their port as class.
        EXPECT_EQ(classes.size(), 64u) << plugin;
        for (int frameClass : classes)
            EXPECT_LT(frameClass, frames.Count())
                << fs::path(plugin).filename().string() << " sets frame class " << frameClass
                << ", which the time line would draw like a damaged packet";
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedFennet, EachVersionListsTheFieldsItsDecoderWrites)
{
    const std::vector<std::string> versions = Versions();
    ASSERT_GE(versions.size(), 4u);
    // Every version-specific item table belongs to a listed version.
    for (const char* prefix : {"FsListBoxItems_", "FsSelGroupItems_"})
        for (const std::string& suffix : VersionSuffixes(Folder(), prefix))
            EXPECT_NE(std::find(versions.begin(), versions.end(), suffix), versions.end())
                << prefix << suffix << ".plt belongs to no protocol version";

    for (int v = 0; v < static_cast<int>(versions.size()); ++v) {
        SCOPED_TRACE(versions[static_cast<size_t>(v)]);
        FieldInfo info;
        // The catalogue is loaded for one version, so its list boxes come from that version's item
        // tables.
        ASSERT_EQ(info.Load(FolderText(), versions[static_cast<size_t>(v)]), 1);
        ASSERT_TRUE(info.ListBoxesLoaded());
        // The listed fields, with the partners of first members, must equal exactly the ids that
        // this version's decoder writes.
        EXPECT_EQ(ListedIdsWithPartners(info), DecodedIds(v));

        TabListBoxItems listItems(FolderText(), versions[static_cast<size_t>(v)]);
        ASSERT_EQ(listItems.Read(), 1);
        std::map<int, int> itemsOfGroup;
        for (const TAB_LIST_BOX_ITEM_REC& item : listItems.Rows()) {
            ++itemsOfGroup[item.GROUPINDEX];
            // This version's item table must not list a second pair member, since its first member
            // already stands for the pair.
            const int mode = info.GetFieldDef(item.FIELDINDEX).SHOWMODE;
            EXPECT_FALSE(mode == 2 || mode == 4 || mode == 6) << "second pair member listed: " << item.FIELDINDEX;
        }
        for (const auto& [group, count] : itemsOfGroup) {
            int listed = 0, id = -1;
            for (const char* name = info.FindFirstListBoxField(group, id); name != nullptr;
                 name = info.FindNextListBoxField(group, id))
                ++listed;
            EXPECT_EQ(listed, count) << "group " << group << " is split";
        }

        TabSelGroupItems selItems(FolderText(), versions[static_cast<size_t>(v)]);
        ASSERT_EQ(selItems.Read(), 1);
        std::map<int, int> itemsOfSelection;
        for (const TAB_SEL_GROUP_ITEM_REC& item : selItems.Rows()) {
            ++itemsOfSelection[item.SG_INDEX];
            EXPECT_TRUE(item.SG_INDEX >= 0 && item.SG_INDEX < info.GetSelGroupCount()) << item.SG_INDEX;
            // A selection of a field this version never writes would select nothing.
            EXPECT_TRUE(DecodedIds(v).count(item.FIELDINDEX)) << "selection of field " << item.FIELDINDEX
                                                               << ", which this version does not write";
            int group = -1, position = -1;
            EXPECT_EQ(info.FirstSelGroupItem(item.FIELDINDEX, group, position), 1)
                << "selection of field " << item.FIELDINDEX << ", which no list box holds";
        }
        // Together with the range check above, this demands that every selection group from 0 to
        // its count has at least one item.
        EXPECT_EQ(static_cast<int>(itemsOfSelection.size()), info.GetSelGroupCount());
        for (const auto& [group, count] : itemsOfSelection) {
            int listed = 0, id = -1;
            for (int found = info.FindFirstSelGroupField(group, id); found != 0;
                 found = info.FindNextSelGroupField(group, id))
                ++listed;
            EXPECT_EQ(listed, count) << "selection group " << group << " is split";
        }
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedFennet, TheChipsWithAnIeee802154HeaderAreSupported)
{
    TabSupChipType supported(FolderText());
    ASSERT_EQ(supported.Read(), 1);
    std::set<std::string> chips;
    for (const TAB_SUP_CHIP_TYPE_REC& r : supported.Rows())
        chips.insert(r.CHIPTYPE);
    // These four chips must appear in SupChipType.plt; other supported chips are allowed.
    for (const char* chip : {"QZ6E7A", "QZ6F48", "QZ6F86", "QZ6F87"})
        EXPECT_TRUE(chips.count(chip)) << chip;
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

namespace {

// Frame bytes, little-endian as on the air.
struct FrameBytes {
    std::vector<uint8_t> bytes;

    FrameBytes& U8(uint32_t v)
    {
        // Only the low byte is kept, so the wider writers below can pass their whole value each
        // time.
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Low byte first: U16(0x1234) appends 0x34 and then 0x12; U32 and U64 build on this the same
    // way.
    FrameBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    FrameBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    FrameBytes& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
    FrameBytes& Text(const std::string& text, size_t width)
    {
        // The text is cut or zero-padded to exactly width bytes, so the layout of the following
        // fields does not depend on the text's length.
        for (size_t i = 0; i < width; ++i)
            U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    FrameBytes& Fill(size_t count, uint8_t first = 0x41)
    {
        // Bytes cycle through 26 values from first, so with the default of 0x41 the fill repeats
        // the letters A to Z.
        for (size_t i = 0; i < count; ++i)
            U8(static_cast<uint8_t>(first + i % 26));
        return *this;
    }
    // Payload bytes up to the largest frame: 127 bytes with the two status bytes.
    FrameBytes& FillToLargest() { return Fill(125 - bytes.size()); }
};

// The frame control field of the MAC header.
constexpr uint16_t Fcf(int type, bool secured, bool panIdCompression, int destMode, int version, int srcMode)
{
    // The bits follow the 802.15.4 frame control layout: Fcf(1, false, true, 2, 0, 2) gives 1 |
    // 0x40 | 0x800 | 0x8000 = 0x8841.
    return static_cast<uint16_t>(type | (secured ? 0x08 : 0) | (panIdCompression ? 0x40 : 0) | destMode << 10 |
                                 version << 12 | srcMode << 14);
}

// A MAC header with short destination and source addresses in one PAN.
FrameBytes ShortHeader(int type, bool secured = false, int version = 0)
{
    FrameBytes f;
    // Nine bytes: frame control, sequence number 0x5A, PAN id 0x1234, destination 0x0001 and
    // source 0x0042.
    f.U16(Fcf(type, secured, true, 2, version, 2)).U8(0x5A).U16(0x1234).U16(0x0001).U16(0x0042);
    return f;
}

// A MAC command frame from an extended address, up to the command id.
FrameBytes CommandHeader(uint8_t command)
{
    FrameBytes f;
    // Sixteen bytes: frame control, sequence number, PAN id, short destination 0x0000, 64-bit
    // source, then the command id as the last byte.
    f.U16(Fcf(3, false, true, 2, 0, 3)).U8(0x11).U16(0x1234).U16(0x0000).U64(0x0011223344556677ull).U8(command);
    return f;
}

// A network frame in a MAC data frame: frame control, frame counter, then the rest.
FrameBytes NwkFrame(uint8_t frameControl)
{
    FrameBytes f = ShortHeader(1);
    // Fourteen bytes: the 9 of ShortHeader, the network frame control byte and a 4-byte counter
    // written as 02 01 00 00.
    f.U8(frameControl).U32(0x00000102);
    return f;
}

// What a node tells about itself in the network commands.
FrameBytes& NodeInfo(FrameBytes& f, uint8_t appCapabilities)
{
    // The optional parts depend on appCapabilities: bit 0 adds a 15-byte text, bits 1 and 2 give a
    // count of bytes from 0x01, and bits 4 to 6 a count of bytes from 0xC0. For 0x77: 11 fixed
    // bytes + 15 + 3 + 7 = 36.
    f.U8(0x0F).U16(0x10D0).Text("VENDOR1", 7).U8(appCapabilities);
    if (appCapabilities & 0x01)
        f.Text("user string 15c", 15);
    f.Fill((appCapabilities >> 1) & 0x03, 0x01);
    f.Fill((appCapabilities >> 4) & 0x07, 0xC0);
    return f;
}

// One test frame with the class the decoder must give it; rssiByte is written after the frame
// bytes by Decode.
struct TolvaneFrame {
    std::string name;
    std::vector<uint8_t> mac; // the frame bytes before the two status bytes
    int frameClass;           // the class the decoder gives it
    // The default stands for a received frame; 0x80 makes the decoder number the frame with
    // FI_PACKET_NBR_TX instead of FI_PACKET_NBR.
    uint8_t rssiByte = 0xC8;
};

// A frame of every kind the decoder tells apart, the largest ones filled up to 127 bytes.
std::vector<TolvaneFrame> TolvaneFrames()
{
    std::vector<TolvaneFrame> frames;
    // add always uses the default RSSI byte; the transmitted acknowledgement is pushed directly so
    // that it can carry 0x80.
    auto add = [&](const std::string& name, const FrameBytes& f, int frameClass) {
        frames.push_back({name, f.bytes, frameClass});
    };

    FrameBytes ack;
    // Three bytes: frame control with no addresses and the sequence number.
    ack.U16(Fcf(2, false, false, 0, 0, 0)).U8(0x5A);
    add("acknowledgement", ack, 2);
    frames.push_back({"transmitted acknowledgement", ack.bytes, 2, 0x80});

    FrameBytes beacon;
    // A beacon from an extended source: frame control, sequence number, PAN id, 64-bit address and
    // superframe spec, 15 bytes.
    beacon.U16(Fcf(0, false, false, 0, 0, 3)).U8(0x01).U16(0x1234).U64(0x0011223344556677ull).U16(0xCFFF);
    // In the 802.15.4 layout, GTS spec 0x87 announces 7 descriptors, which makes the directions
    // byte 0x55 and the seven 3-byte descriptors that follow present.
    beacon.U8(0x87).U8(0x55);
    for (int i = 0; i < 7; ++i)
        beacon.U16(0x0100 + i).U8(0x21 + i);
    // Pending address spec 0x43 announces 3 short and 4 extended addresses, matching the three U16
    // and four U64 written here; the frame reaches 77 bytes, and FillToLargest adds 48.
    beacon.U8(0x43).U16(0x0001).U16(0x0002).U16(0x0003);
    for (int i = 0; i < 4; ++i)
        beacon.U64(0x0011223344556600ull + i);
    add("beacon with GTS list, pending addresses and payload", beacon.FillToLargest(), 0);
    FrameBytes plainBeacon;
    // GTS spec 0 has no descriptors, so no directions byte follows; pending spec 0 has no
    // addresses.
    plainBeacon.U16(Fcf(0, false, false, 0, 0, 2)).U8(0x02).U16(0x1234).U16(0x0000).U16(0x4FFF).U8(0x00).U8(0x00);
    add("beacon without GTS list", plainBeacon.Fill(10), 0);

    add("standard data", NwkFrame(0x41).U8(0x01).FillToLargest(), 4);
    add("vendor data", NwkFrame(0x83).U8(0xC0).U16(0x10D0).Fill(8), 4);
    add("secured standard data", NwkFrame(0x05).U8(0x01).U32(0xA1A2A3A4).Fill(20), 4);
    FrameBytes discoveryRequest = NwkFrame(0x02).U8(1);
    add("discovery request", NodeInfo(discoveryRequest, 0x77).U8(0x09), 4);
    FrameBytes discoveryResponse = NwkFrame(0x02).U8(2).U8(0x00);
    add("discovery response", NodeInfo(discoveryResponse, 0x00).U8(0xA0), 4);
    FrameBytes pairRequest = NwkFrame(0x02).U8(3).U16(0xFFFE);
    add("pair request", NodeInfo(pairRequest, 0x02).U8(0x24), 4);
    FrameBytes pairResponse = NwkFrame(0x02).U8(4).U8(0x00).U16(0x0042).U16(0x0001);
    add("pair response", NodeInfo(pairResponse, 0x10), 4);
    add("unpair request", NwkFrame(0x02).U8(5), 4);
    add("key seed", NwkFrame(0x02).U8(6).U8(0x03).Fill(10), 4);
    add("ping request", NwkFrame(0x02).U8(7).U8(0x01).Fill(4), 4);
    add("ping response", NwkFrame(0x02).U8(8).U8(0x01).Fill(4), 4);
    add("reserved network command", NwkFrame(0x02).U8(0x0C).Fill(3), 4);

    // Extended addresses on both sides and no PAN id compression need 23 header bytes.
    FrameBytes cutData;
    // Extended addresses on both sides without compression need 2 + 1 + 2 + 8 + 2 + 8 = 23 bytes;
    // this frame stops after the destination PAN id and reaches 22 with the seven fill bytes, one
    // short.
    cutData.U16(Fcf(1, false, false, 3, 0, 3)).U8(0x03).U16(0x1234).U64(0x0011223344556677ull).U16(0x1234);
    cutData.Fill(7);
    add("data frame shorter than its header", cutData, 1);

    add("association request", CommandHeader(1).U8(0x8E), 3);
    add("association response", CommandHeader(2).U16(0x0042).U8(0x00), 3);
    add("disassociation notification", CommandHeader(3).U8(0x02), 3);
    add("data request", CommandHeader(4), 3);
    add("PAN id conflict notification", CommandHeader(5), 3);
    add("orphan notification", CommandHeader(6), 3);
    add("beacon request", CommandHeader(7), 3);
    // The two coordinator realignments differ only by the trailing byte, so both lengths are
    // decoded.
    add("coordinator realignment", CommandHeader(8).U16(0x1234).U16(0x0000).U8(0x0F).U16(0x0042), 3);
    add("coordinator realignment with channel page", CommandHeader(8).U16(0x1234).U16(0x0000).U8(0x0F).U16(0x0042).U8(0x00), 3);
    add("GTS request", CommandHeader(9).U8(0x35), 3);
    add("unknown MAC command", CommandHeader(0x20), 3);

    // 2006 frames with the auxiliary security header: key identifier modes 0 to 3.
    add("secured data, key identifier mode 3",
        ShortHeader(1, true, 1).U8(0x1D).U32(0x00000007).U64(0x8877665544332211ull).U8(0x01).FillToLargest(), 1);
    // Security control 0x05 has key identifier mode 0: the counter alone, with no key identifier.
    add("secured data, key identifier mode 0", ShortHeader(1, true, 1).U8(0x05).U32(0x00000008).Fill(5), 1);
    // Security control 0x0D has key identifier mode 1: a key index byte follows the counter.
    add("secured beacon, key identifier mode 1", ShortHeader(0, true, 1).U8(0x0D).U32(0x00000009).U8(0x02).Fill(10), 0);
    add("secured command, key identifier mode 2",
        ShortHeader(3, true, 1).U8(0x15).U32(0x0000000A).U32(0x44332211).U8(0x03).Fill(6), 3);
    // Each one byte short of its auxiliary security header.
    add("secured data shorter than its header", ShortHeader(1, true, 1).U8(0x1D).U32(0x0B).U64(0x11).Fill(0), 1);
    // Mode 1 needs 6 bytes; control and counter give 5.
    add("secured beacon shorter than its header", ShortHeader(0, true, 1).U8(0x0D).U32(0x0C).Fill(0), 0);
    add("secured command shorter than its header", ShortHeader(3, true, 1).U8(0x15).U32(0x0D).U16(0x2211).U8(0x33),
        3);
    return frames;
}

// The fields that the plug-in names but that no frame produces.
const std::set<std::string> kNamesOnly = {"FI_BUF_OVERFLOW", "FI_MAC_PAYLOAD_X", "FI_MAC_PAYLOAD_T"};

struct Decoded {
    PARSED_DATA data{};
    std::vector<int> ids;
};

// The built Tolvane, loaded by the plug-in host with its names offered to the table reader.
class ShippedTolvane : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_regular_file(TOLVANE_PATH))
            GTEST_SKIP() << "plug-in Tolvane.so missing (" << TOLVANE_PATH << ")";
        ASSERT_EQ(host_.Load(TOLVANE_PATH, ""), 1) << host_.LoadErrorText();
        PelagorTable::SetPluginHandler(&host_);
        const char* const* names = host_.GetFieldIndexTable();
        ASSERT_NE(names, nullptr) << "no field names (the host binds GetFieldIndexTable only beside GetPendingRec)";
        // The names table ends with a nullptr entry, and a name's position in it is its field id,
        // which IdOf relies on.
        for (; *names != nullptr; ++names)
            names_.push_back(*names);
        // The catalogue is read after the handler is set, so the Tolvane tables can resolve the
        // plug-in's field names.
        ASSERT_EQ(info_.Load(Folder()), 1);
    }
    void TearDown() override { PelagorTable::SetPluginHandler(nullptr); }

    static std::string Folder() { return (kProtocols / "Tolvane").string(); }

    int IdOf(const std::string& name) const
    {
        const auto found = std::find(names_.begin(), names_.end(), name);
        // An unknown name gives -1; callers assert on it before using the id.
        return found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
    }

    Decoded Decode(const TolvaneFrame& frame)
    {
        // For a 3-byte acknowledgement b is 5, and the record needs the header size plus 6 bytes.
        const size_t b = frame.mac.size() + 2; // the length byte counts the two status bytes
        // The record is at least as large as the frame needs, so the writes below stay in bounds
        // even when the size check on the next line fails.
        std::vector<uint8_t> record(std::max<size_t>(host_.RawLength(), kRawPacketHeaderSize + 1 + b), 0);
        EXPECT_LE(kRawPacketHeaderSize + 1 + b, host_.RawLength()) << frame.name << ": the raw record cannot hold it";
        // number_ is incremented first, so frames are numbered from 1 within a test, with a
        // timestamp of 32000 per number; the stored length counts the length byte and b.
        WriteRawPacketHeader(record.data(), RAW_PACKET_REC{++number_, 32000ull * number_, static_cast<uint16_t>(1 + b)});
        // Record layout after the header: length byte b, the frame bytes, the RSSI byte, then the
        // status byte.
        record[kRawPacketHeaderSize] = static_cast<uint8_t>(b);
        std::copy(frame.mac.begin(), frame.mac.end(), record.begin() + kRawPacketHeaderSize + 1);
        record[kRawPacketHeaderSize + 1 + frame.mac.size()] = frame.rssiByte;
        record[kRawPacketHeaderSize + 2 + frame.mac.size()] = 0x80 | 0x6C; // CRC OK, correlation
        std::vector<char> buffer(host_.ParsedLength());
        Decoded decoded;
        decoded.data.fieldBuffer = buffer.data();
        // The length passed grows with the frame: the 3-byte acknowledgement gives 10 + 1 + 5 =
        // 16.
        host_.ParsePacket(record.data(), &decoded.data, 1.0, static_cast<int>(10 + 1 + b));
        decoded.ids = FieldIdsOf(buffer, decoded.data.bytesUsed, host_.ParsedLength());
        return decoded;
    }

    void ShowEveryListedField() { ShowEveryListedFieldOf(info_); }

    MessageBoxRecorder boxes_;
    PluginHandler host_;
    FieldInfo info_;
    std::vector<std::string> names_;
    // Kept across Decode calls within one test, so each decoded frame gets the next packet number.
    uint32_t number_ = 0;
};

} // namespace

TEST_F(ShippedTolvane, TheDescriptionFitsTheLargestFrame)
{
    EXPECT_EQ(host_.ProtocolName(), "Tolvane");
    // The raw record must fit a 127-byte frame after the header and the length byte.
    EXPECT_GE(host_.RawLength(), kRawPacketHeaderSize + 1 + 127);
    EXPECT_TRUE(host_.AddressBookSupported());
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedTolvane, EveryFieldNameHasADefinition)
{
    // The count of the plug-in's field names; the catalogue must define exactly as many fields.
    ASSERT_EQ(names_.size(), 67u);
    EXPECT_EQ(info_.GetFieldDefCount(), static_cast<int>(names_.size()));
    std::set<std::string> headers;
    // Both bounds guard the loop, so a count mismatch reported above does not lead to reading past
    // either list.
    for (int id = 0; id < static_cast<int>(names_.size()) && id < info_.GetFieldDefCount(); ++id) {
        const TAB_FIELD_DEF_REC& def = info_.GetFieldDef(id);
        const std::string where = names_[static_cast<size_t>(id)];
        EXPECT_EQ(def.INDEX, id) << where;
        EXPECT_NE(def.NAME[0], '\0') << where;
        EXPECT_NE(def.HEADER[0], '\0') << where;
        EXPECT_NE(def.BACKGRCOLOUR, def.TEXTCOLOUR) << where;
        EXPECT_TRUE(def.TYPE >= 0 && def.TYPE <= 4) << where;
        // Parameters of a field are named by the words of its SUBHEADER.
        if (def.TYPE == 3) {
            EXPECT_NE(def.SUBHEADER[0], '\0') << where;
        }
        // Names-only fields still need a definition, but are not required in any list box.
        if (kNamesOnly.count(where) != 0)
            continue;
        int group = -1, position = -1;
        const bool second = def.SHOWMODE == 2 || def.SHOWMODE == 4 || def.SHOWMODE == 6;
        EXPECT_EQ(info_.FirstSelGroupItem(second ? id - 1 : id, group, position), 1) << where << " is in no list box";
    }
    // The field names of the display filter and of the selection lists tell the fields apart.
    std::set<std::string> fieldNames;
    std::set<std::string> shortNames;
    for (int id = 0; id < info_.GetFieldDefCount(); ++id) {
        const TAB_FIELD_DEF_REC& def = info_.GetFieldDef(id);
        // Unlike short names, NAME must be unique across all definitions, empty ones included.
        EXPECT_TRUE(fieldNames.insert(def.NAME).second) << "NAME used twice: " << def.NAME;
        if (def.SHORTNAME[0] != '\0') {
            EXPECT_TRUE(shortNames.insert(def.SHORTNAME).second) << "SHORTNAME used twice: " << def.SHORTNAME;
        }
    }
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedTolvane, EveryDecodedFieldHasADefinitionAndEveryFrameClassAMark)
{
    TabFrameDef frameDef(Folder());
    ASSERT_EQ(frameDef.Read(), 1);
    std::set<int> marked;
    for (const TAB_FRAME_DEF_REC& r : frameDef.Rows())
        marked.insert(r.FRAME_TYPE);
    // The decoder's five classes, 0 to 4, must each have a row, and no other class may have one.
    EXPECT_EQ(marked, (std::set<int>{0, 1, 2, 3, 4}));

    std::set<int> produced;
    for (const TolvaneFrame& frame : TolvaneFrames()) {
        SCOPED_TRACE(frame.name);
        const Decoded decoded = Decode(frame);
        EXPECT_EQ(decoded.data.status, 0);
        EXPECT_LE(decoded.data.bytesUsed, static_cast<int>(host_.ParsedLength()));
        EXPECT_EQ(decoded.ids.size(), decoded.data.fieldCount);
        EXPECT_EQ(decoded.data.frameClass, frame.frameClass);
        EXPECT_EQ(marked.count(decoded.data.frameClass), 1u) << "frame class " << decoded.data.frameClass;
        // Only acknowledgements (class 2) are indented, by one step.
        EXPECT_EQ(decoded.data.indent, frame.frameClass == 2 ? 1 : 0);
        ASSERT_FALSE(decoded.ids.empty());
        // The first field of each frame is its packet number, and the RSSI byte 0x80 selects the
        // transmit variant.
        EXPECT_EQ(decoded.ids.front(), IdOf(frame.rssiByte == 0x80 ? "FI_PACKET_NBR_TX" : "FI_PACKET_NBR"));
        for (int id : decoded.ids) {
            ASSERT_TRUE(id >= 0 && id < info_.GetFieldDefCount()) << "field " << id;
            EXPECT_NE(info_.GetFieldDef(id).NAME[0], '\0') << names_[static_cast<size_t>(id)];
            produced.insert(id);
        }
    }
    // Every field the tables describe shows up, but for those no frame produces.
    std::set<int> expected;
    for (int id = 0; id < static_cast<int>(names_.size()); ++id)
        if (kNamesOnly.count(names_[static_cast<size_t>(id)]) == 0)
            expected.insert(id);
    // Every named field except the names-only ones must come out of at least one test frame, and
    // no other id may appear.
    EXPECT_EQ(produced, expected);
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{});
}

TEST_F(ShippedTolvane, EverySupportedChipDecodes)
{
    TabSupChipType supported(Folder());
    ASSERT_EQ(supported.Read(), 1);
    const std::vector<TolvaneFrame> frames = TolvaneFrames();
    const auto found = std::find_if(frames.begin(), frames.end(),
                                    [](const TolvaneFrame& f) { return f.name == "standard data"; });
    ASSERT_NE(found, frames.end());
    const TolvaneFrame& data = *found;
    for (const TAB_SUP_CHIP_TYPE_REC& chip : supported.Rows()) {
        SCOPED_TRACE(chip.CHIPTYPE);
        // SetChipType must accept every chip the folder lists, returning 1, and the same data
        // frame must still decode as class 4 on each.
        EXPECT_EQ(host_.SetChipType(chip.CHIPTYPE), 1);
        const Decoded decoded = Decode(data);
        EXPECT_EQ(decoded.data.status, 0);
        EXPECT_EQ(decoded.data.frameClass, 4);
    }
}

TEST_F(ShippedTolvane, TheAddressBookColumnsAreTheNodeTextLayout)
{
    TabAddrBook addrBook(Folder());
    ASSERT_EQ(addrBook.Read(), 1);
    std::vector<int> widths;
    for (const TAB_ADDR_BOOK_REC& r : addrBook.Rows())
        widths.push_back(r.MAX_CHAR);
    // The MAX_CHAR values, in row order, must be 30, 8, 8 and 19.
    EXPECT_EQ(widths, (std::vector<int>{30, 8, 8, 19}));
}

namespace {

// The pairs of display alternatives: their first members, by name.
const std::vector<std::string> kTolvanePairs = {"FI_TIMESTAMP_US", "FI_BEACON_PAYLOAD_X", "FI_MAC_PAYLOAD_X",
                                                "FI_MAC_NEG_PAYL_X"};

} // namespace

TEST_F(ShippedTolvane, TheStartingFlagsShowTheFirstMemberOfEachPair)
{
    EXPECT_TRUE(info_.HasTimeStampPair());
    EXPECT_TRUE(info_.HasPayloadPair());
    for (const std::string& first : kTolvanePairs) {
        const int id = IdOf(first);
        ASSERT_GE(id, 0) << first;
        // At load each named first member is shown and its partner at the next id hidden.
        EXPECT_EQ(info_.GetFieldDef(id).SHOW, 1) << first;
        EXPECT_EQ(info_.GetFieldDef(id + 1).SHOW, 0) << names_[static_cast<size_t>(id + 1)];
    }
    // Every other field starts shown.
    for (int id = 0; id < info_.GetFieldDefCount(); ++id) {
        const int mode = info_.GetFieldDef(id).SHOWMODE;
        if (mode == 0) {
            EXPECT_EQ(info_.GetFieldDef(id).SHOW, 1) << names_[static_cast<size_t>(id)];
        }
        // SHOWMODE 5 and 6 are rejected in this catalogue, so LQI and RSSI do not form a pair
        // here.
        EXPECT_TRUE(mode <= 4) << names_[static_cast<size_t>(id)] << ": LQI and RSSI are no pair here";
    }
}

TEST_F(ShippedTolvane, EachChoiceShowsOneMemberOfEachPair)
{
    // The true case runs first and the false case then switches the same catalogue, so the second
    // pass also checks that the choice can be turned back.
    for (bool odd : {true, false}) {
        SCOPED_TRACE(odd ? "microseconds and bytes" : "milliseconds and text");
        info_.SetMicrosecondsFlag(odd);
        info_.SetDisplayMode(odd ? 3 : 4);
        info_.SetBytesFlag(odd);
        info_.SetDisplayMode(odd ? 1 : 2);
        // Listed fields are shown again after each choice, and each pair must still show only the
        // member picked by the flags.
        ShowEveryListedField();
        for (const std::string& first : kTolvanePairs) {
            const int id = IdOf(first);
            ASSERT_GE(id, 0) << first;
            EXPECT_EQ(info_.GetFieldDef(id).SHOW, odd ? 1 : 0) << first;
            EXPECT_EQ(info_.GetFieldDef(id + 1).SHOW, odd ? 0 : 1) << names_[static_cast<size_t>(id + 1)];
        }
    }
}
