// The buffer's folder and file against what another user of a shared temporary folder can
// put there: folders and links of their own, stale files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/DiskBufferHandler.h"
#include "platform/MessageBoxRecorder.h"
#include "tests/support/OtherAccount.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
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

// ---------------------------------------------------------------- another account

constexpr uid_t kNobody = 65534;

// Runs act in a forked child as another account, as an attacker's process would. true when act
// ran there and returned true; false with *missing saying what the system lacks for it, or
// empty when act itself failed.
bool AsOtherAccount(const std::function<bool()>& act, std::string* missing)
{
    *missing = testsupport::OtherAccount::Unavailable();
    if (!missing->empty())
        return false;
    const int result = testsupport::OtherAccount(kNobody).Run([&] { return act() ? 0 : 1; });
    if (result < 0)
        *missing = "needs a child that can become another account";
    return result == 0;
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
        std::string missing;
        const bool made = AsOtherAccount([&] { return mkdir(folder.c_str(), 0700) == 0; }, &missing);
        if (!missing.empty())
            GTEST_SKIP() << "making a folder as another account: " << missing;
        ASSERT_TRUE(made);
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
            const std::string wayOut = "\nSet TMPDIR to a folder of your own to keep the buffer there instead.";
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Not able to use the folder " + folder +
                                                                 " for the temporary buffer: " + c.reason + wayOut});
            EXPECT_FALSE(fs::exists(elsewhere / BufferName())) << "a buffer made through the link";
            if (c.planted != Planted::File && c.planted != Planted::LinkToOwnFolder) {
                // Another account's folder may hide its entries from this user: none is made.
                std::error_code hidden;
                EXPECT_FALSE(fs::exists(fs::symlink_status(own + BufferName(), hidden)));
            }
        }
    }
    if (c.planted == Planted::OtherUsersFolder && geteuid() != 0) {
        std::string missing; // only its owner may remove it from the sticky folder
        AsOtherAccount([&] { return rmdir(folder.c_str()) == 0; }, &missing);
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

enum class Entry { LinkToVictim, StaleFile, HardLinkToVictim };

struct PlantedCase {
    const char* name;
    Entry entry;
    bool otherUser; // planted by another account, not by this one
    int opened;
    const char* openReason; // after "Not able to use the file <buffer> for the temporary buffer: "; "" for none
    int created;
    const char* createReason;
};

void PrintTo(const PlantedCase& c, std::ostream* os)
{
    *os << c.name;
}

class DiskBufferPlantedEntry : public ::testing::TestWithParam<PlantedCase> {};

// Puts the entry at buffer: a link or a hard link to victim, or a file anyone may write.
bool Plant(Entry entry, const std::string& victim, const std::string& buffer)
{
    switch (entry) {
    case Entry::LinkToVictim:
        return symlink(victim.c_str(), buffer.c_str()) == 0;
    case Entry::HardLinkToVictim:
        return link(victim.c_str(), buffer.c_str()) == 0;
    case Entry::StaleFile: {
        const int fd = open(buffer.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        const bool written = fd >= 0 && fchmod(fd, 0666) == 0 &&
                             write(fd, kVictimText, std::strlen(kVictimText)) ==
                                 static_cast<ssize_t>(std::strlen(kVictimText));
        return fd >= 0 && close(fd) == 0 && written;
    }
    }
    return false;
}

std::string BufferRefusal(const std::string& buffer, const char* reason)
{
    if (*reason == '\0')
        return std::string();
    return "Not able to use the file " + buffer + " for the temporary buffer: " + reason;
}

} // namespace

// With $TMPDIR set to a shared folder, the buffer's name can be taken before the program
// starts, by another account's process. The buffer is never written through a link, into
// another user's file, nor into a file of the user's that a hard link puts at its name: the
// victim keeps its bytes, and the message names the buffer's file.
TEST_P(DiskBufferPlantedEntry, IsNeverWrittenThrough)
{
    const PlantedCase& c = GetParam();
    SharedFolder shared;
    TempFolder home;
    // Where hard links are protected (fs.protected_hardlinks), another account may link only
    // to a file it may read and write; the refusal must not rest on that setting.
    ASSERT_EQ(chmod(home.Path().c_str(), 0711), 0);
    const std::string victim = home.Write("notes.txt", kVictimText);
    ASSERT_EQ(chmod(victim.c_str(), c.entry == Entry::HardLinkToVictim ? 0666 : 0600), 0);
    const std::string buffer = shared / BufferName();
    if (c.otherUser) {
        std::string missing;
        const bool planted = AsOtherAccount([&] { return Plant(c.entry, victim, buffer); }, &missing);
        if (!missing.empty())
            GTEST_SKIP() << "planting as another account: " << missing;
        ASSERT_TRUE(planted);
    } else {
        ASSERT_TRUE(Plant(c.entry, victim, buffer));
    }
    const std::string planted = c.entry == Entry::StaleFile ? buffer : victim;

    platform::MessageBoxRecorder messages;
    auto handler = Handler(buffer, "");
    const auto told = [&] {
        const std::vector<std::string> texts = messages.Texts();
        messages.Clear();
        return texts.empty() ? std::string() : texts.front();
    };
    EXPECT_EQ(handler->Open(), c.opened);
    EXPECT_EQ(told(), BufferRefusal(buffer, c.openReason));
    if (c.opened == 0) {
        EXPECT_EQ(ReadText(planted), kVictimText);
    }
    EXPECT_EQ(handler->Create(), c.created);
    EXPECT_EQ(told(), BufferRefusal(buffer, c.createReason));
    EXPECT_EQ(ReadText(victim), kVictimText);
    if (c.created == 1) {
        // A new regular file of ours took the name.
        struct stat info {};
        ASSERT_EQ(lstat(buffer.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_EQ(info.st_size, 0);
    } else {
        EXPECT_EQ(ReadText(planted), kVictimText);
    }
    if (c.otherUser && geteuid() != 0) {
        // Only its owner may remove the other account's entry from the sticky folder.
        std::string missing;
        AsOtherAccount([&] { return unlink(buffer.c_str()) == 0 || errno == ENOENT; }, &missing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DiskBufferPlantedEntry,
    ::testing::Values(
        PlantedCase{"another_users_link", Entry::LinkToVictim, true, 0, "it is a link.", 0, "it is a link."},
        PlantedCase{"another_users_stale_file", Entry::StaleFile, true, 0, "it belongs to another user.", 0,
                    "it belongs to another user."},
        // The hard link is the user's own file under a second name: the new buffer replaces the
        // name only.
        PlantedCase{"another_users_hard_link", Entry::HardLinkToVictim, true, 0,
                    "it has more than one name (a hard link).", 1, ""},
        PlantedCase{"own_link", Entry::LinkToVictim, false, 0, "it is a link.", 1, ""},
        PlantedCase{"own_hard_link", Entry::HardLinkToVictim, false, 0, "it has more than one name (a hard link).", 1,
                    ""},
        PlantedCase{"own_stale_file", Entry::StaleFile, false, 1, "", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A Start that reopens the buffer (without flushing it) and finds a hard link to another file
// of the user's at its name refuses it and loses nothing: the records held stay readable and
// the next ones go to the buffer, not into the linked file.
TEST(DiskBufferReopen, AHardLinkAtTheNameKeepsTheBufferAsItWas)
{
    SharedFolder shared;
    TempFolder home;
    ASSERT_EQ(chmod(home.Path().c_str(), 0711), 0);
    const std::string victim = home.Write("notes.txt", kVictimText);
    ASSERT_EQ(chmod(victim.c_str(), 0666), 0);
    const std::string buffer = shared / BufferName();
    platform::MessageBoxRecorder messages;
    auto handler = Handler(buffer, "");
    ASSERT_EQ(handler->Create(), 1);
    std::vector<uint8_t> record(kLength);
    for (uint8_t n = 1; n <= 3; ++n) {
        record.assign(kLength, n);
        ASSERT_EQ(handler->WriteRecord(record.data()), 1);
        handler->AddCount();
    }
    ASSERT_EQ(handler->Flush(), 1);

    // The name is free again (the user's own file went), and another account links it.
    ASSERT_EQ(unlink(buffer.c_str()), 0);
    std::string missing;
    const bool planted = AsOtherAccount([&] { return Plant(Entry::HardLinkToVictim, victim, buffer); }, &missing);
    if (!missing.empty())
        GTEST_SKIP() << "planting as another account: " << missing;
    ASSERT_TRUE(planted);

    EXPECT_EQ(handler->Open(), 0);
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{BufferRefusal(buffer, "it has more than one name (a hard link).")});
    EXPECT_EQ(handler->Count(), 3);
    std::vector<uint8_t> read(kLength);
    for (int32_t n = 1; n <= 3; ++n) {
        ASSERT_EQ(handler->ReadRecord(n, read.data()), 1) << n;
        EXPECT_EQ(read, std::vector<uint8_t>(kLength, static_cast<uint8_t>(n))) << n;
    }
    record.assign(kLength, 4);
    EXPECT_EQ(handler->WriteRecord(record.data()), 1);
    EXPECT_EQ(handler->Flush(), 1);
    EXPECT_EQ(ReadText(victim), kVictimText);
}
