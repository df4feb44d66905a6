// An ordinary user's saves attacked by another local account in the folders they share: a
// set-id file left where the user saves, a folder swapped for a link to the user's private
// folder while the user saves into it, temporary names planted ahead of the save. Root makes
// up the accounts (no entry in the user list is needed); the folders live in a file system of
// their own in memory, so that thousands of saves do not wait for the disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/ReplacingFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/RacePause.h"
#include "tests/support/SharedCount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/SmallTmpfs.h"

namespace {

namespace fs = std::filesystem;
using platform::ReplacingFile;
using testsupport::FileBytes;
using testsupport::OtherAccount;
using testsupport::SharedCount;

constexpr uid_t kSaver = 4242;
constexpr uid_t kOther = 4243;
constexpr gid_t kTeam = 4250;

// The save as the product makes it; a failure says why on stderr.
bool Save(const fs::path& path, const std::string& bytes)
{
    ReplacingFile file;
    if (file.Open(path.string()) && file.Write(bytes.data(), bytes.size()) && file.Commit())
        return true;
    std::fprintf(stderr, "save of %s: failure %d, %s\n", path.c_str(), static_cast<int>(file.GetFailure()),
                 file.Reason().c_str());
    return false;
}

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// Waits until a racer says it is running, so that no save goes unraced.
void AwaitReady(int ready[2])
{
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
}

class AttackedSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "accounts of chosen ids attack an ordinary user's saves: needs root";
        ASSERT_TRUE(memory_.Mounted()) << "a tmpfs of its own";
        base_ = memory_.Folder();
        ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
        shared_ = testsupport::MakeSharedFolder(base_, "tmp");
    }

    testsupport::SmallTmpfs memory_{size_t{64} << 20};
    fs::path base_;
    fs::path shared_;
};

// Another user leaves a set-id file, open to all, where the user saves a filter: the save
// writes into it, it stays the other user's and loses its set-id bits, and no file of the
// user's with set-id bits or open to others' writes appears there, not even for a moment
// (the other user watches every file made or changed in the folder).
TEST_F(AttackedSaves, AnotherUsersSetIdFileNeverBecomesTheUsers)
{
    struct Case {
        const char* label;
        mode_t mode;
        gid_t group; // the folder's, and both accounts' where not 0
    };
    int n = 0;
    for (const Case& c : {Case{"a folder all may write to", 0777, 0}, Case{"a team folder", 02770, kTeam},
                          Case{"a shared sticky folder", 01777, 0}}) {
        SCOPED_TRACE(c.label);
        const fs::path folder = base_ / ("folder" + std::to_string(++n));
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        const OtherAccount saver(kSaver, c.group != 0 ? c.group : kSaver);
        const OtherAccount other(kOther, c.group != 0 ? c.group : kOther);
        const fs::path file = folder / "filter.pfl";
        ASSERT_TRUE(other.Act([&] {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
            return fd >= 0 && ::write(fd, "#!/bin/sh\n", 10) == 10 && ::fchmod(fd, 06777) == 0 && ::close(fd) == 0;
        }));

        SharedCount seen;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t watcher = other.Start([&] {
            constexpr uint32_t kMadeOrChanged = IN_CREATE | IN_ATTRIB | IN_MOVED_TO;
            return testsupport::WatchFolder(folder, kMadeOrChanged, ready[1], [&](const fs::path& name) {
                struct stat entry {};
                if (::lstat(name.c_str(), &entry) == 0 && entry.st_uid == kSaver && (entry.st_mode & 06022) != 0)
                    ++*seen;
            });
        });
        ASSERT_GT(watcher, 0);
        AwaitReady(ready);
        constexpr int kSaves = 300;
        const int saved = saver.Run([&] {
            int count = 0;
            for (int i = 0; i < kSaves; ++i)
                count += Save(file, "the user's filter " + std::to_string(i) + "\n") ? 1 : 0;
            return count == kSaves ? 0 : 1;
        });
        OtherAccount::Stop(watcher);
        EXPECT_EQ(saved, 0) << "every save went through";
        EXPECT_EQ((*seen).load(), 0) << "sightings of a file of the user's with set-id bits or open to others' "
                                        "writes, in "
                                     << kSaves << " saves";
        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, kOther) << "the other user's file stays theirs";
        EXPECT_EQ(after.st_mode & 06000, 0u) << "set-id bits stayed: mode " << std::oct << (after.st_mode & 07777);
        EXPECT_EQ(FileBytes(file), "the user's filter 299\n");
        EXPECT_EQ(Names(folder), std::set<std::string>{"filter.pfl"}) << "a temporary file stayed";
    }
}

// Another user owns a folder in a shared sticky folder that the user saves into, and swaps it
// with a link of theirs to the user's private folder (renameat2, RENAME_EXCHANGE) while the
// user saves, for two seconds: the private file is never written and no temporary is left in
// the private folder.
TEST_F(AttackedSaves, AFolderSwappedForALinkNeverMovesTheSave)
{
    const fs::path home = base_ / "home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), kSaver, kSaver), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    const std::string privateBytes = "the user's private report\n";
    const fs::path report = home / "report.txt";
    std::ofstream(report) << privateBytes;
    ASSERT_EQ(::chown(report.c_str(), kSaver, kSaver), 0);
    const fs::path drop = shared_ / "drop";
    const fs::path decoy = shared_ / ".drop";
    const OtherAccount other(kOther);
    ASSERT_TRUE(other.Act([&] {
        return ::mkdir(drop.c_str(), 0777) == 0 && ::chmod(drop.c_str(), 0777) == 0 &&
               ::symlink(home.c_str(), decoy.c_str()) == 0;
    }));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t swapper = other.Start([&] {
        (void)!::write(ready[1], "r", 1);
        unsigned seed = 1;
        while (true) {
            testsupport::RacePause(seed);
            ::renameat2(AT_FDCWD, drop.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
        }
        return 0;
    });
    ASSERT_GT(swapper, 0);
    AwaitReady(ready);
    SharedCount saves;
    SharedCount saved;
    SharedCount redirected;
    const int result = OtherAccount(kSaver).Run([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end && *saves < 40000) {
            ++*saves;
            ReplacingFile file;
            if (file.Open((drop / "report.txt").string()) && file.Write("capture data", 12) && file.Commit())
                ++*saved;
            if (FileBytes(report) != privateBytes) {
                ++*redirected;
                std::ofstream(report, std::ios::trunc) << privateBytes;
            }
        }
        return 0;
    });
    OtherAccount::Stop(swapper);
    EXPECT_EQ(result, 0);
    EXPECT_GT((*saved).load(), 0);
    EXPECT_EQ((*redirected).load(), 0) << "of " << (*saves).load() << " saves wrote the private file";
    EXPECT_EQ(FileBytes(report), privateBytes);
    const std::set<std::string> left = Names(home);
    EXPECT_EQ(left.size(), 1u) << "files in the private folder, the first " << *left.begin();
    EXPECT_EQ(left.count("report.txt"), 1u);
}

// Another user plants the names a temporary file of the user's process would take, as files
// and as links, in the shared folder the user saves into: the save goes on.
TEST_F(AttackedSaves, PlantedTemporaryNamesNeverBlockASave)
{
    const fs::path name = shared_ / "run.pld";
    int pid[2];
    int go[2];
    ASSERT_EQ(::pipe(pid), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t saver = OtherAccount(kSaver).Start([&] {
        const pid_t self = ::getpid();
        char byte = 0;
        if (::write(pid[1], &self, sizeof self) != sizeof self || ::read(go[0], &byte, 1) != 1)
            return 2;
        return Save(name, "first run") && Save(name, "capture data") ? 0 : 1;
    });
    ASSERT_GT(saver, 0);
    ::close(pid[1]);
    ::close(go[0]);
    pid_t saverPid = 0;
    ASSERT_EQ(::read(pid[0], &saverPid, sizeof saverPid), static_cast<ssize_t>(sizeof saverPid));
    ::close(pid[0]);
    constexpr int kPlanted = 1000;
    const bool planted = OtherAccount(kOther).Act([&] {
        for (int n = 0; n < kPlanted; ++n) {
            const fs::path plant = shared_ / (".run.pld.tmp-" + std::to_string(saverPid) + "-" + std::to_string(n));
            const bool made = n % 2 == 0 ? ::close(::open(plant.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)) == 0
                                         : ::symlink("/nowhere", plant.c_str()) == 0;
            if (!made)
                return false;
        }
        return true;
    });
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    EXPECT_TRUE(planted);
    EXPECT_EQ(OtherAccount::Wait(saver), 0) << "a save failed";
    EXPECT_EQ(FileBytes(name), "capture data");
    EXPECT_EQ(Names(shared_).size(), static_cast<size_t>(kPlanted) + 1) << "a temporary stayed or a plant went";
}

} // namespace
