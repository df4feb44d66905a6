// A capture with the Fennet plug-in from a simulated board of a Fennet chip, through the real
// window: what a new user sees first is a Fennet network, with only the odd frame of a foreign
// protocol (the short ones read "ERROR!!! Invalid length!"); boards.ini sets that share.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QListWidget>

#include "core/host/CPelagorCommandLineInfo.h"
#include "gui/CommandIds.h"
#include "gui/views/CPacketListCtrl.h"
#include "launcher/PelagorIniFile.h"
#include "launcher/StartCommand.h"
#include "platform/dravik/BoardFile.h"
#include "plugin/frame/ParsedData.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/PacketListPixels.h"
#include "tests/gui/ScreenShot.h"

namespace {

using testsupport::MainWindowFixture;

constexpr int kPackets = 3000;
constexpr int kWaitMs = 30000;

struct ForeignCase {
    const char* name;
    const char* line; // added to the board's section
    // The share of "Invalid length!" rows among the first kPackets.
    double least;
    double most;
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }

class FennetCapture : public MainWindowFixture, public ::testing::WithParamInterface<ForeignCase> {
protected:
    static void WriteBoards(const std::string& text)
    {
        const std::filesystem::path path = BoardFile::Path();
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // The decoded status of each of the first count packets, as the views read them.
    std::vector<int> Statuses(int count)
    {
        std::vector<int> statuses;
        std::vector<char> fields(window->Store().ParsedLength());
        for (int n = 1; n <= count; ++n) {
            PARSED_DATA parsed{};
            parsed.fieldBuffer = fields.data();
            EXPECT_EQ(window->Store().GetPacket(n, 1, &parsed), 1) << "packet " << n;
            statuses.push_back(parsed.status);
        }
        return statuses;
    }

    // Starts on the device the panel chose, takes count packets and pauses; how many of them
    // read "Invalid length!".
    int CaptureAndCountInvalidLength(int count)
    {
        window->OnCommand(command::kStart);
        EXPECT_TRUE(window->Capturing());
        if (!window->Capturing())
            return -1;
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) >= count; }, kWaitMs));
        window->OnCommand(command::kPause);
        EXPECT_FALSE(window->Capturing());
        int invalidLength = 0;
        for (int status : Statuses(count))
            invalidLength += status == PARSE_INVALID_LENGTH;
        return invalidLength;
    }

    // The list's first page as the user sees it after the pause: every row that fits is drawn.
    void ExpectAFullFirstPage(const std::string& screen)
    {
        window->PacketList()->SelectPacket(0);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            window->PacketList()->viewport()->repaint();
            return !window->PacketList()->RepaintNeeded();
        }, kWaitMs));
        const QImage page = window->PacketList()->viewport()->grab().toImage();
        const int rows = page.height() / listpixels::kPitch;
        ASSERT_GE(rows, 3);
        EXPECT_EQ(ShownRows(page, rows), std::string(static_cast<size_t>(rows), 'X'));
        SaveScreen(window.get(), screen);
    }
};

TEST_P(FennetCapture, ShowsAFennetNetworkWithTheForeignShareOfTheBoard)
{
    const ForeignCase& c = GetParam();
    // A buffer that holds the whole capture: a slow reader loses no frame.
    WriteBoards(std::string("[board]\ntype = kestrix\nchip = QZ6F1C\nserial = 3001\nrate = 4000\nbuffer = 16777216\n") +
                c.line);
    Open(Plugin("Fennet/Fennetd.so"));
    ASSERT_TRUE(window->PluginLoaded());
    ASSERT_TRUE(SelectDevice("Kestrix board"));

    const int invalidLength = CaptureAndCountInvalidLength(kPackets);
    int decoded = 0;
    for (int status : Statuses(kPackets))
        decoded += status == PARSE_OK;
    const double share = static_cast<double>(invalidLength) / kPackets;
    EXPECT_GE(share, c.least) << invalidLength << " of " << kPackets;
    EXPECT_LE(share, c.most) << invalidLength << " of " << kPackets;
    // Everything else is Fennet, decoded.
    EXPECT_EQ(decoded + invalidLength, kPackets);

    ExpectAFullFirstPage(std::string("fennet_capture_") + c.name);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

// The foreign frames of a generic protocol: the short ones, about 4 in 10, are too short for a
// Fennet frame. Of 3000 packets a share f of foreign frames gives about 3000 x 0.4 x f such
// rows; the bounds leave room for three standard deviations either way: 1 % (the default)
// gives about 12 of 3000, never 0 and never the 24 of 2 %.
INSTANTIATE_TEST_SUITE_P(Shares, FennetCapture,
                         ::testing::Values(ForeignCase{"default", "", 0.001, 0.008},
                                           ForeignCase{"none", "foreign share = 0\n", 0.0, 0.0},
                                           ForeignCase{"twenty_percent", "foreign share = 20\n", 0.065, 0.095}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new user's first capture, as the launcher starts the main program: every entry of the
// shipped table, the default boards, Start on the device the panel chooses. The network is the
// entry's protocol's: Fennet shows no more "Invalid length!" rows than its foreign share makes,
// and no other protocol shows them at all.
TEST_F(FennetCapture, EveryLauncherEntryCapturesItsOwnNetworkOnTheDeviceChosenForANewUser)
{
    constexpr int kFirstPackets = 600;
    const std::string tree = PELAGOR_TEST_TREE_DIR "/";
    PelagorIniFile ini;
    ASSERT_TRUE(ini.Read(tree + "Pelagor.ini"));
    ASSERT_EQ(Texts(), std::vector<std::string>{});
    ASSERT_GE(ini.GetCount(), 7);
    int fennetEntries = 0;
    for (const INI_DATA_REC& entry : ini.Entries()) {
        SCOPED_TRACE(entry.name);
        TearDown();
        SetUp(); // a new user: no settings, no boards.ini
        ASSERT_FALSE(std::filesystem::exists(BoardFile::Path()));
        const StartCommand start = StartCommand::Build(entry.parameters, tree);
        ASSERT_TRUE(start.startable) << start.message;
        CPelagorCommandLineInfo commandLine("Marlinex");
        for (size_t i = 0; i < start.arguments.size(); ++i) {
            const std::string& argument = start.arguments[i];
            const bool isSwitch = IsSwitchParameter(argument.c_str());
            commandLine.ParseParam(argument.c_str() + (isSwitch ? 1 : 0), isSwitch, i + 1 == start.arguments.size());
        }
        Options options;
        options.extendedChannels = commandLine.ec;
        options.hardwareFilters = commandLine.hf;
        options.deviceName = commandLine.chip;
        options.configuration = commandLine.config;
        Open(start.pluginPath, options);
        ASSERT_TRUE(window->PluginLoaded());
        const std::string protocol = window->Host().ProtocolName();
        const std::string device =
            window->DevicePanel()->DeviceList()->currentItem()->text().toStdString();
        SCOPED_TRACE(protocol + " on " + device);
        const int invalidLength = CaptureAndCountInvalidLength(kFirstPackets);
        if (protocol == "Fennet") {
            ++fennetEntries;
            EXPECT_LE(invalidLength, kFirstPackets * 15 / 1000) << invalidLength << " of " << kFirstPackets;
        } else {
            EXPECT_EQ(invalidLength, 0) << invalidLength << " of " << kFirstPackets;
        }
        std::string screen = "new_user_capture_" + entry.name;
        for (char& c : screen)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        ExpectAFullFirstPage(screen);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
    }
    EXPECT_EQ(fennetEntries, 2);
}

} // namespace
