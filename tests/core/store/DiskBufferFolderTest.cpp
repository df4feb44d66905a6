// The buffer's folder and file against what another user of a shared temporary folder can
// put there: folders and links of their own, stale files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/DiskBufferHandler.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/support/AsOtherUser.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AsOtherUser;
using testsupport::TempFolder;

constexpr uint16_t kHeader = 16;
constexpr uint16_t kLength = kHeader + 80 + 64;
constexpr const char* kVictimText = "notes of the user whose buffer it is\n";

// A folder every user may write to, where only an entry's owner may remove it, as /tmp.
class SharedFolder {
public:
    SharedFolder() { fs::permissions(folder_.Path(), fs::perms::all | fs::perms::sticky_bit); }
    std::string Path() const { return folder_.Path().string(); }
    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    TempFolder folder_;
};

std::unique_ptr<DiskBufferHandler> Handler(const std::string& file, const std::string& ownFolder)
{
    auto handler = std::make_unique<DiskBufferHandler>();
    handler->SetFileName(file);
    handler->SetOwnFolder(ownFolder);
    handler->SetRecordLayout(kLength, kHeader);
    return handler;
}

std::string BufferName()
{
    return "capdb" + std::to_string(getpid());
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// ---------------------------------------------------------------- this user's own folder

enum class Planted { Nothing, OwnFolder, OpenToOthers, OpenToGroup, LinkToOwnFolder, File, OtherUsersFolder };

struct FolderCase {
    const char* name;
    Planted planted;
    const char* reason; // nullptr: the folder is taken
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskBufferOwnFolder : public ::testing::TestWithParam<FolderCase> {};

} // namespace

// Without $TMPDIR the buffer lies in a folder of this user's own under the shared /tmp; what
// another user (or a mistake) put there under that name is refused, and no buffer is made
// through it.
TEST_P(DiskBufferOwnFolder, IsMadeOrRefusedWithItsReason)
{
    const FolderCase& c = GetParam();
    SharedFolder shared;
    TempFolder elsewhere; // a folder of this user's, mode 0700
    const std::string own = DiskBufferHandler::OwnFolder(shared.Path());
    ASSERT_EQ(own, shared / ("pelagor-" + std::to_string(geteuid()) + "/"));
    const std::string folder = WithoutSlash(own);
    switch (c.planted) {
    case Planted::Nothing:
        break;
    case Planted::OwnFolder:
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        break;
    case Planted::OpenToOthers:
    case Planted::OpenToGroup:
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.planted == Planted::OpenToOthers ? 0777 : 0770), 0);
        break;
    case Planted::LinkToOwnFolder:
        fs::create_directory_symlink(elsewhere.Path(), folder);
        break;
    case Planted::File:
        std::ofstream(folder) << "a file";
        break;
    case Planted::OtherUsersFolder: {
        AsOtherUser other;
        if (!other.Active())
            GTEST_SKIP() << "only root can make a folder as another user";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        break;
    }
    }

    for (const bool create : {true, false}) {
        SCOPED_TRACE(create ? "Create" : "Open");
        platform::MessageBoxRecorder messages;
        auto handler = Handler(own + BufferName(), own);
        const int result = create ? handler->Create() : handler->Open();
        struct stat info {};
        if (c.reason == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(messages.Texts().empty());
            ASSERT_EQ(lstat(folder.c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            EXPECT_EQ(info.st_uid, geteuid());
            EXPECT_EQ(info.st_mode & 07777, 0700u);
            ASSERT_EQ(lstat((own + BufferName()).c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Not able to use the folder " + folder +
                                                                 " for the temporary buffer: " + c.reason});
            EXPECT_FALSE(fs::exists(elsewhere / BufferName())) << "a buffer made through the link";
            if (c.planted != Planted::File && c.planted != Planted::LinkToOwnFolder) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(own + BufferName())));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, DiskBufferOwnFolder,
    ::testing::Values(FolderCase{"missing", Planted::Nothing, nullptr},
                      FolderCase{"ours", Planted::OwnFolder, nullptr},
                      FolderCase{"others_may_write", Planted::OpenToOthers, "others may write to it."},
                      FolderCase{"group_may_write", Planted::OpenToGroup, "others may write to it."},
                      FolderCase{"link_to_a_folder_of_ours", Planted::LinkToOwnFolder, "it is a link."},
                      FolderCase{"file", Planted::File, "it is not a folder."},
                      FolderCase{"another_users", Planted::OtherUsersFolder, "it belongs to another user."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskBufferOwnFolderName, IsTheUsersOwnInTheSharedFolder)
{
    const std::string expected = "/tmp/pelagor-" + std::to_string(geteuid()) + "/";
    EXPECT_EQ(DiskBufferHandler::OwnFolder("/tmp"), expected);
    EXPECT_EQ(DiskBufferHandler::OwnFolder("/tmp/"), expected);
}

// ---------------------------------------------------------------- entries in a shared folder

namespace {

enum class Entry { LinkToVictim, StaleFile };

struct PlantedCase {
    const char* name;
    Entry entry;
    bool otherUser; // planted by another user, not by this one
    int opened;
    const char* openMessage; // "" for none
    int created;
    const char* createMessage;
};

void PrintTo(const PlantedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskBufferPlantedEntry : public ::testing::TestWithParam<PlantedCase> {};

} // namespace

// With $TMPDIR set to a shared folder, the buffer's name can be taken before the program
// starts. The buffer is never written through a link, nor into another user's file: the victim
// of a planted link keeps its bytes.
TEST_P(DiskBufferPlantedEntry, IsNeverWrittenThrough)
{
    const PlantedCase& c = GetParam();
    SharedFolder shared;
    TempFolder home;
    const std::string victim = home.Write("notes.txt", kVictimText);
    const std::string buffer = shared / BufferName();
    {
        std::unique_ptr<AsOtherUser> other;
        if (c.otherUser) {
            other = std::make_unique<AsOtherUser>();
            if (!other->Active())
                GTEST_SKIP() << "only root can plant a file as another user";
        }
        if (c.entry == Entry::LinkToVictim)
            fs::create_symlink(victim, buffer);
        else
            std::ofstream(buffer) << kVictimText;
    }
    const std::string planted = c.entry == Entry::LinkToVictim ? victim : buffer;

    platform::MessageBoxRecorder messages;
    auto handler = Handler(buffer, "");
    const auto told = [&] {
        const std::vector<std::string> texts = messages.Texts();
        messages.Clear();
        return texts.empty() ? std::string() : texts.front();
    };
    EXPECT_EQ(handler->Open(), c.opened);
    EXPECT_EQ(told(), c.openMessage);
    if (c.opened == 0) {
        EXPECT_EQ(ReadText(planted), kVictimText);
    }
    EXPECT_EQ(handler->Create(), c.created);
    EXPECT_EQ(told(), c.createMessage);
    EXPECT_EQ(ReadText(victim), kVictimText);
    if (c.created == 1) {
        // A new regular file of ours took the name.
        struct stat info {};
        ASSERT_EQ(lstat(buffer.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_size, 0);
    } else {
        EXPECT_EQ(ReadText(planted), kVictimText);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DiskBufferPlantedEntry,
    ::testing::Values(
        PlantedCase{"another_users_link", Entry::LinkToVictim, true, 0,
                    "Can't open file: Too many levels of symbolic links", 0, "Can't open file: File exists"},
        PlantedCase{"another_users_stale_file", Entry::StaleFile, true, 0, "Can't open file: Operation not permitted", 0,
                    "Can't open file: File exists"},
        PlantedCase{"own_link", Entry::LinkToVictim, false, 0, "Can't open file: Too many levels of symbolic links", 1,
                    ""},
        PlantedCase{"own_stale_file", Entry::StaleFile, false, 1, "", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });
