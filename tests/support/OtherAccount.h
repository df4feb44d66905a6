#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace testsupport {

// Another local account's process, as an attacker or a second user runs it: a forked child
// that takes the account's user and group ids (no entry in the user list is needed) and runs a
// callable, its exit status being the callable's result. Without root the child takes an id of
// this user's subordinate range instead (a user namespace mapped by newuidmap): the kernel
// treats it as another user all the same, though its number is not the one asked for.
class OtherAccount {
public:
    explicit OtherAccount(uid_t uid) : OtherAccount(uid, static_cast<gid_t>(uid)) {}
    OtherAccount(uid_t uid, gid_t gid) : uid_(uid), gid_(gid) {}

    // "" when this process may act as another account; else what that needs, for a skip message.
    static std::string Unavailable();

    // Runs body as the account and waits: its result (0 to 255), or -1 when the child could not
    // become the account or died of a signal.
    int Run(const std::function<int()>& body) const;
    // Runs act as the account and waits: true when it ran there and returned true.
    bool Act(const std::function<bool()>& act) const
    {
        return Run([&] { return act() ? 0 : 1; }) == 0;
    }
    // Starts body as the account without waiting: the child's pid, or -1.
    pid_t Start(const std::function<int()>& body) const;
    // Ends a started child (a racer that loops for ever) and reaps it.
    static void Stop(pid_t child);
    // Waits for a started child: as Run.
    static int Wait(pid_t child);

    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    uid_t uid_;
    gid_t gid_;
};

} // namespace testsupport
