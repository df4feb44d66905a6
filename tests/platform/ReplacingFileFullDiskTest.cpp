// Saves that must write into the file itself, on a disk too full for the new bytes: the new
// content is made whole first and the file's new length reserved before an old byte is
// overwritten, so the save is refused for want of room and the old file stays whole; with room
// it is saved as any other. The user is an ordinary account of root's making, the disk a small
// file system in memory, filled up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ReplacingFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::ReplacingFile;
using testsupport::FileBytes;
using testsupport::OtherAccount;

constexpr uid_t kSaver = 4242;
constexpr uid_t kOther = 4243;
constexpr off_t kPage = 4096; // what a tmpfs counts its room in

class FullDiskSaves : public ::testing::Test {
protected:
    struct Case {
        const char* label;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
        size_t oldBytes;
        size_t newBytes;
        off_t freePages; // left once the disk is filled
        bool sparse = false; // the old file's middle a hole, which takes room once written
    };

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "an ordinary account saves on a small tmpfs filled up: needs root";
        ASSERT_TRUE(disk_.Mounted()) << "a tmpfs of its own";
        base_ = disk_.Folder();
        ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
        // The user's own temporary folder, on another disk with room.
        ASSERT_EQ(::chmod(elsewhere_.Path().c_str(), 0755), 0);
        userTmp_ = elsewhere_.Path() / "tmp";
        fs::create_directory(userTmp_);
        ASSERT_EQ(::chown(userTmp_.c_str(), kSaver, kSaver), 0);
        ASSERT_EQ(::chmod(userTmp_.c_str(), 0700), 0);
    }

    // Fills the disk but for pages pages.
    void Fill(off_t pages)
    {
        const int fd = ::open((base_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> chunk(kPage, 'f');
        off_t size = 0;
        for (ssize_t wrote = 1; wrote > 0;) {
            wrote = ::write(fd, chunk.data(), chunk.size());
            size += wrote > 0 ? wrote : 0;
        }
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(::ftruncate(fd, ((size + kPage - 1) / kPage - pages) * kPage), 0);
        ::close(fd);
    }

    // The save as the user makes it: its failure's errno, 0 when saved, -1 when it could not run.
    int SaveAsUser(const fs::path& target, const std::string& bytes)
    {
        return OtherAccount(kSaver).Run([&] {
            ::setenv("TMPDIR", userTmp_.c_str(), 1);
            ReplacingFile file;
            if (file.Open(target.string()) && file.Write(bytes.data(), bytes.size()) && file.Commit())
                return 0;
            std::fprintf(stderr, "failure %d: %s\n", static_cast<int>(file.GetFailure()), file.Reason().c_str());
            return file.GetFailure() == ReplacingFile::Failure::Write ? file.Error() : 255;
        });
    }

    testsupport::SmallTmpfs disk_{size_t{4} << 20};
    testsupport::TempFolder elsewhere_;
    fs::path base_;
    fs::path userTmp_;
};

TEST_F(FullDiskSaves, ARefusedReservationLeavesTheOldFileWhole)
{
    int n = 0;
    for (const Case& c : {
             // The new bytes wait in the user's temporary folder; the file needs 25 pages more.
             Case{"the user's file in a read-only folder", 0555, kSaver, kSaver, 0644, 200000, 300000, 10},
             // The new bytes take 30 pages beside it, then the file needs 5 pages more.
             Case{"another user's file in a shared sticky folder", 01777, 0, kOther, 0666, 100000, 120000, 32},
             Case{"another user's file in a folder all may write to", 0777, 0, kOther, 0666, 100000, 120000, 32},
             // Shorter than the old file, but its hole needs 23 pages.
             Case{"the user's sparse file in a read-only folder", 0555, kSaver, kSaver, 0644, 200000, 100000, 10, true},
         }) {
        SCOPED_TRACE(c.label);
        const fs::path folder = base_ / ("folder" + std::to_string(++n));
        fs::create_directory(folder);
        const fs::path target = folder / "set.prs";
        std::string old(c.oldBytes, 'o');
        if (c.sparse)
            std::fill(old.begin() + kPage, old.end() - kPage, '\0');
        {
            std::ofstream out(target, std::ios::binary);
            if (c.sparse) {
                out.write(old.data(), kPage);
                out.seekp(static_cast<std::streamoff>(old.size()) - kPage);
                out.write(old.data() + old.size() - kPage, kPage);
            } else {
                out << old;
            }
        }
        ASSERT_EQ(::chown(target.c_str(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        std::string bytes(c.newBytes, 'n');
        bytes.front() = 'N';

        Fill(c.freePages);
        EXPECT_EQ(SaveAsUser(target, bytes), ENOSPC) << "refused for want of room";
        EXPECT_TRUE(FileBytes(target) == old) << "the old file is not whole: " << FileBytes(target).size()
                                              << " bytes, starting with " << FileBytes(target).substr(0, 1);
        EXPECT_TRUE(fs::is_empty(userTmp_));

        fs::remove(base_ / "filler");
        EXPECT_EQ(SaveAsUser(target, bytes), 0);
        EXPECT_TRUE(FileBytes(target) == bytes);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(after.st_uid, c.fileOwner);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a temporary stayed";
        EXPECT_TRUE(fs::is_empty(userTmp_));
    }
}

} // namespace
