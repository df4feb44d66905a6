#include "tests/support/OtherAccount.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

namespace {

constexpr int kCouldNotBecome = 126;

} // namespace

std::string OtherAccount::Unavailable()
{
    if (::geteuid() == 0)
        return std::string();
    // Without root a user namespace maps only this user's own id; another id takes newuidmap
    // and a range in /etc/subuid, set up by the system's administrator.
    return "needs root (or CAP_SETUID and CAP_SETGID) to run a process as another user id: "
           "run the test as root, e.g. in a container";
}

pid_t OtherAccount::Start(const std::function<int()>& body) const
{
    if (!Unavailable().empty())
        return -1;
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Groups first: once the user id is given up, they can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0 || ::geteuid() != uid_)
        std::_Exit(kCouldNotBecome);
    std::_Exit(body() & 0xFF);
}

int OtherAccount::Wait(pid_t child)
{
    if (child < 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kCouldNotBecome)
        return -1;
    return WEXITSTATUS(status);
}

int OtherAccount::Run(const std::function<int()>& body) const
{
    return Wait(Start(body));
}

void OtherAccount::Stop(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    (void)Wait(child);
}

} // namespace testsupport
