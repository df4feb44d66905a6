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
#include "tests/support/SharedFolder.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

TEST(ReplacingFile, FollowsLinksInSharedFoldersOnlyWhereTheKernelWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link as another user";
    TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    const fs::path victim = folder.Write("home/notes.txt", "the victim's notes\n");
    const fs::path victimFolder = folder.Path() / "home";
    const fs::path shared = testsupport::MakeSharedFolder(folder.Path(), "tmp");
    const fs::path theirs = testsupport::MakeSharedFolder(folder.Path(), "theirs");
    ASSERT_EQ(::chown(theirs.c_str(), testsupport::kOtherUser, testsupport::kOtherUser), 0);
    const fs::path ownerOnly = testsupport::MakeSharedFolder(folder.Path(), "sticky-755", 01755);
    const fs::path notSticky = testsupport::MakeSharedFolder(folder.Path(), "open-777", 0777);

    struct Case {
        const char* label;
        std::function<fs::path()> plant; // the path a save is given
        std::string refusal;             // empty: followed to victim
        fs::path target;                 // what is replaced when followed
    };
    const std::vector<Case> cases = {
        {"another user's link in a sticky folder all may write to",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(shared / "run1.pld", victim));
             return shared / "run1.pld";
         },
         Refusal(shared / "run1.pld"), {}},
        {"this user's own link there",
         [&] {
             fs::create_symlink(victim, shared / "mine.pld");
             return shared / "mine.pld";
         },
         "", victim},
        {"the folder owner's link",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(theirs / "run1.pld", victim));
             return theirs / "run1.pld";
         },
         "", victim},
        {"a sticky folder only its owner may write to",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(ownerOnly / "run1.pld", victim));
             return ownerOnly / "run1.pld";
         },
         "", victim},
        {"a folder all may write to that is not sticky",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(notSticky / "run1.pld", victim));
             return notSticky / "run1.pld";
         },
         "", victim},
        {"this user's link leading on to another user's link",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(shared / "hop.pld", victim));
             fs::create_symlink(shared / "hop.pld", folder.Path() / "chain.pld");
             return folder.Path() / "chain.pld";
         },
         Refusal(shared / "hop.pld"), {}},
        {"another user's link to a folder on the way",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(shared / "dir", victimFolder));
             return shared / "dir/notes.txt";
         },
         Refusal(shared / "dir"), {}},
        {"another user's dangling link",
         [&] {
             EXPECT_TRUE(testsupport::PlantLinkAsOtherUser(shared / "dangling.pld", victimFolder / "new.txt"));
             return shared / "dangling.pld";
         },
         Refusal(shared / "dangling.pld"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(victim, std::ios::binary | std::ios::trunc) << "the victim's notes\n";
        const fs::path path = c.plant();
        std::string refusal;
        const std::string target = platform::ResolveLinkTarget(path.string(), &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(target, c.refusal.empty() ? c.target.string() : std::string());

        const std::set<std::string> before = Entries(folder.Path());
        platform::ReplacingFile file;
        const bool written = file.Open(path.string()) && file.Write("capture", 7) && file.Commit();
        EXPECT_EQ(written, c.refusal.empty());
        if (c.refusal.empty()) {
            EXPECT_EQ(Bytes(victim), "capture");
            EXPECT_TRUE(fs::is_symlink(path)) << "the link stays";
        } else {
            EXPECT_EQ(file.GetFailure(), platform::ReplacingFile::Failure::Refused);
            EXPECT_EQ(file.Reason(), c.refusal);
            EXPECT_EQ(Bytes(victim), "the victim's notes\n");
            EXPECT_FALSE(fs::exists(victimFolder / "new.txt"));
        }
        EXPECT_EQ(Entries(folder.Path()), before) << "a file was left or removed";
    }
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
        EXPECT_EQ(Bytes(real), path.string());
        EXPECT_EQ(Entries(folder.Path()),
                  (std::set<std::string>{"data", "data/real.pld", "relative.pld", "dirlink", "twice.pld"}));
    }
    // A link in a loop is not followed for ever.
    fs::create_symlink(folder.Path() / "loop-b", folder.Path() / "loop-a");
    fs::create_symlink(folder.Path() / "loop-a", folder.Path() / "loop-b");
    platform::ReplacingFile file;
    const bool written = file.Open((folder.Path() / "loop-a").string()) && file.Write("x", 1) && file.Commit();
    (void)written; // replacing the link itself is as good as refusing
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "loop-b"));
}

} // namespace
