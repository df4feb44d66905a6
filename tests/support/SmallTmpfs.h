#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// A small file system of its own, in memory, to fill up: a tmpfs of the given size mounted on
// a fresh folder under the temporary folder. Mounting needs root (or the right to mount);
// Mounted() says whether it worked. Unmounted and removed at the end.
class SmallTmpfs {
public:
    explicit SmallTmpfs(size_t bytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelagor-tmpfs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        path_ = pattern;
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty())
            ::rmdir(path_.c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // The mounted folder, with a trailing '/'.
    std::string Folder() const { return path_ + "/"; }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace testsupport
