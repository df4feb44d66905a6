// A capture with the Fennet plug-in from a simulated board of a Fennet chip, through the real
// window: what a new user sees first is a Fennet network, with only the odd frame of a foreign
// protocol (the short ones read "ERROR!!! Invalid length!"); boards.ini sets that share.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QListWidget>

#include "gui/CommandIds.h"
#include "gui/views/CPacketListCtrl.h"
#include "platform/dravik/BoardFile.h"
#include "plugin/frame/ParsedData.h"
#include "tests/gui/MainWindowFixture.h"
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
    window->OnCommand(command::kStart);
    ASSERT_TRUE(window->Capturing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) >= kPackets; }, kWaitMs));
    window->OnCommand(command::kPause);
    ASSERT_FALSE(window->Capturing());

    const std::vector<int> statuses = Statuses(kPackets);
    int invalidLength = 0;
    int decoded = 0;
    for (int status : statuses) {
        invalidLength += status == PARSE_INVALID_LENGTH;
        decoded += status == PARSE_OK;
    }
    const double share = static_cast<double>(invalidLength) / kPackets;
    EXPECT_GE(share, c.least) << invalidLength << " of " << kPackets;
    EXPECT_LE(share, c.most) << invalidLength << " of " << kPackets;
    // Everything else is Fennet, decoded.
    EXPECT_EQ(decoded + invalidLength, kPackets);

    // The list's first page as the user sees it after the pause.
    window->PacketList()->SelectPacket(0);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        window->PacketList()->viewport()->repaint();
        return !window->PacketList()->RepaintNeeded();
    }, kWaitMs));
    SaveScreen(window.get(), std::string("fennet_capture_") + c.name);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
}

// The foreign frames of a generic protocol: the short ones are too short for a Fennet frame.
INSTANTIATE_TEST_SUITE_P(Shares, FennetCapture,
                         ::testing::Values(ForeignCase{"default", "", 0.0, 0.015},
                                           ForeignCase{"none", "foreign share = 0\n", 0.0, 0.0},
                                           ForeignCase{"twenty_percent", "foreign share = 20\n", 0.05, 0.20}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
