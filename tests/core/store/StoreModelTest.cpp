// The packet store against a plain model of what it holds. Seeded random walks drive it as
// the program does: captures that start (with and without emptying the store, some of them
// only broadcasting their packets) and stop, packets and capture events arriving with and
// without a capture running, data files saved and read back, resets, a display filter
// switched on and off, a new cache size, a buffer file cut short under the store, and a view
// that scrolls and jumps. Every packet the store serves must be the one asked for, every
// request for a packet with a record must be served within a bound while the view keeps
// asking, as the list does at every refresh, a block that cannot be read is told once, and
// the loader has ended once a capture stops. A second walk has two views asking at once
// while another thread adds packets, as the capture engine does.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <set>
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
// The loader's end after a stop, likewise.
constexpr int kLoaderEndMs = 5000;
constexpr const char* kReadFailure = "Not able to read packet.";

// The seeds a randomized test runs: first .. first + count - 1, or those the environment
// variable names as first:count.
struct Seeds {
    uint32_t first;
    uint32_t count;
    Seeds(const char* variable, uint32_t defaultFirst, uint32_t defaultCount)
        : first(defaultFirst), count(defaultCount)
    {
        if (const char* seeds = std::getenv(variable))
            std::sscanf(seeds, "%u:%u", &first, &count);
    }
    uint32_t end() const { return first + count; }
};

// Writes what the disk buffer holds in memory to its file and cuts the file after keep records.
void CutBufferFile(GenericStore& s, int32_t keep)
{
    ASSERT_EQ(s.store.Disk().Flush(), 1);
    std::filesystem::resize_file(s.store.Disk().FileName(),
                                 static_cast<uintmax_t>(keep) * s.store.RecordLength());
}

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
        // Only what has its record at its place can match.
        std::vector<Expected> matches;
        for (size_t i = 0; i < packets_.size() && static_cast<int32_t>(i) < servable_; ++i)
            if (packets_[i].Matches())
                matches.push_back(packets_[i]);
        return matches;
    }

    void Add(Kind kind)
    {
        const uint32_t n = static_cast<uint32_t>(packets_.size()) + 1;
        if (kind == Kind::Event) {
            // Written even while the packets are only broadcast.
            const int32_t code = 1 + static_cast<int32_t>(n % 10);
            s_.store.AddErrorRecord(code);
            Stored(Expected{n, 0, 0, code}, true);
            return;
        }
        const bool broadcast = capture_ && broadcastCapture_;
        broadcasting_ = broadcast;
        if (kind == Kind::BadLength) {
            auto rec = MakeRecordWithLength(0, 32ull * n, 60000, 8);
            rec.resize(GenericStore::kRawLength, 0);
            ASSERT_EQ(s_.store.AddPacket(rec.data(), 1, 0, broadcast ? 1 : 0), 1);
            Stored(Expected{n, 60000, 0, 9}, !broadcast);
            ++errors_;
            return;
        }
        // The payload's length tells packets of one number in different runs apart.
        const size_t payload = 1 + (n * 7 + run_ * 5) % 13;
        const bool good = kind == Kind::Good;
        auto rec = MakeGenericRecord(0, 32ull * n, std::vector<uint8_t>(payload, static_cast<uint8_t>(run_)), 0xC0,
                                     good ? 0x85 : 0x05, GenericStore::kRawLength);
        ASSERT_EQ(s_.store.AddPacket(rec.data(), 1, static_cast<int>(payload + 2), broadcast ? 1 : 0), 1);
        Stored(Expected{n, static_cast<int32_t>(payload + 2), good ? 1 : 0, 0}, !broadcast);
        if (!good)
            ++errors_;
    }

    // A packet counted; written is false for one that was only broadcast. Once one was not
    // written, the records after it are not at their positions: those are not served.
    void Stored(const Expected& e, bool written)
    {
        packets_.push_back(e);
        if (written)
            records_.push_back(e);
        else
            gap_ = true;
        if (!gap_)
            servable_ = static_cast<int32_t>(packets_.size());
    }

    void AddBurst(int count)
    {
        std::uniform_int_distribution<int> kind(0, 99);
        for (int i = 0; i < count; ++i) {
            const int roll = kind(rng_);
            const Kind bad = roll < 88 || !badLengths_ ? Kind::BadCrc : Kind::BadLength;
            Add(roll < 70 ? Kind::Good : roll < 94 ? bad : Kind::Event);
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
            // A packet only broadcast would end what the views get.
            if (arrivals && asks % 3 == 0 && capture_ && !broadcastCapture_ && cutAt_ < 0)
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
                const int view = n == a ? PacketManager::kListView : PacketManager::kTimeLineView;
                if (s_.store.GetPacket(n, 0, &out, view) == 1) {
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

    // Positions the view may ask for and must get: counted, with a record at their place, not
    // cut off the file.
    int32_t Servable() const
    {
        if (filterOn_)
            return static_cast<int32_t>(Index().size());
        return cutAt_ >= 0 ? std::min(servable_, cutAt_) : servable_;
    }

    // A position that is counted but cannot be served: asked a few times, nothing wrong comes.
    void RequestUnservable(int32_t n)
    {
        PARSED_DATA out{};
        out.fieldBuffer = s_.fields.data();
        const std::vector<Expected> index = Index();
        for (int i = 0; i < 5; ++i) {
            if (s_.store.GetPacket(n, 0, &out) == 1) {
                // Only a packet the cache held before its record was lost may still come.
                ASSERT_FALSE(broadcasting_) << "position " << n << Trace();
                ASSERT_TRUE(cutAt_ >= 0 && n <= servable_) << "position " << n << Trace();
                ASSERT_EQ(out.packetNumber, index[static_cast<size_t>(n - 1)].number) << "position " << n << Trace();
            }
            std::this_thread::sleep_for(200us);
        }
    }

    // At most one box for every block that cannot be read, until the store changes.
    void CheckBoxes()
    {
        const std::vector<std::string> texts = boxes_.Texts();
        ASSERT_LE(static_cast<int32_t>(texts.size()), allowedBoxes_)
            << texts.size() << " boxes, the last: " << texts.back() << Trace();
        for (const std::string& text : texts)
            ASSERT_EQ(text, kReadFailure) << Trace();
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
        if (broadcasting_ || n > Servable()) {
            RequestUnservable(n);
            CheckBoxes();
            CheckLoaderEndsAfterCut();
            return;
        }
        Request(n, pick(rng_) < 3);
        CheckBoxes();
        CheckLoaderEndsAfterCut();
    }

    // Blocks that cannot be read do not keep the loader at work: with no capture to follow, it
    // ends once it has loaded or failed what the views asked for.
    void CheckLoaderEndsAfterCut()
    {
        if (cutAt_ >= 0 && !capture_) {
            ASSERT_TRUE(s_.store.WaitForLoader(kLoaderEndMs)) << "the loader goes on after a cut" << Trace();
        }
    }

    // The buffer file loses its records from keep + 1 on; the cache keeps what it holds.
    void Cut(int32_t keep)
    {
        Log("cut at " + std::to_string(keep));
        CutBufferFile(s_, keep);
        cutAt_ = keep;
        const int32_t count = static_cast<int32_t>(packets_.size());
        if (keep < count)
            allowedBoxes_ += (count - 1) / k_ - keep / k_ + 1;
    }

    void StartCapture(bool flush, bool broadcast = false)
    {
        Log(std::string(flush ? "start, emptying" : "start") + (broadcast ? ", broadcast only" : ""));
        ASSERT_EQ(s_.store.Restart(flush ? 1 : 0), 1);
        // The window follows the clearing start with a reset, as it does.
        if (flush)
            s_.store.Reset();
        // A capture never goes on behind the packets of a data file.
        if (flush || opened_) {
            NewRun();
        } else if (gap_ || cutAt_ >= 0) {
            // The buffer goes on from the records it holds.
            if (cutAt_ >= 0 && static_cast<int32_t>(records_.size()) > cutAt_)
                records_.resize(static_cast<size_t>(cutAt_));
            // Re-counted, the errors are those of the records, as a save of them reads back.
            if (records_.size() != packets_.size())
                errors_ = static_cast<int32_t>(
                    std::count_if(records_.begin(), records_.end(), [](const Expected& e) { return e.crcOk == 0; }));
            packets_ = records_;
            servable_ = static_cast<int32_t>(packets_.size());
            gap_ = false;
            cutAt_ = -1;
            cursor_ = 1;
        }
        opened_ = false;
        capture_ = true;
        broadcastCapture_ = broadcast;
    }

    void StopCapture()
    {
        Log("stop");
        s_.store.Stop(1);
        capture_ = false;
        ASSERT_TRUE(s_.store.WaitForLoader(kLoaderEndMs)) << "the loader goes on after the stop" << Trace();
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
        const std::vector<Expected> shown = Index();
        if (capture_ || shown.empty() || (gap_ && !filterOn_ && servable_ == 0))
            return;
        // Positions only broadcast, and the records out of place after them, are not saved.
        std::vector<Expected> saved = shown;
        if (!filterOn_ && gap_)
            saved.resize(static_cast<size_t>(servable_));
        const std::string path = (s_.folder.Path() / "walk.pld").string();
        std::string error;
        // A frame longer than its record cannot be written to a data file: the save fails and
        // the store keeps what it holds.
        if (std::any_of(saved.begin(), saved.end(), [](const Expected& e) { return e.status == 9 && e.length > 0; })) {
            Log("save refused");
            ASSERT_FALSE(s_.store.SaveToFile(path, &error));
            ASSERT_EQ(error.rfind("Illegal value of length byte.", 0), 0u) << error;
            return;
        }
        Log(gap_ && !filterOn_ ? "save across a gap and open" : "save and open");
        ASSERT_TRUE(s_.store.SaveToFile(path, &error)) << error;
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
        records_ = packets_;
        servable_ = static_cast<int32_t>(packets_.size());
        gap_ = false;
        broadcasting_ = false;
        ++run_;
        cursor_ = 1;
        opened_ = true;
    }

    void Step()
    {
        std::uniform_int_distribution<int> op(0, 999);
        const int roll = op(rng_);
        // A cut file takes no more records: the writes would leave a hole behind the cut.
        const bool cut = cutAt_ >= 0;
        if (roll < 300) {
            if (cut)
                return;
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
            if (capture_) {
                StopCapture();
                // Started again at once, the filter scan still runs across the start.
                if (op(rng_) < 250)
                    StartCapture(false, op(rng_) < 200);
            } else {
                StartCapture(op(rng_) < 500, op(rng_) < 200);
            }
        } else if (roll < 880) {
            // The scan reads by position: not over records cut off.
            if (!cut)
                Filter(!filterOn_);
        } else if (roll < 890) {
            if (!capture_)
                Reset();
        } else if (roll < 897) {
            if (!cut)
                CacheSize(static_cast<uint16_t>(1 + op(rng_) % 3));
        } else if (roll < 902) {
            if (!cut)
                SaveAndOpen();
        } else if (roll < 915) {
            if (!capture_ && !gap_ && !cut && !filterOn_ && !packets_.empty())
                Cut(std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(packets_.size()) - 1)(rng_));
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
        CheckBoxes();
    }

    std::string Trace() const
    {
        std::ostringstream out;
        out << "\nlast steps:";
        for (const std::string& line : log_)
            out << "\n  " << line;
        return out.str();
    }

    // Cuts the buffer file somewhere in what it holds, when it may be.
    void CutSome()
    {
        if (capture_ || gap_ || cutAt_ >= 0 || filterOn_ || packets_.empty())
            return;
        Cut(std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(packets_.size()) - 1)(rng_));
        // The view looks behind the cut and before it.
        for (int i = 0; i < 6 && !::testing::Test::HasFatalFailure(); ++i)
            ViewStep();
    }

    // The capture ends and what the view shows is saved and read back, positions only
    // broadcast among them; unfiltered, whatever the filter was.
    void StopAndSave(bool unfiltered)
    {
        if (capture_)
            StopCapture();
        if (cutAt_ >= 0)
            return;
        if (unfiltered && filterOn_)
            Filter(false);
        SaveAndOpen();
    }

    // A capture that only broadcasts its packets; a filter in force goes on scanning.
    void BroadcastCapture(bool flush)
    {
        if (capture_)
            StopCapture();
        StartCapture(flush, true);
    }

    // Each position asked again and again while the loader works: nothing comes.
    void ExpectNothingServed(const std::vector<int32_t>& positions)
    {
        PARSED_DATA out{};
        out.fieldBuffer = s_.fields.data();
        for (int round = 0; round < 2; ++round) {
            for (int32_t n : positions) {
                const auto end = std::chrono::steady_clock::now() + 50ms;
                while (std::chrono::steady_clock::now() < end) {
                    ASSERT_EQ(s_.store.GetPacket(n, 0, &out), 0) << "position " << n << " served packet "
                                                                  << out.packetNumber << Trace();
                    std::this_thread::sleep_for(1ms);
                }
            }
            ASSERT_TRUE(s_.store.WaitForLoader(kLoaderEndMs));
        }
    }

    // The packets come without frames longer than their records, so that the whole store can
    // be saved.
    void WithoutBadLengths() { badLengths_ = false; }

    int32_t Count() const { return static_cast<int32_t>(packets_.size()); }
    int32_t Errors() const { return errors_; }
    // The boxes shown since the walk began.
    std::vector<std::string> Boxes() const { return boxes_.Texts(); }
    GenericStore& S() { return s_; }
    int K() const { return k_; }

private:
    void NewRun()
    {
        packets_.clear();
        records_.clear();
        servable_ = 0;
        gap_ = false;
        cutAt_ = -1;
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

    platform::MessageBoxRecorder boxes_;
    std::mt19937 rng_;
    GenericStore s_;
    std::unique_ptr<PacketFilter> filter_;
    std::vector<Expected> packets_;
    std::vector<Expected> records_; // what the buffer file holds, in its order
    int32_t servable_ = 0; // positions 1 .. servable_ have their record at their place
    bool gap_ = false; // a packet of this run was counted without a record
    bool broadcasting_ = false; // the last packet was only broadcast: no view gets anything
    bool broadcastCapture_ = false;
    int32_t cutAt_ = -1; // the buffer file holds this many records
    int32_t allowedBoxes_ = 0;
    std::vector<std::string> log_;
    int32_t errors_ = 0;
    uint32_t run_ = 1;
    int32_t cursor_ = 1;
    int k_ = 1;
    bool capture_ = false;
    bool filterOn_ = false;
    bool opened_ = false;
    bool badLengths_ = true;
};

} // namespace

// The traced faults, each as a walk of its own.
TEST(StoreModel, JumpToTheEndOneBlockUpAndBackAfterTheCapture)
{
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
    EXPECT_TRUE(w.Boxes().empty());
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
    const Seeds seeds("PELAGOR_STORE_WALKS", 100, 12);
    for (uint32_t seed = seeds.first; seed < seeds.end(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Walk w(seed);
        // Each walk checks its own boxes: one for every block of a cut file at most.
        w.Run(1500);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// Walks with captures that only broadcast and with a buffer file cut short, the cases above
// in their own right.
TEST(StoreModel, RandomWalksWithBroadcastAndFailingReads)
{
    const Seeds seeds("PELAGOR_STORE_FAILING_WALKS", 300, 10);
    for (uint32_t seed = seeds.first; seed < seeds.end(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Walk w(seed, seed % 2 == 0 ? kSmallMb : kWholeCacheMb);
        if (seed % 2 == 1)
            w.WithoutBadLengths();
        // Every few steps a stored run is continued with packets only broadcast, saved, or cut.
        for (int round = 0; round < 12 && !HasFatalFailure(); ++round) {
            w.Run(60);
            if (round % 3 == 0)
                w.BroadcastCapture(round % 2 == 0);
            else if (round % 3 == 1)
                w.StopAndSave(round % 2 == 1);
            else
                w.CutSome();
        }
        if (HasFatalFailure())
            return;
    }
}

// A capture goes on without emptying the store, only broadcasting: its packets are counted and
// never written. The window is placed, so the loader is woken at the start.
TEST(StoreModel, BroadcastOnlyAfterStoredPacketsReadsNothingPastTheRecords)
{
    struct Case {
        const char* name;
        bool flush; // the broadcasting capture empties the store first
    };
    for (const Case c : {Case{"going on", false}, Case{"emptying", true}}) {
        SCOPED_TRACE(c.name);
        Walk w(7, kWholeCacheMb);
        w.StartCapture(true);
        for (int i = 0; i < 50; ++i)
            w.Add(Kind::Good);
        w.StopCapture();
        for (int32_t n : {50, 1, 30})
            w.Request(n);
        w.StartCapture(c.flush, true);
        for (int i = 0; i < 300; ++i)
            w.Add(i % 50 == 7 ? Kind::Event : Kind::Good);
        w.StopCapture();
        w.CheckCounts();
        // A packet written after them (as a late one comes without a capture) lets the views ask
        // again: the positions only broadcast, and the new one out of its place, serve nothing.
        w.Add(Kind::Good);
        const int32_t first = c.flush ? 1 : 51;
        w.ExpectNothingServed({first, first + 5, first + 150, w.Count() - 1, w.Count()});
        EXPECT_TRUE(w.Boxes().empty()) << w.Boxes().size() << " boxes, the first: " << w.Boxes().front();
        // The next capture goes on from the records there are.
        w.StartCapture(false);
        for (int i = 0; i < 20; ++i)
            w.Add(Kind::Good);
        w.StopCapture();
        w.CheckCounts();
        for (int32_t n : {1, w.Count(), w.Count() - 10, 25})
            w.Request(n);
        EXPECT_TRUE(w.Boxes().empty()) << w.Boxes().size() << " boxes";
    }
}

// Two blocks of the window cannot be read: each is told once and the loader ends.
TEST(StoreModel, TwoFailingBlocksAreToldOnceAndTheLoaderEnds)
{
    Walk w(8, kWholeCacheMb); // 24 blocks of 4
    for (int i = 0; i < 40; ++i)
        w.Add(Kind::Good);
    w.Cut(30); // blocks 7 (positions 31, 32) and 8 .. 9 fail
    w.Request(3);
    ASSERT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs)) << w.Boxes().size() << " boxes";
    w.S().store.Stop(1);
    EXPECT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs));
    EXPECT_EQ(w.Boxes(), std::vector<std::string>(3, kReadFailure));
    for (int32_t n : {1, 30, 17})
        w.Request(n);
}

// A block already told is not told again when the window comes back to it and an earlier
// position fails there too: the file was cut further while the block was out of the window.
TEST(StoreModel, ABlockIsToldOnceThoughItFailsAgainAfterLeavingTheWindow)
{
    platform::MessageBoxRecorder boxes;
    GenericStore s(kSmallP, kSmallMb); // a window of 4 blocks of 4
    ASSERT_EQ(s.store.Restart(1), 1);
    s.AddGeneric(40);
    s.store.Stop(1);
    CutBufferFile(s, 38); // block 9 holds 37 .. 40
    PARSED_DATA out{};
    ASSERT_TRUE(s.Serve(38, out));
    EXPECT_FALSE(s.Serve(39, out, 300));
    ASSERT_TRUE(s.store.WaitForLoader(kLoaderEndMs));
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kReadFailure});
    CutBufferFile(s, 36);
    ASSERT_TRUE(s.Serve(1, out)); // the window leaves block 9
    EXPECT_FALSE(s.Serve(37, out, 300));
    ASSERT_TRUE(s.store.WaitForLoader(kLoaderEndMs));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kReadFailure});
    ASSERT_TRUE(s.Serve(36, out));
    EXPECT_EQ(out.packetNumber, 36u);
}

// A block that could not be read is read again once the store changes under it.
TEST(StoreModel, AFailedBlockIsReadAgainAfterItChanges)
{
    struct Case {
        const char* name;
        bool restart; // a capture starts again without emptying; else a packet comes into the block
    };
    for (const Case c : {Case{"restart", true}, Case{"new packet", false}}) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxRecorder boxes;
        GenericStore s(kSmallP, kWholeCacheMb); // blocks of 4
        ASSERT_EQ(s.store.Restart(1), 1);
        s.AddGeneric(10); // block 2 holds 9 and 10
        s.store.Stop(0);
        ASSERT_EQ(s.store.Disk().Flush(), 1);
        const std::string file = s.store.Disk().FileName();
        const auto whole = std::filesystem::file_size(file);
        std::string bytes(static_cast<size_t>(whole), '\0');
        {
            FILE* in = std::fopen(file.c_str(), "rb");
            ASSERT_NE(in, nullptr);
            ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
            std::fclose(in);
        }
        CutBufferFile(s, 8);
        PARSED_DATA out{};
        EXPECT_FALSE(s.Serve(10, out, 300));
        ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kReadFailure});
        // The records come back.
        {
            FILE* back = std::fopen(file.c_str(), "r+b");
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), back), bytes.size());
            std::fclose(back);
        }
        if (c.restart) {
            s.store.Stop(1);
            ASSERT_EQ(s.store.Restart(0), 1);
        } else {
            s.AddGeneric(1);
        }
        ASSERT_TRUE(s.Serve(10, out));
        EXPECT_EQ(out.packetNumber, 10u);
        s.store.Stop(1);
        EXPECT_EQ(boxes.Texts().size(), 1u);
    }
}

// The waiting form of a request gives up on a block that cannot be read, though the capture
// runs on.
TEST(StoreModel, AWaitingRequestEndsWhenItsBlockFails)
{
    platform::MessageBoxRecorder boxes;
    GenericStore s(kSmallP, kWholeCacheMb);
    ASSERT_EQ(s.store.Restart(1), 1);
    s.AddGeneric(40);
    CutBufferFile(s, 38); // block 9 holds 37 .. 40
    // Beyond the test's own wait: only the block's failure ends the request in time. Without
    // it the request ends at this bound, once the test has failed.
    s.store.SetWaitBound(12s);
    PARSED_DATA out{};
    out.fieldBuffer = s.fields.data();
    auto waiting = std::async(std::launch::async, [&] { return s.store.GetPacket(39, 1, &out); });
    const bool ended = waiting.wait_for(8s) == std::future_status::ready;
    // The capture ends, and with it the loader.
    s.store.Stop(1);
    ASSERT_TRUE(ended) << "the waiting request still waits";
    EXPECT_EQ(waiting.get(), 0);
    // The loader tells the failure after it has woken the request: the box is there once it ends.
    ASSERT_TRUE(s.store.WaitForLoader(kLoaderEndMs));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kReadFailure});
    // What comes before the failed position is still served.
    ASSERT_TRUE(s.Serve(38, out));
    EXPECT_EQ(out.packetNumber, 38u);
}

// A view that moves on before its packet came jumps at once: its own older request does not
// hold the window.
TEST(StoreModel, AnAbandonedRequestDoesNotHoldItsViewsNextJump)
{
    Walk w(9, kWholeCacheMb); // 24 blocks of 4
    for (int i = 0; i < 400; ++i)
        w.Add(Kind::Good);
    w.Request(1);
    ASSERT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs));
    PARSED_DATA out{};
    out.fieldBuffer = w.S().fields.data();
    struct Case {
        int32_t from, to; // the abandoned position and the next one
    };
    for (const Case c : {Case{300, 150}, Case{390, 20}, Case{250, 380}}) {
        SCOPED_TRACE(std::to_string(c.from) + " then " + std::to_string(c.to));
        // Thumb dragged: each position asked once, the first never again.
        EXPECT_EQ(w.S().store.GetPacket(c.from, 0, &out), 0);
        EXPECT_EQ(w.S().store.GetPacket(c.to, 0, &out), 0);
        int32_t first, last;
        w.S().store.Window(first, last);
        const int32_t block = (c.to - 1) / w.K();
        EXPECT_LE(first, block);
        EXPECT_GE(last, block);
        w.Request(c.to);
    }
}

// A view that follows the newest packets while another thread adds them, and one far back:
// both are served again and again. The list repaints as packets come, so its newest row is a
// new packet at each refresh when they come often.
TEST(StoreModel, AViewFarBackIsServedWhileAnotherFollowsTheCapture)
{
    struct Case {
        int refreshesPerArrival;
    };
    for (const Case c : {Case{1}, Case{10}}) {
        SCOPED_TRACE(std::to_string(c.refreshesPerArrival) + " refreshes a packet");
        GenericStore s(kSmallP, kWholeCacheMb);
        ASSERT_EQ(s.store.Restart(1), 1);
        s.AddGeneric(400);
        // The capture thread adds a packet whenever the views' thread asks it to.
        std::mutex mutex;
        std::condition_variable changed;
        int asked = 0;
        int added = 0;
        bool done = false;
        std::thread capture([&] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [&] { return done || asked > added; });
                if (done)
                    return;
                lock.unlock();
                s.AddGeneric(1);
                lock.lock();
                ++added;
                changed.notify_all();
            }
        });
        PARSED_DATA out{};
        out.fieldBuffer = s.fields.data();
        int servedNewest = 0;
        int servedFar = 0;
        for (int refresh = 0; refresh < 150; ++refresh) {
            if (refresh % c.refreshesPerArrival == 0) {
                std::unique_lock lock(mutex);
                ++asked;
                changed.notify_all();
                changed.wait(lock, [&] { return added == asked; });
            }
            // The list's last rows, the newest packet last.
            const int32_t newest = s.store.GetPacketCount(0);
            bool shown = false;
            for (int32_t row = newest - 4; row <= newest; ++row) {
                if (s.store.GetPacket(row, 0, &out, PacketManager::kListView) == 1) {
                    EXPECT_EQ(out.packetNumber, static_cast<uint32_t>(row));
                    shown = true;
                }
            }
            servedNewest += shown ? 1 : 0;
            if (s.store.GetPacket(5, 0, &out, PacketManager::kTimeLineView) == 1) {
                EXPECT_EQ(out.packetNumber, 5u);
                ++servedFar;
            }
            std::this_thread::sleep_for(2ms);
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        changed.notify_all();
        capture.join();
        s.store.Stop(1);
        EXPECT_GE(servedNewest, 3);
        EXPECT_GE(servedFar, 3);
    }
}

// Waking the loader never starts a thread: it lives as long as the store.
TEST(StoreModel, TheLoaderIsOneThreadForTheStoresLife)
{
    auto tasks = [] {
        std::set<std::string> ids;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ids.insert(entry.path().filename().string());
        return ids;
    };
    GenericStore s(kSmallP, kWholeCacheMb);
    PARSED_DATA out{};
    // The loader follows each of two captures; between them it has nothing to do.
    std::set<std::string> following[2];
    for (std::set<std::string>& seen : following) {
        ASSERT_EQ(s.store.Restart(0), 1);
        s.AddGeneric(41);
        ASSERT_TRUE(s.Serve(s.store.GetPacketCount(0), out));
        ASSERT_TRUE(s.store.LoaderRunning());
        seen = tasks();
        s.store.Stop(1);
        ASSERT_TRUE(s.store.WaitForLoader(kLoaderEndMs));
    }
    EXPECT_EQ(following[0], following[1]);
}

// Two views ask at once, each for its own packets, while a capture thread adds packets: every
// request is served right within a bound while the other view keeps asking, also after a
// view gave up a request for another one.
TEST(StoreModel, TwoViewsWhileAThreadAdds)
{
    const Seeds seeds("PELAGOR_STORE_VIEW_WALKS", 500, 6);
    for (uint32_t seed = seeds.first; seed < seeds.end() && !HasFatalFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        platform::MessageBoxRecorder boxes;
        std::mt19937 rng(seed);
        GenericStore s(kSmallP, seed % 2 == 0 ? kSmallMb : kWholeCacheMb);
        ASSERT_EQ(s.store.Restart(1), 1);
        s.AddGeneric(100);
        std::atomic<bool> done{false};
        std::thread capture([&, seed] {
            std::mt19937 pace(seed * 7 + 1);
            while (!done) {
                s.AddGeneric(1 + static_cast<int>(pace() % 3));
                std::this_thread::sleep_for(std::chrono::microseconds(200 + pace() % 3000));
            }
        });
        struct View {
            explicit View(int view) : id(view) {}
            int id;
            int32_t target = 0;
            std::chrono::steady_clock::time_point since;
            int served = 0;
        };
        View views[2] = {View(PacketManager::kListView), View(PacketManager::kTimeLineView)};
        auto pick = [&](View& v) {
            const int32_t counted = s.store.GetPacketCount(0);
            const int roll = static_cast<int>(rng() % 10);
            if (v.id == PacketManager::kListView && roll < 6)
                v.target = std::max(1, counted - static_cast<int32_t>(rng() % 12)); // following
            else if (roll < 8)
                v.target = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(counted));
            else
                v.target = std::clamp(v.target + static_cast<int32_t>(rng() % 61) - 30, 1, counted);
            v.since = std::chrono::steady_clock::now();
        };
        for (View& v : views)
            pick(v);
        PARSED_DATA out{};
        out.fieldBuffer = s.fields.data();
        for (int refresh = 0; refresh < 400 && !HasFatalFailure(); ++refresh) {
            for (View& v : views) {
                if (s.store.GetPacket(v.target, 0, &out, v.id) == 1) {
                    // Packets are numbered by their position: the model is the position itself.
                    ASSERT_EQ(out.packetNumber, static_cast<uint32_t>(v.target)) << "view " << v.id;
                    ++v.served;
                    pick(v);
                    continue;
                }
                ASSERT_LT(std::chrono::steady_clock::now() - v.since, kServeBound)
                    << "view " << v.id << ": position " << v.target << " not served while the other view asks";
                // Dragging the thumb: the request is given up for another one.
                if (rng() % 20 == 0)
                    pick(v);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 2000));
        }
        done = true;
        capture.join();
        s.store.Stop(1);
        EXPECT_TRUE(s.store.WaitForLoader(kLoaderEndMs)) << "the loader goes on after the stop";
        EXPECT_GT(views[0].served, 0);
        EXPECT_GT(views[1].served, 0);
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

// A capture goes on without emptying after one that only broadcast: the positions only broadcast
// leave the count and their damaged packets the error count, which is then what a save of the
// store shows once read back.
TEST(StoreModel, AStartAfterBroadcastOnlyCountsTheErrorsOfTheRecords)
{
    struct Case {
        const char* name;
        bool filter; // a filter in force, whose scan follows the captures
    };
    for (const Case c : {Case{"no filter", false}, Case{"filter", true}}) {
        SCOPED_TRACE(c.name);
        Walk w(11, kWholeCacheMb);
        if (c.filter)
            w.Filter(true);
        w.StartCapture(true);
        for (int i = 0; i < 10; ++i)
            w.Add(i == 3 || i == 8 ? Kind::BadCrc : Kind::Good);
        w.StopCapture();
        w.StartCapture(false, true);
        for (int i = 0; i < 30; ++i)
            w.Add(i % 6 == 0 ? Kind::BadCrc : i % 10 == 4 ? Kind::BadLength : Kind::Good);
        w.StopCapture();
        EXPECT_EQ(w.S().store.ErrorCount(), 2 + 5 + 2);
        w.StartCapture(false);
        EXPECT_EQ(w.S().store.GetPacketCount(0), 10);
        EXPECT_EQ(w.S().store.ErrorCount(), 2);
        w.StopCapture();
        w.CheckCounts();
        if (c.filter)
            w.Filter(false);
        // Saved and read back, the store shows the same counts.
        w.SaveAndOpen();
        EXPECT_EQ(w.S().store.GetPacketCount(0), 10);
        EXPECT_EQ(w.S().store.ErrorCount(), 2);
        w.CheckCounts();
    }
}

// A filter scan still running when a capture starts again, without emptying, after one that
// only broadcast: the re-count drops positions, and the scan goes on from what it left, so
// that every new matching packet is listed at its position.
TEST(StoreModel, AScanRunningAcrossAStartGoesOnFromTheRecount)
{
    struct Case {
        int broadcast; // packets only broadcast before the start
        int after;     // packets of the capture after it
    };
    for (const Case c : {Case{40, 60}, Case{300, 200}, Case{5, 3}}) {
        SCOPED_TRACE(std::to_string(c.broadcast) + " broadcast, then " + std::to_string(c.after));
        Walk w(12, kWholeCacheMb);
        w.Filter(true);
        w.StartCapture(true);
        for (int i = 0; i < 50; ++i)
            w.Add(i % 4 == 1 ? Kind::BadCrc : Kind::Good);
        w.StartCapture(false, true);
        for (int i = 0; i < c.broadcast; ++i)
            w.Add(i % 3 == 0 ? Kind::BadCrc : Kind::Good);
        // The scan, which looks every 100 ms while it follows a capture, passes them.
        std::this_thread::sleep_for(300ms);
        // Paused and started again at once: the scan waits for packets past the count.
        w.S().store.Stop(1);
        ASSERT_TRUE(w.S().store.ScanRunning());
        w.StartCapture(false);
        for (int i = 0; i < c.after; ++i)
            w.Add(i % 5 == 2 ? Kind::BadCrc : Kind::Good);
        w.StopCapture();
        ASSERT_TRUE(w.S().store.WaitForScan(kLoaderEndMs));
        w.CheckCounts();
        const int32_t matches = w.S().store.GetPacketCount(1);
        EXPECT_EQ(matches, 37 + c.after - (c.after + 2) / 5);
        for (int32_t n : {1, 37, 38, matches / 2, matches})
            w.Request(n);
    }
}

// The list asks for a row one past the cache window and goes back before its next paint: the
// loader copies that row, which the list never asks for again. That request holds the window
// no longer: the time line, far back, gets the window at its first request.
TEST(StoreModel, ARequestLoadedButNotAskedAgainDoesNotHoldTheWindow)
{
    Walk w(13, kWholeCacheMb); // 24 blocks of 4
    for (int i = 0; i < 400; ++i)
        w.Add(Kind::Good);
    w.Request(1);
    ASSERT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs));
    PARSED_DATA out{};
    out.fieldBuffer = w.S().fields.data();
    for (const int32_t far : {300, 5, 150}) {
        int32_t first, last;
        w.S().store.Window(first, last);
        const int32_t past = (last + 1) * w.K() + 1;
        SCOPED_TRACE("the list at " + std::to_string(past) + ", the time line at " + std::to_string(far));
        EXPECT_EQ(w.S().store.GetPacket(past, 0, &out, PacketManager::kListView), 0);
        ASSERT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs));
        // Back by one row, served from the cache; the row past the window is not asked again.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(w.S().store.GetPacket(past - 1, 0, &out, PacketManager::kListView), 1);
        EXPECT_EQ(w.S().store.GetPacket(far, 0, &out, PacketManager::kTimeLineView), 0);
        w.S().store.Window(first, last);
        const int32_t block = (far - 1) / w.K();
        EXPECT_LE(first, block);
        EXPECT_GE(last, block);
        const auto end = std::chrono::steady_clock::now() + kServeBound;
        while (w.S().store.GetPacket(far, 0, &out, PacketManager::kTimeLineView) == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "position " << far << " not served";
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(out.packetNumber, static_cast<uint32_t>(far));
        ASSERT_TRUE(w.S().store.WaitForLoader(kLoaderEndMs));
    }
}
