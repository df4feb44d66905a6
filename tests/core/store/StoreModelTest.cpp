// The packet store against a plain model of what it holds. Seeded random walks drive it as
// the program does: captures that start (with and without emptying the store) and stop,
// packets and capture events arriving with and without a capture running, data files saved
// and read back, resets, a display filter switched on and off, a new cache size, and a view
// that scrolls and jumps. Every packet the store serves must be the one asked for, and every
// request must be served within a bound while the view keeps asking, as the list does at
// every refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/host/PacketFilter.h"
#include "core/store/PacketManager.h"
#include "core/store/ReadFileThread.h"
#include "platform/MessageBoxRecorder.h"
#include "platform/WindowMessageRecorder.h"
#include "tests/support/GenericRecord.h"
#include "tests/support/GenericStore.h"

using namespace std::chrono_literals;
using testsupport::GenericStore;
using testsupport::MakeGenericRecord;
using testsupport::MakeRecordWithLength;

namespace {

// 1 MB of cache in 4 slots of 4 packets: a window of 16 packets over stores of hundreds.
constexpr uint16_t kSmallP = 60000;
constexpr uint16_t kSmallMb = 1;
// 6 MB: the cache's whole 24 slots, of 4 packets.
constexpr uint16_t kWholeCacheMb = 6;
// The bound on serving one request: generous, for the sanitizers on a busy machine.
constexpr auto kServeBound = 5s;

// What the store must hand out for one position.
struct Expected {
    uint32_t number;
    int32_t length; // frame length
    int32_t crcOk;
    int32_t status;
    bool Matches() const { return crcOk != 0 && status == 0; }
};

enum class Kind { Good, BadCrc, BadLength, Event };

class Walk {
public:
    explicit Walk(uint32_t seed, uint16_t mb = kSmallMb)
        : rng_(seed), s_(kSmallP, mb), filter_(testsupport::CrcOkFilter(kSmallP))
    {
        k_ = s_.store.PacketsPerBlock();
    }

    ~Walk()
    {
        s_.store.DeleteFileReader();
        s_.store.Stop(1);
        s_.store.FilterOff();
    }

    // The model's view of the index in use.
    std::vector<Expected> Index() const
    {
        if (!filterOn_)
            return packets_;
        std::vector<Expected> matches;
        for (const Expected& e : packets_)
            if (e.Matches())
                matches.push_back(e);
        return matches;
    }

    void Add(Kind kind)
    {
        const uint32_t n = static_cast<uint32_t>(packets_.size()) + 1;
        if (kind == Kind::Event) {
            const int32_t code = 1 + static_cast<int32_t>(n % 10);
            s_.store.AddErrorRecord(code);
            packets_.push_back(Expected{n, 0, 0, code});
            return;
        }
        if (kind == Kind::BadLength) {
            auto rec = MakeRecordWithLength(0, 32ull * n, 60000, 8);
            rec.resize(GenericStore::kRawLength, 0);
            ASSERT_EQ(s_.store.AddPacket(rec.data(), 1, 0, 0), 1);
            packets_.push_back(Expected{n, 60000, 0, 9});
            ++errors_;
            return;
        }
        // The payload's length tells packets of one number in different runs apart.
        const size_t payload = 1 + (n * 7 + run_ * 5) % 13;
        const bool good = kind == Kind::Good;
        auto rec = MakeGenericRecord(0, 32ull * n, std::vector<uint8_t>(payload, static_cast<uint8_t>(run_)), 0xC0,
                                     good ? 0x85 : 0x05, GenericStore::kRawLength);
        ASSERT_EQ(s_.store.AddPacket(rec.data(), 1, static_cast<int>(payload + 2), 0), 1);
        packets_.push_back(Expected{n, static_cast<int32_t>(payload + 2), good ? 1 : 0, 0});
        if (!good)
            ++errors_;
    }

    void AddBurst(int count)
    {
        std::uniform_int_distribution<int> kind(0, 99);
        for (int i = 0; i < count; ++i) {
            const int roll = kind(rng_);
            Add(roll < 70 ? Kind::Good : roll < 88 ? Kind::BadCrc : roll < 94 ? Kind::BadLength : Kind::Event);
        }
    }

    // A view asks for n until it is served; between asks packets may arrive, as in a capture.
    // Checks what comes back against the model.
    void Request(int32_t n, bool arrivals = false)
    {
        std::vector<Expected> index = Index();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, static_cast<int32_t>(index.size()));
        PARSED_DATA out{};
        out.fieldBuffer = s_.fields.data();
        const auto end = std::chrono::steady_clock::now() + kServeBound;
        int asks = 0;
        while (s_.store.GetPacket(n, 0, &out) == 0) {
            ++asks;
            ASSERT_LT(std::chrono::steady_clock::now(), end)
                << "position " << n << " not served after " << asks << " requests" << Trace();
            if (arrivals && asks % 3 == 0 && capture_)
                AddBurst(1);
            std::this_thread::sleep_for(asks < 20 ? 200us : 2ms);
        }
        const Expected& want = index[static_cast<size_t>(n - 1)];
        ASSERT_EQ(out.packetNumber, want.number) << "position " << n << Trace();
        ASSERT_EQ(out.frameLength, want.length) << "position " << n << Trace();
        ASSERT_EQ(out.crcOk, want.crcOk) << "position " << n << Trace();
        ASSERT_EQ(out.status, want.status) << "position " << n << Trace();
        cursor_ = n;
    }

    // Two views (the list and the time line) ask for packets far apart at every refresh: each
    // must get its own packet, neither may starve the other.
    void RequestBoth(int32_t a, int32_t b, int refreshes)
    {
        std::vector<Expected> index = Index();
        PARSED_DATA out{};
        out.fieldBuffer = s_.fields.data();
        int servedA = 0;
        int servedB = 0;
        for (int refresh = 0; refresh < refreshes; ++refresh) {
            for (int32_t n : {a, b}) {
                if (s_.store.GetPacket(n, 0, &out) == 1) {
                    ASSERT_EQ(out.packetNumber, index[static_cast<size_t>(n - 1)].number) << "position " << n;
                    ++(n == a ? servedA : servedB);
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_GT(servedA, 0) << "position " << a << " never served";
        EXPECT_GT(servedB, 0) << "position " << b << " never served";
    }

    // The filtered count grows while the scan runs; a view asks only for what is counted.
    int32_t Counted()
    {
        if (!filterOn_)
            return s_.store.GetPacketCount(0);
        return s_.store.GetPacketCount(1);
    }

    void CheckCounts()
    {
        EXPECT_EQ(s_.store.GetPacketCount(0), static_cast<int32_t>(packets_.size())) << Trace();
        EXPECT_EQ(s_.store.ErrorCount(), errors_) << Trace();
        if (filterOn_) {
            EXPECT_LE(s_.store.GetPacketCount(1), static_cast<int32_t>(Index().size())) << Trace();
            if (!capture_ && s_.store.WaitForScan(5000)) {
                EXPECT_EQ(s_.store.GetPacketCount(1), static_cast<int32_t>(Index().size())) << Trace();
            }
        }
    }

    void ViewStep()
    {
        const int32_t count = Counted();
        if (count == 0)
            return;
        std::uniform_int_distribution<int> pick(0, 9);
        int32_t n = cursor_;
        switch (pick(rng_)) {
        case 0: n = 1; break;
        case 1: n = count; break;
        case 2: n = cursor_ + 1; break;
        case 3: n = cursor_ - 1; break;
        case 4: n = cursor_ + k_; break;
        case 5: n = cursor_ - k_; break;
        case 6: n = cursor_ + 30; break; // a page
        case 7: n = cursor_ - 30; break;
        default: n = std::uniform_int_distribution<int32_t>(1, count)(rng_); break;
        }
        n = std::clamp(n, 1, count);
        Log("view " + std::to_string(n));
        Request(n, pick(rng_) < 3);
    }

    void StartCapture(bool flush)
    {
        Log(flush ? "start, emptying" : "start");
        ASSERT_EQ(s_.store.Restart(flush ? 1 : 0), 1);
        // The window follows the clearing start with a reset, as it does.
        if (flush)
            s_.store.Reset();
        // A capture never goes on behind the packets of a data file.
        if (flush || opened_)
            NewRun();
        opened_ = false;
        capture_ = true;
    }

    void StopCapture()
    {
        Log("stop");
        s_.store.Stop(1);
        capture_ = false;
    }

    void Reset()
    {
        Log("reset");
        s_.store.Reset();
        NewRun();
    }

    void Filter(bool on)
    {
        Log(on ? "filter on" : "filter off");
        if (on)
            s_.store.SetFilter(filter_.get());
        else
            s_.store.FilterOff();
        filterOn_ = on;
        cursor_ = 1;
    }

    void CacheSize(uint16_t mb)
    {
        Log("cache " + std::to_string(mb));
        ASSERT_EQ(s_.store.SetCacheSize(mb), 1);
        k_ = s_.store.PacketsPerBlock();
    }

    // Saves what the view shows and reads it back: the file's packets keep their numbers.
    void SaveAndOpen()
    {
        // A frame longer than its record cannot be written to a data file.
        const std::vector<Expected> shown = Index();
        if (capture_ || shown.empty() ||
            std::any_of(shown.begin(), shown.end(), [](const Expected& e) { return e.status == 9 && e.length > 0; }))
            return;
        Log("save and open");
        const std::string path = (s_.folder.Path() / "walk.pld").string();
        std::string error;
        ASSERT_TRUE(s_.store.SaveToFile(path, &error)) << error;
        std::vector<Expected> saved = Index();
        platform::WindowMessageRecorder messages;
        ASSERT_EQ(s_.store.OpenFile(path, 1, true, "Generic", 0, &error), 1) << error;
        ReadFileThread* reader = s_.store.FileReader();
        ASSERT_NE(reader, nullptr);
        const uint64_t serial = reader->Serial();
        for (int i = 0; i < 5000 && messages.Count(platform::WM_FILE_READ_DONE) == 0; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(messages.Count(platform::WM_FILE_READ_DONE), 1u);
        s_.store.DeleteFileReader(serial);
        // Saved records are packets again: a capture event reads back as a frame of length 0.
        packets_.clear();
        errors_ = 0;
        for (const Expected& e : saved) {
            if (e.status != 0 && e.status != 9)
                packets_.push_back(Expected{e.number, 0, 0, 9});
            else
                packets_.push_back(e);
            if (packets_.back().crcOk == 0)
                ++errors_;
        }
        ++run_;
        cursor_ = 1;
        opened_ = true;
    }

    void Step()
    {
        std::uniform_int_distribution<int> op(0, 999);
        const int roll = op(rng_);
        if (roll < 300) {
            const int count = std::uniform_int_distribution<int>(1, 3 * k_)(rng_);
            Log("add " + std::to_string(count) + (capture_ ? " captured" : " without capture"));
            AddBurst(count);
            // Packets that come without a capture come from a file: at its end the filter scans
            // them.
            if (!capture_ && filterOn_)
                s_.store.SetFilter(nullptr);
        } else if (roll < 800) {
            ViewStep();
        } else if (roll < 840) {
            if (capture_)
                StopCapture();
            else
                StartCapture(op(rng_) < 500);
        } else if (roll < 880) {
            Filter(!filterOn_);
        } else if (roll < 890) {
            if (!capture_)
                Reset();
        } else if (roll < 897) {
            CacheSize(static_cast<uint16_t>(1 + op(rng_) % 3));
        } else if (roll < 902) {
            SaveAndOpen();
        } else {
            ViewStep();
        }
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps && !::testing::Test::HasFatalFailure(); ++i) {
            Step();
            if (i % 50 == 0)
                CheckCounts();
        }
        CheckCounts();
    }

    std::string Trace() const
    {
        std::ostringstream out;
        out << "\nlast steps:";
        for (const std::string& line : log_)
            out << "\n  " << line;
        return out.str();
    }

    GenericStore& S() { return s_; }
    int K() const { return k_; }

private:
    void NewRun()
    {
        packets_.clear();
        errors_ = 0;
        ++run_;
        cursor_ = 1;
    }

    void Log(const std::string& line)
    {
        log_.push_back(line + " (" + std::to_string(packets_.size()) + " stored)");
        if (log_.size() > 12)
            log_.erase(log_.begin());
    }

    std::mt19937 rng_;
    GenericStore s_;
    std::unique_ptr<PacketFilter> filter_;
    std::vector<Expected> packets_;
    std::vector<std::string> log_;
    int32_t errors_ = 0;
    uint32_t run_ = 1;
    int32_t cursor_ = 1;
    int k_ = 1;
    bool capture_ = false;
    bool filterOn_ = false;
    bool opened_ = false;
};

} // namespace

// The traced faults, each as a walk of its own.
TEST(StoreModel, JumpToTheEndOneBlockUpAndBackAfterTheCapture)
{
    platform::MessageBoxRecorder boxes;
    Walk w(1, kWholeCacheMb);
    ASSERT_EQ(w.K(), 4);
    w.StartCapture(true);
    // The view is on the first page while the capture runs.
    for (int i = 0; i < 398; ++i) {
        w.Add(Kind::Good);
        if (i % 37 == 0)
            w.Request(1);
    }
    w.StopCapture();
    for (int32_t n : {398, 394, 397, 398, 393, 1, 398})
        w.Request(n);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(StoreModel, JumpBackToTheStartDuringAQuietCapture)
{
    Walk w(2);
    w.StartCapture(true);
    for (int i = 0; i < 399; ++i)
        w.Add(Kind::Good);
    // No packet comes while the view goes to the end and back.
    for (int32_t n : {399, 1, 399, 200, 2})
        w.Request(n);
    w.StopCapture();
}

TEST(StoreModel, FileReaderPacketsReachACachedWindow)
{
    Walk w(3, kWholeCacheMb);
    // Packets that come without a capture, as a file reader adds them, into the last block of
    // a window whose blocks are all cached already.
    for (int i = 0; i < 24 * 4 + 2; ++i)
        w.Add(Kind::Good);
    for (int32_t n : {98, 60, 5, 98})
        w.Request(n);
    ASSERT_TRUE(w.S().store.WaitForLoader(5000));
    w.Add(Kind::Good);
    for (int32_t n : {99, 97, 1})
        w.Request(n);
}

TEST(StoreModel, TwoViewsFarApartTakeTurns)
{
    Walk w(5, kWholeCacheMb);
    for (int i = 0; i < 400; ++i)
        w.Add(Kind::Good);
    w.RequestBoth(3, 398, 200);
    w.StartCapture(false);
    w.RequestBoth(398, 5, 200);
    w.StopCapture();
}

TEST(StoreModel, ABadLengthCarriesNothingOfThePacketBefore)
{
    Walk w(4);
    w.Add(Kind::Good);
    w.Add(Kind::BadLength);
    w.Add(Kind::Good);
    for (int32_t n : {1, 2, 3})
        w.Request(n);
    w.CheckCounts();
}

TEST(StoreModel, RandomWalks)
{
    platform::MessageBoxRecorder boxes;
    // PELAGOR_STORE_WALKS=first:count runs other seeds, or more of them.
    uint32_t first = 100;
    uint32_t count = 12;
    if (const char* walks = std::getenv("PELAGOR_STORE_WALKS"))
        std::sscanf(walks, "%u:%u", &first, &count);
    for (uint32_t seed = first; seed < first + count; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Walk w(seed);
        w.Run(1500);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}
