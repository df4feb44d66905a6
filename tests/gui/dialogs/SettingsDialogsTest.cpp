// The settings dialogs of the main window's menu: cache buffer size, clock multiplier and
// packet broadcast; and how all four option dialogs are laid out.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/host/CPelagorSettings.h"
#include "gui/ControlId.h"
#include "gui/dialogs/CBufferSizeDlg.h"
#include "gui/dialogs/CClockMultiplierDlg.h"
#include "gui/dialogs/CFileOptionsDlg.h"
#include "gui/dialogs/CIpAddressCtrl.h"
#include "gui/dialogs/CPacketBroadcastDlg.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/gui/ScreenShot.h"
#include "tests/support/SettingsFixture.h"

namespace {

// Aliases for the result codes a dialog finishes with, so the expectations compare result() and
// DoModal() against the same values the dialogs set.
constexpr int IDOK = CModalDlg::IDOK;
constexpr int IDCANCEL = CModalDlg::IDCANCEL;

// A fresh per-user store for every case; message boxes are recorded.
class SettingsDialogTest : public testsupport::SettingsFixture {
protected:
    // Shows the dialog without a modal loop and waits until the window system has exposed it, so a
    // test can call OnOK directly afterwards. A failed ASSERT here returns only from this helper,
    // and the calling test carries on.
    static void Open(QDialog& dialog)
    {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // Selecting and deleting first means the typed text replaces the preset instead of being
    // appended. keyClicks sends each character as a key event, so the edit's own limits apply. The
    // clock multiplier length test and the letters typed into an address field rely on that.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    // The refusal cases read the single request's text and icon from it. Texts().empty() checks
    // that no box was asked for.
    platform::MessageBoxRecorder boxes;
};

// ------------------------------------------------------------------ cache buffer size

struct SizeCase {
    // The text typed into the edit before OK.
    const char* typed;
    std::optional<int> size; // nothing: refused
    // The exact text expected in PacketBufferSize after OK: the typed text as is, not the parsed
    // number. For example, " 64 mb " is stored with its spaces and "0012" as "0012". Refused cases
    // leave it null and never read it.
    const char* stored;      // after OK
};

// googletest finds this overload by argument-dependent lookup to name a parameter in its output.
// It prints only the typed text in quotes, so an empty entry shows as "".
void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << '"' << c.typed << '"';
}

// The accepted rows show that a leading '+', leading zeros, surrounding spaces and an MB unit in
// either case are taken. The refused rows cover the range ends 0 and 256, a sign, bare letters,
// text after the number or unit, decimals, hex, nan and inf, and numbers past int.
const SizeCase kSizeCases[] = {
    {"1", 1, "1"},
    {"255", 255, "255"},
    {"20MB", 20, "20MB"},
    {" 64 mb ", 64, " 64 mb "},
    {"+8", 8, "+8"},
    {"0012", 12, "0012"},
    {"0", std::nullopt, nullptr},
    {"256", std::nullopt, nullptr},
    {"-1", std::nullopt, nullptr},
    {"", std::nullopt, nullptr},
    {"MB", std::nullopt, nullptr},
    {"abc", std::nullopt, nullptr},
    {"12abc", std::nullopt, nullptr},
    {"20MBx", std::nullopt, nullptr},
    {"1.5", std::nullopt, nullptr},
    {"0x10", std::nullopt, nullptr},
    {"nan", std::nullopt, nullptr},
    {"inf", std::nullopt, nullptr},
    // "%d" reads these as 1 and as a negative number.
    {"4294967297", std::nullopt, nullptr},
    {"2147483648", std::nullopt, nullptr},
};

// Each SizeCase runs against its own fresh store from the fixture.
class BufferSizeTypedTest : public SettingsDialogTest, public testing::WithParamInterface<SizeCase> {};

TEST_P(BufferSizeTypedTest, AcceptsWholeMegabytesFrom1To255)
{
    // "48" is stored first, so the edit's preset can be checked and the refused path can show the
    // setting was not overwritten.
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "48"; });
    CBufferSizeDlg dialog(nullptr);
    Open(dialog);
    QLineEdit* edit = FindControl<QLineEdit>(&dialog, CSettingEditDlg::kEditId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("48"));
    Type(edit, GetParam().typed);
    // OnOK is called directly on the shown dialog, so validation runs without a modal loop to wait
    // on.
    dialog.OnOK();

    // Accepted: no box, IDOK, Result() holds the parsed number and the store holds the typed text.
    // For example, "0012" gives 12 and stores "0012".
    if (GetParam().size) {
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.Result(), *GetParam().size);
        EXPECT_EQ(Stored()->PacketBufferSize.str(), GetParam().stored);
    } else {
        // Refused: exactly one box built from the typed text, for example "256" gives "Invalid
        // value: 256.\r\nThe value should be in the range 1 : 255". The dialog stays open,
        // Result() is 0 and the store still holds "48".
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, std::string("Invalid value: ") + GetParam().typed +
                                                 ".\r\nThe value should be in the range 1 : 255");
        EXPECT_EQ(boxes.Requests()[0].icon, platform::MessageIcon::Exclamation);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), 0);
        EXPECT_EQ(Stored()->PacketBufferSize.str(), "48");
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, BufferSizeTypedTest, testing::ValuesIn(kSizeCases));

// A refusal leaves nothing behind that blocks a later OK: the same dialog then takes "30", and
// Result() goes from 0 to 30.
TEST_F(SettingsDialogTest, BufferSizeRefusedThenAcceptedHasTheNewSize)
{
    CBufferSizeDlg dialog(nullptr);
    Open(dialog);
    QLineEdit* edit = dialog.Edit();
    Type(edit, "300");
    dialog.OnOK();
    EXPECT_EQ(dialog.Result(), 0);
    // The refused text stays for correcting.
    EXPECT_EQ(edit->text(), QStringLiteral("300"));
    Type(edit, "30");
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Result(), 30);
    EXPECT_EQ(Stored()->PacketBufferSize.str(), "30");
}

TEST_F(SettingsDialogTest, DamagedStoredBufferSizeShowsTheDefault)
{
    // Each pass stores a value outside 1..255, or no number at all, and builds a new dialog, so
    // each dialog reads the value just stored; every one shows "20".
    for (const char* stored : {"abc", "0", "999", "", "-4", "4294967297", "nan"}) {
        SCOPED_TRACE(stored);
        Store([stored](CPelagorSettings& s) { s.PacketBufferSize = stored; });
        CBufferSizeDlg dialog(nullptr);
        Open(dialog);
        EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("20"));
    }
    // A size stored with its unit (as typed by an older version) is still a size.
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "32MB"; });
    // Unlike the damaged values, this one is shown as stored, unit included, not reduced to "32".
    CBufferSizeDlg dialog(nullptr);
    Open(dialog);
    EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("32MB"));
}

// DoModal runs its own event loop, so the typing and the closing action are queued with a zero
// singleShot that fires once that loop runs. Using the dialog as context drops the timer if the
// dialog is gone.
TEST_F(SettingsDialogTest, BufferSizeRunsModallyAndCancelChangesNothing)
{
    Store([](CPelagorSettings& s) { s.PacketBufferSize = "40"; });
    {
        CBufferSizeDlg dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&dialog] {
            Type(dialog.Edit(), "100");
            FindControl<QPushButton>(&dialog, IDCANCEL)->click();
        });
        // Both the Cancel button and Escape end with IDCANCEL and leave "40" stored.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(Stored()->PacketBufferSize.str(), "40");
    }
    {
        CBufferSizeDlg dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&dialog] {
            Type(dialog.Edit(), "100");
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(Stored()->PacketBufferSize.str(), "40");
    }
    {
        CBufferSizeDlg dialog(nullptr);
        QTimer::singleShot(0, &dialog, [&dialog] {
            Type(dialog.Edit(), "100");
            // Return in the edit triggers the default button: IDOK, with "100" stored.
            QTest::keyClick(dialog.Edit(), Qt::Key_Return); // the default button
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.Result(), 100);
        EXPECT_EQ(Stored()->PacketBufferSize.str(), "100");
    }
    // None of the three closings asked for a box.
    EXPECT_TRUE(boxes.Texts().empty());
}

// ------------------------------------------------------------------ clock multiplier

struct FactorCase {
    const char* typed;
    std::optional<double> factor; // nothing: refused
    // The text expected after OK. Unlike the buffer size, "  0.5 " is stored trimmed as "0.5",
    // while "1e-3" and "+1.25" keep their written form.
    const char* stored;
};

void PrintTo(const FactorCase& c, std::ostream* out)
{
    *out << '"' << c.typed << '"';
}

// "1.000000000000000001" has more digits than a double holds, so Result() equals 1.0 while the
// full text is stored. The refused rows are zero, negatives, non-numbers, infinities, the
// overflowing "1e400", a hex float, a comma decimal and trailing letters.
const FactorCase kFactorCases[] = {
    {"1.0005", 1.0005, "1.0005"},
    {"2", 2.0, "2"},
    {"  0.5 ", 0.5, "0.5"},
    {"1e-3", 0.001, "1e-3"},
    {"+1.25", 1.25, "+1.25"},
    {"1.000000000000000001", 1.0, "1.000000000000000001"},
    {"0", std::nullopt, nullptr},
    {"0.0", std::nullopt, nullptr},
    {"-1", std::nullopt, nullptr},
    {"", std::nullopt, nullptr},
    {"abc", std::nullopt, nullptr},
    {"nan", std::nullopt, nullptr},
    {"inf", std::nullopt, nullptr},
    {"-inf", std::nullopt, nullptr},
    {"1e400", std::nullopt, nullptr},
    {"0x1p3", std::nullopt, nullptr},
    {"1,0005", std::nullopt, nullptr},
    {"1.0005x", std::nullopt, nullptr},
};

class ClockMultiplierTypedTest : public SettingsDialogTest, public testing::WithParamInterface<FactorCase> {
protected:
    // Shared by the default-locale and comma-locale tests, so the same table runs under both.
    // "1.25" is stored first so the preset and the unchanged store can be checked.
    void Check()
    {
        Store([](CPelagorSettings& s) { s.ClockMultiplier = "1.25"; });
        CClockMultiplierDlg dialog(nullptr);
        Open(dialog);
        QLineEdit* edit = FindControl<QLineEdit>(&dialog, CSettingEditDlg::kEditId);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("1.25"));
        Type(edit, GetParam().typed);
        dialog.OnOK();

        if (GetParam().factor) {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(dialog.result(), IDOK);
            // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, since the
            // parsed value is compared with a literal.
            EXPECT_DOUBLE_EQ(dialog.Result(), *GetParam().factor);
            EXPECT_EQ(Stored()->ClockMultiplier.str(), GetParam().stored);
            // What is stored reads back as the factor applied now.
            EXPECT_EQ(CClockMultiplierDlg::ReadFactor(Stored()->ClockMultiplier.View()), dialog.Result());
        } else {
            ASSERT_EQ(boxes.Requests().size(), 1u);
            // For example, typed "0" gives "Invalid value: 0.\r\nThe value should be > 0.0".
            EXPECT_EQ(boxes.Requests()[0].text,
                      std::string("Invalid value: ") + GetParam().typed + ".\r\nThe value should be > 0.0");
            EXPECT_EQ(boxes.Requests()[0].icon, platform::MessageIcon::Exclamation);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(Stored()->ClockMultiplier.str(), "1.25");
        }
    }
};

TEST_P(ClockMultiplierTypedTest, AcceptsDecimalsAboveZero)
{
    Check();
}

// Whatever the user's locale: "%f" in a comma locale reads "1.0005" as 1.
class CommaLocale {
public:
    // Passing nullptr to setlocale only queries. The name is copied into a string because the next
    // setlocale call may overwrite the returned buffer. Installed names are tried first; a locale
    // is built only when none of them works, and then the names are tried again.
    CommaLocale()
    {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        before_ = before != nullptr ? before : "C";
        available_ = TryNames();
        if (!available_ && BuildLocale())
            available_ = TryNames();
    }
    // Restores the saved numeric locale, so later tests parse with '.' again.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, before_.c_str()); }
    bool Available() const { return available_; }

private:
    // A name counts only if setlocale accepts it and its decimal point is ','. The first match
    // returns with that locale left set.
    static bool TryNames()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',')
                return true;
        return false;
    }
    // A machine without one installed: compile it into the test's temporary folder.
    static bool BuildLocale()
    {
        // The locale is compiled into a folder under TMPDIR with localedef, with all its output
        // discarded. A non-zero exit status means no comma locale.
        const std::filesystem::path folder = std::filesystem::path(std::getenv("TMPDIR")) / "locales";
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
        // LOCPATH makes the C library look in that folder, so the second TryNames can find the
        // de_DE.UTF-8 just compiled.
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    std::string before_;
    bool available_ = false;
};

// Runs Check with a comma locale in force, or skips when none can be set or built.
TEST_P(ClockMultiplierTypedTest, AcceptsTheSameInACommaLocale)
{
    CommaLocale locale;
    if (!locale.Available())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    Check();
}

INSTANTIATE_TEST_SUITE_P(Typed, ClockMultiplierTypedTest, testing::ValuesIn(kFactorCases));

TEST_F(SettingsDialogTest, ClockMultiplierEditHoldsWhatTheSettingHolds)
{
    CClockMultiplierDlg dialog(nullptr);
    // The text typed here is longer than kTextLimit. The edit stops at kTextLimit characters, and
    // the stored setting must be exactly that text.
    Open(dialog);
    // Longer than the stored buffer: cut there it would store another number.
    Type(dialog.Edit(), "1.00000000000000000005e-3");
    EXPECT_EQ(dialog.Edit()->text().size(), CSettingEditDlg::kTextLimit);
    dialog.OnOK();
    EXPECT_EQ(Stored()->ClockMultiplier.str(), dialog.Edit()->text().toStdString());
}

TEST_F(SettingsDialogTest, DamagedStoredClockMultiplierShowsTheDefault)
{
    // Each of these, including the comma form "1,5" and an empty value, shows "1.0".
    for (const char* stored : {"nan", "inf", "0", "-2", "abc", "1,5", "", "1.5x"}) {
        SCOPED_TRACE(stored);
        Store([stored](CPelagorSettings& s) { s.ClockMultiplier = stored; });
        CClockMultiplierDlg dialog(nullptr);
        Open(dialog);
        EXPECT_EQ(dialog.Edit()->text(), QStringLiteral("1.0"));
    }
}

TEST_F(SettingsDialogTest, ClockMultiplierCancelChangesNothing)
{
    Store([](CPelagorSettings& s) { s.ClockMultiplier = "1.5"; });
    CClockMultiplierDlg dialog(nullptr);
    // The same queued-cancel pattern as for the buffer size: "1.5" stays stored.
    QTimer::singleShot(0, &dialog, [&dialog] {
        Type(dialog.Edit(), "3");
        FindControl<QPushButton>(&dialog, IDCANCEL)->click();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(Stored()->ClockMultiplier.str(), "1.5");
}

// ------------------------------------------------------------------ packet broadcast

class PacketBroadcastTest : public SettingsDialogTest {
protected:
    // Presets through SetValues before showing, then finds the four controls by their IDs. This
    // overload hides the base Open(QDialog&), so the base one is named explicitly.
    void Open(bool enabled, bool only, uint32_t presetAddress, int port)
    {
        dialog.SetValues(enabled, only, presetAddress, port);
        SettingsDialogTest::Open(dialog);
        enable = FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kEnableId);
        onlyBox = FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kOnlyId);
        portEdit = FindControl<QLineEdit>(&dialog, CPacketBroadcastDlg::kPortId);
        address = FindControl<CIpAddressCtrl>(&dialog, CPacketBroadcastDlg::kAddressId);
        ASSERT_NE(enable, nullptr);
        ASSERT_NE(onlyBox, nullptr);
        ASSERT_NE(portEdit, nullptr);
        ASSERT_NE(address, nullptr);
    }
    // Reads the kFields parts of the address control in order, first field first.
    QStringList Fields() const
    {
        QStringList fields;
        for (int i = 0; i < CIpAddressCtrl::kFields; ++i)
            fields << address->Field(i)->text();
        return fields;
    }

    // One dialog for the whole test, so the control pointers found by Open stay valid until the
    // test ends.
    CPacketBroadcastDlg dialog{nullptr};
    QCheckBox* enable = nullptr;
    QCheckBox* onlyBox = nullptr;
    QLineEdit* portEdit = nullptr;
    CIpAddressCtrl* address = nullptr;
};

TEST_F(PacketBroadcastTest, ShowsThePresetValues)
{
    Open(true, true, 0x7F000005, 6000);
    EXPECT_TRUE(enable->isChecked());
    EXPECT_TRUE(onlyBox->isChecked());
    EXPECT_EQ(portEdit->text(), QStringLiteral("6000"));
    EXPECT_EQ(Fields(), QStringList({"127", "0", "0", "5"}));
    // Only the last field can be typed into; the typing starts there.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(address->Field(i)->isReadOnly()) << i;
    EXPECT_FALSE(address->Field(3)->isReadOnly());
    EXPECT_EQ(address->RangeLow(3), 1);
    EXPECT_EQ(address->RangeHigh(3), 255);
    EXPECT_EQ(dialog.focusWidget(), address->Field(3));
}

TEST_F(PacketBroadcastTest, DefaultsShowLoopbackBroadcastOnPort5000)
{
    // The main window's values as a first start reads them.
    const std::unique_ptr<CPelagorSettings> settings = Stored();
    // The bc values from a fresh store are passed as a first start reads them; the nonzero flags
    // are turned into bools.
    Open(settings->bcEnabled != 0, settings->bcOnly != 0, settings->bcAddress, settings->bcPort);
    EXPECT_EQ(Fields(), QStringList({"127", "0", "0", "255"}));
    EXPECT_EQ(portEdit->text(), QStringLiteral("5000"));
    EXPECT_FALSE(enable->isChecked());
    dialog.OnOK();
    EXPECT_EQ(dialog.GetAddress(), 0x7F0000FFu);
    EXPECT_EQ(dialog.GetPort(), 5000);
}

struct StoredBroadcast {
    uint32_t address;
    // Signed, so that -1 can be stored.
    int32_t port;
    // What the dialog shows for the stored address, and what the case's trace uses.
    const char* shownAddress;
    const char* shownPort;
};

TEST_F(SettingsDialogTest, DamagedStoredBroadcastValuesAreTheDefaults)
{
    const StoredBroadcast cases[] = {
        {0x7F000001, 1, "127.0.0.1", "1"},
        {0x7F0000FF, 65535, "127.0.0.255", "65535"},
        {0x0A000001, 5001, "127.0.0.255", "5001"}, // 10.0.0.1: not offered
        {0x7F000000, 5001, "127.0.0.255", "5001"}, // 127.0.0.0
        {0x7F010005, 5001, "127.0.0.255", "5001"}, // 127.1.0.5
        {0x7F000005, 70000, "127.0.0.5", "5000"},
        {0x7F000005, 0, "127.0.0.5", "5000"},
        {0x7F000005, -1, "127.0.0.5", "5000"},
    };
    for (const StoredBroadcast& c : cases) {
        SCOPED_TRACE(c.shownAddress + std::string(" ") + std::to_string(c.port));
        Store([&c](CPelagorSettings& s) {
            s.bcAddress = c.address;
            s.bcPort = c.port;
        });
        const std::unique_ptr<CPelagorSettings> settings = Stored();
        CPacketBroadcastDlg dialog(nullptr);
        // The values go through Stored(), so whatever the store does to them applies. The dialog
        // here is local, so the base Open(QDialog&) is the one used.
        dialog.SetValues(true, false, settings->bcAddress, settings->bcPort);
        Open(dialog);
        auto* address = FindControl<CIpAddressCtrl>(&dialog, CPacketBroadcastDlg::kAddressId);
        QStringList fields;
        for (int i = 0; i < CIpAddressCtrl::kFields; ++i)
            fields << address->Field(i)->text();
        EXPECT_EQ(fields.join('.'), QString::fromLatin1(c.shownAddress));
        EXPECT_EQ(FindControl<QLineEdit>(&dialog, CPacketBroadcastDlg::kPortId)->text(),
                  QString::fromLatin1(c.shownPort));
        dialog.OnOK();
        // Whatever the dialog gives back after OK must pass its own address and port checks.
        EXPECT_TRUE(CPacketBroadcastDlg::IsAllowedAddress(dialog.GetAddress()));
        EXPECT_TRUE(CPacketBroadcastDlg::IsAllowedPort(dialog.GetPort()));
    }
    // Out-of-range stored values are replaced without asking for any box.
    EXPECT_TRUE(boxes.Texts().empty());
}

struct PortCase {
    const char* typed;
    std::optional<int> port; // the port after OK; nothing: refused
};

void PrintTo(const PortCase& c, std::ostream* out)
{
    *out << '"' << c.typed << '"';
}

// Text with no number keeps the preset port 4000. A number outside 1..65535, trailing letters or a
// decimal is refused.
const PortCase kPortCases[] = {
    {"6000", 6000},
    {" 7000 ", 7000},
    {"1", 1},
    {"65535", 65535},
    // No number given: the port stays.
    {"abc", 4000},
    {"", 4000},
    {"nan", 4000},
    // A number that is no port is not cut to one: 70000 would be sent to 4464.
    {"70000", std::nullopt},
    {"65536", std::nullopt},
    {"0", std::nullopt},
    {"-5", std::nullopt},
    {"4294967297", std::nullopt},
    {"12abc", std::nullopt},
    {"50.5", std::nullopt},
};

class BroadcastPortTest : public PacketBroadcastTest, public testing::WithParamInterface<PortCase> {};

TEST_P(BroadcastPortTest, TakesPortsFrom1To65535)
{
    Open(true, false, 0x7F000009, 4000);
    Type(portEdit, GetParam().typed);
    dialog.OnOK();
    if (GetParam().port) {
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.GetPort(), *GetParam().port);
    } else {
        // A refusal names the range 1 : 65535, moves focus back to the port edit and keeps 4000.
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, std::string("Invalid value: ") + GetParam().typed +
                                                 ".\r\nThe value should be in the range 1 : 65535");
        EXPECT_EQ(boxes.Requests()[0].icon, platform::MessageIcon::Exclamation);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), portEdit);
        EXPECT_EQ(dialog.GetPort(), 4000);
    }
    // The typed port never changes the address.
    EXPECT_EQ(dialog.GetAddress(), 0x7F000009u);
}

INSTANTIATE_TEST_SUITE_P(Typed, BroadcastPortTest, testing::ValuesIn(kPortCases));

struct AddressCase {
    const char* typed; // into the last field
    // The GetAddress expected after OK; empty when the value is refused.
    std::optional<uint32_t> address;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << '"' << c.typed << '"';
}

// "abc" types nothing into the field, so it acts like a blank field and keeps 127.0.0.9. A last
// byte of 0, or one above 255, is refused.
const AddressCase kAddressCases[] = {
    {"7", 0x7F000007},
    {"1", 0x7F000001},
    {"255", 0x7F0000FF},
    {"", 0x7F000009},   // a blank field keeps the address
    {"abc", 0x7F000009}, // takes no letters: blank
    {"0", std::nullopt},
    {"256", std::nullopt},
    {"999", std::nullopt},
};

class BroadcastAddressTest : public PacketBroadcastTest, public testing::WithParamInterface<AddressCase> {};

TEST_P(BroadcastAddressTest, TakesTheLoopbackNetworkOnly)
{
    Open(true, false, 0x7F000009, 4000);
    Type(address->Field(3), GetParam().typed);
    dialog.OnOK();
    if (GetParam().address) {
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.GetAddress(), *GetParam().address);
    } else {
        ASSERT_EQ(boxes.Requests().size(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, std::string("Invalid value: ") + GetParam().typed +
                                                 ".\r\nThe value should be in the range 1 : 255");
        EXPECT_TRUE(dialog.isVisible());
        // A refusal moves focus to the last field, the one that holds the bad value.
        EXPECT_EQ(dialog.focusWidget(), address->Field(3));
        EXPECT_EQ(dialog.GetAddress(), 0x7F000009u);
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, BroadcastAddressTest, testing::ValuesIn(kAddressCases));

TEST_F(PacketBroadcastTest, FixedAddressFieldsCannotBeChanged)
{
    Open(true, false, 0x7F000009, 4000);
    // Keys sent to the read-only fields change nothing: the fields stay 127.0.0.9.
    QTest::keyClicks(address->Field(0), QStringLiteral("10"));
    QTest::keyClicks(address->Field(1), QStringLiteral("5"));
    EXPECT_EQ(Fields(), QStringList({"127", "0", "0", "9"}));
    dialog.OnOK();
    EXPECT_EQ(dialog.GetAddress(), 0x7F000009u);
}

TEST_F(PacketBroadcastTest, EnableBoxSwitchesTheDependentControls)
{
    Open(true, true, 0x7F000009, 4000);
    for (QWidget* control : std::initializer_list<QWidget*>{onlyBox, portEdit, address})
        EXPECT_TRUE(control->isEnabled());

    // Unchecking disables only, port and address and clears only. Checking again enables them but
    // does not check only again.
    enable->click();
    EXPECT_FALSE(onlyBox->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{onlyBox, portEdit, address})
        EXPECT_FALSE(control->isEnabled());

    enable->click();
    EXPECT_FALSE(onlyBox->isChecked()); // stays as the disabling left it
    for (QWidget* control : std::initializer_list<QWidget*>{onlyBox, portEdit, address})
        EXPECT_TRUE(control->isEnabled());

    onlyBox->click();
    // Clicking the OK button, not calling OnOK, still gives IDOK with both flags set.
    FindControl<QPushButton>(&dialog, IDOK)->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_TRUE(dialog.GetEnabled());
    EXPECT_TRUE(dialog.GetOnly());
}

TEST_F(PacketBroadcastTest, BroadcastOnlyNeedsBroadcastEnable)
{
    // An only flag preset without enable shows unchecked and disabled, and OnOK reports both as
    // false.
    Open(false, true, 0x7F000009, 4000);
    EXPECT_FALSE(onlyBox->isChecked());
    EXPECT_FALSE(onlyBox->isEnabled());
    dialog.OnOK();
    EXPECT_FALSE(dialog.GetEnabled());
    EXPECT_FALSE(dialog.GetOnly());
}

TEST_F(PacketBroadcastTest, SwitchedOffKeepsValuesItCannotTake)
{
    // Typed, then switched off: nothing to correct in disabled controls, nothing refused.
    Open(true, false, 0x7F000009, 4000);
    // Both values would be refused while broadcast is enabled. Once it is disabled, OK passes and
    // the getters keep the preset 4000 and 127.0.0.9.
    Type(portEdit, "70000");
    Type(address->Field(3), "0");
    enable->click();
    dialog.OnOK();
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_FALSE(dialog.GetEnabled());
    EXPECT_EQ(dialog.GetPort(), 4000);
    EXPECT_EQ(dialog.GetAddress(), 0x7F000009u);
}

TEST_F(PacketBroadcastTest, CancelChangesNothing)
{
    // Not opened through the fixture, so its control pointers are unset. The queued lambda finds
    // the controls itself once DoModal has shown the dialog.
    dialog.SetValues(true, true, 0x7F000009, 4000);
    QTimer::singleShot(0, &dialog, [this] {
        auto* box = FindControl<QCheckBox>(&dialog, CPacketBroadcastDlg::kEnableId);
        box->click();
        Type(FindControl<QLineEdit>(&dialog, CPacketBroadcastDlg::kPortId), "6000");
        Type(FindControl<CIpAddressCtrl>(&dialog, CPacketBroadcastDlg::kAddressId)->Field(3), "20");
        FindControl<QPushButton>(&dialog, IDCANCEL)->click();
    });
    // After Cancel every getter returns the SetValues preset.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.GetEnabled());
    EXPECT_TRUE(dialog.GetOnly());
    EXPECT_EQ(dialog.GetPort(), 4000);
    EXPECT_EQ(dialog.GetAddress(), 0x7F000009u);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(PacketBroadcastTest, OpensAgainWithTheValuesTaken)
{
    Open(true, false, 0x7F000009, 4000);
    Type(portEdit, "6001");
    Type(address->Field(3), "33");
    dialog.OnOK();
    // Shown again after OK, the controls still hold 6001 and 33 rather than the earlier preset.
    dialog.show();
    EXPECT_EQ(portEdit->text(), QStringLiteral("6001"));
    EXPECT_EQ(Fields(), QStringList({"127", "0", "0", "33"}));
}

// ------------------------------------------------------------------ layout of all four

struct LayoutCase {
    // Used both as the screenshot name and as the test name suffix.
    const char* screen;
    // Builds a fresh, preset dialog each time the case runs.
    std::function<std::unique_ptr<CModalDlg>()> make;
    // The window title the dialog must have.
    const char* caption;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.screen;
}

const LayoutCase kLayoutCases[] = {
    {"buffer_size_dialog", [] { return std::make_unique<CBufferSizeDlg>(nullptr); }, "Cache Buffer"},
    {"clock_multiplier_dialog", [] { return std::make_unique<CClockMultiplierDlg>(nullptr); }, "Clock Multiplier"},
    {"packet_broadcast_dialog",
     [] {
         auto dialog = std::make_unique<CPacketBroadcastDlg>(nullptr);
         dialog->SetValues(true, false, CPacketBroadcastDlg::kDefaultAddress, CPacketBroadcastDlg::kDefaultPort);
         return dialog;
     },
     "Packet broadcast"},
    {"file_options_dialog",
     [] {
         auto dialog = std::make_unique<CFileOptionsDlg>(nullptr);
         dialog->SetProtocolName("Fennet");
         dialog->SetDeviceType("Unknown");
         dialog->SetBlockSize(272, false);
         dialog->SetFileInfo(CFileOptionsDlg::kOldLayout, false);
         return dialog;
     },
     "Dialog"},
};

class DialogLayoutTest : public SettingsDialogTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(DialogLayoutTest, TextsFitAndNothingOverlaps)
{
    // The dialog must have the given title and a fixed size (minimum equals maximum). A screenshot
    // is saved before the geometry checks.
    const std::unique_ptr<CModalDlg> dialog = GetParam().make();
    Open(*dialog);
    EXPECT_EQ(dialog->windowTitle(), QString::fromLatin1(GetParam().caption));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()); // fixed size
    SaveScreen(dialog.get(), GetParam().screen);

    const QRect inside = dialog->rect();
    std::vector<QWidget*> leaves;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        // Hidden widgets are skipped. The fields inside an address control are skipped too; the
        // control as a whole is checked instead.
        if (!widget->isVisible() || qobject_cast<CIpAddressCtrl*>(widget->parentWidget()))
            continue;
        // The widget's position is mapped into dialog coordinates, so nested widgets compare with
        // the dialog's own rectangle.
        const QRect shown(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size());
        SCOPED_TRACE(widget->metaObject()->className() + (" " + widget->objectName()).toStdString());
        EXPECT_TRUE(inside.contains(shown));
        // A word-wrapped label must be at least as tall as its text needs at its width. Any other
        // label must be at least as wide as its size hint. Every label must be at least one font
        // line high.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            else
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
            // The template's 50 units: narrower than Qt's least button, wide for its text.
            EXPECT_GE(push->width(), push->fontMetrics().horizontalAdvance(push->text()) + 16);
            // At least one font line plus 6 pixels high.
            EXPECT_GE(push->height(), push->fontMetrics().height() + 6);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Check boxes and other buttons must be as wide as their size hint, so their text is
            // not clipped.
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            EXPECT_GE(button->height(), button->fontMetrics().height()) << button->text().toStdString();
        }
        // Containers are left out because they enclose their children and would always overlap
        // them.
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QLineEdit*>(widget) || qobject_cast<CIpAddressCtrl*>(widget))
            leaves.push_back(widget);
    }
    // Each pair is compared once. Widgets that only touch edge to edge share no pixel and pass.
    for (size_t i = 0; i < leaves.size(); ++i)
        for (size_t j = i + 1; j < leaves.size(); ++j) {
            const QRect a(leaves[i]->mapTo(dialog.get(), QPoint(0, 0)), leaves[i]->size());
            const QRect b(leaves[j]->mapTo(dialog.get(), QPoint(0, 0)), leaves[j]->size());
            EXPECT_FALSE(a.intersects(b)) << leaves[i]->objectName().toStdString() << " / "
                                          << leaves[j]->objectName().toStdString() << " "
                                          << leaves[i]->metaObject()->className() << " / "
                                          << leaves[j]->metaObject()->className();
        }
}

// Names each case after its screen, for example
// Dialogs/DialogLayoutTest.TextsFitAndNothingOverlaps/buffer_size_dialog. googletest accepts only
// letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogLayoutTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.screen); });

} // namespace
