// The packet store's cache window and its loader thread: how the views are served.
//
// The views ask for packets by position and never wait. A packet is served only from a block
// that holds a slot of the RAM cache and only once the loader has copied it there, so what comes
// back is always the packet asked for. A request that cannot be served yet makes sure the
// loader will copy that packet: its block is placed in the window (the window slides or jumps
// to it) and is loaded before any other. The loader picks its next packet afresh after every
// copy, under the index mutex, so a view's request takes over at once from whatever it was
// doing, including following a capture into the blocks still filling. The loader is one thread
// for the life of the store: between stretches of work it waits on a condition variable, and
// a view's request only notifies it. Views far apart take turns: the request that has waited
// longest is served next.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/store/DiskBufferHandler.h"
#include "core/store/DiskBufferReader.h"
#include "core/store/PacketManager.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"

namespace {

// A match this close to the one read before comes from the same run of records; one further
// away is read alone instead of with a run of records the filter did not take.
constexpr int32_t kNearMatch = 16;

// A request its view has not made again for this long is given up: the view has gone
// elsewhere (hidden, closed) and never comes for the packet.
constexpr auto kRequestHold = std::chrono::milliseconds(1000);

// A request whose packet is in the cache holds the window this long for a view that does not
// ask again (the list asks for missing rows every 40 ms), so that views far apart take turns.
constexpr auto kLoadedHold = std::chrono::milliseconds(200);

} // namespace

int32_t PacketManager::Readable() const
{
    // A position is readable once counted: the filtered index counts its matches as it takes
    // them (each one read from its record), the all-packets index once the disk buffer counts
    // the record and it sits at its place.
    if (filterActive_)
        return static_cast<int32_t>(matches_.size());
    return std::min(disk_.Count(), recorded_.load());
}

int PacketManager::GetPacket(int32_t n, int wait, PARSED_DATA* out, int view)
{
    if (broadcastOnly_ || n < 1 || out == nullptr)
        return 0;
    view = std::clamp(view, 0, kViews - 1);
    const int32_t k = K();
    const int32_t b = (n - 1) / k;
    std::unique_lock lock(indexMutex_);
    std::vector<BLOCK_INFO>& index = Active();
    if (b >= static_cast<int32_t>(index.size())) {
        lock.unlock();
        platform::ShowMessageBox(platform::FormatText("Fatal error: Block information corrupted: Block number = %d", b));
        return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    ViewRequest& mine = requests_[static_cast<size_t>(view)];
    lastAsked_[static_cast<size_t>(view)] = now;
    if (Cached(index[b]) && n <= index[b].loaded) {
        if (b != lastRequestedBlock_) {
            // Near an end of the window the block beyond it is loaded ahead of the views, in
            // place of a block that no other view waits for.
            const bool nextComplete = b + 1 < static_cast<int32_t>(index.size()) && index[b + 1].filled == index[b + 1].last;
            if (b == windowLast_ && b + 1 < static_cast<int32_t>(index.size()) && (!captureRunning_ || nextComplete)) {
                if (!OtherViewWants(view, windowFirst_, now))
                    SlideWindow(windowFirst_);
            } else if (b == windowFirst_ && windowFirst_ > 0) {
                if (!OtherViewWants(view, windowLast_, now))
                    SlideWindow(windowLast_);
            }
            lastRequestedBlock_ = b;
        }
        if (mine.block == b && n >= mine.position)
            mine.block = -1; // served: the next view's turn
        return ram_.GetPacket(index[b].slot, n - index[b].first, out);
    }
    // Not counted yet, or without a record: nothing to load.
    if (n > Readable())
        return 0;
    lastRequestedBlock_ = b;
    Ask(view, b, n, now);
    if (LoadWindow(b, n, view, now) == 0)
        return 0;
    if (!wait)
        return 0;
    const uint64_t generation = generation_;
    auto served = [&] { return Cached(Active()[b]) && n <= Active()[b].loaded; };
    ++waiters_;
    handOff_.wait_until(lock, now + waitBound_,
                        [&] { return generation_ != generation || loaderEnd_ || n >= FailedFrom(b) || served(); });
    --waiters_;
    if (generation_ != generation || !served())
        return 0;
    if (mine.block == b)
        mine.block = -1;
    std::vector<BLOCK_INFO>& current = Active();
    return ram_.GetPacket(current[b].slot, n - current[b].first, out);
}

void PacketManager::Ask(int view, int32_t b, int32_t n, std::chrono::steady_clock::time_point now)
{
    ViewRequest& mine = requests_[static_cast<size_t>(view)];
    // Asked again, the request keeps its place in the queue; a new one goes to its end.
    if (mine.block != b)
        mine.since = now;
    mine.block = b;
    mine.position = n;
    mine.last = now;
    mine.loaded = {};
}

int PacketManager::OldestRequest(std::chrono::steady_clock::time_point now) const
{
    int oldest = -1;
    for (int view = 0; view < kViews; ++view) {
        const ViewRequest& r = requests_[static_cast<size_t>(view)];
        // A failed block would hold the window for nothing, and so would one loaded up to the
        // position asked for: the view gets its packet at its next request, if it comes again.
        if (r.block < 0 || now - r.last >= kRequestHold || r.position >= FailedFrom(r.block) || NotTaken(view, now))
            continue;
        if (oldest < 0 || r.since < requests_[static_cast<size_t>(oldest)].since)
            oldest = view;
    }
    return oldest;
}

bool PacketManager::NotTaken(int view, std::chrono::steady_clock::time_point now) const
{
    const ViewRequest& r = requests_[static_cast<size_t>(view)];
    const std::vector<BLOCK_INFO>& index = Active();
    if (r.loaded == std::chrono::steady_clock::time_point{} || r.block < 0 ||
        r.block >= static_cast<int32_t>(index.size()))
        return false;
    const BLOCK_INFO& e = index[static_cast<size_t>(r.block)];
    if (!Cached(e) || e.loaded < r.position)
        return false;
    return lastAsked_[static_cast<size_t>(view)] > r.loaded || now - r.loaded >= kLoadedHold;
}

void PacketManager::NoteLoaded(const BLOCK_INFO& e)
{
    const int32_t block = (e.first - 1) / K();
    for (ViewRequest& r : requests_)
        if (r.block == block && e.loaded >= r.position && r.loaded == std::chrono::steady_clock::time_point{})
            r.loaded = std::chrono::steady_clock::now();
}

bool PacketManager::OtherViewWants(int view, int32_t block, std::chrono::steady_clock::time_point now) const
{
    for (int other = 0; other < kViews; ++other) {
        const ViewRequest& r = requests_[static_cast<size_t>(other)];
        if (other != view && r.block == block && now - r.last < kRequestHold)
            return true;
    }
    return false;
}

void PacketManager::DropWindow()
{
    slotBlock_.fill(-1);
    for (std::vector<BLOCK_INFO>* index : {&all_, &filtered_})
        for (BLOCK_INFO& e : *index)
            if (Cached(e))
                ReleaseSlot(e);
    windowFirst_ = 0;
    windowLast_ = -1;
    windowPlaced_ = false;
    lastRequestedBlock_ = -1;
    requests_.fill(ViewRequest{});
    failed_.clear();
    ++generation_;
    handOff_.notify_all();
}

void PacketManager::SetWindow(int32_t first)
{
    const int32_t n = ram_.BlockCount();
    const int32_t last = first + n - 1;
    std::vector<BLOCK_INFO>& index = Active();
    for (int32_t& owner : slotBlock_) {
        if (owner < 0 || (owner >= first && owner <= last))
            continue;
        if (owner < static_cast<int32_t>(index.size()))
            ReleaseSlot(index[owner]);
        owner = -1;
    }
    windowFirst_ = first;
    windowLast_ = last;
    windowPlaced_ = true;
    const int32_t end = std::min(last, static_cast<int32_t>(index.size()) - 1);
    for (int32_t block = first; block <= end; ++block)
        if (!Cached(index[block]))
            AssignSlot(block);
}

void PacketManager::ReleaseSlot(BLOCK_INFO& e)
{
    e.state = BLOCK_COMPLETE;
    e.slot = 0;
    e.loaded = e.first - 1;
}

int32_t PacketManager::FailedFrom(int32_t block) const
{
    const std::vector<BLOCK_INFO>& index = Active();
    for (const FailedBlock& f : failed_)
        if (f.block == block && block < static_cast<int32_t>(index.size()) && index[block].filled == f.filled)
            return f.position;
    return INT32_MAX;
}

void PacketManager::MarkFailed(int32_t block, int32_t position)
{
    const int32_t filled = Active()[block].filled;
    for (FailedBlock& f : failed_) {
        if (f.block == block) {
            f.filled = filled;
            f.position = position;
            return;
        }
    }
    failed_.push_back(FailedBlock{block, filled, position});
}

void PacketManager::AssignSlot(int32_t block)
{
    const int32_t n = ram_.BlockCount();
    for (int32_t slot = 0; slot < n; ++slot) {
        if (slotBlock_[slot] >= 0)
            continue;
        slotBlock_[slot] = block;
        ram_.ResetBlock(slot);
        BLOCK_INFO& e = Active()[block];
        e.slot = slot;
        e.loaded = e.first - 1;
        e.state = BLOCK_LOADING;
        return;
    }
}

int PacketManager::SlideWindow(int32_t victim)
{
    const int32_t size = static_cast<int32_t>(Active().size());
    if (victim == windowLast_ && windowFirst_ > 0)
        SetWindow(windowFirst_ - 1);
    else if (victim == windowFirst_ && windowLast_ + 1 < size)
        SetWindow(windowFirst_ + 1);
    else
        return 0;
    WakeLoader();
    return 1;
}

int PacketManager::LoadWindow(int32_t b, int32_t n, int view, std::chrono::steady_clock::time_point now)
{
    const int32_t slots = ram_.BlockCount();
    if (slots <= 0)
        return 0;
    std::vector<BLOCK_INFO>& index = Active();
    if (n >= FailedFrom(b))
        return 0;
    const bool outside = !windowPlaced_ || b < windowFirst_ || b > windowLast_;
    if (outside) {
        // First come, first served: the window jumps for the request that has waited longest,
        // and stays until its view has been served (or has stopped asking), so that views far
        // apart take turns instead of taking the window from each other.
        const int oldest = OldestRequest(now);
        if (oldest >= 0 && oldest != view)
            return 0;
        const int32_t e = static_cast<int32_t>(index.size());
        int32_t first;
        if (!windowPlaced_ && b < slots)
            first = 0; // the first fill after a new index: blocks 0 .. N - 1
        else if (e >= slots && b >= e - slots / 2)
            first = e - slots;
        else if (slots / 2 < b)
            first = b - slots / 2;
        else
            first = 0;
        SetWindow(first);
    } else if (!Cached(index[b])) {
        AssignSlot(b); // a block the index gained inside the window
    }
    if (!Cached(index[b]))
        return 0;
    WakeLoader();
    return 1;
}

void PacketManager::WakeLoader()
{
    // While the loader is being stopped it takes no work.
    if (loader_.stop)
        return;
    loaderWoken_ = true;
    loader_.running = true;
    loaderWake_.notify_all();
}

bool PacketManager::NextLoad(LoadJob& job)
{
    std::vector<BLOCK_INFO>& index = Active();
    const int32_t size = static_cast<int32_t>(index.size());
    const int32_t readable = Readable();
    // Blocks the index gained inside the window since it was placed.
    if (windowPlaced_)
        for (int32_t block = std::max(windowFirst_, 0); block <= windowLast_ && block < size; ++block)
            if (!Cached(index[block]))
                AssignSlot(block);
    auto loadable = [&](int32_t block) {
        if (block < 0 || block >= size || !Cached(index[block]))
            return false;
        // What comes before a position that could not be read is still loaded.
        const BLOCK_INFO& e = index[block];
        return e.loaded + 1 < FailedFrom(block) && e.loaded < std::min(e.last, readable);
    };
    // The request that has waited longest first, up to its position.
    int32_t chosen = -1;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::steady_clock::time_point* since = nullptr;
    for (const ViewRequest& r : requests_) {
        if (r.block < 0 || now - r.last >= kRequestHold || !loadable(r.block) ||
            index[r.block].loaded >= std::min(r.position, readable))
            continue;
        if (since == nullptr || r.since < *since) {
            chosen = r.block;
            since = &r.since;
        }
    }
    if (chosen < 0) {
        // The rest of the window, nearest the views first.
        const int32_t centre = std::max(lastRequestedBlock_, 0);
        int32_t best = 0;
        for (int32_t owner : slotBlock_) {
            if (!loadable(owner))
                continue;
            const int32_t distance = std::abs(owner - centre) * 2 + (owner < centre ? 1 : 0);
            if (chosen < 0 || distance < best) {
                chosen = owner;
                best = distance;
            }
        }
    }
    if (chosen < 0)
        return false;
    const BLOCK_INFO& e = index[chosen];
    job.block = chosen;
    job.slot = e.slot;
    job.position = e.loaded + 1;
    job.disk = filterActive_ ? matches_[static_cast<size_t>(job.position - 1)] : job.position;
    job.generation = generation_;
    return true;
}

bool PacketManager::WindowCanGrow() const
{
    // Packets may still come into a block of the window, or into one the index is still to gain.
    const bool more = filterActive_ ? scan_.running.load() : captureRunning_.load();
    if (!more || !windowPlaced_)
        return false;
    const std::vector<BLOCK_INFO>& index = Active();
    if (windowLast_ >= static_cast<int32_t>(index.size()))
        return true;
    for (int32_t owner : slotBlock_)
        if (owner >= 0 && index[owner].loaded < index[owner].last)
            return true;
    return false;
}

int PacketManager::StoreLoadedPacket(const LoadJob& job, const PARSED_DATA& parsed)
{
    // The index may have changed while the record was read: only the packet that is still due
    // at that place goes in.
    if (job.generation != generation_)
        return -1;
    BLOCK_INFO& e = Active()[job.block];
    if (!Cached(e) || e.slot != job.slot || e.loaded + 1 != job.position)
        return -1;
    if (ram_.StorePacket(e.slot, job.position - e.first, &parsed) == 0)
        return 0;
    UpdateBlockLoading(e);
    return 1;
}

void PacketManager::UpdateBlockLoading(BLOCK_INFO& e)
{
    ++e.loaded;
    NoteLoaded(e);
    if (e.loaded == e.last || e.loaded == Readable())
        e.state = BLOCK_CACHED;
    if (waiters_ != 0)
        handOff_.notify_all();
}

void PacketManager::BlockLoaderThread()
{
    std::unique_lock lock(indexMutex_);
    for (;;) {
        loaderParked_ = true;
        loaderWake_.wait(lock, [this] { return loaderEnd_ || (loaderWoken_ && !loader_.stop); });
        loaderParked_ = false;
        if (loaderEnd_)
            break;
        LoadWhileWork(lock);
        loader_.running = false;
        handOff_.notify_all();
    }
    loader_.running = false;
    handOff_.notify_all();
}

void PacketManager::LoadWhileWork(std::unique_lock<std::mutex>& lock)
{
    PARSED_DATA packet{};
    std::vector<char> fields(parsedLength_);
    packet.fieldBuffer = fields.data();
    std::vector<uint8_t> record(disk_.RecordLength());
    // A reader for this stretch only: the disk buffer may be made anew while the loader waits.
    DiskBufferReader reader(disk_);
    int32_t previous = -kNearMatch - 1;
    while (!loader_.stop && !loaderEnd_) {
        // What woke the loader is seen by this look.
        loaderWoken_ = false;
        LoadJob job;
        if (!NextLoad(job)) {
            if (!WindowCanGrow())
                return;
            // Following a capture or a scan: look again when packets may have come, or at once
            // when a view asks.
            loaderWake_.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        const bool alone = filterActive_ && job.disk - previous > kNearMatch;
        lock.unlock();
        // 1 read, 0 not there to read, -1 failed (error: the system's error number).
        int error = 0;
        int read;
        if (alone) {
            read = disk_.ReadRecords(job.disk, 1, record.data(), &error) == 1 ? 1 : -1;
            if (read == 1)
                DiskBufferHandler::UnpackPacket(record.data(), disk_.RecordLength(), disk_.HeaderLength(), &packet);
        } else {
            read = reader.TryReadPacket(job.disk, &packet, &error);
        }
        previous = job.disk;
        lock.lock();
        // A packet that could not be read or that the cache refuses would fail again: the
        // block waits for new packets or a new index instead of failing at every refresh, and
        // a failed read is told once for the block.
        bool tell = read < 0;
        if ((read != 1 || StoreLoadedPacket(job, packet) == 0) && job.generation == generation_) {
            tell = tell && FailedFrom(job.block) == INT32_MAX;
            MarkFailed(job.block, job.position);
            handOff_.notify_all();
        }
        if (tell) {
            lock.unlock();
            DiskBufferHandler::ReportPacketReadFailure(error);
            lock.lock();
        }
    }
}

void PacketManager::StopLoader()
{
    std::unique_lock lock(indexMutex_);
    loader_.stop = true;
    if (loaderParked_) {
        // A wake-up it has not taken yet is dropped with the work it was for.
        loaderWoken_ = false;
        loader_.running = false;
    }
    loaderWake_.notify_all();
    handOff_.wait(lock, [this] { return !loader_.running; });
    loader_.stop = false;
}

void PacketManager::EndLoader()
{
    {
        std::lock_guard lock(indexMutex_);
        loaderEnd_ = true;
    }
    loaderWake_.notify_all();
    handOff_.notify_all();
    if (loader_.thread.joinable())
        loader_.thread.join();
}

int PacketManager::ReloadCurrentBlock()
{
    std::lock_guard lock(indexMutex_);
    // The window's blocks go on loading from where they stopped, as packets come.
    if (windowPlaced_ && disk_.Count() > 0)
        WakeLoader();
    return 1;
}

int PacketManager::GetParsedData(int32_t n, uint8_t* destination)
{
    int32_t number = n;
    if (filterActive_) {
        std::lock_guard lock(indexMutex_);
        if (n < 1 || n > static_cast<int32_t>(matches_.size()))
            return 0;
        number = matches_[static_cast<size_t>(n - 1)];
    }
    return disk_.ReadRecord(number, destination);
}

void PacketManager::Window(int32_t& first, int32_t& last) const
{
    std::lock_guard lock(indexMutex_);
    first = windowFirst_;
    const int32_t size = static_cast<int32_t>(Active().size());
    last = windowPlaced_ ? std::min(windowLast_, std::max(size - 1, windowFirst_)) : -1;
}
