#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// When the case runs.
inline const std::chrono::steady_clock::time_point kCaseStart = std::chrono::steady_clock::now();

// Turns a hang into a failure: unless it is destroyed within the time, the process ends with
// a message naming what hung.
class Watchdog {
public:
    Watchdog(std::string what, std::chrono::milliseconds limit) : what_(std::move(what))
    {
        limit = std::min(limit, CaseTimeLeft());
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "watchdog: %s hung for %lld ms\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    // A case has its own limit (PELAGOR_CASE_TIME_LIMIT, in seconds): the watchdog fires first,
    // so that a hang is told with its name rather than ended by CTest without a word.
    static std::chrono::milliseconds CaseTimeLeft()
    {
        using namespace std::chrono;
#ifdef PELAGOR_CASE_TIME_LIMIT
        const long seconds = PELAGOR_CASE_TIME_LIMIT;
#else
        const long seconds = 0;
#endif
        if (seconds <= 0)
            return milliseconds::max();
        const auto spent = duration_cast<milliseconds>(steady_clock::now() - kCaseStart);
        return std::max(milliseconds(100), milliseconds(seconds * 900) - spent);
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace testsupport
