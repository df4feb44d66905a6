/*
 * Scans the whole chunks of already stored packets with several worker threads and delivers the
 * matches on the calling thread in packet order. Workers take chunk numbers from nextChunk_ under
 * mutex_, scan each into the ring slot k mod ring size, and set done. Run waits for each slot in
 * chunk order, takes its matches, and frees the slot for chunk k plus the ring size. A chunk that
 * ends early stops new chunks from being taken. Run sets quit_ and joins every worker before it
 * returns.
 */
#include "core/store/ParallelFilterScan.h"

#include <algorithm>
#include <thread>

#include "core/host/PacketFilter.h"
#include "core/store/DiskBufferHandler.h"
#include "core/store/DiskBufferReader.h"

// A mostWorkers of 0 is raised to 1, so Run never computes zero workers.
ParallelFilterScan::ParallelFilterScan(DiskBufferHandler& disk, const PacketFilter& filter, uint16_t parsedLength,
                                       unsigned mostWorkers)
    : disk_(disk), filter_(filter), parsedLength_(parsedLength), mostWorkers_(std::max(1u, mostWorkers))
{
}

int32_t ParallelFilterScan::Run(int32_t first, int32_t last, const std::function<bool()>& stop,
                                const std::function<bool(int32_t)>& onMatch)
{
    const unsigned cores = std::thread::hardware_concurrency();
    first_ = std::max(first, 1);
    // Only whole chunks below last count: last 20000 gives 2 chunks, and a full scan returns
    // 16385, leaving packets 16385 to 20000 unscanned.
    chunks_ = std::max<int32_t>(0, last) / kChunk;
    const int32_t firstChunk = (first_ - 1) / kChunk;
    // With one core, or fewer than two chunks to scan, nothing is scanned and first_ comes back as
    // the first packet not scanned.
    if (cores < 2 || chunks_ - firstChunk < 2)
        return first_;
    const unsigned workers = std::min({cores, mostWorkers_, static_cast<unsigned>(chunks_ - firstChunk)});
    ring_.assign(static_cast<size_t>(workers) * kChunksPerWorker, Chunk{});
    nextChunk_ = firstChunk;
    // applied_ starts at firstChunk so that the worker test k < applied_ + ring size frees exactly
    // the first ring's worth of chunks.
    applied_ = firstChunk;
    quit_ = false;
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back(&ParallelFilterScan::Worker, this, std::cref(stop));

    int32_t next = first_;
    for (int32_t k = firstChunk; k < chunks_; ++k) {
        Chunk& slot = ring_[static_cast<size_t>(k) % ring_.size()];
        std::vector<int32_t> matches;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slot.done || quit_; });
            if (!slot.done)
                break;
            // Swapping the matches out lets the slot be reused while onMatch runs outside the
            // lock.
            matches.swap(slot.matches);
            next = slot.next;
        }
        bool handedOn = true;
        for (const int32_t n : matches)
            if (!onMatch(n)) {
                handedOn = false;
                break;
            }
        if (!handedOn) {
            next = -1;
            break;
        }
        {
            std::lock_guard lock(mutex_);
            slot.done = false;
            // Once done is cleared and applied_ counts the chunk, a worker waiting to scan chunk k
            // plus the ring size may take this slot.
            ++applied_;
        }
        changed_.notify_all();
        if (next != AfterChunk(k))
            break; // cut short by a stop or a packet that cannot be read
    }
    {
        std::lock_guard lock(mutex_);
        // quit_ releases workers still waiting for a slot, so the joins below cannot hang.
        quit_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    return next;
}

void ParallelFilterScan::Worker(const std::function<bool()>& stop)
{
    // Each worker reuses one field buffer of parsedLength_ bytes for every packet it reads.
    std::vector<char> fields(parsedLength_);
    for (;;) {
        int32_t k;
        Chunk* slot;
        {
            std::unique_lock lock(mutex_);
            if (quit_ || nextChunk_ >= chunks_)
                return;
            k = nextChunk_++;
            // The slot is free once the calling thread has handed on the chunk a ring before.
            changed_.wait(lock, [&] { return quit_ || k < applied_ + static_cast<int32_t>(ring_.size()); });
            if (quit_)
                return;
            slot = &ring_[static_cast<size_t>(k) % ring_.size()];
        }
        ScanChunk(k, *slot, stop, fields);
        {
            std::lock_guard lock(mutex_);
            slot->done = true;
            // A chunk cut short ends the scan: no worker takes another.
            if (slot->next != AfterChunk(k))
                nextChunk_ = chunks_;
        }
        changed_.notify_all();
    }
}

void ParallelFilterScan::ScanChunk(int32_t k, Chunk& slot, const std::function<bool()>& stop, std::vector<char>& fields)
{
    DiskBufferReader reader(disk_);
    PARSED_DATA packet{};
    packet.fieldBuffer = fields.data();
    // The first chunk may start in its middle, at first_.
    const int32_t first = std::max(k * kChunk + 1, first_);
    const int32_t end = AfterChunk(k);
    slot.matches.clear();
    int32_t n = first;
    for (; n < end; ++n) {
        // stop() is polled at the chunk's first packet and every 1024 packets after it.
        if ((n - first) % kStopCheckEvery == 0 && stop())
            break;
        int error = 0;
        // The unread packet becomes slot.next, so the caller learns where scanning stopped.
        if (reader.TryReadPacket(n, &packet, &error) != 1)
            break;
        if (filter_.Indexes(packet))
            slot.matches.push_back(n);
    }
    slot.next = n;
}
