#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Another local user, for files that must belong to someone else.
constexpr uid_t kOtherUser = 65534;

// A folder as /tmp is: sticky, and every user may write to it. Made inside parent.
inline std::filesystem::path MakeSharedFolder(const std::filesystem::path& parent, const std::string& name,
                                              mode_t mode = 01777)
{
    const std::filesystem::path folder = parent / name;
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), mode); // not through the umask
    return folder;
}

// A link at path to target, planted as another user would: it belongs to kOtherUser. false
// when this process may not give a file away (only root may).
inline bool PlantLinkAsOtherUser(const std::filesystem::path& path, const std::filesystem::path& target)
{
    if (::geteuid() != 0)
        return false;
    std::filesystem::create_symlink(target, path);
    return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

} // namespace testsupport
