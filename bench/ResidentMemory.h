#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchsupport {

// A figure of /proc/self/status in KiB, by its key ("VmRSS:"); -1 when it cannot be read.
inline long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// This process's resident memory in KiB; -1 when it cannot be read.
inline long ResidentKiB()
{
    return StatusKiB("VmRSS:");
}

// The most resident memory this process has had, in KiB; -1 when it cannot be read.
inline long PeakResidentKiB()
{
    return StatusKiB("VmHWM:");
}

} // namespace benchsupport
