// Every worked filter of the manual, typed into the Display filter tab of the real window after a
// capture on the simulated board the manual names: each is accepted without a message and
// picks out some of the packets, not none and not all.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>

#include "gui/CommandIds.h"
#include "gui/ControlId.h"
#include "gui/panels/CDisplayFilterPnl.h"
#include "gui/panels/CSetupPnl.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/manual/ManualMarkdown.h"
#include "tests/support/Watchdog.h"

namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 30000;
// Enough traffic that the rarer frames of the examples (damaged ones, say) occur.
constexpr int kPackets = 600;

struct ProtocolCase {
    const char* protocol; // as the examples name it
    const char* plugin;
    const char* board; // as the manual's examples say
};

void PrintTo(const ProtocolCase& c, std::ostream* out)
{
    *out << c.protocol;
}

const ProtocolCase kProtocols[] = {
    {"Generic", "Generic/Halyard.so", "Kestrix board (USB Device ID=0002) -- QZ6F1C"},
    {"Fennet", "Fennet/Fennetd.so", "Kestrix board (USB Device ID=0002) -- QZ6F1C"},
    {"Tolvane", "Tolvane/Tolvane.so", "Kestrix board (USB Device ID=0003) -- QZ6F87"},
};

class ManualFilterExamples : public testsupport::MainWindowFixture,
                             public testing::WithParamInterface<ProtocolCase> {
protected:
    void Capture(const std::string& board)
    {
        QListWidget* devices = window->DevicePanel()->DeviceList();
        const QList<QListWidgetItem*> found = devices->findItems(QString::fromStdString(board), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << board;
        devices->setCurrentItem(found.front());
        window->OnCommand(command::kStart);
        ASSERT_TRUE(window->Capturing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Store().GetPacketCount(0) >= kPackets; }, kWaitMs));
        window->OnCommand(command::kPause);
        ASSERT_FALSE(window->Capturing());
    }

    // The rows typed into the filter window and applied; the number of matching packets, or -1
    // when the filter was not applied.
    int Apply(const std::vector<std::string>& rows)
    {
        CDisplayFilterPnl* panel = window->FilterPanel();
        auto* condition = FindControl<QLineEdit>(panel, 1032);
        EXPECT_NE(condition, nullptr);
        if (condition == nullptr)
            return -1;
        panel->OnRemoveAllRows();
        for (const std::string& row : rows) {
            condition->setText(QString::fromStdString(row));
            panel->AddCondition();
        }
        panel->ApplyFilter();
        if (panel->Filter() == nullptr)
            return -1;
        EXPECT_TRUE(window->Store().WaitForScan(kWaitMs));
        const int matching = window->Store().GetPacketCount(1);
        panel->TurnOffFilter();
        return matching;
    }
};

TEST_P(ManualFilterExamples, EachPicksOutSomeOfTheCapturedPackets)
{
    const ProtocolCase& protocol = GetParam();
    std::vector<manualtest::FilterExample> examples;
    for (const manualtest::FilterExample& example :
         manualtest::FilterExamples(manualtest::ReadChapters(PELAGOR_MANUAL_SOURCE_DIR)))
        if (example.protocol == protocol.protocol)
            examples.push_back(example);
    ASSERT_GE(examples.size(), 4u) << "the manual's examples for " << protocol.protocol;

    testsupport::Watchdog watchdog(protocol.protocol, 120s);
    Open(Plugin(protocol.plugin));
    ASSERT_TRUE(window->PluginLoaded());
    Capture(protocol.board);
    const int total = window->Store().GetPacketCount(0);
    for (const manualtest::FilterExample& example : examples) {
        SCOPED_TRACE(example.where);
        boxes.clear();
        const int matching = Apply(example.rows);
        EXPECT_EQ(Texts(), std::vector<std::string>{});
        EXPECT_GT(matching, 0) << "matches none of " << total;
        EXPECT_LT(matching, total) << "matches every packet";
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, ManualFilterExamples, testing::ValuesIn(kProtocols),
                         [](const testing::TestParamInfo<ProtocolCase>& info) {
                             return std::string(info.param.protocol);
                         });

} // namespace
