/*
 * Runs a reader thread that fills a ring of fixed-size slots from fd in file order while the
 * caller consumes them through Next. ready_ counts the filled slots, including the one the caller
 * holds. Run refills a slot only when ready_ is below the ring size, and Next releases the held
 * slot before waiting for the next.
 */
#include "core/store/ReadAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

ReadAhead::ReadAhead(int fd, size_t chunkBytes, int chunks)
    : fd_(fd), slots_(static_cast<size_t>(chunks < 2 ? 2 : chunks))
{
    for (Slot& slot : slots_)
        slot.bytes.resize(chunkBytes == 0 ? 1 : chunkBytes);
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The thread starts only after every slot is sized.
    thread_ = std::thread(&ReadAhead::Run, this);
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Run waits only on freed_, so a thread in the middle of reads finishes its chunk before it
    // sees stop_.
    freed_.notify_all();
    thread_.join();
}

bool ReadAhead::Next(Chunk* chunk)
{
    std::unique_lock lock(mutex_);
    if (holding_) {
        // The slot handed out last is free again.
        holding_ = false;
        // The held slot is still counted in ready_, so this decrement is what lets Run refill it.
        --ready_;
        freed_.notify_one();
    }
    if (ended_)
        return false;
    filled_.wait(lock, [this] { return ready_ > 0; });
    const Slot& slot = slots_[next_];
    chunk->data = slot.bytes.data();
    chunk->size = slot.size;
    chunk->error = slot.error;
    // When the file ends exactly on a chunk boundary, the last chunk handed out is empty with
    // error 0.
    ended_ = slot.last;
    next_ = (next_ + 1) % slots_.size();
    holding_ = true;
    return true;
}

void ReadAhead::Run()
{
    for (size_t fill = 0;; fill = (fill + 1) % slots_.size()) {
        {
            std::unique_lock lock(mutex_);
            // The caller's chunk counts as ready until it asks for the next one.
            freed_.wait(lock, [this] { return stop_ || ready_ < slots_.size(); });
            if (stop_)
                return;
        }
        // This slot is neither ready nor held: only this thread touches it now.
        Slot& slot = slots_[fill];
        slot.size = 0;
        slot.error = 0;
        slot.last = false;
        while (slot.size < slot.bytes.size()) {
            const ssize_t got = read(fd_, slot.bytes.data() + slot.size, slot.bytes.size() - slot.size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // A read of 0 bytes is the end of the file and carries no error.
                slot.error = got < 0 ? (errno != 0 ? errno : EIO) : 0;
                slot.last = true;
                break;
            }
            slot.size += static_cast<size_t>(got);
        }
        {
            std::lock_guard lock(mutex_);
            ++ready_;
        }
        filled_.notify_one();
        if (slot.last)
            return;
    }
}
