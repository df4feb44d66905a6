// The PDF of the user manual as the build leaves it where Help looks for it, read back with the
// poppler tools: its title page, its contents with the page of every chapter and section, its
// page numbers and its pictures; and the renderer itself on documents made to test how it
// breaks pages and what it refuses.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/manual/ManualMarkdown.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using manualtest::Normalized;

struct CommandRun {
    int status = -1;
    std::string output; // standard output and standard error
};

CommandRun RunCommand(const std::string& command)
{
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The text of a PDF, read once: each page's lines with their blanks folded, empty ones left out.
class PdfPages {
public:
    explicit PdfPages(const std::string& pdf)
    {
        const std::string text = RunCommand("pdftotext -layout " + Quoted(pdf) + " -").output;
        std::istringstream in(text);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // A form feed ends each page.
            for (size_t feed; (feed = line.find('\f')) != std::string::npos; line.erase(0, feed + 1)) {
                if (!Normalized(line.substr(0, feed)).empty())
                    lines.push_back(Normalized(line.substr(0, feed)));
                pages_.push_back(lines);
                lines.clear();
            }
            if (!Normalized(line).empty())
                lines.push_back(Normalized(line));
        }
    }

    int Count() const { return static_cast<int>(pages_.size()); }

    // Page page, from 1.
    const std::vector<std::string>& Lines(int page) const { return pages_.at(static_cast<size_t>(page - 1)); }

    std::string Text(int page) const
    {
        std::string text;
        for (const std::string& line : Lines(page))
            text += line + "\n";
        return text;
    }

    // The page whose text holds every one of texts; 0 when none does.
    int Holding(const std::vector<std::string>& texts) const
    {
        for (int page = 1; page <= Count(); ++page) {
            const std::string text = Text(page);
            bool all = true;
            for (const std::string& wanted : texts)
                all = all && text.find(wanted) != std::string::npos;
            if (all)
                return page;
        }
        return 0;
    }

private:
    std::vector<std::vector<std::string>> pages_;
};

class BuiltManual : public testing::Test {
protected:
    static constexpr const char* kPdf = PELAGOR_MANUAL_PDF;
    std::vector<manualtest::Chapter> chapters = manualtest::ReadChapters(PELAGOR_MANUAL_SOURCE_DIR);
    PdfPages pages{kPdf};
};

TEST_F(BuiltManual, IsAPdfWithItsTitlePageWhereHelpLooksForIt)
{
    std::ifstream in(kPdf, std::ios::binary);
    ASSERT_TRUE(in) << kPdf;
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    const std::string info = RunCommand("pdfinfo " + Quoted(kPdf)).output;
    EXPECT_NE(info.find("Title:           Lumetra Pelagor User Manual"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages.Count()) + "\n"), std::string::npos) << info;
    EXPECT_GE(pages.Count(), 30);
    const std::string title = pages.Text(1);
    for (const char* text : {"Lumetra Pelagor", "User Manual", "Packet capture for low-power radio networks", "Korvath"})
        EXPECT_NE(title.find(text), std::string::npos) << text;
    EXPECT_EQ(title.find("Page 1"), std::string::npos) << "the title page carries no number";
}

TEST_F(BuiltManual, ContentsNameEveryChapterAndSectionWithThePageItStartsOn)
{
    const std::vector<manualtest::Heading> headings = manualtest::Headings(chapters);
    ASSERT_GE(headings.size(), 7u);
    ASSERT_EQ(pages.Lines(2).front(), "Contents");
    std::vector<std::string> chapterEntries;
    for (const manualtest::Heading& heading : headings)
        if (heading.level == 1)
            chapterEntries.push_back(std::to_string(chapterEntries.size() + 1) + " " + heading.text);
    // The contents pages: from page 2 up to the first page headed by its chapter.
    std::vector<std::string> contents;
    for (int page = 2; page <= pages.Count(); ++page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        if (!lines.empty() &&
            std::find(chapterEntries.begin(), chapterEntries.end(), lines.front()) != chapterEntries.end())
            break;
        contents.insert(contents.end(), lines.begin(), lines.end());
    }
    ASSERT_LT(contents.size(), headings.size() + 10) << "the contents run on into the chapters";
    int chapter = 0;
    int section = 0;
    for (const manualtest::Heading& heading : headings) {
        const std::string number = heading.level == 1 ? std::to_string(++chapter)
                                                      : std::to_string(chapter) + "." + std::to_string(++section);
        if (heading.level == 1)
            section = 0;
        const std::string entry = number + " " + heading.text;
        SCOPED_TRACE(entry);
        // Its line: the entry, a blank and the page number.
        int listed = 0;
        for (const std::string& text : contents) {
            const std::string page = text.substr(std::min(text.size(), entry.size() + 1));
            if (text.compare(0, entry.size() + 1, entry + " ") == 0 && !page.empty() &&
                page.find_first_not_of("0123456789") == std::string::npos)
                listed = std::stoi(page);
        }
        ASSERT_GT(listed, 2) << "not in the contents";
        ASSERT_LE(listed, pages.Count());
        const std::vector<std::string>& lines = pages.Lines(listed);
        EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << "not on page " << listed;
        if (heading.level == 1) { // a chapter opens its page, under the running head
            EXPECT_EQ(lines.size() > 1 ? lines[1] : std::string(), entry);
        }
    }
}

TEST_F(BuiltManual, EveryPageAfterTheTitleHasItsNumberAndTheTitleAtItsFoot)
{
    for (int page = 2; page <= pages.Count(); ++page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        ASSERT_FALSE(lines.empty()) << page;
        EXPECT_EQ(lines.back(), "Lumetra Pelagor User Manual Page " + std::to_string(page)) << page;
    }
}

TEST_F(BuiltManual, HoldsEveryPictureTheChaptersShow)
{
    size_t pictures = 0;
    for (const manualtest::Chapter& chapter : chapters)
        for (size_t at = chapter.text.find("!["); at != std::string::npos; at = chapter.text.find("![", at + 2))
            ++pictures;
    ASSERT_GE(pictures, 15u);
    const std::string list = RunCommand("pdfimages -list " + Quoted(kPdf)).output;
    size_t images = 0;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string page, number, type;
        fields >> page >> number >> type;
        if (type == "image")
            ++images;
    }
    // One more for the title page's picture.
    EXPECT_EQ(images, pictures + 1) << list;
}

TEST(InstalledManual, LiesBesideTheInstalledToolsFolder)
{
    // The prefix holds Tools/Pelagor, with the manual beside Tools.
    const testsupport::TempFolder folder;
    const CommandRun run = RunCommand(Quoted(CMAKE_COMMAND_PATH) + " --install " + Quoted(PELAGOR_BINARY_DIR) +
                                      " --prefix " + Quoted(folder.Path()));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(fs::is_regular_file(folder.Path() / "Tools" / "Pelagor" / "General" / "Marlinex"));
    const fs::path manual = folder.Path() / "Documentation" / "Lumetra Pelagor User Manual.pdf";
    ASSERT_TRUE(fs::is_regular_file(manual)) << run.output;
    EXPECT_EQ(fs::file_size(manual), fs::file_size(PELAGOR_MANUAL_PDF));
}

// ---------------------------------------------------------------- the renderer

class Renderer : public testing::Test {
protected:
    void SetUp() override { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    std::string Write(const std::string& name, const std::string& text) const { return folder.Write(name, text); }

    CommandRun Render(const std::vector<std::string>& chapters) const
    {
        std::ostringstream command;
        command << MANUAL_PDF_PATH << " --title-page " << Quoted(Write("title.md", "# Title\n\n## Subtitle\n"))
                << " --pictures " << Quoted(PELAGOR_MANUAL_SCREENS_DIR) << " --picture-scale 2 --out " << Quoted(Out());
        for (const std::string& chapter : chapters)
            command << " " << Quoted(chapter);
        return RunCommand(command.str());
    }

    std::string Out() const { return folder / "out/manual.pdf"; }

    testsupport::TempFolder folder;
};

// Paragraphs that fill most of a page, so that what follows them meets the page's end.
std::string Filler(int paragraphs)
{
    std::string text;
    for (int i = 0; i < paragraphs; ++i)
        text += "Filler paragraph " + std::to_string(i) +
                " with enough words to take a whole line of the page and a little more of the next line.\n\n";
    return text;
}

struct BreakCase {
    const char* name;
    std::string after;                // what follows the filler
    std::vector<std::string> together; // texts that must stand on one page
};

TEST_F(Renderer, KeepsTablesPicturesAndHeadingsWithWhatTheyBelongTo)
{
    std::string table = "## Table heading\n\n| Key | Value |\n|---|---|\n";
    for (int row = 1; row <= 12; ++row)
        table += "| ROW-" + std::to_string(row) + " | value " + std::to_string(row) + " |\n";
    const std::vector<BreakCase> cases = {
        {"a table with its heading", table, {"Table heading", "ROW-1 ", "ROW-12 "}},
        {"a picture with its caption and lead-in", "The launcher looks like this:\n\n![CAPTION OF THE PICTURE](launcher.png)\n",
         {"The launcher looks like this:", "CAPTION OF THE PICTURE"}},
        {"code with its heading", "## Code heading\n\n```\nCODE-1\nCODE-2\nCODE-3\nCODE-4\nCODE-5\nCODE-6\n```\n",
         {"Code heading", "CODE-1", "CODE-6"}},
        {"a heading with its text", "## Lonely heading\n\nThe text under the heading.\n",
         {"Lonely heading", "The text under the heading."}},
    };
    for (const BreakCase& c : cases) {
        // Each filler length puts the end of the page at another line of what follows.
        for (int paragraphs = 24; paragraphs <= 31; ++paragraphs) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(paragraphs) + " paragraphs");
            const std::string chapter = Write("01-chapter.md", "# Chapter\n\n" + Filler(paragraphs) + c.after);
            const CommandRun run = Render({chapter});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_GT(PdfPages(Out()).Holding(c.together), 0);
        }
    }
}

TEST_F(Renderer, BreaksALongTableBetweenRowsAndRepeatsItsHeader)
{
    // Rows of several lines each, far more than a page holds.
    std::string table = "# Chapter\n\nText before the table.\n\n| Key | Value |\n|---|---|\n";
    const int rows = 60;
    for (int row = 1; row <= rows; ++row) {
        table += "| K" + std::to_string(row) + " | BEGIN-" + std::to_string(row) + " ";
        for (int word = 0; word < 40; ++word)
            table += "word ";
        table += "END-" + std::to_string(row) + " |\n";
    }
    const CommandRun run = Render({Write("01-chapter.md", table)});
    ASSERT_EQ(run.status, 0) << run.output;
    const PdfPages pages(Out());
    ASSERT_GE(pages.Count(), 5); // the title, the contents and at least three pages of table
    for (int row = 1; row <= rows; ++row) {
        const std::string n = std::to_string(row);
        EXPECT_GT(pages.Holding({"BEGIN-" + n + " ", "END-" + n + "\n"}), 0) << "row " << n;
    }
    // Every page of the table starts with its header.
    for (int page = 3; page <= pages.Count(); ++page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        const auto header = std::find_if(lines.begin(), lines.end(),
                                         [](const std::string& line) { return line.find("Value") != std::string::npos; });
        const auto firstRow = std::find_if(lines.begin(), lines.end(),
                                           [](const std::string& line) { return line.find(" BEGIN-") != std::string::npos; });
        EXPECT_TRUE(header != lines.end() && header < firstRow) << "page " << page;
    }
}

TEST_F(Renderer, RefusesWhatItCannotShowAndLeavesNoFileBehind)
{
    struct Case {
        const char* name;
        std::string chapter;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a missing picture", "# A\n\n![A picture](no-such-picture.png)\n", 1, "cannot read the picture no-such-picture.png"},
        {"a picture without its text", "# A\n\n![](launcher.png)\n", 1, "each picture needs its text"},
        {"a word in angle brackets outside code", "# A\n\nThe <board> word.\n\n# B\n\nText.\n", 1, "heading 2 has no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = Render({Write("01-chapter.md", c.chapter)});
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(Out()));
        EXPECT_FALSE(fs::exists(Out() + ".part"));
    }
    const CommandRun usage = RunCommand(std::string(MANUAL_PDF_PATH) + " --out " + Quoted(Out()));
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.output.find("usage: manual_pdf"), std::string::npos);
}

} // namespace
