#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"

// A file whose bytes stay in memory, for readers that take a path: each input is handed over
// without a write to the disk (and its writeback), which cost a file-reading target most of
// its time. Opened by path, it reads as a regular file from its start.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC))
    {
        Check(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The file holds exactly these bytes afterwards.
    void Write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t done = 0; done < size;) {
            const ssize_t written = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(done));
            Check(written > 0);
            done += static_cast<size_t>(written);
        }
        // Cut after writing, so the pages of the previous input are reused rather than freed.
        Check(::ftruncate(fd_, static_cast<off_t>(size)) == 0);
    }
    void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }

    const std::string& Path() const { return path_; }

    // Makes path a symbolic link to this file, for readers that join a folder and a file name.
    void LinkAs(const std::string& path) const
    {
        ::unlink(path.c_str());
        Check(::symlink(path_.c_str(), path.c_str()) == 0);
    }

private:
    int fd_;
    std::string path_;
};
