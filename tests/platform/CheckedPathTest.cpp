// The walk a save (and a read) goes by: the folder it ends in, held open, the name in it, and
// what stops it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/CheckedPath.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::CheckedPath;

// A fresh temporary tree for each test: data/real.pld, a relative link to it, a link to the data
// folder, a dangling link, and two links that point at each other.
class Walks : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.Write("data/real.pld", "real");
        // The target is relative, so it resolves against root, the folder that holds the link, and
        // not against the process's current folder.
        fs::create_symlink("data/real.pld", root() / "rel");
        fs::create_symlink(root() / "data", root() / "dirlink");
        fs::create_symlink(root() / "data/none.pld", root() / "dangling");
        // loop-a is made to point at loop-b before loop-b exists; the next line then closes the
        // loop.
        fs::create_symlink(root() / "loop-b", root() / "loop-a");
        fs::create_symlink(root() / "loop-a", root() / "loop-b");
    }

    const fs::path& root() const { return folder_.Path(); }

    testsupport::TempFolder folder_;
};

TEST_F(Walks, EndInTheFolderThatHoldsTheFile)
{
    // error is the errno Walk should report; followedLink marks a last name that was a link, and
    // linkItself marks a walk that ends on the link itself rather than on its target.
    struct Case {
        const char* label;
        std::string path;
        int error;          // 0: found
        std::string text;   // where found
        bool followedLink;  // the last name was a link
        bool linkItself;
    };
    const std::string r = root().string();
    for (const Case& c : {
             Case{"a file", r + "/data/real.pld", 0, r + "/data/real.pld", false, false},
             Case{"a new file", r + "/data/new.pld", 0, r + "/data/new.pld", false, false},
             Case{"through a folder's link", r + "/dirlink/real.pld", 0, r + "/data/real.pld", false, false},
             Case{"a relative link to the file", r + "/rel", 0, r + "/data/real.pld", true, false},
             Case{"up from a linked folder", r + "/dirlink/../data/./real.pld", 0, r + "/data/real.pld", false, false},
             Case{"a dangling link stands for itself", r + "/dangling", 0, r + "/dangling", true, true},
             Case{"a loop of links stands for itself", r + "/loop-a", 0, r + "/loop-a", true, true},
             Case{"a file where a folder belongs", r + "/data/real.pld/x", ENOTDIR, "", false, false},
             Case{"a missing folder", r + "/missing/x.pld", ENOENT, "", false, false},
             Case{"the root", "/", EISDIR, "", false, false},
             Case{"a folder itself", r + "/data/.", EISDIR, "", false, false},
         }) {
        SCOPED_TRACE(c.label);
        CheckedPath walked;
        // Walk returns true exactly when error is 0.
        EXPECT_EQ(walked.Walk(c.path), c.error == 0);
        EXPECT_EQ(walked.Error(), c.error);
        // None of these paths is refused by policy, so Refusal stays empty even when Walk fails.
        EXPECT_EQ(walked.Refusal(), "");
        if (c.error != 0)
            continue;
        EXPECT_EQ(walked.Text(), c.text);
        EXPECT_EQ(walked.FollowedLink(), c.followedLink);
        EXPECT_EQ(walked.IsLinkItself(), c.linkItself);
        struct stat held {};
        struct stat named {};
        // Equal inode numbers show that the held descriptor is the parent folder of the expected
        // path, for example the data folder for the case through dirlink.
        ASSERT_EQ(::fstat(walked.Folder(), &held), 0);
        ASSERT_EQ(::stat(fs::path(c.text).parent_path().c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino);
        // Name is the last part of the expected path, so a folder's link resolves into data while
        // a dangling link keeps its own name.
        EXPECT_EQ(walked.Name(), fs::path(c.text).filename().string());
    }
}

// A relative path starts where the process is; the folder held stays the one walked to even
// when its name is given to another folder afterwards.
TEST_F(Walks, HoldTheFolderWalkedTo)
{
    const fs::path was = fs::current_path();
    // The current folder is shared by the whole process, so it is put back right after the walk,
    // before any assertion can return early.
    fs::current_path(root());
    CheckedPath walked;
    const bool found = walked.Walk("dirlink/real.pld");
    fs::current_path(was);
    ASSERT_TRUE(found) << walked.Error();
    // The relative path through dirlink ends at the absolute path of the real folder.
    EXPECT_EQ(walked.Text(), (root() / "data/real.pld").string());

    // After the rename a new folder takes the old name, yet the held descriptor still matches the
    // folder now called moved.
    fs::rename(root() / "data", root() / "moved");
    fs::create_directory(root() / "data");
    struct stat held {};
    struct stat moved {};
    ASSERT_EQ(::fstat(walked.Folder(), &held), 0);
    ASSERT_EQ(::stat((root() / "moved").c_str(), &moved), 0);
    EXPECT_EQ(held.st_ino, moved.st_ino);
}

} // namespace
