/*
 * Runs a callable in a forked child that has taken another account's group and user ids, and reaps
 * that child. As root, the child drops its supplementary groups and sets the given gid and uid
 * itself. Without root, the child unshares a user namespace; over two pipes, the parent has
 * newuidmap and newgidmap map one id from this user's /etc/subuid and /etc/subgid ranges, and only
 * then does the child switch to it. Start checks Unavailable first, Wait turns the exit status
 * into the body's result or -1, Run is Start then Wait, and Stop kills and reaps.
 */
#include "tests/support/OtherAccount.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// Exit status meaning the child never became the account; Wait reports it as -1, so a body that
// itself returns 126 also reads as -1.
constexpr int kCouldNotBecome = 126;
constexpr uid_t kInNamespace = 1; // the account's id inside the user namespace

struct Range {
    unsigned long start = 0;
    unsigned long count = 0;
};

// This user's first range in /etc/subuid or /etc/subgid, by name or number.
Range SubordinateRange(const char* file)
{
    // Lines are read as "owner:start:count", and the owner matches either this user's name or its
    // numeric uid; the first matching line wins.
    const uid_t uid = ::getuid();
    const passwd* entry = ::getpwuid(uid);
    const std::string name = entry != nullptr ? entry->pw_name : std::string();
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string owner, start, count;
        // A line with fewer than two colons fails this chain and is skipped; a start or count that
        // is not a number parses as 0.
        if (std::getline(fields, owner, ':') && std::getline(fields, start, ':') && std::getline(fields, count) &&
            (owner == name || owner == std::to_string(uid)))
            return Range{std::strtoul(start.c_str(), nullptr, 10), std::strtoul(count.c_str(), nullptr, 10)};
    }
    // No readable file or no matching line gives count 0, which Unavailable takes to mean there is
    // no range.
    return Range{};
}

std::string Program(const char* name)
{
    // First executable copy among these fixed folders; "" when none is found, so the execl in Map
    // fails and Map returns false.
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Runs newuidmap or newgidmap for child: 0 is this user, kInNamespace one id of the range.
bool Map(const char* program, pid_t child, unsigned long outside, unsigned long subordinate)
{
    const std::string path = Program(program);
    // Two mappings of one id each: namespace id 0 to this user, and kInNamespace to the chosen
    // subordinate id. For example, child 4242, uid 1000 and subordinate 100005 give "4242 0 1000 1
    // 1 100005 1".
    const std::string args[] = {std::to_string(child), "0", std::to_string(outside), "1",
                                std::to_string(kInNamespace), std::to_string(subordinate), "1"};
    const pid_t mapper = ::fork();
    if (mapper == 0) {
        ::execl(path.c_str(), program, args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
                args[4].c_str(), args[5].c_str(), args[6].c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed; _Exit skips the exit handlers and stream flushing the
        // child copied from the test process, and 127 makes Map return false.
        std::_Exit(127);
    }
    int status = 0;
    // True only when the mapper was forked, reaped and exited with status 0.
    return mapper > 0 && ::waitpid(mapper, &status, 0) == mapper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string OtherAccount::Unavailable()
{
    // Root can set any ids directly, so nothing more is needed.
    if (::geteuid() == 0)
        return std::string();
    if (Program("newuidmap").empty() || Program("newgidmap").empty() || SubordinateRange("/etc/subuid").count == 0 ||
        SubordinateRange("/etc/subgid").count == 0)
        return "needs root, or a user namespace with another id: newuidmap and newgidmap (package uidmap) and a "
               "range of ids for this user in /etc/subuid and /etc/subgid (usermod --add-subuids/--add-subgids)";
    return std::string();
}

pid_t OtherAccount::Start(const std::function<int()>& body) const
{
    if (!Unavailable().empty())
        return -1;
    if (::geteuid() == 0) {
        const pid_t child = ::fork();
        // The parent returns the pid at once; Wait or Stop reaps it later.
        if (child != 0)
            return child;
        // Groups first: once the user id is given up, they can no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0 || ::geteuid() != uid_)
            std::_Exit(kCouldNotBecome);
        // An exit status holds one byte, so the result is masked: 256 would come back as 0.
        std::_Exit(body() & 0xFF);
    }
    // Without root: a user namespace in which one id of this user's range stands for the
    // account; different accounts take different ids of it.
    const Range users = SubordinateRange("/etc/subuid");
    const Range groups = SubordinateRange("/etc/subgid");
    int toChild[2];
    int toParent[2];
    // Each failure path closes whatever was already opened before returning -1.
    if (::pipe(toChild) != 0)
        return -1;
    if (::pipe(toParent) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return -1;
    }
    // The child reports its unshare over toParent, then blocks on toChild until the maps are
    // written, because ids inside a fresh user namespace cannot be set before they are mapped.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        ::close(toParent[0]);
        // 'u' tells the parent to write the maps; 'x' makes both sides give up.
        const char unshared = ::unshare(CLONE_NEWUSER) == 0 ? 'u' : 'x';
        char mapped = 0;
        if (::write(toParent[1], &unshared, 1) != 1 || unshared != 'u' || ::read(toChild[0], &mapped, 1) != 1 ||
            mapped != 'm')
            std::_Exit(kCouldNotBecome);
        // Inside the namespace, id kInNamespace now stands for the subordinate id picked by the
        // parent.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kInNamespace) != 0 || ::setuid(kInNamespace) != 0)
            std::_Exit(kCouldNotBecome);
        std::_Exit(body() & 0xFF);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    char unshared = 0;
    // The modulo picks an id inside the range: with start 100000, count 65536 and uid_ 65534, the
    // account becomes 165534. Different uids below count get different ids.
    const bool ready = child > 0 && ::read(toParent[0], &unshared, 1) == 1 && unshared == 'u' &&
                       Map("newuidmap", child, ::getuid(), users.start + uid_ % users.count) &&
                       Map("newgidmap", child, ::getgid(), groups.start + gid_ % groups.count);
    // The child always gets a byte, 'x' if anything failed, so it exits with kCouldNotBecome
    // instead of blocking on its read.
    const char mapped = ready ? 'm' : 'x';
    (void)!::write(toChild[1], &mapped, 1);
    ::close(toChild[1]);
    ::close(toParent[0]);
    // -1 when the fork itself failed.
    return child;
}

int OtherAccount::Wait(pid_t child)
{
    // Passes through the -1 from a failed Start, so Run need not check it.
    if (child < 0)
        return -1;
    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // Death by a signal and a failed switch both count as -1.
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
    // Nothing to end for a failed Start.
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    (void)Wait(child);
}

} // namespace testsupport
