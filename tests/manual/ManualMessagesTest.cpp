// The manual's lists of messages against the texts of the program's sources, in both
// directions: every message the manual lists is one the program has, and every text the
// program hands to a message box is listed. A text changed on one side fails here until the
// other follows.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/manual/ManualMarkdown.h"
#include "tests/manual/SourceTexts.h"

namespace {

using manualtest::Normalized;
using manualtest::SourceFile;

// The folders of the program's own code: what runs, not its tests.
const std::vector<std::string> kProgramFolders = {"chips", "core", "gui", "launcher", "platform", "plugin"};

// The fixed pieces of a listed message, between its <placeholders>.
std::vector<std::string> Pieces(const std::string& message)
{
    static const std::regex placeholder("<[^>]*>");
    std::vector<std::string> pieces;
    for (std::sregex_token_iterator it(message.begin(), message.end(), placeholder, -1), end; it != end; ++it) {
        const std::string piece = Normalized(*it);
        if (!piece.empty())
            pieces.push_back(piece);
    }
    return pieces;
}

// A file that holds every piece of the message in its literals; empty when none does.
std::string FileShowing(const std::string& message, const std::vector<SourceFile>& files)
{
    const std::vector<std::string> pieces = Pieces(message);
    for (const SourceFile& file : files) {
        bool all = true;
        for (const std::string& piece : pieces) {
            bool found = false;
            for (const std::string& literal : file.literals)
                found = found || Normalized(literal).find(piece) != std::string::npos;
            all = all && found;
        }
        if (all)
            return file.path;
    }
    return {};
}

std::vector<SourceFile> Fixture(const std::string& code)
{
    return {{"fixture.cpp", manualtest::Literals(code), manualtest::ShownTexts(code)}};
}

class ManualMessages : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        chapters_ = manualtest::ReadChapters(PELAGOR_MANUAL_SOURCE_DIR);
        listed_ = manualtest::ListedMessages(chapters_);
        sources_ = manualtest::ReadSources(PELAGOR_SOURCE_DIR, kProgramFolders);
    }

    static std::vector<manualtest::Chapter> chapters_;
    static std::vector<manualtest::ListedMessage> listed_;
    static std::vector<SourceFile> sources_;
};

std::vector<manualtest::Chapter> ManualMessages::chapters_;
std::vector<manualtest::ListedMessage> ManualMessages::listed_;
std::vector<SourceFile> ManualMessages::sources_;

// The check itself on small sources: what it must find and what it must not.
TEST(ManualMessageCheck, FindsAMessageOnlyWhereAllItsPiecesStand)
{
    const std::string code = R"(
        void F() {
            ShowWarning(platform::FormatText("Not able to set channel: %d\n", channel));
            ShowMessageBox("Can't open file: " + SystemText(error));
            ShowWarning("Failed to load protocol plug-in '" + path + "'.");
            ShowMessageBox(kTableMessage, icon);
            ShowMessage(text);
        }
        std::string Reason(size_t count) {
            return platform::FormatText("The file holds %zu registers.", count);
        }
        constexpr char kTableMessage[] = "Not able to read table "
                                         "of supported device types.";
    )";
    const std::vector<SourceFile> files = Fixture(code);
    struct Case {
        const char* listed;
        bool found;
    };
    for (const Case& c : {Case{"Not able to set channel: <n>", true}, Case{"Can't open file: <reason>", true},
                          Case{"Failed to load protocol plug-in '<path>'.", true},
                          Case{"Not able to read table of supported device types.", true},
                          Case{"Not able to set the channel: <n>", false}, Case{"Can't open the file: <reason>", false},
                          Case{"Failed to load plug-in '<path>'.", false}}) {
        EXPECT_EQ(!FileShowing(c.listed, files).empty(), c.found) << c.listed;
    }
    EXPECT_EQ(files[0].shownTexts,
              (std::vector<std::string>{"Not able to set channel: ", "Can't open file: ", "Failed to load protocol plug-in '",
                                        "Not able to read table of supported device types.", "The file holds "}));
}

TEST_F(ManualMessages, EveryListedMessageIsATextTheProgramShows)
{
    // The lists are there and the sources were read: the checks below are not empty.
    ASSERT_GT(listed_.size(), 150u);
    ASSERT_GT(sources_.size(), 100u);
    for (const manualtest::ListedMessage& message : listed_) {
        SCOPED_TRACE(message.where + ": " + message.text);
        ASSERT_FALSE(message.text.empty()) << "a row of a Message table without the message in `code`";
        const std::vector<std::string> pieces = Pieces(message.text);
        size_t fixed = 0;
        for (const std::string& piece : pieces)
            fixed += piece.size();
        EXPECT_GE(fixed, 8u) << "too little fixed text to tell the message";
        EXPECT_FALSE(FileShowing(message.text, sources_).empty()) << "no source file shows this text";
    }
}

TEST_F(ManualMessages, EveryTextTheProgramHandsToAMessageBoxIsListed)
{
    std::vector<std::string> listed;
    for (const manualtest::ListedMessage& message : listed_)
        listed.push_back(Normalized(message.text));
    size_t shown = 0;
    for (const SourceFile& file : sources_) {
        for (const std::string& text : file.shownTexts) {
            const std::string start = Normalized(text);
            if (start.size() < 4)
                continue;
            ++shown;
            bool found = false;
            for (const std::string& message : listed)
                found = found || message.find(start) != std::string::npos;
            EXPECT_TRUE(found) << file.path << " shows \"" << start
                               << "\", which no Message table of docs/manual lists (chapter 7, or 4 for error rows)";
        }
    }
    EXPECT_GT(shown, 80u);
}

} // namespace
