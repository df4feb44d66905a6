// The packet store where its room ends: a full disk under the buffer, the largest count, and a
// shared temporary folder with another user's files in it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/PacketManager.h"
#include "core/store/ReadFileThread.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/WindowMessageRecorder.h"
#include "tests/support/GenericRecord.h"
#include "tests/support/GenericStore.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GenericStore;
using testsupport::MakeGenericRecord;

constexpr platform::WindowHandle kWindow = 42;
// The generic plug-in's parsed length: it writes that many bytes of fields at most.
constexpr uint16_t kParsedLength = 1280;
constexpr int kTimeoutMs = 20000;
const std::string kNoSpace = std::string("Can't write to file: ") + std::strerror(ENOSPC);

std::vector<uint8_t> Packet(uint32_t n)
{
    return MakeGenericRecord(0, 1000ull * n, {static_cast<uint8_t>(n), 0x41, 0x42}, 0xC0, 0x85,
                             GenericStore::kRawLength);
}

// A data file of count generic records: [info][raw record of H bytes] each.
std::string DataFile(const testsupport::TempFolder& folder, int count)
{
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        const std::vector<uint8_t> raw = MakeGenericRecord(static_cast<uint32_t>(n), 1000ull * n,
                                                           {static_cast<uint8_t>(n), 0x41}, 0xC0, 0x85,
                                                           GenericStore::kRawLength);
        bytes += '\x11';
        bytes.append(raw.begin(), raw.end());
    }
    return folder.Write("run.pld", bytes);
}

} // namespace

// Broadcast only, nothing is written, so the buffer's 4 GiB never stops a capture: the count
// does, at the largest one, with a message as at the buffer's limit. The count starts near it:
// a capture that goes on counts the records of the buffer file, here a sparse one.
TEST(PacketStoreLimits, ABroadcastOnlyCaptureStopsAtTheLargestCount)
{
    GenericStore s(kParsedLength, 1);
    platform::MessageBoxRecorder messages;
    const int32_t start = PacketManager::kMaxPackets - 2;
    ASSERT_EQ(truncate(s.store.Disk().FileName().c_str(), static_cast<off_t>(start) * s.store.RecordLength()), 0);
    ASSERT_EQ(s.store.Restart(0), 1);
    ASSERT_EQ(s.store.GetPacketCount(0), start);

    for (uint32_t n : {static_cast<uint32_t>(start) + 1, static_cast<uint32_t>(PacketManager::kMaxPackets)}) {
        std::vector<uint8_t> rec = Packet(0);
        ASSERT_EQ(s.store.AddPacket(rec.data(), 1, 15, 1), 1) << n;
        EXPECT_EQ(ReadRawPacketHeader(rec.data()).packetNumber, n);
    }
    EXPECT_EQ(s.store.GetPacketCount(0), PacketManager::kMaxPackets);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_TRUE(s.store.CaptureRunning());

    std::vector<uint8_t> rec = Packet(0);
    EXPECT_EQ(s.store.AddPacket(rec.data(), 1, 15, 1), 0);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"Stopping data capture.\n\nPacket count limit (2147483647 packets)."});
    EXPECT_FALSE(s.store.CaptureRunning());
    EXPECT_EQ(s.store.GetPacketCount(0), PacketManager::kMaxPackets);
    // A capture event at the limit is not counted either, and says nothing.
    s.store.AddErrorRecord(3);
    EXPECT_EQ(s.store.GetPacketCount(0), PacketManager::kMaxPackets);
    EXPECT_EQ(messages.Texts().size(), 1u);
    s.store.Stop(1);
}

// A capture that fills the disk under the buffer says so once when it happens and once when it
// stops; closing the window afterwards, when nothing can be done any more, says nothing.
TEST(PacketStoreLimits, AFullDiskIsToldAtTheFailureAndTheStopButNotAtClosing)
{
    testsupport::SmallTmpfs disk(2 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    GenericStore s(kParsedLength, 1);
    s.store.CreateBufferFile(getpid(), disk.Folder());
    s.store.Reset();
    ASSERT_EQ(s.store.Restart(1), 1);
    platform::MessageBoxRecorder messages;
    int32_t accepted = 0;
    for (uint32_t n = 1; n < 100000; ++n) {
        std::vector<uint8_t> rec = Packet(n);
        if (s.store.AddPacket(rec.data(), 1, 15, 0) == 0)
            break;
        ++accepted;
    }
    ASSERT_GT(accepted, 0);
    ASSERT_LT(accepted, 99999) << "the disk never filled";
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kNoSpace});
    s.store.Stop(1);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{kNoSpace, kNoSpace}));

    s.store.Stop(1, true);
    EXPECT_EQ(messages.Texts().size(), 2u) << "told again at closing";
}

// Opening a data file into a buffer whose disk fills: one box says why, which file stopped
// short where, and how much of it was loaded; the packets loaded stay.
TEST(PacketStoreLimits, AnOpenStoppedShortByAFullDiskSaysHowMuchWasLoaded)
{
    testsupport::SmallTmpfs disk(2 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "no small file system can be mounted here";
    testsupport::TempFolder files;
    constexpr int kRecords = 20000;
    const std::string path = DataFile(files, kRecords);
    GenericStore s(kParsedLength, 1);
    s.store.CreateBufferFile(getpid(), disk.Folder());
    platform::MessageBoxRecorder messages;
    platform::WindowMessageRecorder posted;
    ASSERT_EQ(s.store.OpenFile(path, kWindow, true, s.host.ProtocolName(), 0), 1);
    ASSERT_TRUE(posted.WaitFor(platform::WM_FILE_READ_DONE, kTimeoutMs));
    ASSERT_EQ(s.store.DeleteFileReader(posted.Messages().at(0).wParam), 1);

    const int32_t loaded = s.store.GetPacketCount(0);
    ASSERT_GT(loaded, 0);
    ASSERT_LT(loaded, kRecords);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{kNoSpace + "\n\nOpening " + path + " stopped short: " + std::to_string(loaded) +
                                       " of " + std::to_string(kRecords) +
                                       " packets were loaded into the temporary buffer " +
                                       s.store.Disk().FileName() + "."});
    PARSED_DATA out{};
    EXPECT_TRUE(s.Serve(loaded, out));
    EXPECT_EQ(out.packetNumber, static_cast<uint32_t>(loaded));
}

// Another user's stale buffer of this process id in the shared temporary folder, which this
// user may not remove, stood in the way of every capture: the buffer now lies in a folder of
// this user's own there, and the other user's file is left as it was.
TEST(PacketStoreLimits, AnotherUsersStaleBufferInTheSharedFolderIsLeftAlone)
{
    testsupport::TempFolder shared;
    fs::permissions(shared.Path(), fs::perms::all | fs::perms::sticky_bit);
    const std::string theirs = shared / ("capdb" + std::to_string(getpid()));
    if (const std::string need = testsupport::OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's buffer: " << need;
    ASSERT_TRUE(testsupport::OtherAccount(testsupport::kOtherUser).Act([&] {
        const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const bool written = fd >= 0 && ::write(fd, "their capture", 13) == 13;
        return fd >= 0 && ::close(fd) == 0 && written;
    }));
    GenericStore s(kParsedLength, 1);
    platform::MessageBoxRecorder messages;
    const std::string own = DiskBufferHandler::OwnFolder(shared.Path().string());
    s.store.CreateBufferFile(getpid(), own, true);
    ASSERT_EQ(s.store.Restart(1), 1);
    s.AddGeneric(10);
    s.store.Stop(1);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(s.store.Disk().FileName(), own + "capdb" + std::to_string(getpid()));
    EXPECT_EQ(fs::file_size(s.store.Disk().FileName()), 10u * s.store.RecordLength());
    std::ifstream in(theirs);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "their capture");
}
