// Replacing a file through a link: followed as the kernel follows links in shared folders, so
// that a link another user planted in a sticky folder such as /tmp never leads a save onto one
// of this user's files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileReplace.h"
#include "platform/ReplacingFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileBytes;
using testsupport::TempFolder;

// Every entry below folder, links not followed.
std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        names.insert(e.path().lexically_relative(folder).string());
    return names;
}

std::string Refusal(const fs::path& link)
{
    return link.string() + " is another user's link in a shared folder: it is not followed";
}

// The folders of the link cases: a private home with the victim's file, and shared folders.
class LinkedSaves : public ::testing::Test {
protected:
    struct Case {
        const char* label;
        std::function<fs::path()> plant; // the path a save is given
        std::string refusal;             // empty: followed to victim
        fs::path target;                 // what is replaced when followed
    };

    void SetUp() override
    {
        ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
        victim_ = folder_.Write("home/notes.txt", "the victim's notes\n");
        victimFolder_ = folder_.Path() / "home";
        shared_ = testsupport::MakeSharedFolder(folder_.Path(), "tmp");
        theirs_ = testsupport::MakeSharedFolder(folder_.Path(), "theirs");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(theirs_.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
        }
        ownerOnly_ = testsupport::MakeSharedFolder(folder_.Path(), "sticky-755", 01755);
        notSticky_ = testsupport::MakeSharedFolder(folder_.Path(), "open-777", 0777);
    }

    // Another user's link where this process may give one away (root); else this user's, for
    // the cases where whose link it is does not matter.
    static void PlantLink(const fs::path& path, const fs::path& target)
    {
        if (::geteuid() == 0)
            EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(path, target));
        else
            fs::create_symlink(target, path);
    }

    // Another user's link: given away by root, or made by an id of a user namespace.
    static void PlantOthersLink(const fs::path& path, const fs::path& target)
    {
        EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(path, target));
    }

    void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            std::ofstream(victim_, std::ios::binary | std::ios::trunc) << "the victim's notes\n";
            const fs::path path = c.plant();
            std::string refusal;
            const std::string target = platform::ResolveLinkTarget(path.string(), &refusal);
            EXPECT_EQ(refusal, c.refusal);
            EXPECT_EQ(target, c.refusal.empty() ? c.target.string() : std::string());

            const std::set<std::string> before = Entries(folder_.Path());
            platform::ReplacingFile file;
            const bool written = file.Open(path.string()) && file.Write("capture", 7) && file.Commit();
            EXPECT_EQ(written, c.refusal.empty());
            if (c.refusal.empty()) {
                EXPECT_EQ(FileBytes(victim_), "capture");
                EXPECT_TRUE(fs::is_symlink(path)) << "the link stays";
            } else {
                EXPECT_EQ(file.GetFailure(), platform::ReplacingFile::Failure::Refused);
                EXPECT_EQ(file.Reason(), c.refusal);
                EXPECT_EQ(FileBytes(victim_), "the victim's notes\n");
                EXPECT_FALSE(fs::exists(victimFolder_ / "new.txt"));
            }
            EXPECT_EQ(Entries(folder_.Path()), before) << "a file was left or removed";
        }
    }

    TempFolder folder_;
    fs::path victim_;
    fs::path victimFolder_;
    fs::path shared_;
    fs::path theirs_;
    fs::path ownerOnly_;
    fs::path notSticky_;
};

// Links that are followed whoever made them: run by any user.
TEST_F(LinkedSaves, FollowsLinksWhereTheKernelWould)
{
    Run({
        {"this user's own link in a shared sticky folder",
         [&] {
             fs::create_symlink(victim_, shared_ / "mine.pld");
             return shared_ / "mine.pld";
         },
         "", victim_},
        {"the folder owner's link",
         [&] {
             PlantLink(theirs_ / "run1.pld", victim_);
             return theirs_ / "run1.pld";
         },
         "", victim_},
        {"a sticky folder only its owner may write to",
         [&] {
             PlantLink(ownerOnly_ / "run1.pld", victim_);
             return ownerOnly_ / "run1.pld";
         },
         "", victim_},
        {"a folder all may write to that is not sticky",
         [&] {
             PlantLink(notSticky_ / "run1.pld", victim_);
             return notSticky_ / "run1.pld";
         },
         "", victim_},
    });
}

// Links that must belong to another user: root gives one away, or another account's process
// makes it.
TEST_F(LinkedSaves, RefusesAnotherUsersLinkInASharedFolder)
{
    if (const std::string need = testsupport::OtherAccount::Unavailable(); !need.empty())
        GTEST_SKIP() << "another user's links: " << need
                     << "; the links any user makes are in FollowsLinksWhereTheKernelWould";
    Run({
        {"another user's link in a sticky folder all may write to",
         [&] {
             PlantOthersLink(shared_ / "run1.pld", victim_);
             return shared_ / "run1.pld";
         },
         Refusal(shared_ / "run1.pld"), {}},
        {"this user's link leading on to another user's link",
         [&] {
             PlantOthersLink(shared_ / "hop.pld", victim_);
             fs::create_symlink(shared_ / "hop.pld", folder_.Path() / "chain.pld");
             return folder_.Path() / "chain.pld";
         },
         Refusal(shared_ / "hop.pld"), {}},
        {"another user's link to a folder on the way",
         [&] {
             PlantOthersLink(shared_ / "dir", victimFolder_);
             return shared_ / "dir/notes.txt";
         },
         Refusal(shared_ / "dir"), {}},
        {"another user's dangling link",
         [&] {
             PlantOthersLink(shared_ / "dangling.pld", victimFolder_ / "new.txt");
             return shared_ / "dangling.pld";
         },
         Refusal(shared_ / "dangling.pld"), {}},
    });
}

// Links a user made for themselves work as they did, wherever they point.
TEST(ReplacingFile, OwnLinksAreWrittenThrough)
{
    TempFolder folder;
    const fs::path real = folder.Write("data/real.pld", "old");
    fs::create_symlink("data/real.pld", folder.Path() / "relative.pld");
    fs::create_symlink(folder.Path() / "data", folder.Path() / "dirlink");
    fs::create_symlink(folder.Path() / "relative.pld", folder.Path() / "twice.pld");
    for (const fs::path& path : {folder.Path() / "relative.pld", folder.Path() / "dirlink/real.pld",
                                 folder.Path() / "twice.pld", folder.Path() / "dirlink/../data/./real.pld"}) {
        SCOPED_TRACE(path);
        platform::ReplacingFile file;
        ASSERT_TRUE(file.Open(path.string()) && file.Write(path.c_str(), path.string().size()) && file.Commit())
            << file.Reason();
        EXPECT_EQ(FileBytes(real), path.string());
        EXPECT_EQ(Entries(folder.Path()),
                  (std::set<std::string>{"data", "data/real.pld", "relative.pld", "dirlink", "twice.pld"}));
    }
    // A link in a loop is not followed for ever.
    fs::create_symlink(folder.Path() / "loop-b", folder.Path() / "loop-a");
    fs::create_symlink(folder.Path() / "loop-a", folder.Path() / "loop-b");
    platform::ReplacingFile file;
    const bool written = file.Open((folder.Path() / "loop-a").string()) && file.Write("x", 1) && file.Commit();
    // The link itself is replaced, as a dangling one is; its partner stays.
    EXPECT_TRUE(written) << file.Reason();
    EXPECT_FALSE(fs::is_symlink(folder.Path() / "loop-a"));
    EXPECT_EQ(FileBytes(folder.Path() / "loop-a"), "x");
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "loop-b"));
}

} // namespace
