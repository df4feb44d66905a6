#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/store/ReadAhead.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

namespace {

using testsupport::TempFolder;

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return bytes;
}

class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd >= 0)
            close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    const int fd;
};

struct ChunkCase {
    const char* name;
    size_t fileSize;
    size_t chunkBytes;
    int chunks;
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadAheadChunks : public ::testing::TestWithParam<ChunkCase> {};

} // namespace

// Every byte comes back once, in order, in full chunks but the last.
TEST_P(ReadAheadChunks, HandsOutTheWholeFileInOrder)
{
    const ChunkCase& c = GetParam();
    TempFolder folder;
    const std::string bytes = Pattern(c.fileSize);
    OpenFile file(folder.Write("f.bin", bytes));
    ASSERT_GE(file.fd, 0);

    ReadAhead ahead(file.fd, c.chunkBytes, c.chunks);
    std::string got;
    ReadAhead::Chunk chunk;
    int handedOut = 0;
    bool shortSeen = false;
    while (ahead.Next(&chunk)) {
        ++handedOut;
        EXPECT_FALSE(shortSeen) << "a chunk after a short one";
        EXPECT_EQ(chunk.error, 0);
        EXPECT_LE(chunk.size, c.chunkBytes);
        shortSeen = chunk.size < c.chunkBytes;
        got.append(reinterpret_cast<const char*>(chunk.data), chunk.size);
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(handedOut, static_cast<int>(c.fileSize / c.chunkBytes) + 1);
    EXPECT_FALSE(ahead.Next(&chunk)) << "nothing after the end";
}

INSTANTIATE_TEST_SUITE_P(
    ReadAhead, ReadAheadChunks,
    ::testing::Values(ChunkCase{"empty_file", 0, 64, 3},
                      ChunkCase{"smaller_than_a_chunk", 10, 64, 3},
                      ChunkCase{"exactly_one_chunk", 64, 64, 3},
                      ChunkCase{"many_chunks_and_a_tail", 64 * 40 + 17, 64, 3},
                      ChunkCase{"two_slots", 1000 * 7 + 3, 7, 2},
                      ChunkCase{"large_chunks", (size_t{3} << 20) + 5, size_t{1} << 20, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails is handed out as an error, not as the end of the file.
TEST(ReadAhead, ReadErrorIsHandedOut)
{
    // Reading address 0 of the process fails.
    OpenFile file("/proc/self/mem");
    ASSERT_GE(file.fd, 0);
    ReadAhead ahead(file.fd, 4096);
    ReadAhead::Chunk chunk;
    ASSERT_TRUE(ahead.Next(&chunk));
    EXPECT_EQ(chunk.size, 0u);
    EXPECT_EQ(chunk.error, EIO);
    EXPECT_FALSE(ahead.Next(&chunk));
}

// The caller may stop after any chunk while the thread waits for room; nothing hangs.
TEST(ReadAhead, StopsWhereverTheCallerStops)
{
    TempFolder folder;
    OpenFile file(folder.Write("f.bin", Pattern(64 * 100)));
    ASSERT_GE(file.fd, 0);
    for (int taken = 0; taken < 4; ++taken) {
        ASSERT_EQ(lseek(file.fd, 0, SEEK_SET), 0);
        ReadAhead ahead(file.fd, 64, 2);
        ReadAhead::Chunk chunk;
        for (int i = 0; i < taken; ++i) {
            ASSERT_TRUE(ahead.Next(&chunk));
            EXPECT_EQ(chunk.size, 64u);
            EXPECT_EQ(chunk.data[0], static_cast<uint8_t>(Pattern(64 * 100)[i * 64]));
        }
    }
}

// A pipe hands out its bytes as they come; a chunk is filled whole across several reads.
TEST(ReadAhead, FillsChunksAcrossShortReads)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes = Pattern(1000);
    std::thread writer([&] {
        for (size_t at = 0; at < bytes.size(); at += 37)
            EXPECT_GT(write(ends[1], bytes.data() + at, std::min<size_t>(37, bytes.size() - at)), 0);
        close(ends[1]);
    });
    {
        ReadAhead ahead(ends[0], 300);
        std::string got;
        std::vector<size_t> sizes;
        ReadAhead::Chunk chunk;
        while (ahead.Next(&chunk)) {
            sizes.push_back(chunk.size);
            got.append(reinterpret_cast<const char*>(chunk.data), chunk.size);
        }
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(sizes, (std::vector<size_t>{300, 300, 300, 100}));
    }
    writer.join();
    close(ends[0]);
}

// Each side waits for the other and must be woken: a caller slower than the disk leaves the
// thread waiting for a free slot, a pipe slower than the caller leaves the caller waiting for
// bytes. A wake-up that is missed hangs at once; the watchdog names it long before the limit.
TEST(ReadAhead, EachSideIsWokenWhenTheOtherHasDone)
{
    using namespace std::chrono_literals;
    constexpr size_t kChunk = 64;
    constexpr int kChunks = 20;
    const std::string bytes = Pattern(kChunk * kChunks);
    {
        testsupport::Watchdog watchdog("a read-ahead with a caller that lags", 5s);
        TempFolder folder;
        OpenFile file(folder.Write("f.bin", bytes));
        ASSERT_GE(file.fd, 0);
        ReadAhead ahead(file.fd, kChunk, 2);
        std::string got;
        ReadAhead::Chunk chunk;
        while (ahead.Next(&chunk)) {
            got.append(reinterpret_cast<const char*>(chunk.data), chunk.size);
            std::this_thread::sleep_for(2ms); // the thread fills both slots meanwhile
        }
        EXPECT_EQ(got, bytes);
    }
    {
        testsupport::Watchdog watchdog("a read-ahead from a pipe that lags", 5s);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::atomic<int> taken{0};
        std::thread writer([&] {
            for (int i = 0; i < kChunks; ++i) {
                // A chunk only once the caller has the one before and waits for it.
                while (taken.load() < i)
                    std::this_thread::sleep_for(1ms);
                std::this_thread::sleep_for(2ms);
                EXPECT_EQ(write(ends[1], bytes.data() + i * kChunk, kChunk), static_cast<ssize_t>(kChunk));
            }
            close(ends[1]);
        });
        std::string got;
        {
            ReadAhead ahead(ends[0], kChunk, 2);
            ReadAhead::Chunk chunk;
            while (ahead.Next(&chunk)) {
                got.append(reinterpret_cast<const char*>(chunk.data), chunk.size);
                ++taken;
            }
        }
        writer.join();
        close(ends[0]);
        EXPECT_EQ(got, bytes);
    }
}
