#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace testsupport {

// A watcher's loop, for another account's process: once folder is watched it writes a byte to
// ready, then calls seen with the path of every name an event of mask reports there, for ever.
// 1 when the folder cannot be watched.
inline int WatchFolder(const std::filesystem::path& folder, uint32_t mask, int ready,
                       const std::function<void(const std::filesystem::path&)>& seen)
{
    const int watch = ::inotify_init1(0);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), mask) < 0)
        return 1;
    (void)!::write(ready, "r", 1);
    alignas(inotify_event) char events[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (true) {
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            seen(folder / event->name);
        }
    }
}

} // namespace testsupport
