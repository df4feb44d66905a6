// What the manual says of a data file opened in the real window, on simulated boards: which
// chip its packets are decoded for when no options dialog asks, how to have them decoded for a
// chosen device, and what a Start after the file leaves of it.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "gui/CommandIds.h"
#include "gui/FileDialog.h"
#include "gui/ModalDialog.h"
#include "gui/dialogs/CModalDlg.h"
#include "gui/panels/CAddressBookPnl.h"
#include "gui/panels/CPacketDetailsPnl.h"
#include "gui/views/CPacketListCtrl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "platform/dravik/BoardFile.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/support/Watchdog.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWaitMs = 30000;
// Two boards of two chips that the Tolvane plug-in reads, each hearing a network of its own.
constexpr const char* kBoards = "[board]\ntype = kestrix\nchip = QZ6F87\nusb id = 0x0003\nserial = 1003\nrate = 2000\n"
                                "[board]\ntype = kestrix\nchip = QZ6F48\nusb id = 0x0005\nserial = 1005\nrate = 2000\n";
constexpr const char* kFirst = "Kestrix board (USB Device ID=0003)";
constexpr const char* kSecond = "Kestrix board (USB Device ID=0005)";

class ManualDataFile : public testsupport::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        file_ = fs::path(std::getenv("TMPDIR")) / "manual-data-file.pld";
        const fs::path boards = BoardFile::Path();
        fs::create_directories(boards.parent_path());
        std::ofstream(boards) << kBoards;
        previousFiles_ = SetFileDialogHandler([this](const FileDialogRequest&) { return file_.string(); });
        // No dialog is expected: the file's layout is known and a device is chosen.
        previousDialogs_ = SetModalDialogHandler([](QDialog& dialog) {
            ADD_FAILURE() << "a dialog nobody expected: " << dialog.windowTitle().toStdString();
            return static_cast<int>(CModalDlg::IDCANCEL);
        });
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetModalDialogHandler(std::move(previousDialogs_));
        SetFileDialogHandler(std::move(previousFiles_));
        std::error_code ignored;
        fs::remove(file_, ignored);
    }

    int Count() const { return window->Store().GetPacketCount(0); }

    void Capture(const char* board, int packets)
    {
        ASSERT_TRUE(SelectDevice(board)) << board;
        testsupport::Watchdog watchdog("a capture", 60s);
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Count() >= packets; }, kWaitMs));
        window->OnCommand(command::kPause);
        ASSERT_FALSE(window->Capturing());
    }

    // Opens the file, dropping what the store holds; returns when it has been read.
    void OpenFile()
    {
        if (Count() > 0)
            answers.push_back(platform::MessageAnswer::No);
        window->OnCommand(command::kOpenData);
        testsupport::Watchdog watchdog("the data file being read", 60s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().FileReader() == nullptr; }, kWaitMs));
        // The list draws the file's rows before one is picked.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window->PacketList()->viewport()->repaint();
                return !window->PacketList()->RepaintNeeded();
            },
            kWaitMs));
    }

    // The radio's values of the first packets as "Packet details" shows them: RSSI, and the
    // correlation value or LQI, which the plug-in reads by the chip's rules.
    std::string RadioValues()
    {
        std::string values;
        for (int row = 0; row < 10 && row < Count(); ++row) {
            window->PacketList()->SelectPacket(row);
            window->DetailsPanel()->ShowPacketDetails(window->PacketList(), &window->Store());
            const std::string& text = window->DetailsPanel()->DetailsText();
            for (const char* name : {"Packet index: ", "RSSI [dBm]: ", "Correlation value: "}) {
                const size_t at = text.find(name);
                EXPECT_NE(at, std::string::npos) << name << " in " << text;
                if (at != std::string::npos)
                    values += text.substr(at, text.find('\r', at) - at) + "\n";
            }
        }
        return values;
    }

    std::set<uint32_t> AddressBookNodes()
    {
        std::set<uint32_t> nodes;
        for (int row = 0; row < window->AddressBookPanel()->RowCount(); ++row)
            nodes.insert(window->AddressBookPanel()->NodeValue(row));
        return nodes;
    }

    fs::path file_;

private:
    FileDialogHandler previousFiles_;
    ModalDialogHandler previousDialogs_;
};

TEST_F(ManualDataFile, OpenedWithoutTheDialogItIsDecodedForTheChipOfTheLastStart)
{
    // The file: packets of the first board, as its capture decoded them.
    Open(Plugin("Tolvane/Tolvane.so"));
    Capture(kFirst, 60);
    const std::string captured = RadioValues();
    window->OnCommand(command::kSaveData);
    ASSERT_TRUE(fs::exists(file_));
    Close();

    // A new window: no Start yet, the first board chosen all the same.
    Open(Plugin("Tolvane/Tolvane.so"));
    ASSERT_TRUE(SelectDevice(kFirst));
    OpenFile();
    EXPECT_NE(RadioValues(), captured) << "before any Start, the default rules";

    // As the manual says: the device chosen, Start, Pause, and the file opened again.
    Capture(kFirst, 1);
    OpenFile();
    EXPECT_EQ(RadioValues(), captured);

    // Another device chosen without a Start leaves the chip of the last Start.
    ASSERT_TRUE(SelectDevice(kSecond));
    OpenFile();
    EXPECT_EQ(RadioValues(), captured);
}

TEST_F(ManualDataFile, AStartAfterOpeningEmptiesTheListButNotTheAddressBookOrTheTimeLine)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    Capture(kFirst, 200);
    window->OnCommand(command::kSaveData);
    ASSERT_TRUE(fs::exists(file_));
    OpenFile();
    const int opened = Count();
    const std::set<uint32_t> fileNodes = AddressBookNodes();
    const int timeLineNodes = window->TimeLine()->NodeCount();
    ASSERT_FALSE(fileNodes.empty());
    ASSERT_GT(timeLineNodes, 0);

    // Flush on start is off: another board's capture, a new list.
    ASSERT_TRUE(SelectDevice(kSecond));
    window->OnCommand(command::kStart);
    ASSERT_TRUE(window->Capturing());
    EXPECT_LT(Count(), opened) << "the list starts anew";
    window->OnCommand(command::kPause);
    const std::set<uint32_t> after = AddressBookNodes();
    for (const uint32_t node : fileNodes)
        EXPECT_EQ(after.count(node), 1u) << "node 0x" << std::hex << node << " of the file left the address book";
    EXPECT_GE(window->TimeLine()->NodeCount(), timeLineNodes);

    // Reset empties both.
    window->OnCommand(command::kReset);
    EXPECT_EQ(window->AddressBookPanel()->RowCount(), 0);
    EXPECT_EQ(window->TimeLine()->NodeCount(), 0);
}

} // namespace
