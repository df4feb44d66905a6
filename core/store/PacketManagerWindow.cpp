// The packet store's cache window and its loader thread: how the views are served.
//
// The views ask for packets by position and never wait. A packet is served only from a block
// that holds a slot of the RAM cache and only once the loader has copied it there, so what comes
// back is always the packet asked for. A request that cannot be served yet makes sure the
// loader will copy that packet: its block is placed in the window (the window slides or jumps
// to it) and is loaded before any other. The loader picks its next packet afresh after every
// copy, under the index mutex, so a view's request takes over at once from whatever it was
// doing, including following a capture into the blocks still filling.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/store/DiskBufferReader.h"
#include "core/store/PacketManager.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"

namespace {

// A match this close to the one read before comes from the same run of records; one further
// away is read alone instead of with a run of records the filter did not take.
constexpr int32_t kNearMatch = 16;

// How long a packet loaded for a view keeps the window from jumping elsewhere before that
// view has come for it: a few refreshes.
constexpr auto kWantedHold = std::chrono::milliseconds(1000);

} // namespace

int32_t PacketManager::Readable() const
{
    // A position is readable once counted: the filtered index counts its matches as it takes
    // them, the all-packets index once the disk buffer counts the record.
    return filterActive_ ? static_cast<int32_t>(matches_.size()) : disk_.Count();
}

int PacketManager::GetPacket(int32_t n, int wait, PARSED_DATA* out)
{
    if (broadcastOnly_ || n < 1 || out == nullptr)
        return 0;
    const int32_t k = K();
    const int32_t b = (n - 1) / k;
    std::unique_lock lock(indexMutex_);
    std::vector<BLOCK_INFO>& index = Active();
    if (b >= static_cast<int32_t>(index.size())) {
        lock.unlock();
        platform::ShowMessageBox(platform::FormatText("Fatal error: Block information corrupted: Block number = %d", b));
        return 0;
    }
    if (Cached(index[b]) && n <= index[b].loaded) {
        if (b != lastRequestedBlock_) {
            // Near an end of the window the block beyond it is loaded ahead of the views.
            const bool nextComplete = b + 1 < static_cast<int32_t>(index.size()) && index[b + 1].filled == index[b + 1].last;
            if (b == windowLast_ && b + 1 < static_cast<int32_t>(index.size()) && (!captureRunning_ || nextComplete))
                SlideWindow(windowFirst_);
            else if (b == windowFirst_ && windowFirst_ > 0)
                SlideWindow(windowLast_);
            lastRequestedBlock_ = b;
        }
        if (b == wanted_)
            wanted_ = -1; // served: another view may have the window now
        return ram_.GetPacket(index[b].slot, n - index[b].first, out);
    }
    // Not counted yet: nothing to load.
    if (n > Readable())
        return 0;
    lastRequestedBlock_ = b;
    if (LoadWindow(b, n) == 0)
        return 0;
    if (!wait)
        return 0;
    const uint64_t generation = generation_;
    waitingNumber_ = n;
    handOff_.wait(lock, [&] {
        return generation_ != generation || !loader_.running || (Cached(Active()[b]) && n <= Active()[b].loaded);
    });
    waitingNumber_ = 0;
    std::vector<BLOCK_INFO>& now = Active();
    if (generation_ != generation || !Cached(now[b]) || n > now[b].loaded)
        return 0;
    return ram_.GetPacket(now[b].slot, n - now[b].first, out);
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
    wanted_ = -1;
    failedBlock_ = -1;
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

bool PacketManager::Failed(int32_t block) const
{
    return failedBlock_ == block && failedGeneration_ == generation_;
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

int PacketManager::LoadWindow(int32_t b, int32_t n)
{
    const int32_t slots = ram_.BlockCount();
    if (slots <= 0)
        return 0;
    std::vector<BLOCK_INFO>& index = Active();
    const bool outside = !windowPlaced_ || b < windowFirst_ || b > windowLast_;
    // First come, first served: a jump waits until the packet another view is waiting for is
    // in, so that two views far apart take turns instead of taking the window from each other.
    if (outside && wanted_ >= 0 && wanted_ != b && WantedHeld())
        return 0;
    if (outside) {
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
    if (Failed(b))
        return 0;
    wanted_ = b;
    wantedPosition_ = n;
    WakeLoader();
    return 1;
}

bool PacketManager::WantedToLoad() const
{
    const std::vector<BLOCK_INFO>& index = Active();
    if (wanted_ < 0 || wanted_ >= static_cast<int32_t>(index.size()) || !Cached(index[wanted_]) || Failed(wanted_))
        return false;
    return index[wanted_].loaded < std::min(wantedPosition_, Readable());
}

bool PacketManager::WantedHeld() const
{
    // Loaded, the packet waits for its view's next request: for a while, since a view that
    // has gone elsewhere never comes for it.
    return WantedToLoad() || (wanted_ >= 0 && std::chrono::steady_clock::now() - wantedLoadedAt_ < kWantedHold);
}

void PacketManager::WakeLoader()
{
    if (loader_.running) {
        loaderWake_.notify_one();
        return;
    }
    // A loader that has ended holds no lock any more: it only has to return.
    if (loader_.thread.joinable())
        loader_.thread.join();
    loader_.running = true;
    loader_.thread = std::thread(&PacketManager::BlockLoaderThread, this);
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
        if (block < 0 || block >= size || !Cached(index[block]) || Failed(block))
            return false;
        const BLOCK_INFO& e = index[block];
        return e.loaded < std::min(e.last, readable);
    };
    int32_t chosen = -1;
    if (WantedToLoad() && loadable(wanted_)) {
        chosen = wanted_;
    } else {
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
    if (job.block == wanted_ && e.loaded == wantedPosition_)
        wantedLoadedAt_ = std::chrono::steady_clock::now();
    return 1;
}

void PacketManager::UpdateBlockLoading(BLOCK_INFO& e)
{
    ++e.loaded;
    if (e.loaded == e.last || e.loaded == Readable())
        e.state = BLOCK_CACHED;
    if (waitingNumber_ != 0)
        handOff_.notify_all();
}

void PacketManager::BlockLoaderThread()
{
    PARSED_DATA packet{};
    std::vector<char> fields(parsedLength_);
    packet.fieldBuffer = fields.data();
    DiskBufferReader reader(disk_);
    int32_t previous = -kNearMatch - 1;
    std::unique_lock lock(indexMutex_);
    while (!loader_.stop) {
        LoadJob job;
        if (!NextLoad(job)) {
            if (!WindowCanGrow())
                break;
            // Following a capture or a scan: look again when packets may have come, or at once
            // when a view asks.
            loaderWake_.wait_for(lock, std::chrono::milliseconds(100));
            continue;
        }
        const bool alone = filterActive_ && job.disk - previous > kNearMatch;
        lock.unlock();
        const int read = alone ? disk_.ReadPacket(job.disk, &packet) : reader.ReadPacket(job.disk, &packet);
        previous = job.disk;
        lock.lock();
        // A read that failed was told once, by the read, and a packet the cache refuses would be
        // refused again: the block waits for a new index instead of failing at every refresh.
        if ((read == 0 || StoreLoadedPacket(job, packet) == 0) && job.generation == generation_) {
            failedBlock_ = job.block;
            failedGeneration_ = generation_;
        }
    }
    loader_.running = false;
    handOff_.notify_all();
}

void PacketManager::StopLoader()
{
    {
        std::lock_guard lock(indexMutex_);
        loader_.stop = true;
    }
    loaderWake_.notify_all();
    if (loader_.thread.joinable())
        loader_.thread.join();
    loader_.stop = false;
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
