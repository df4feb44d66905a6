#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Records in memory on their way to the disk buffer's file: room for a batch, allocated once,
// of which the first Size() bytes are records. A record is placed whole, but only its leading
// bytes that mean something are copied: the rest of its place keeps what an earlier record
// left there. A packet's field buffer is mostly unused, and copying it would cost most of the
// time of storing a packet.
class RecordBatch {
public:
    // Room for at least bytes; what the batch holds stays.
    void Reserve(size_t bytes)
    {
        if (room_.size() < bytes)
            room_.resize(bytes);
    }
    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    const uint8_t* Data() const { return room_.data(); }
    void Clear() { size_ = 0; }
    // A record of length bytes, the first used of them (no more than length) from record; the
    // caller has made room for it.
    void Append(const uint8_t* record, size_t used, size_t length)
    {
        const size_t copied = std::min(used, length);
        std::memcpy(room_.data() + size_, record, copied);
        size_ += length;
        PrefetchForWrite(size_, std::min(room_.size(), size_ + kPrefetchBytes));
    }

private:
    // The writer thread's copy to the file last read this room: a line it holds must be taken
    // back from its core before a record can be written there, and waiting for that at every
    // record cost a third of the time of storing a packet. Asked for now, the lines of the next
    // record's leading bytes arrive while its packet is decoded.
    static constexpr size_t kPrefetchBytes = 1024;
    static constexpr size_t kCacheLine = 64;

    void PrefetchForWrite(size_t from, size_t end) const
    {
        for (size_t at = from; at < end; at += kCacheLine) {
            const uint8_t* line = room_.data() + at;
#if defined(__x86_64__)
            // The write prefetch, whatever the compiler was told of the processor; older ones
            // take it as a no-op.
            asm volatile("prefetchw %0" : : "m"(*line));
#else
            __builtin_prefetch(line, 1, 3);
#endif
        }
    }

    std::vector<uint8_t> room_;
    size_t size_ = 0;
};
