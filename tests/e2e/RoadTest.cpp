// The whole road once, through the real programs as separate processes: the launcher starts
// the main program with the Tolvane plug-in, a capture on a simulated IEEE 802.15.4 dongle
// fills the views, a display filter narrows them, the capture is saved, opened again and
// saved again, and the window closes. The programs are driven from inside by the test agent
// (preloaded), which reports what they showed; this side checks the report, the files and
// how the processes ended.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/DataFileRecords.h"
#include "tests/e2e/RoadFixture.h"

namespace {

namespace fs = std::filesystem;
using e2e::kPacketsWanted;
using Road = e2e::RoadFixture;

// The acknowledgement frames the display filter keeps: the first frame-control byte.
constexpr uint8_t kAckFrameControl = 0x02;

// Packet_length_raw_data of a plug-in description file: a data-file record is one byte more.
size_t RawLength(const std::string& descriptionFile)
{
    std::ifstream in(descriptionFile);
    std::string line;
    const std::string key = "Packet_length_raw_data=";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtoul(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(Road, LauncherCaptureFilterSaveReopenAndClose)
{
    const std::string launcher = E2E_STARTUP_PATH;
    const bool throughLauncher = !launcher.empty();
    e2e::RoadReport report =
        throughLauncher
            ? Run(launcher, {launcher}, fs::path(launcher).parent_path().string())
            : Run(E2E_MARLINEX_PATH, {E2E_MARLINEX_PATH, E2E_TOLVANE_PATH}, E2E_TREE_DIR);
    reportText = report.Text();

    // Every step of every program went through, and the programs ended by themselves.
    EXPECT_EQ(report.Texts("fail"), std::vector<std::string>{});
    EXPECT_EQ(report.Texts("end", "Marlinex").size(), 1u);
    EXPECT_EQ(Ending(report, "Marlinex"), "exit 0");
    if (throughLauncher) {
        EXPECT_EQ(report.Texts("end", "Startup").size(), 1u);
        EXPECT_EQ(Ending(report, "Startup"), "exit 0");
        EXPECT_NE(Lower(report.Value("launcher.chosen")).find("tolvane"), std::string::npos);
    } else {
        ADD_FAILURE() << "no launcher in this build: the main program was started directly";
    }
    ASSERT_EQ(report.Texts("end", "Marlinex").size(), 1u) << "the main program's road did not end";

    // The only box was the question before opening.
    EXPECT_EQ(report.Texts("box", "Marlinex"),
              std::vector<std::string>{"Would you like to save the current data before proceeding?"});

    const long long captured = report.Number("captured");
    const long long filtered = report.Number("filtered");
    EXPECT_GE(captured, kPacketsWanted);
    EXPECT_GT(filtered, 0);
    EXPECT_LT(filtered, captured);
    EXPECT_EQ(report.Number("reopened"), captured);

    // Rows were drawn in the list, and the time line held packets, while the capture ran.
    EXPECT_GT(report.Number("capturing.listLines"), 0);
    EXPECT_LT(report.Number("capturing.packets"), captured);
    EXPECT_GT(report.Number("capturing.timeLineMax"), 0);

    // The views follow the store: the list scrolls over every packet (less its last page), and
    // so does the time line, by the same page whether all packets are shown, the matching ones
    // or those read back.
    const long long listPage = captured - report.Number("list.captured.verticalMax");
    EXPECT_GT(listPage, 0);
    EXPECT_EQ(filtered - report.Number("list.filtered.verticalMax"), listPage);
    EXPECT_EQ(captured - report.Number("list.reopened.verticalMax"), listPage);
    const long long timeLinePage = captured - report.Number("timeLine.captured.horizontalMax");
    EXPECT_GT(timeLinePage, 0);
    EXPECT_EQ(filtered - report.Number("timeLine.filtered.horizontalMax"), timeLinePage);
    EXPECT_EQ(captured - report.Number("timeLine.reopened.horizontalMax"), timeLinePage);
    // The list shows its whole page on each of its screens: the first rows read back among
    // them, with nothing clicked in between.
    for (const std::string when : {"list.captured", "list.filtered", "reopened", "list.reopened"}) {
        EXPECT_GT(report.Number(when + ".rowsOnPage"), 0) << when;
        EXPECT_EQ(report.Number(when + ".rowsShown"), report.Number(when + ".rowsOnPage")) << when;
    }

    // The nodes: the time line names them (under its heading, after the row of unregistered
    // and broadcast frames), the address book lists them (under its heading); the same ones
    // once the file is read back.
    const long long timeLineLines = report.Number("timeLine.captured.nameLines");
    const long long addressLines = report.Number("addressBook.captured.nameLines");
    EXPECT_GE(timeLineLines, 3);
    EXPECT_GE(addressLines, 2);
    EXPECT_EQ(report.Number("timeLine.reopened.nameLines"), timeLineLines);
    EXPECT_EQ(report.Number("addressBook.reopened.nameLines"), addressLines);

    // The files: every packet in A, read back and saved again as the same bytes in B; the
    // filtered save holds exactly the acknowledgements of A, in order.
    const size_t recordSize = 1 + RawLength(fs::path(E2E_TOLVANE_PATH).replace_extension(".plt").string());
    ASSERT_GT(recordSize, 1u);
    const e2e::Bytes a = e2e::ReadFileBytes(File("A.pld"));
    const e2e::Bytes b = e2e::ReadFileBytes(File("B.pld"));
    ASSERT_EQ(a.size(), static_cast<size_t>(captured) * recordSize);
    ASSERT_EQ(b.size(), a.size());
    const std::vector<e2e::Bytes> records = e2e::DataFileRecords(a, recordSize);
    const std::vector<e2e::Bytes> again = e2e::DataFileRecords(b, recordSize);
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_EQ(again[i], records[i]) << "record " << i + 1 << " of B differs from A's";
    std::vector<e2e::Bytes> acks;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(e2e::RecordNumber(records[i]), i + 1) << "record " << i;
        if (e2e::FrameByte(records[i], 1) == kAckFrameControl)
            acks.push_back(records[i]);
    }
    const std::vector<e2e::Bytes> matching = e2e::DataFileRecords(e2e::ReadFileBytes(File("filtered.pld")), recordSize);
    EXPECT_EQ(matching.size(), static_cast<size_t>(filtered));
    ASSERT_EQ(matching.size(), acks.size()) << "records saved filtered, acknowledgements in A";
    for (size_t i = 0; i < matching.size(); ++i)
        ASSERT_EQ(matching[i], acks[i]) << "filtered record " << i + 1;

    // The buffer file went with the window.
    EXPECT_EQ(BufferFiles(), std::vector<std::string>{});
}

} // namespace
