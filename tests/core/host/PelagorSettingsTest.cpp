/*
 * Checks the settings object against one registry key, which the platform layer keeps as a text
 * file under XDG_CONFIG_HOME. A table of every value's name, member pointer and default drives
 * generic helpers. These helpers turn a member into its stored form (four little-endian bytes for
 * DWORDs and BOOLs, the whole zero-padded buffer for strings), render it readably and compare
 * field by field. The fixture gives each test a fresh config folder, so Load first meets a missing
 * key and Save creates it. Tests cover defaults, round trips, text limits, odd stored data, the
 * last-value status rule, damaged files, hooks, failing writes and links in a shared folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/host/CPelagorSettings.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStatus.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"

using platform::RegistryKey;
using platform::RegistryType;
using platform::RegistryValue;
namespace fs = std::filesystem;

namespace {

using S = CPelagorSettings;

// A value of the map: its name, its member and its default.
using Member = std::variant<int32_t S::*, uint32_t S::*, bool S::*, CRegSettings::Text<16> S::*,
                            CRegSettings::Text<21> S::*, CRegSettings::Text<32> S::*, CRegSettings::Text<48> S::*,
                            CRegSettings::Text<512> S::*>;

// One row of the value table. dwordDefault is read only for integer and bool members, textDefault
// only for string members; nullptr marks a row with no text default.
struct Field {
    const char* name;
    Member member;
    uint32_t dwordDefault; // DWORD and BOOL values
    const char* textDefault; // string values
};

// Lists the values in the order the store must hold them. SaveCreatesAll38ValuesInMapOrder
// compares the key's value names to this order, and DamageCase relies on PacketBufferSize being
// first, bcPort fifth from the end and chipTypeIndex last.
const std::vector<Field>& Fields()
{
    // A function-local static is built once on first call, so every caller gets a reference to the
    // same vector for the whole run.
    static const std::vector<Field> fields = {
        {"PacketBufferSize", &S::PacketBufferSize, 0, "20"},
        {"ChannelListIndex", &S::ChannelListIndex, 0, nullptr},
        {"ChannelBleIndex", &S::ChannelBleIndex, 0, nullptr},
        {"ClockMultiplier", &S::ClockMultiplier, 0, "1.0"},
        {"HardwareFcsChecking", &S::HardwareFcsChecking, 0, nullptr},
        {"HardwareIncompleteChecking", &S::HardwareIncompleteChecking, 0, nullptr},
        {"FlushBufferOnStart", &S::FlushBufferOnStart, 0, nullptr},
        {"ShowTabs", &S::ShowTabs, 1, nullptr},
        {"PathRegisterFile", &S::PathRegisterFile, 0, ""},
        {"RegisterFileIndex", &S::RegisterFileIndex, 0, nullptr},
        {"ChipType", &S::ChipType, 0, nullptr},
        {"SelectedTimeStampMode", &S::SelectedTimeStampMode, 0, nullptr},
        {"SelectedPayLoadMode", &S::SelectedPayLoadMode, 0, nullptr},
        {"SelectedLqiRssiMode", &S::SelectedLqiRssiMode, 0, nullptr},
        {"SelectedFieldGroup", &S::SelectedFieldGroup, 0, nullptr},
        {"PathBackgroundImage", &S::PathBackgroundImage, 0, "bmp\\qz6e7b.bmp"},
        {"ImageWidth", &S::ImageWidth, 0, nullptr},
        {"ImageHeight", &S::ImageHeight, 0, nullptr},
        {"ImageOffsetX", &S::ImageOffsetX, 0, nullptr},
        {"ImageOffsetY", &S::ImageOffsetY, 0, nullptr},
        {"ShowGrid", &S::ShowGrid, 1, nullptr},
        {"ShowBackground", &S::ShowBackground, 0, nullptr},
        {"protVer", &S::protVer, 0, nullptr},
        {"strChannel", &S::strChannel, 0, ""},
        {"top", &S::top, 0, nullptr},
        {"left", &S::left, 0, nullptr},
        {"bottom", &S::bottom, 0, nullptr},
        {"right", &S::right, 0, nullptr},
        {"ConnectToInitiatorAddr", &S::ConnectToInitiatorAddr, 0, nullptr},
        {"strInitiatorAddr", &S::strInitiatorAddr, 0, ""},
        {"strBleLtk", &S::strBleLtk, 0, ""},
        {"bcEnabled", &S::bcEnabled, 0, nullptr},
        {"bcOnly", &S::bcOnly, 0, nullptr},
        {"bcPort", &S::bcPort, 5000, nullptr},
        {"bcAddress", &S::bcAddress, 0x7F0000FF, nullptr},
        {"dataVer", &S::dataVer, 1, nullptr},
        {"blockSize", &S::blockSize, 0, nullptr},
        {"chipTypeIndex", &S::chipTypeIndex, 0xFFFFFFFF, nullptr},
    };
    return fields;
}

// The buffer of a string value; 0 for the others.
template <typename>
constexpr size_t kBufferOf = 0;
// Picks N out of a pointer to a Text<N> member. PacketBufferSize, whose stored data is 21 bytes,
// gives 21; integer and bool pointers fall to the primary template's 0.
template <size_t N>
constexpr size_t kBufferOf<CRegSettings::Text<N> S::*> = N;

size_t BufferOf(const Field& field)
{
    // The visit instantiates the lambda once per alternative; decltype(member) is the
    // member-pointer type, which selects the matching kBufferOf.
    return std::visit([](auto member) { return kBufferOf<decltype(member)>; }, field.member);
}

// Bools are kept apart from plain DWORDs because any nonzero stored bool is read back as 1, while
// a plain DWORD keeps its number.
bool IsBool(const Field& field)
{
    return std::holds_alternative<bool S::*>(field.member);
}

// Little-endian, low byte first: 8080 (0x1F90) becomes the bytes 90 1F 00 00.
std::string Dword(uint32_t value)
{
    std::string data;
    for (int shift = 0; shift < 32; shift += 8)
        data += static_cast<char>((value >> shift) & 0xFF);
    return data;
}

// The value as the object holds it, in the form the store keeps: a DWORD's 4 bytes, a BOOL as
// 0 or 1, a string as its whole buffer.
RegistryValue Held(const S& settings, const Field& field)
{
    // An int32 member is cast to uint32 first, so -1000 is stored as 0xFFFFFC18. A string yields
    // Bytes(), which includes the zeros after the text up to the buffer's end.
    return std::visit(
        [&](auto member) -> RegistryValue {
            const auto& value = settings.*member;
            using Value = std::decay_t<decltype(value)>;
            // bool is tested first because is_integral_v also holds for bool.
            if constexpr (std::is_same_v<Value, bool>)
                return {RegistryType::Dword, Dword(value ? 1 : 0)};
            else if constexpr (std::is_integral_v<Value>)
                return {RegistryType::Dword, Dword(static_cast<uint32_t>(value))};
            else
                return {RegistryType::Sz, std::string(value.Bytes())};
        },
        field.member);
}

// Integer rows give their dwordDefault as four bytes, with a BOOL reduced to 0 or 1. String rows
// give the text padded with zeros to the buffer: ClockMultiplier's "1.0" becomes 3 characters plus
// 18 zeros, 21 bytes in all.
RegistryValue Default(const Field& field)
{
    if (BufferOf(field) == 0)
        return {RegistryType::Dword, Dword(IsBool(field) ? (field.dwordDefault != 0) : field.dwordDefault)};
    // Needs a non-null textDefault on every row whose member is a string.
    std::string data(field.textDefault);
    data.resize(BufferOf(field), '\0');
    return {RegistryType::Sz, data};
}

// A value unlike the default and unlike every other field's: the index makes it distinct.
void SetSample(S& settings, const Field& field, int index)
{
    // Each member type gets a value that differs from its default and from every other field's
    // value. Bools are flipped; int32 gets -1000 - index, so index 5 gives -1005; uint32 gets
    // 0xC0000000 + index.
    std::visit(
        [&](auto member) {
            auto& value = settings.*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, bool>) {
                value = field.dwordDefault == 0;
            } else if constexpr (std::is_same_v<Value, int32_t>) {
                // No int32 default in the table is negative, so these values can never match a
                // default.
                value = -1000 - index; // window positions may be negative
            } else if constexpr (std::is_same_v<Value, uint32_t>) {
                // With the top two bits set, index 0 to 37 gives 0xC0000000 to 0xC0000025, none of
                // which equals a dwordDefault in the table.
                value = 0xC0000000u + static_cast<uint32_t>(index);
            } else {
                // Full length, with bytes a text file must escape.
                std::string text = std::to_string(index) + "\"\\\xAF\x01\t";
                // Fills up to the buffer less one byte, leaving room for the terminating zero. For
                // index 0 the prefix is 6 characters, so the next one is 'A' + 6 % 26 = 'G'.
                while (text.size() < Value::kBufferSize - 1)
                    text += static_cast<char>('A' + text.size() % 26);
                // Because the text is already at most kBufferSize - 1 characters, assignment
                // stores it whole rather than cutting it.
                value = text;
            }
        },
        field.member);
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps every byte, so comparisons of the file before and after a save are exact.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Renders stored data so that gtest failure messages stay readable. Printable ASCII is shown as is
// and every other byte as \xNN, prefixed by the type. A mismatch in type alone still fails, and
// Dword(8080) shows as "dword \x90\x1F\x00\x00".
std::string DataText(const RegistryValue& value)
{
    std::string shown;
    for (char c : value.data) {
        if (c >= 0x20 && c < 0x7F) {
            shown += c;
        } else {
            char hex[8];
            // The cast to unsigned char makes a byte like 0xAF print as AF rather than a
            // sign-extended value.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            shown += hex;
        }
    }
    return (value.type == RegistryType::Dword ? "dword " : "sz ") + shown;
}

// Every field of settings against expected(field); names the ones that differ.
void ExpectFields(const S& settings, const std::function<RegistryValue(const Field&)>& expected)
{
    // EXPECT rather than ASSERT, so one run reports every field that differs, each tagged with its
    // name.
    for (const Field& field : Fields())
        EXPECT_EQ(DataText(Held(settings, field)), DataText(expected(field))) << field.name;
}

// Points XDG_CONFIG_HOME at a folder of its own, so the settings of the current user land there.
class PelagorSettings : public ::testing::Test {
protected:
    // The key path's components, lowercased, become folders, and its last component becomes the
    // .key file; KeyPathFromAFormat relies on the same mapping.
    std::string KeyFolder() const { return folder_ / "pelagor/registry/software/korvath/pelagor"; }
    std::string KeyFile() const { return KeyFolder() + "/settings.key"; }

    // The settings key as the store has it, for writing values the way another program might.
    RegistryKey CreateKey() const
    {
        // EXPECT, not ASSERT, because gtest's ASSERT macros only work in functions returning void;
        // on failure an unopened key is returned and the caller's later calls fail.
        RegistryKey key;
        EXPECT_EQ(key.Create(platform::RegistryRoot::CurrentUser(), CPelagorSettings::kKeyPath), platform::kRegistryOk);
        return key;
    }

    // Saves every value at its default but for what change sets.
    void SaveWith(const std::function<void(S&)>& change) const
    {
        // A fresh object holds only defaults and is not loaded first, so this overwrites every
        // stored value. An ASSERT failure here returns only from this helper, not from the test.
        S settings;
        change(settings);
        ASSERT_EQ(settings.Save(), platform::kRegistryOk);
    }

    std::vector<std::string> FilesInKeyFolder() const
    {
        std::vector<std::string> files;
        // Throws if the key folder does not exist; the names are sorted so the comparison does not
        // depend on directory order.
        for (const auto& entry : fs::directory_iterator(KeyFolder()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // Declared before home_ so the folder exists when home_ takes its path. Members are destroyed
    // in reverse order, so the environment is restored before the folder goes.
    testsupport::TempFolder folder_;
    testsupport::ScopedEnvironment home_{"XDG_CONFIG_HOME", folder_.Path().c_str()};
};

// Records the hooks and what the values were when they ran.
class HookedSettings : public CPelagorSettings {
public:
    // Hook calls in order: "save", and "load:" followed by chipTypeIndex as the hook saw it.
    std::vector<std::string> calls;
    // Optional action run from inside OnBeforeSave, letting a test change values or the file
    // between opening the key and the first write.
    std::function<void()> beforeSave;

protected:
    // Runs only once the key is open: SaveIntoAnUnwritablePlaceFailsAndSaysSo expects no call when
    // the key cannot be created.
    void OnBeforeSave() override
    {
        calls.push_back("save");
        if (beforeSave)
            beforeSave();
    }
    // Records chipTypeIndex so a test can tell the hook ran after the last value was read; a
    // missing value shows as "load:-1".
    void OnAfterLoad() override { calls.push_back("load:" + std::to_string(chipTypeIndex)); }
};

} // namespace

TEST_F(PelagorSettings, ConstructionGivesEveryDefault)
{
    // Built without Load, so all values come from the constructor alone.
    const S settings;
    EXPECT_EQ(settings.KeyPath(), "Software\\Korvath\\Pelagor\\Settings");
    ExpectFields(settings, Default);
    EXPECT_FALSE(fs::exists(folder_ / "pelagor")); // building one touches nothing
}

TEST_F(PelagorSettings, MissingKeyGivesDefaultsAndTheOpenError)
{
    HookedSettings settings;
    // Samples are set first, so passing requires Load to reset every field to its default rather
    // than leave old values.
    for (size_t i = 0; i < Fields().size(); ++i)
        SetSample(settings, Fields()[i], static_cast<int>(i));
    // The fresh config folder holds no key, so Load reports the open error.
    EXPECT_EQ(settings.Load(), platform::kRegistryNotFound);
    ExpectFields(settings, Default);
    EXPECT_TRUE(settings.calls.empty()); // defaults mode runs no hook
    EXPECT_FALSE(fs::exists(folder_ / "pelagor"));
}

TEST_F(PelagorSettings, SaveCreatesAll38ValuesInMapOrder)
{
    S settings;
    // Load runs first, on a missing key, to show that Save still creates the whole key afterwards.
    ASSERT_EQ(settings.Load(), platform::kRegistryNotFound);
    ASSERT_EQ(settings.Save(), platform::kRegistryOk);

    RegistryKey key;
    ASSERT_EQ(key.Open(platform::RegistryRoot::CurrentUser(), "Software\\Korvath\\Pelagor\\Settings"),
              platform::kRegistryOk);
    std::vector<std::string> names;
    ASSERT_EQ(key.QueryValueNames(names), platform::kRegistryOk);
    std::vector<std::string> expected;
    for (const Field& field : Fields())
        expected.push_back(field.name);
    EXPECT_EQ(names, expected);
    for (const Field& field : Fields()) {
        RegistryValue value;
        // 1024 bytes exceeds every buffer in the table (the largest is 512), so no value is cut
        // short.
        ASSERT_EQ(key.QueryValue(field.name, 1024, value), platform::kRegistryOk) << field.name;
        EXPECT_EQ(DataText(value), DataText(Default(field))) << field.name;
    }
    // Strings keep their whole buffer as data, whatever the text's length.
    RegistryValue buffer;
    // PacketBufferSize holds "20" but is stored as its whole 21-byte buffer. In the same way, the
    // empty PathRegisterFile takes 512 bytes, so asking for 511 reports MoreData.
    ASSERT_EQ(key.QueryValue("PacketBufferSize", 1024, buffer), platform::kRegistryOk);
    EXPECT_EQ(buffer.data.size(), 21u);
    EXPECT_EQ(key.QueryValue("PathRegisterFile", 511, buffer), platform::kRegistryMoreData);
}

TEST_F(PelagorSettings, EveryValueRoundTrips)
{
    S written;
    // Every field gets a distinct sample, so a value written under the wrong name would show up as
    // a mismatch.
    for (size_t i = 0; i < Fields().size(); ++i)
        SetSample(written, Fields()[i], static_cast<int>(i));
    ASSERT_EQ(written.Save(), platform::kRegistryOk);

    S read;
    ASSERT_EQ(read.Load(), platform::kRegistryOk);
    // The expected values come from what written holds, so bools are compared in their 0 or 1 form
    // and strings as whole buffers.
    ExpectFields(read, [&](const Field& field) { return Held(written, field); });

    // Saved again unchanged, the file stays byte for byte the same.
    const std::string before = ReadText(KeyFile());
    ASSERT_EQ(read.Save(), platform::kRegistryOk);
    EXPECT_EQ(ReadText(KeyFile()), before);
}

TEST_F(PelagorSettings, TextKeepsAtMostItsBufferLessOne)
{
    S settings;
    // Thirty characters into the 21-byte buffer keep 20, one byte short of full.
    settings.PacketBufferSize = std::string(30, '9');
    EXPECT_EQ(settings.PacketBufferSize.str(), std::string(20, '9'));
    settings.strInitiatorAddr = "0123456789ABCDEF"; // 16 characters into 16 bytes
    EXPECT_EQ(settings.strInitiatorAddr.str(), "0123456789ABCDE");
    // The view holds 8 bytes with a zero after "0.5". Assignment stops at that zero and clears the
    // rest, so the buffer is "0.5" followed by 18 zeros.
    settings.ClockMultiplier = std::string_view("0.5\0junk", 8);
    EXPECT_EQ(settings.ClockMultiplier.Bytes(), std::string("0.5") + std::string(18, '\0'));
    ASSERT_EQ(settings.Save(), platform::kRegistryOk);
    S read;
    ASSERT_EQ(read.Load(), platform::kRegistryOk);
    EXPECT_EQ(read.PacketBufferSize.str(), std::string(20, '9'));
    EXPECT_EQ(read.strInitiatorAddr.str(), "0123456789ABCDE");
    EXPECT_STREQ(read.ClockMultiplier.c_str(), "0.5");
}

namespace {

// One stored value written straight into the key with a chosen type and raw data, plus what Load
// must make of it.
struct StoredCase {
    const char* name;
    const char* value;
    RegistryType type;
    std::string data;
    // What the value loads as, as its stored form; nullopt: its default.
    std::optional<std::string> loads;
};

// gtest prints a parameter through this, so failures name the case rather than dumping its bytes.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredValue : public PelagorSettings, public ::testing::WithParamInterface<StoredCase> {};

} // namespace

TEST_P(StoredValue, LoadsOrTakesItsDefault)
{
    const StoredCase& c = GetParam();
    // A full key is saved first, with dataVer at 7. dataVer comes after every value the cases
    // write, so finding 7 after Load shows reading carried on past the odd value.
    SaveWith([](S& s) { s.dataVer = 7; });
    ASSERT_EQ(CreateKey().SetValue(c.value, c.type, c.data), platform::kRegistryOk);

    S settings;
    // Ok because only the status of chipTypeIndex, the last value, is returned.
    EXPECT_EQ(settings.Load(), platform::kRegistryOk); // loading goes on past the value
    EXPECT_EQ(settings.dataVer, 7);
    // Assumes the case's value name is in the table.
    const Field& field = *std::find_if(Fields().begin(), Fields().end(),
                                       [&](const Field& f) { return std::string(f.name) == c.value; });
    // The expected bytes take the default's type, so a string field loaded from DWORD data is
    // still expected as a string.
    EXPECT_EQ(DataText(Held(settings, field)), DataText(c.loads ? RegistryValue{Default(field).type, *c.loads}
                                                                 : Default(field)));
}

// Worked cases: 600 characters exceed the 512-byte buffer and 512 without a zero leave no room for
// one, so both give the default, while 511 plus a zero fits. "90" stored as text into bcPort is
// the bytes 0x39 0x30, read as 0x3039, but "12345" is five bytes, more than a DWORD holds. 21
// characters into a 21-byte buffer, or 16 into strInitiatorAddr, need room for a zero and fall
// back. Nonzero bools load as 1, a plain DWORD keeps 7.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValue,
    ::testing::Values(
        StoredCase{"path_of_600_characters", "PathRegisterFile", RegistryType::Sz, std::string(600, 'p') + '\0',
                   std::nullopt},
        StoredCase{"path_filling_the_buffer_without_zero", "PathRegisterFile", RegistryType::Sz,
                   std::string(512, 'p'), std::nullopt},
        StoredCase{"path_of_511_characters", "PathRegisterFile", RegistryType::Sz, std::string(511, 'p') + '\0',
                   std::string(511, 'p') + '\0'},
        StoredCase{"short_text_without_zero", "ClockMultiplier", RegistryType::Sz, "2.5",
                   std::string("2.5") + std::string(18, '\0')},
        StoredCase{"cache_size_of_21_characters", "PacketBufferSize", RegistryType::Sz, std::string(21, '7'),
                   std::nullopt},
        StoredCase{"junk_after_the_zero_is_dropped", "PacketBufferSize", RegistryType::Sz,
                   std::string("64\0xyz", 6), std::string("64") + std::string(19, '\0')},
        StoredCase{"initiator_of_16_characters", "strInitiatorAddr", RegistryType::Sz, std::string(16, 'a'),
                   std::nullopt},
        StoredCase{"dword_as_text_is_its_bytes", "bcPort", RegistryType::Sz, "90",
                   Dword(0x3039)},
        StoredCase{"dword_of_five_bytes", "bcPort", RegistryType::Sz, "12345", std::nullopt},
        StoredCase{"text_as_dword_is_its_bytes", "strChannel", RegistryType::Dword, std::string("11\0\0", 4),
                   std::string("11") + std::string(30, '\0')},
        StoredCase{"bool_stored_as_7", "ShowBackground", RegistryType::Dword, Dword(7), Dword(1)},
        StoredCase{"bool_stored_as_0x100", "ShowGrid", RegistryType::Dword, Dword(0x100), Dword(1)},
        StoredCase{"bool_stored_as_0", "ShowTabs", RegistryType::Dword, Dword(0), Dword(0)},
        StoredCase{"plain_dword_stored_as_7_stays", "bcEnabled", RegistryType::Dword, Dword(7), Dword(7)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PelagorSettings, EveryBoolStoredAs7LoadsAndSavesAs1)
{
    {
        // The inner scope closes this key before Load opens its own.
        RegistryKey key = CreateKey();
        for (const Field& field : Fields()) {
            if (IsBool(field)) {
                ASSERT_EQ(key.SetDword(field.name, 7), platform::kRegistryOk);
            }
        }
    }
    S settings;
    // The status is ignored: only the bools exist, so chipTypeIndex is missing and Load reports
    // it.
    settings.Load();
    // Saving rewrites each bool from its loaded value, so every stored 7 becomes 1.
    ASSERT_EQ(settings.Save(), platform::kRegistryOk);
    RegistryKey key = CreateKey();
    for (const Field& field : Fields()) {
        if (!IsBool(field))
            continue;
        uint32_t stored = 0;
        ASSERT_EQ(key.QueryDword(field.name, stored), platform::kRegistryOk);
        EXPECT_EQ(stored, 1u) << field.name;
    }
}

namespace {

// A change to a complete key, the status Load must return, and the chipTypeIndex it must end with.
struct LastValueCase {
    const char* name;
    std::function<void(RegistryKey&)> change; // applied to a key holding every value
    long result;
    int32_t chipTypeIndex;
};

void PrintTo(const LastValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChipTypeIndexRule : public PelagorSettings, public ::testing::WithParamInterface<LastValueCase> {};

} // namespace

TEST_P(ChipTypeIndexRule, OnlyTheLastValueGivesAnError)
{
    const LastValueCase& c = GetParam();
    // Non-default values for the last value and two others, so a reset of any of them would show.
    SaveWith([](S& s) {
        s.chipTypeIndex = 2;
        s.protVer = 3;
        s.strBleLtk = "key";
    });
    RegistryKey key = CreateKey();
    c.change(key);

    HookedSettings settings;
    // The status comes from chipTypeIndex alone: damage to earlier values does not change it.
    EXPECT_EQ(settings.Load(), c.result);
    // When the last value cannot be read it keeps its default 0xFFFFFFFF, which as an int32 is -1.
    EXPECT_EQ(settings.chipTypeIndex, c.chipTypeIndex);
    EXPECT_EQ(settings.protVer, 3); // the others load whatever became of the last
    EXPECT_EQ(settings.strBleLtk.str(), "key");
    // The hook runs after the last value, also when it could not be read.
    EXPECT_EQ(settings.calls, std::vector<std::string>{"load:" + std::to_string(c.chipTypeIndex)});
}

// Only a missing or oversized chipTypeIndex changes the result; deleting or lengthening other
// values still gives Ok with chipTypeIndex at 2.
INSTANTIATE_TEST_SUITE_P(
    Loads, ChipTypeIndexRule,
    ::testing::Values(
        LastValueCase{"all_present", [](RegistryKey&) {}, platform::kRegistryOk, 2},
        LastValueCase{"missing", [](RegistryKey& k) { k.DeleteValue("chipTypeIndex"); }, platform::kRegistryNotFound,
                      -1},
        LastValueCase{"too_long", [](RegistryKey& k) { k.SetString("chipTypeIndex", "2345"); },
                      platform::kRegistryMoreData, -1},
        LastValueCase{"another_missing",
                      [](RegistryKey& k) {
                          // Covers both the first value and one near the end of the table.
                          k.DeleteValue("PacketBufferSize");
                          k.DeleteValue("dataVer");
                      },
                      platform::kRegistryOk, 2},
        LastValueCase{"another_too_long", [](RegistryKey& k) { k.SetString("blockSize", "123456"); },
                      platform::kRegistryOk, 2}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The three flags say which probe values, at the start, near the end and at the end of the file,
// survive the damage.
struct DamageCase {
    const char* name;
    // The damaged file made from a whole one; nullptr: a folder in place of the file.
    std::function<std::string(const std::string&)> damage;
    bool firstLoads; // PacketBufferSize, the first value
    bool portLoads;  // bcPort, the fifth from the end
    bool lastLoads;  // chipTypeIndex
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Replaces the first match only and returns the text unchanged when there is none, so a pattern
// that stops matching leaves the file whole.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class DamagedFile : public PelagorSettings, public ::testing::WithParamInterface<DamageCase> {};

} // namespace

TEST_P(DamagedFile, ReadsAsMissingValuesAndHealsOnSave)
{
    const DamageCase& c = GetParam();
    // Three non-default probes, one at each position the flags check.
    SaveWith([](S& s) {
        s.PacketBufferSize = "64";
        s.bcPort = 8080;
        s.chipTypeIndex = 1;
    });
    const std::string whole = ReadText(KeyFile());
    // Checks the file's line format that the Replace patterns depend on: 8080 is written as
    // 0x00001F90.
    ASSERT_NE(whole.find("dword \"bcPort\" 0x00001F90\n"), std::string::npos);
    if (c.damage) {
        // Overwrites the key file in place with the damaged bytes.
        std::ofstream(KeyFile(), std::ios::binary | std::ios::trunc) << c.damage(whole);
    } else {
        // A folder takes the file's name, so the key can be neither read nor written.
        fs::remove(KeyFile());
        fs::create_directory(KeyFile());
    }

    S settings;
    const long loaded = settings.Load();
    // Load reports Ok only when chipTypeIndex, the last line, loaded.
    EXPECT_EQ(loaded == platform::kRegistryOk, c.lastLoads);
    // "20" is PacketBufferSize's default text.
    EXPECT_EQ(settings.PacketBufferSize.str(), c.firstLoads ? "64" : "20");
    EXPECT_EQ(settings.bcPort, c.portLoads ? 8080 : 5000);
    EXPECT_EQ(settings.chipTypeIndex, c.lastLoads ? 1 : -1);

    // A change, so the following save has a value of its own to write.
    settings.protVer = 9;
    const long saved = settings.Save();
    // With a folder in the way, Save fails, the folder stays, and no other file is left behind.
    if (!c.damage) {
        EXPECT_NE(saved, platform::kRegistryOk);
        EXPECT_TRUE(fs::is_directory(KeyFile()));
        EXPECT_EQ(FilesInKeyFolder(), std::vector<std::string>{"settings.key"});
        return;
    }
    // Saving over a damaged file writes a complete new one: a fresh object then loads every value
    // as settings held it.
    ASSERT_EQ(saved, platform::kRegistryOk);
    S again;
    EXPECT_EQ(again.Load(), platform::kRegistryOk);
    ExpectFields(again, [&](const Field& field) { return Held(settings, field); });
}

// Each case names what it breaks. Cutting the last 4 bytes loses only chipTypeIndex; cutting at
// half loses bcPort too. A bad type, bad digits or a number too large lose only bcPort's line. The
// file stores a string as its name, its length (21 for PacketBufferSize) and its quoted text, so a
// bad length or a missing closing quote loses only that value. Junk lines between are skipped.
// Binary junk, an empty file and a folder lose all three.
INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedFile,
    ::testing::Values(
        DamageCase{"whole", [](const std::string& t) { return t; }, true, true, true},
        DamageCase{"cut_in_the_last_line", [](const std::string& t) { return t.substr(0, t.size() - 4); }, true,
                   true, false},
        DamageCase{"cut_in_the_middle", [](const std::string& t) { return t.substr(0, t.size() / 2); }, true, false,
                   false},
        DamageCase{"bad_type",
                   [](const std::string& t) { return Replace(t, "dword \"bcPort\"", "DWORD_LE \"bcPort\""); }, true,
                   false, true},
        DamageCase{"bad_number",
                   [](const std::string& t) { return Replace(t, "\"bcPort\" 0x00001F90", "\"bcPort\" 0x0000ZF90"); },
                   true, false, true},
        DamageCase{"number_too_large",
                   [](const std::string& t) { return Replace(t, "\"bcPort\" 0x00001F90", "\"bcPort\" 99999999999"); },
                   true, false, true},
        DamageCase{"bad_length", [](const std::string& t) { return Replace(t, "\"PacketBufferSize\" 21", "\"PacketBufferSize\" x1"); },
                   false, true, true},
        DamageCase{"unterminated_text",
                   [](const std::string& t) { return Replace(t, "\"PacketBufferSize\" 21 \"64\"", "\"PacketBufferSize\" 21 \"64"); },
                   false, true, true},
        DamageCase{"junk_lines_between",
                   [](const std::string& t) {
                       // The length 15 is needed because the literal holds a zero byte; without it
                       // the string would end at that zero.
                       return Replace(t, "dword \"bcPort\"", std::string("\x01\xFF\0junk\n\"\"\"\n\\x\n", 15) + "dword \"bcPort\"");
                   },
                   true, true, true},
        DamageCase{"binary_junk",
                   [](const std::string&) {
                       // A fixed, repeatable byte pattern, so a failure reproduces the same way
                       // each run.
                       std::string junk;
                       for (int i = 0; i < 4096; ++i)
                           junk += static_cast<char>((i * 167 + 13) & 0xFF);
                       return junk;
                   },
                   false, false, false},
        DamageCase{"empty", [](const std::string&) { return std::string(); }, false, false, false},
        DamageCase{"folder_in_place_of_the_file", nullptr, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PelagorSettings, TwoObjectsAliveAtOnce)
{
    SaveWith([](S& s) {
        s.bcPort = 1111;
        s.protVer = 3;
    });
    S first;
    S second;
    // Each object loads its own copy; nothing is shared between them afterwards.
    ASSERT_EQ(first.Load(), platform::kRegistryOk);
    ASSERT_EQ(second.Load(), platform::kRegistryOk);

    first.bcPort = 2222;
    ASSERT_EQ(first.Save(), platform::kRegistryOk);
    EXPECT_EQ(second.bcPort, 1111); // no sight of the other's change

    // A use that loads before it changes keeps what the other saved.
    {
        // The scope ends this object before the check reads the key.
        S later;
        ASSERT_EQ(later.Load(), platform::kRegistryOk);
        later.protVer = 4;
        ASSERT_EQ(later.Save(), platform::kRegistryOk);
    }
    S check;
    check.Load();
    EXPECT_EQ(check.bcPort, 2222);
    EXPECT_EQ(check.protVer, 4);

    // The object loaded before saves all its values: the last save holds for every one.
    second.ShowTabs = false;
    // second saves every value it holds: bcPort goes back from 2222 to 1111 and protVer from 4 to
    // 3, besides ShowTabs.
    ASSERT_EQ(second.Save(), platform::kRegistryOk);
    check.Load();
    EXPECT_EQ(check.bcPort, 1111);
    EXPECT_EQ(check.protVer, 3);
    EXPECT_FALSE(check.ShowTabs);
    // Loaded again, the first sees it.
    first.Load();
    EXPECT_EQ(first.bcPort, 1111);
}

TEST_F(PelagorSettings, HooksRunAroundTheValues)
{
    HookedSettings settings;
    EXPECT_TRUE(settings.calls.empty());
    // The hook sets bcPort before any value is written, and the later Load shows 4242 was stored.
    settings.beforeSave = [&] { settings.bcPort = 4242; }; // a change made by the hook is saved
    ASSERT_EQ(settings.Save(), platform::kRegistryOk);
    EXPECT_EQ(settings.calls, std::vector<std::string>{"save"});

    settings.calls.clear();
    // 7 is set before Load; the hook then records -1, the loaded default, proving it ran after
    // chipTypeIndex was read.
    settings.chipTypeIndex = 7;
    ASSERT_EQ(settings.Load(), platform::kRegistryOk);
    EXPECT_EQ(settings.calls, std::vector<std::string>{"load:-1"}); // after the last value
    EXPECT_EQ(settings.bcPort, 4242);
}

TEST_F(PelagorSettings, SaveLeavesOnlyTheKeyFile)
{
    // Two saves in a row, to show that repeated saves leave no extra files in the folder.
    SaveWith([](S& s) { s.protVer = 1; });
    SaveWith([](S& s) { s.protVer = 2; });
    EXPECT_EQ(FilesInKeyFolder(), std::vector<std::string>{"settings.key"});
    const std::string text = ReadText(KeyFile());
    // The file opens with a "# " line, and 39 newlines are that header plus one line for each of
    // the 38 values.
    EXPECT_EQ(text.rfind("# ", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
}

TEST_F(PelagorSettings, SaveIntoAnUnwritablePlaceFailsAndSaysSo)
{
    // A file where a folder is needed makes the key path impossible to create.
    folder_.Write("pelagor/registry/software", "a file where a folder belongs");
    HookedSettings settings;
    settings.protVer = 5;
    EXPECT_EQ(settings.Save(), platform::kRegistryPathNotFound);
    EXPECT_TRUE(settings.calls.empty()); // no key, so no value map
    // The blocking file is left as it was.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "pelagor/registry/software"));
    S read;
    // Nothing was saved, so protVer loads as its default 0.
    EXPECT_NE(read.Load(), platform::kRegistryOk);
    EXPECT_EQ(read.protVer, 0);
}

TEST_F(PelagorSettings, FailingWriteStopsTheSave)
{
    // The key file exists first, so Save can open it before the hook removes it.
    SaveWith([](S&) {});
    HookedSettings settings;
    settings.protVer = 6;
    // The key goes away after it was opened: the first write fails and nothing follows it.
    settings.beforeSave = [&] { fs::remove(KeyFile()); };
    EXPECT_EQ(settings.Save(), platform::kRegistryKeyDeleted);
    // The failed write recreates neither the key file nor any other file.
    EXPECT_FALSE(fs::exists(KeyFile()));
    EXPECT_EQ(FilesInKeyFolder(), std::vector<std::string>{});
}

TEST_F(PelagorSettings, ReadOnlyKeyFolderFailsAndKeepsTheOldValues)
{
    // Root ignores folder permissions, so the denial this test expects cannot happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "this user writes into read-only folders";
    SaveWith([](S& s) { s.protVer = 1; });
    const std::string before = ReadText(KeyFile());
    // Read and search only, no write: no file in the folder can be created or replaced.
    fs::permissions(KeyFolder(), fs::perms::owner_read | fs::perms::owner_exec);
    S settings;
    settings.protVer = 2;
    EXPECT_EQ(settings.Save(), platform::kRegistryAccessDenied);
    // Write access is restored before the checks, so the temporary folder can still be removed
    // afterwards.
    fs::permissions(KeyFolder(), fs::perms::owner_all);
    // The failed save leaves the earlier file byte for byte.
    EXPECT_EQ(ReadText(KeyFile()), before);
    EXPECT_EQ(FilesInKeyFolder(), std::vector<std::string>{"settings.key"});
}

TEST_F(PelagorSettings, KeyPathFromAFormat)
{
    // The key path is built from a printf-style format and its arguments.
    S settings(platform::RegistryRoot::CurrentUser(), "Software\\Korvath\\%s\\Settings%d", "Other", 2);
    EXPECT_EQ(settings.KeyPath(), "Software\\Korvath\\Other\\Settings2");
    ExpectFields(settings, Default);
    ASSERT_EQ(settings.Save(), platform::kRegistryOk);
    // The formatted path maps to folders and a file the same way as the default key.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "pelagor/registry/software/korvath/other/settings2.key"));
    S mine;
    // The default key was never written, so a default object still finds nothing.
    EXPECT_EQ(mine.Load(), platform::kRegistryNotFound);
}

// Settings kept in a shared sticky folder: a link on the way to the key that another user
// planted is neither read nor written through, while the user's own link is both. Reading
// another user's key would hand the program that user's values (a broadcast port of theirs).
struct SharedFolderLinkCase {
    const char* name;
    // True when another account plants the link, false when the current user makes it.
    bool othersLink;
};

void PrintTo(const SharedFolderLinkCase& c, std::ostream* os)
{
    *os << c.name;
}

// Parameterised over who owns the link on the way to the key.
class SettingsInASharedFolder : public PelagorSettings, public ::testing::WithParamInterface<SharedFolderLinkCase> {};

TEST_P(SettingsInASharedFolder, FollowTheLinkRuleWhenReadAsWhenWritten)
{
    // Only the other-account case needs a second account; the own-link case always runs.
    if (const std::string missing = testsupport::OtherAccount::Unavailable(); !missing.empty() && GetParam().othersLink)
        GTEST_SKIP() << missing;
    // The linked settings, as their owner saved them.
    const fs::path linked = folder_ / "linked";
    {
        // The owner's settings are saved in a separate folder, with bcPort at 31337, a value no
        // default has.
        testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", linked.c_str());
        SaveWith([](S& s) { s.bcPort = 31337; });
    }
    const std::string linkedKey = (linked / "pelagor/registry/software/korvath/pelagor/settings.key").string();
    // A snapshot of the linked file, to prove a refused save leaves it untouched.
    const std::string before = ReadText(linkedKey);
    // The sticky shared folder in which the link is placed.
    const fs::path shared = testsupport::MakeSharedFolder(folder_.Path(), "shared");
    if (GetParam().othersLink)
        ASSERT_TRUE(testsupport::PlantLinkAsOtherUser(shared / "pelagor", linked / "pelagor"));
    else
        fs::create_directory_symlink(linked / "pelagor", shared / "pelagor");
    // From here on the key path runs through the link in the shared folder.
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", shared.c_str());

    S settings;
    const platform::RegistryStatus loaded = settings.Load();
    S changed;
    changed.bcPort = 4242;
    const platform::RegistryStatus saved = changed.Save();
    if (GetParam().othersLink) {
        // Another user's link is refused both ways: Load fails and leaves bcPort at 5000, and Save
        // reports access denied without changing the linked file.
        EXPECT_NE(loaded, platform::kRegistryOk);
        EXPECT_EQ(settings.bcPort, 5000) << "another user's value was read";
        EXPECT_EQ(saved, platform::kRegistryAccessDenied);
        EXPECT_EQ(ReadText(linkedKey), before);
    } else {
        // The user's own link is followed both ways, and a save through it leaves the link itself
        // in place.
        EXPECT_EQ(loaded, platform::kRegistryOk);
        EXPECT_EQ(settings.bcPort, 31337);
        EXPECT_EQ(saved, platform::kRegistryOk);
        EXPECT_TRUE(fs::is_symlink(shared / "pelagor")) << "the link stays";
        S again;
        EXPECT_EQ(again.Load(), platform::kRegistryOk);
        EXPECT_EQ(again.bcPort, 4242);
    }
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Links, SettingsInASharedFolder,
                         ::testing::Values(SharedFolderLinkCase{"another_users_link", true},
                                           SharedFolderLinkCase{"own_link", false}),
                         [](const auto& info) { return std::string(info.param.name); });
