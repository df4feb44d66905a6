#pragma once

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace testsupport {

// A count both sides of a fork see: a racer counts what it saw, the test reads it.
class SharedCount {
public:
    SharedCount()
        : count_(static_cast<std::atomic<int>*>(
              ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)))
    {
        new (count_) std::atomic<int>(0);
    }
    ~SharedCount() { ::munmap(count_, sizeof(std::atomic<int>)); }
    SharedCount(const SharedCount&) = delete;
    SharedCount& operator=(const SharedCount&) = delete;

    std::atomic<int>& operator*() { return *count_; }

private:
    std::atomic<int>* count_;
};

} // namespace testsupport
