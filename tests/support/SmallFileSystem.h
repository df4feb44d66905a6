#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace testsupport {

// Runs check in a child process on a file system of bytes (a tmpfs) mounted at mountPoint, an
// empty folder, in a mount namespace of the child's own: nothing stays mounted, whatever
// happens to the child. 1 when check passed, 0 when it failed (it reports on stderr), -1 when
// no file system could be mounted here (not root, no namespaces).
inline int OnSmallFileSystem(const std::string& mountPoint, size_t bytes, const std::function<bool()>& check)
{
    constexpr int kNoMount = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string options = "size=" + std::to_string(bytes);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            std::_Exit(kNoMount);
        std::_Exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 0;
    if (WEXITSTATUS(status) == kNoMount)
        return -1;
    return WEXITSTATUS(status) == 0 ? 1 : 0;
}

} // namespace testsupport
