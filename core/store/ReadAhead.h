#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Reads a file from its current position to its end in chunks, on a thread of its own, a few
// chunks ahead of the caller: the copy out of the file (or the wait for the disk) then costs
// the thread that uses the bytes nothing. Each chunk is filled whole, except the last one.
class ReadAhead {
public:
    struct Chunk {
        const uint8_t* data = nullptr;
        size_t size = 0;
        int error = 0; // the system's error of a read that failed right after these bytes
    };

    // fd stays the caller's and must stay open until this is destroyed.
    ReadAhead(int fd, size_t chunkBytes, int chunks = 3);
    ~ReadAhead(); // stops reading at the next chunk and joins the thread
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk, in file order; the one handed out before goes back to the reader. False
    // once the end or an error has been handed out.
    bool Next(Chunk* chunk);

private:
    struct Slot {
        std::vector<uint8_t> bytes;
        size_t size = 0;
        int error = 0;
        bool last = false;
    };

    void Run();

    const int fd_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable freed_;
    size_t ready_ = 0;    // chunks filled and not yet handed out
    size_t next_ = 0;     // the slot Next hands out next
    bool holding_ = false; // the caller holds the slot before next_
    bool ended_ = false;   // the last chunk has been handed out
    bool stop_ = false;
    std::thread thread_;
};
