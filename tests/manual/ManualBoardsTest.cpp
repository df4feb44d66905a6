// Every boards.ini example of the manual and of the board notes, written to a file and read
// back by the program's own reader: a user who copies one gets every line of it, and a board
// said to hold no valid firmware holds none.
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dravik/BoardFile.h"
#include "tests/manual/ManualMarkdown.h"
#include "tests/support/TempFolder.h"

namespace {

using manualtest::Chapter;
using manualtest::CodeBlock;

Chapter ReadTextFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return {path, text.str()};
}

// The blocks that hold a [board] section, from the chapters and the board notes.
std::vector<CodeBlock> BoardExamples()
{
    std::vector<Chapter> texts = manualtest::ReadChapters(PELAGOR_MANUAL_SOURCE_DIR);
    texts.push_back(ReadTextFile(PELAGOR_SOURCE_DIR "/docs/boards.md"));
    std::vector<CodeBlock> examples;
    for (const Chapter& text : texts)
        for (const CodeBlock& block : manualtest::CodeBlocks(text))
            if (std::find(block.lines.begin(), block.lines.end(), "[board]") != block.lines.end())
                examples.push_back(block);
    return examples;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(ManualBoardExamples, EveryLineIsTakenByTheReader)
{
    const std::vector<CodeBlock> examples = BoardExamples();
    // The manual's chapter 2 and the board notes each show one.
    ASSERT_GE(examples.size(), 2u);

    // Whatever follows the number, the example means the board to hold it.
    static const std::regex revisionLine(R"(^\s*revision\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+))");
    for (const CodeBlock& example : examples) {
        SCOPED_TRACE(example.where);
        const std::string text = Joined(example.lines);
        testsupport::TempFolder folder;
        const auto read = BoardFile::Read(folder.Write("boards.ini", text));
        ASSERT_TRUE(read.has_value());

        std::vector<int> skipped;
        BoardFile::Parse(text, &skipped);
        for (const int line : skipped)
            ADD_FAILURE() << "line " << line << " is skipped: " << example.lines[static_cast<size_t>(line - 1)];
        EXPECT_EQ(read->size(), static_cast<size_t>(std::count(example.lines.begin(), example.lines.end(), "[board]")));

        // Each section's revision, where the example gives one, is the board's.
        size_t board = 0;
        bool seenSection = false;
        for (const std::string& line : example.lines) {
            if (line == "[board]") {
                board += seenSection ? 1 : 0;
                seenSection = true;
            }
            std::smatch number;
            if (std::regex_search(line, number, revisionLine) && board < read->size()) {
                EXPECT_EQ((*read)[board].firmwareRevision, std::stoul(number[1].str(), nullptr, 0)) << line;
            }
        }
    }
}

} // namespace
