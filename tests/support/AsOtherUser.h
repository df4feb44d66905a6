#pragma once

#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// While one lives, what this thread makes belongs to user and group 65534 (nobody), as if
// another user had made it, and this thread has that user's file access. Only root can take
// another user's file access: Active() says whether it did.
class AsOtherUser {
public:
    static constexpr uid_t kNobody = 65534;

    AsOtherUser()
    {
        if (::geteuid() != 0)
            return;
        previousGroup_ = static_cast<gid_t>(::setfsgid(kNobody));
        previousUser_ = static_cast<uid_t>(::setfsuid(kNobody));
        active_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == kNobody;
    }
    ~AsOtherUser()
    {
        if (::geteuid() != 0)
            return;
        ::setfsuid(previousUser_);
        ::setfsgid(previousGroup_);
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

    bool Active() const { return active_; }

private:
    bool active_ = false;
    uid_t previousUser_ = 0;
    gid_t previousGroup_ = 0;
};

} // namespace testsupport
