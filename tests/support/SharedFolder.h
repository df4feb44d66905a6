#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/OtherAccount.h"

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

// A link at path to target, planted as another user would. Root gives it to kOtherUser; else
// another account's process makes it, through a descriptor of its folder, so that folders only
// this user may pass do not stop it. false when it could not be planted: see
// OtherAccount::Unavailable for what that needs.
inline bool PlantLinkAsOtherUser(const std::filesystem::path& path, const std::filesystem::path& target)
{
    if (::geteuid() == 0) {
        std::filesystem::create_symlink(target, path);
        return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
    }
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool planted =
        OtherAccount(kOtherUser).Act([&] { return ::symlinkat(target.c_str(), folder, path.filename().c_str()) == 0; });
    ::close(folder);
    return planted;
}

} // namespace testsupport
