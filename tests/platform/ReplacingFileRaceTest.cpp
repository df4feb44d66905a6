// Saves raced by another local account: a process of uid 65534 watching the save's folder or
// swapping its name in a shared sticky folder while this user saves, thousands of times.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ReplacingFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/RacePause.h"
#include "tests/support/SharedCount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::ReplacingFile;
using testsupport::OtherAccount;
using testsupport::FileBytes;
using testsupport::RacePause;
using testsupport::SharedCount;
using testsupport::TempFolder;

constexpr uid_t kAttacker = testsupport::kOtherUser;

bool Save(const fs::path& path, const std::string& bytes)
{
    ReplacingFile file;
    return file.Open(path.string()) && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// A folder others may look into, with a shared sticky folder in it. In memory: thousands of
// saves each wait for the disk otherwise.
class RaceFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string need = OtherAccount::Unavailable(); !need.empty())
            GTEST_SKIP() << "another account races the save: " << need;
        if (memory_.Mounted()) {
            base_ = memory_.Folder();
        } else {
            std::string pattern = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
                                  "pelagor-race-XXXXXX";
            ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
            base_ = pattern;
            made_ = base_;
        }
        ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
        shared_ = testsupport::MakeSharedFolder(base_, "tmp");
    }

    // Waits until the racer says it is running, so no save goes unraced.
    static void AwaitReady(int readEnd)
    {
        char ready = 0;
        ASSERT_EQ(::read(readEnd, &ready, 1), 1);
        ::close(readEnd);
    }

    void TearDown() override
    {
        std::error_code ignored;
        if (!made_.empty())
            fs::remove_all(made_, ignored);
    }

    // Root mounts a file system of its own; any user has the shared one in memory, if any.
    testsupport::SmallTmpfs memory_{size_t{64} << 20};
    fs::path made_;
    fs::path base_;
    fs::path shared_;
};

// Another user watching the folder opens each temporary file as it appears: the temporary is
// the user's alone until it is whole, whatever the umask.
TEST_F(RaceFolders, NoOtherUserOpensTheTemporaryFile)
{
    struct Case {
        const char* label;
        mode_t umask;
        int access;
    };
    for (const Case& c : {Case{"reading, umask 022", 022, O_RDONLY}, Case{"writing, umask 000", 0, O_RDWR}}) {
        SCOPED_TRACE(c.label);
        const ScopedUmask mask(c.umask);
        const fs::path folder = base_ / "saves";
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        const fs::path target = folder / "private.pld";
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);

        SharedCount opened;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t watcher = OtherAccount(kAttacker).Start([&] {
            return testsupport::WatchFolder(folder, IN_CREATE, ready[1], [&](const fs::path& name) {
                const int fd = ::open(name.c_str(), c.access | O_NONBLOCK);
                if (fd >= 0) {
                    ++*opened;
                    ::close(fd);
                }
            });
        });
        ASSERT_GT(watcher, 0);
        ::close(ready[1]);
        AwaitReady(ready[0]);
        const std::string bytes(4096, 'n');
        constexpr int kSaves = 5000;
        int saved = 0;
        for (int i = 0; i < kSaves; ++i)
            saved += Save(target, bytes) ? 1 : 0;
        OtherAccount::Stop(watcher);
        EXPECT_EQ(saved, kSaves);
        EXPECT_EQ((*opened).load(), 0) << "temporaries the other user opened, of " << kSaves << " saves";
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(FileBytes(target), bytes);
        fs::remove_all(folder);
    }
}

// Another user flips the save's name in a shared sticky folder between a FIFO (refused when
// checked) and a link to the user's private file: the private file is never written.
TEST_F(RaceFolders, ANameSwappedAfterTheCheckIsNeverWrittenThrough)
{
    const std::string privateBytes = "the user's private notes\n";
    const fs::path home = base_ / "home";
    fs::create_directory(home);
    const fs::path victim = home / "private.txt";
    std::ofstream(victim) << privateBytes;
    const fs::path name = shared_ / "run.pld";

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t swapper = OtherAccount(kAttacker).Start([&] {
        const fs::path fifo = shared_ / ".fifo";
        const fs::path link = shared_ / ".link";
        (void)!::write(ready[1], "r", 1);
        // A file of the user's that a save put at the name stays there until the user removes it.
        unsigned seed = 1;
        while (true) {
            RacePause(seed);
            ::mkfifo(fifo.c_str(), 0666);
            ::rename(fifo.c_str(), name.c_str());
            ::symlink(victim.c_str(), link.c_str());
            ::rename(link.c_str(), name.c_str());
        }
        return 0;
    });
    ASSERT_GT(swapper, 0);
    ::close(ready[1]);
    AwaitReady(ready[0]);
    constexpr int kSaves = 20000;
    int redirected = 0;
    for (int i = 0; i < kSaves; ++i) {
        if (Save(name, "capture data") && FileBytes(victim) != privateBytes) {
            ++redirected;
            std::ofstream(victim, std::ios::trunc) << privateBytes;
        }
        struct stat landed {};
        if (::lstat(name.c_str(), &landed) == 0 && landed.st_uid == ::geteuid())
            ::unlink(name.c_str());
    }
    OtherAccount::Stop(swapper);
    EXPECT_EQ(redirected, 0) << "of " << kSaves << " saves wrote the private file";
    EXPECT_EQ(FileBytes(victim), privateBytes);
}

// Another user plants a link to a file of theirs, mode 0777, at the name of a new save and
// takes it away again: the new file is the user's and has a new file's mode.
TEST_F(RaceFolders, ANewSaveNeverTakesAPlantedLinksModeOrOwner)
{
    const ScopedUmask mask(022);
    const fs::path theirs = shared_ / "theirs.pld";
    const fs::path name = shared_ / "new.pld";
    ASSERT_EQ(OtherAccount(kAttacker).Run([&] {
        const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0777);
        return fd >= 0 && ::fchmod(fd, 0777) == 0 && ::close(fd) == 0 ? 0 : 1;
    }),
              0);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t planter = OtherAccount(kAttacker).Start([&] {
        (void)!::write(ready[1], "r", 1);
        unsigned seed = 1;
        while (true) {
            RacePause(seed);
            ::symlink(theirs.c_str(), name.c_str());
            ::unlink(name.c_str());
        }
        return 0;
    });
    ASSERT_GT(planter, 0);
    ::close(ready[1]);
    AwaitReady(ready[0]);
    int lent = 0;
    int saved = 0;
    for (int i = 0; i < 20000; ++i) {
        ::unlink(name.c_str());
        if (!Save(name, "capture data"))
            continue;
        ++saved;
        struct stat made {};
        if (::lstat(name.c_str(), &made) == 0 && S_ISREG(made.st_mode) &&
            ((made.st_mode & 07777) != 0644 || made.st_uid != ::geteuid()))
            ++lent;
    }
    OtherAccount::Stop(planter);
    EXPECT_GT(saved, 0);
    EXPECT_EQ(lent, 0) << "of " << saved << " new saves took the planted file's mode or owner";
    struct stat planted {};
    ASSERT_EQ(::stat(theirs.c_str(), &planted), 0);
    EXPECT_EQ(planted.st_size, 0) << "the other user's file was written";
}

// Where nothing can take the file's place but the user may write the file itself, it is
// written in place, through no link, and no temporary stays; a read-only file stays refused.
// Root is bound by no permission: it saves as an ordinary account (no entry in the user list
// is needed); any other user saves as themselves, and other accounts' processes make the
// shared folder and the other user's file.
class InPlaceSaves : public ::testing::Test {
protected:
    static constexpr uid_t kOrdinary = 4242;
    static constexpr uid_t kOwner = 4243;  // another user's file
    static constexpr uid_t kThird = 4244;  // a shared folder's owner, where root is not at hand

    struct Case {
        const char* label;
        mode_t folderMode;
        bool sharedFolder; // a third's (root's), else the saver's
        mode_t fileMode;
        bool othersFile; // kOwner's, else the saver's
        bool saved;
        const char* reason; // of the refusal
    };

    static bool Root() { return ::geteuid() == 0; }
    static uid_t Saver() { return Root() ? kOrdinary : ::geteuid(); }

    static int SaveAs(const std::function<int()>& save) { return Root() ? OtherAccount(kOrdinary).Run(save) : save(); }

    // The folder and its file, owned as the case says.
    void Make(const Case& c, const fs::path& folder, const fs::path& target, const std::string& old)
    {
        const bool byAccounts = !Root() && (c.sharedFolder || c.othersFile);
        if (byAccounts && c.sharedFolder) {
            ASSERT_EQ(::chmod(folder.parent_path().c_str(), 0777), 0);
            ASSERT_TRUE(OtherAccount(kThird).Act([&] {
                return ::mkdir(folder.c_str(), 0700) == 0 && ::chmod(folder.c_str(), 01777) == 0;
            }));
        } else {
            fs::create_directory(folder);
        }
        auto write = [&] {
            std::ofstream(target) << old;
            return ::chmod(target.c_str(), c.fileMode) == 0;
        };
        if (byAccounts && c.othersFile) {
            ASSERT_TRUE(OtherAccount(kOwner).Act(write));
        } else {
            ASSERT_TRUE(write());
        }
        if (Root()) {
            const uid_t owner = c.othersFile ? kOwner : Saver();
            ASSERT_EQ(::chown(target.c_str(), owner, owner), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.sharedFolder ? 0 : Saver(), c.sharedFolder ? 0 : Saver()), 0);
        }
        if (!byAccounts || !c.sharedFolder) {
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        }
    }

    // Only the accounts may remove what they made in a sticky folder of theirs.
    static void Remove(const Case& c, const fs::path& folder, const fs::path& target)
    {
        if (Root() || !(c.sharedFolder || c.othersFile)) {
            ::chmod(folder.c_str(), 0755);
            return;
        }
        if (c.othersFile)
            OtherAccount(kOwner).Act([&] { return ::unlink(target.c_str()) == 0; });
        if (c.sharedFolder)
            OtherAccount(kThird).Act([&] { return ::rmdir(folder.c_str()) == 0; });
    }

    void Run(const std::vector<Case>& cases)
    {
        ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const fs::path place = root_.Path() / std::to_string(++n);
            fs::create_directory(place);
            const fs::path folder = place / "folder";
            const fs::path target = folder / "set.prs";
            const std::string old = "old register set, longer than the new one\n";
            Make(c, folder, target, old);
            if (HasFatalFailure())
                return;
            struct stat before {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);
            EXPECT_EQ(before.st_uid == Saver(), !c.othersFile);

            const int result = SaveAs([&] {
                ReplacingFile file;
                const bool saved = file.Open(target.string()) && file.Write("new set\n", 8) && file.Commit();
                const auto expected = c.saved ? ReplacingFile::Failure::None : ReplacingFile::Failure::Open;
                if (saved != c.saved || file.GetFailure() != expected || (!saved && file.Reason() != c.reason)) {
                    std::fprintf(stderr, "%s: saved %d, failure %d, %s\n", c.label, saved,
                                 static_cast<int>(file.GetFailure()), file.Reason().c_str());
                    return 1;
                }
                return 0;
            });
            EXPECT_EQ(result, 0);
            EXPECT_EQ(FileBytes(target), c.saved ? "new set\n" : old);
            struct stat after {};
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode & 07777, c.fileMode);
            std::set<std::string> names;
            for (const fs::directory_entry& e : fs::directory_iterator(folder))
                names.insert(e.path().filename().string());
            EXPECT_EQ(names, std::set<std::string>{"set.prs"}) << "a temporary file stayed";
            Remove(c, folder, target);
        }
    }

    TempFolder root_;
};

TEST_F(InPlaceSaves, TheUsersFileInAReadOnlyFolder)
{
    Run({
        {"a writable file", 0555, false, 0644, false, true, ""},
        {"a read-only file in a folder the user may write", 0755, false, 0444, false, false, "Permission denied"},
    });
}

TEST_F(InPlaceSaves, AnotherUsersFileInASharedStickyFolder)
{
    if (const std::string need = OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's file in a sticky folder of a third: " << need;
    Run({
        {"a writable file", 01777, true, 0666, true, true, ""},
        {"a read-only file", 01777, true, 0644, true, false, "Permission denied"},
    });
}

} // namespace
