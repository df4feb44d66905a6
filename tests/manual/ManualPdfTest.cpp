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
#include <regex>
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

// Where the words of a PDF stand, page by page, in points from the page's top left corner.
struct Word {
    std::string text;
    double left, top, right, bottom;
};

std::vector<std::vector<Word>> PdfWords(const std::string& pdf)
{
    const std::string html = RunCommand("pdftotext -bbox " + Quoted(pdf) + " -").output;
    std::vector<std::vector<Word>> pages;
    std::istringstream in(html);
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            pages.emplace_back();
            continue;
        }
        double left, top, right, bottom;
        const size_t open = line.find("<word ");
        if (open == std::string::npos || pages.empty() ||
            std::sscanf(line.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &left, &top,
                        &right, &bottom) != 4)
            continue;
        const size_t from = line.find('>', open) + 1;
        pages.back().push_back({line.substr(from, line.find("</word>") - from), left, top, right, bottom});
    }
    return pages;
}

// The text area of the manual's A4 pages, in points: 20 mm from the left, 16 mm from the right,
// 22 mm from the top and 24 mm from the bottom.
constexpr double kPoint = 72 / 25.4;
constexpr double kTextTop = 22 * kPoint;
constexpr double kTextBottom = 842 - 24 * kPoint;
constexpr double kTextRight = 595 - 16 * kPoint;

// The lowest point of the text in the text area of a page, its running head and foot left out.
double TextEnd(const std::vector<Word>& words)
{
    double end = kTextTop;
    for (const Word& word : words)
        if (word.top > kTextTop && word.bottom < kTextBottom)
            end = std::max(end, word.bottom);
    return end;
}

// The lines of a page's words, top to bottom: words whose heights overlap, left to right.
struct WordLine {
    std::string text;
    double top, bottom;
};

std::vector<WordLine> WordLines(std::vector<Word> words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
    std::vector<std::vector<Word>> groups;
    double groupBottom = 0;
    for (const Word& word : words) {
        if (groups.empty() || word.top >= groupBottom - 1) {
            groups.emplace_back();
            groupBottom = word.bottom;
        }
        groups.back().push_back(word);
        groupBottom = std::max(groupBottom, word.bottom);
    }
    std::vector<WordLine> lines;
    for (std::vector<Word>& group : groups) {
        std::sort(group.begin(), group.end(), [](const Word& a, const Word& b) { return a.left < b.left; });
        WordLine line{"", group.front().top, group.front().bottom};
        for (const Word& word : group) {
            line.text += (line.text.empty() ? "" : " ") + word.text;
            line.top = std::min(line.top, word.top);
            line.bottom = std::max(line.bottom, word.bottom);
        }
        lines.push_back(line);
    }
    return lines;
}

bool InTextArea(const WordLine& line)
{
    const double middle = (line.top + line.bottom) / 2;
    return middle > kTextTop && middle < kTextBottom;
}

// Whether the text of a line stands, as whole words, in one of lines.
bool Holds(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return (" " + line + " ").find(" " + text + " ") != std::string::npos;
    });
}

// The lines of a PDF that stand twice where one page meets the next: the first line of a
// page's text area also below the text area of the page before, or the last line of a page's
// text area also above the text area of the page after. Clipped away, such a copy is not seen
// on the page, but search and copy find it.
std::vector<std::string> LinesAtAPageEndAndTheNextPagesHead(const std::string& pdf)
{
    std::vector<std::string> twice;
    const std::vector<std::vector<Word>> pages = PdfWords(pdf);
    for (size_t page = 0; page + 1 < pages.size(); ++page) {
        const std::vector<WordLine> here = WordLines(pages[page]);
        const std::vector<WordLine> next = WordLines(pages[page + 1]);
        std::vector<std::string> below, above; // outside the text areas, the running head and foot too
        std::vector<std::string> last, first;   // the last line in the text area here, the first on the next page
        for (const WordLine& line : here)
            if (InTextArea(line))
                last = {line.text};
            else if (line.top > kTextTop)
                below.push_back(line.text);
        for (const WordLine& line : next)
            if (InTextArea(line) && first.empty())
                first = {line.text};
            else if (!InTextArea(line) && line.bottom < kTextBottom)
                above.push_back(line.text);
        for (const std::string& line : first)
            if (Holds(below, line))
                twice.push_back("page " + std::to_string(page + 1) + " foot: " + line);
        for (const std::string& line : last)
            if (Holds(above, line))
                twice.push_back("page " + std::to_string(page + 2) + " head: " + line);
    }
    return twice;
}

// The lines of fenced code blocks in Markdown, blanks folded, empty ones left out.
std::vector<std::string> CodeLines(const std::string& markdown)
{
    std::vector<std::string> lines;
    std::istringstream in(markdown);
    bool code = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0)
            code = !code;
        else if (code && !Normalized(line).empty())
            lines.push_back(Normalized(line));
    }
    return lines;
}

// The lines of a PDF's text with each marked continuation joined to the line it continues,
// as the line broke: after a blank, or inside a word.
const std::string kContinuationMark = "\u21AA";

std::vector<std::string> JoinedLines(const PdfPages& pages)
{
    std::vector<std::string> joined;
    // The ways the line read so far may have been written: each break after a blank or not.
    std::vector<std::string> ways;
    for (int page = 1; page <= pages.Count(); ++page)
        for (const std::string& line : pages.Lines(page)) {
            if (line.rfind(kContinuationMark, 0) == 0 && !ways.empty() && ways.size() < 256) {
                const std::string rest = Normalized(line.substr(kContinuationMark.size()));
                std::vector<std::string> longer;
                for (const std::string& way : ways) {
                    longer.push_back(way + rest);
                    longer.push_back(way + " " + rest);
                }
                ways = longer;
            } else {
                joined.insert(joined.end(), ways.begin(), ways.end());
                ways = {line};
            }
        }
    joined.insert(joined.end(), ways.begin(), ways.end());
    return joined;
}

// How often text stands in the chapters.
size_t Occurrences(const std::vector<manualtest::Chapter>& chapters, const std::string& text)
{
    size_t count = 0;
    for (const manualtest::Chapter& chapter : chapters)
        for (size_t at = chapter.text.find(text); at != std::string::npos; at = chapter.text.find(text, at + text.size()))
            ++count;
    return count;
}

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
    const size_t pictures = Occurrences(chapters, "![");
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

TEST_F(BuiltManual, ShowsEveryCodeLineAsOneLineOrMarksItsContinuation)
{
    const std::vector<std::string> lines = JoinedLines(pages);
    size_t checked = 0;
    for (const manualtest::Chapter& chapter : chapters)
        for (const std::string& code : CodeLines(chapter.text)) {
            ++checked;
            EXPECT_NE(std::find(lines.begin(), lines.end(), code), lines.end())
                << chapter.path << ": the code line \"" << code << "\" is broken without a mark";
        }
    EXPECT_GT(checked, 40u);
}

TEST_F(BuiltManual, HoldsEachLineOnceWhereOnePageMeetsTheNext)
{
    const std::vector<std::string> twice = LinesAtAPageEndAndTheNextPagesHead(kPdf);
    std::string list;
    for (const std::string& line : twice)
        list += "\n  " + line;
    EXPECT_TRUE(twice.empty()) << twice.size() << " lines stand twice:" << list;
}

TEST_F(BuiltManual, EndsNoChapterOnANearlyEmptyPage)
{
    std::vector<std::string> chapterEntries;
    for (const manualtest::Heading& heading : manualtest::Headings(chapters))
        if (heading.level == 1)
            chapterEntries.push_back(std::to_string(chapterEntries.size() + 1) + " " + heading.text);
    ASSERT_GE(chapterEntries.size(), 7u);
    const auto opensAChapter = [&](int page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        return lines.size() > 1 &&
               std::find(chapterEntries.begin(), chapterEntries.end(), lines[1]) != chapterEntries.end();
    };
    // Past the contents, whose lines name the chapters too.
    const int first = pages.Holding({"Lumetra Pelagor listens"});
    ASSERT_GT(first, 2);
    int ends = 0;
    for (int page = first; page <= pages.Count(); ++page) {
        if (page < pages.Count() && !opensAChapter(page + 1))
            continue;
        ++ends;
        // The body: under the running head, above the foot.
        const size_t body = pages.Lines(page).size() - 2;
        EXPECT_GE(body, 5u) << "page " << page << " ends its chapter with " << body << " lines";
    }
    EXPECT_EQ(ends, static_cast<int>(chapterEntries.size()));
}

// Headings of every level as the PDF shows them: the numbered ones with their numbers.
std::vector<std::string> ShownHeadings(const std::vector<manualtest::Chapter>& chapters)
{
    std::vector<std::string> shown;
    int chapterNumber = 0;
    int section = 0;
    for (const manualtest::Chapter& chapter : chapters) {
        std::istringstream in(chapter.text);
        bool code = false;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("```", 0) == 0)
                code = !code;
            else if (code)
                continue;
            else if (line.rfind("# ", 0) == 0)
                shown.push_back(std::to_string(++chapterNumber) + " " + Normalized(line.substr(2))), section = 0;
            else if (line.rfind("## ", 0) == 0)
                shown.push_back(std::to_string(chapterNumber) + "." + std::to_string(++section) + " " +
                                Normalized(line.substr(3)));
            else if (line.rfind("### ", 0) == 0)
                shown.push_back(Normalized(line.substr(4)));
        }
    }
    return shown;
}

TEST_F(BuiltManual, LeavesNoHeadingAtAPageEndWithoutTheSectionItOpens)
{
    const std::vector<std::string> headings = ShownHeadings(chapters);
    ASSERT_GT(headings.size(), 40u);
    const auto isHeading = [&](const std::string& line) {
        return std::find(headings.begin(), headings.end(), line) != headings.end();
    };
    // A picture shows no text but its caption, its text in the Markdown.
    std::vector<std::string> captions;
    const std::regex picture("!\\[([^\\]]+)\\]\\(");
    for (const manualtest::Chapter& chapter : chapters)
        for (std::sregex_iterator it(chapter.text.begin(), chapter.text.end(), picture), end; it != end; ++it)
            captions.push_back(Normalized((*it)[1]));
    ASSERT_GT(captions.size(), 15u);
    // The contents pages list every heading: the body starts at chapter 1.
    const int first = pages.Holding({"Lumetra Pelagor listens"});
    ASSERT_GT(first, 2);
    for (int page = first; page < pages.Count(); ++page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        // The body: under the running head, above the foot.
        const std::vector<std::string> body(lines.begin() + 1, lines.end() - 1);
        for (size_t at = 0; at < body.size(); ++at) {
            if (!isHeading(body[at]))
                continue;
            const size_t under = body.size() - at - 1;
            const std::vector<std::string>& next = pages.Lines(page + 1);
            const bool sectionEnds = next.size() > 1 && isHeading(next[1]);
            const bool picture = std::any_of(body.begin() + static_cast<long>(at), body.end(), [&](const std::string& line) {
                return std::find(captions.begin(), captions.end(), line) != captions.end();
            });
            EXPECT_TRUE(under >= 3 || sectionEnds || picture)
                << "page " << page << ": \"" << body[at] << "\" has " << under
                << " lines under it, and its section goes on on the next page";
        }
    }
}

// A '|' in a table cell is written "\|" in the Markdown: the PDF shows the bar alone, as the
// message texts of chapter 7 hold it.
TEST_F(BuiltManual, ShowsTheBarsOfTableCellsWithoutTheirBackslash)
{
    ASSERT_GT(Occurrences(chapters, "\\|"), 0u);
    for (int page = 1; page <= pages.Count(); ++page)
        EXPECT_EQ(pages.Text(page).find("\\|"), std::string::npos) << "page " << page;
}

// A column of short words beside one of long texts keeps its words whole: the menus' table
// shows each "Settings" item on a line of its own, not "Setting" over "s".
TEST_F(BuiltManual, BreaksNoWordOfATableCell)
{
    int rows = 0;
    for (int page = 3; page <= pages.Count(); ++page)
        for (const std::string& line : pages.Lines(page)) {
            rows += line.rfind("Settings \"", 0) == 0 ? 1 : 0;
            EXPECT_NE(line.rfind("Setting \"", 0), 0u) << "page " << page << ": " << line;
        }
    EXPECT_EQ(rows, 3);
}

// The header rows of the chapters' tables as the PDF shows them: their cells, blank-separated.
std::vector<std::string> TableHeaders(const std::vector<manualtest::Chapter>& chapters)
{
    std::vector<std::string> headers;
    for (const manualtest::Chapter& chapter : chapters) {
        std::istringstream in(chapter.text);
        std::string before;
        for (std::string line; std::getline(in, line); before = line) {
            if (line.rfind("|---", 0) != 0 || before.rfind("|", 0) != 0)
                continue;
            std::string cells = before;
            std::replace(cells.begin(), cells.end(), '|', ' ');
            cells.erase(std::remove(cells.begin(), cells.end(), '`'), cells.end());
            headers.push_back(Normalized(cells));
        }
    }
    return headers;
}

TEST_F(BuiltManual, LeavesNoPageWithOnlyAHeadingOrATableHeaderAndNoHeaderAtAPageFoot)
{
    const std::vector<std::string> headings = ShownHeadings(chapters);
    const std::vector<std::string> headers = TableHeaders(chapters);
    ASSERT_GT(headers.size(), 20u);
    const auto isHeader = [&](const std::string& line) {
        return std::find(headers.begin(), headers.end(), line) != headers.end();
    };
    const auto isHeading = [&](const std::string& line) {
        return std::find(headings.begin(), headings.end(), line) != headings.end();
    };
    // Past the contents, whose lines name the headings too.
    const int first = pages.Holding({"Lumetra Pelagor listens"});
    ASSERT_GT(first, 2);
    for (int page = first; page <= pages.Count(); ++page) {
        const std::vector<std::string>& lines = pages.Lines(page);
        // The body: under the running head, above the foot.
        const std::vector<std::string> body(lines.begin() + 1, lines.end() - 1);
        EXPECT_FALSE(std::all_of(body.begin(), body.end(),
                                 [&](const std::string& line) { return isHeader(line) || isHeading(line); }))
            << "page " << page << " holds only headings and table headers";
        EXPECT_TRUE(body.empty() || !isHeader(body.back()))
            << "page " << page << " ends with the header of a table, \"" << body.back() << "\"";
    }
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
        {"a heading with the sentence that opens its section and a table",
         "## Opened section\n\nOne short sentence opens the section.\n\n" + table.substr(table.find("| Key")),
         {"Opened section", "One short sentence opens the section.", "ROW-1 ", "ROW-12 "}},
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

TEST_F(Renderer, DrawsEachLineOnOnePageOnlyWhereAParagraphOrAListItemRunsOn)
{
    // A list item and a paragraph of some six lines each, their words numbered.
    constexpr int kWords = 80;
    const auto words = [](const std::string& name) {
        std::string text;
        for (int word = 0; word < kWords; ++word)
            text += " " + name + std::to_string(word);
        return text;
    };
    const std::string after = "1. LIST ITEM" + words("item") + "\n2. Second item.\n\nPARAGRAPH" + words("word") + "\n";
    int itemRunsOn = 0;
    int paragraphRunsOn = 0;
    // Each filler length puts the end of the page at another line.
    for (int paragraphs = 24; paragraphs <= 38; ++paragraphs) {
        SCOPED_TRACE(std::to_string(paragraphs) + " paragraphs");
        const CommandRun run = Render({Write("01-chapter.md", "# Chapter\n\n" + Filler(paragraphs) + after)});
        ASSERT_EQ(run.status, 0) << run.output;
        std::string twice;
        for (const std::string& line : LinesAtAPageEndAndTheNextPagesHead(Out()))
            twice += "\n  " + line;
        EXPECT_TRUE(twice.empty()) << "lines that stand twice:" << twice;
        const PdfPages pages(Out());
        const std::string last = std::to_string(kWords - 1) + "\n";
        itemRunsOn += pages.Holding({"LIST ITEM"}) != pages.Holding({"item" + last}) ? 1 : 0;
        paragraphRunsOn += pages.Holding({"PARAGRAPH"}) != pages.Holding({"word" + last}) ? 1 : 0;
        // Every word once and in its place, and the list still of two items.
        std::string text;
        for (int page = 1; page <= pages.Count(); ++page)
            text += pages.Text(page);
        for (const char* name : {"item", "word"}) {
            auto at = text.cbegin();
            for (int word = 0; word < kWords; ++word) {
                const std::regex whole("\\b" + std::string(name) + std::to_string(word) + "\\b");
                std::smatch found;
                ASSERT_TRUE(std::regex_search(at, text.cend(), found, whole)) << name << word << " out of its place";
                at = found[0].second;
                EXPECT_FALSE(std::regex_search(at, text.cend(), whole)) << name << word << " twice";
            }
        }
        EXPECT_GT(pages.Holding({"2. Second item."}), 0);
        EXPECT_EQ(pages.Holding({"3."}), 0) << "the run-on lines became an item of their own";
    }
    EXPECT_GT(itemRunsOn, 0) << "no filler length broke the page inside the list item";
    EXPECT_GT(paragraphRunsOn, 0) << "no filler length broke the page inside the paragraph";
}

TEST_F(Renderer, KeepsANumberAndItsUnitOnOneLine)
{
    // Paragraphs whose line ends fall, one after the other, at each place around the units.
    std::string chapter = "# Chapter\n\n";
    constexpr int kParagraphs = 30;
    for (int paragraph = 0; paragraph < kParagraphs; ++paragraph) {
        for (int word = 0; word < 12 + paragraph; ++word)
            chapter += "ab ";
        chapter += "1 % 2405 MHz -50 dBm\n\n";
    }
    const CommandRun run = Render({Write("01-chapter.md", chapter)});
    ASSERT_EQ(run.status, 0) << run.output;
    const PdfPages pages(Out());
    for (const char* unit : {"1 %", "2405 MHz", "-50 dBm"}) {
        int whole = 0;
        for (int page = 1; page <= pages.Count(); ++page)
            for (const std::string& line : pages.Lines(page))
                whole += line.find(unit) != std::string::npos ? 1 : 0;
        EXPECT_EQ(whole, kParagraphs) << unit << " broken across two lines";
    }
}

TEST_F(Renderer, BreaksAKeyOfHexadecimalPairsOnlyBetweenTwoPairs)
{
    // A message with an example key in a table of three columns, as the messages chapter has
    // it; the key after lead-ins of each length, so that the line's end falls at each place.
    const std::string key = "5e:a3:17:c8:09:f2:6d:b4:31:8e:d0:7a:e5:2c:94:6b";
    std::string chapter = "# Chapter\n\n| Message | Cause | What to do |\n|---|---|---|\n";
    constexpr int kRows = 14;
    for (int row = 0; row < kRows; ++row)
        chapter += "| `Invalid format of LTK. Example of correct format: " + std::string(static_cast<size_t>(row), 'x') +
                   " " + key + "` | A cause of some more words, so that each column takes its share of the width. "
                   "| Something to do about it, also in a few words. |\n";
    const CommandRun run = Render({Write("01-chapter.md", chapter)});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::regex pairs("[0-9a-f]{1,2}(:[0-9a-f]{0,2})+");
    const std::regex wholePairs("([0-9a-f]{2}:)*[0-9a-f]{2}:?");
    int pieces = 0;
    for (const std::vector<Word>& page : PdfWords(Out()))
        for (const Word& word : page)
            if (std::regex_match(word.text, pairs)) {
                ++pieces;
                EXPECT_TRUE(std::regex_match(word.text, wholePairs)) << "broken inside a pair: " << word.text;
            }
    EXPECT_GT(pieces, kRows) << "no key was broken: the test shows nothing";
}

TEST_F(Renderer, LetsATableOfMoreThanHalfAPageFlowOnRatherThanLeaveAPageHalfEmpty)
{
    std::string table = "| Key | Value |\n|---|---|\n";
    // Some two thirds of a page.
    const int rows = 24;
    for (int row = 1; row <= rows; ++row)
        table += "| ROW-" + std::to_string(row) + " | value " + std::to_string(row) + " |\n";
    for (int paragraphs = 6; paragraphs <= 22; paragraphs += 2) {
        SCOPED_TRACE(std::to_string(paragraphs) + " paragraphs before the table");
        const CommandRun run = Render({Write("01-chapter.md", "# Chapter\n\n" + Filler(paragraphs) + table)});
        ASSERT_EQ(run.status, 0) << run.output;
        const PdfPages pages(Out());
        for (int row = 1; row <= rows; ++row)
            EXPECT_GT(pages.Holding({"ROW-" + std::to_string(row) + " "}), 0) << "row " << row;
        const int tableStart = pages.Holding({"ROW-1 "});
        const int fillerEnd = pages.Holding({"Filler paragraph " + std::to_string(paragraphs - 1) + " "});
        ASSERT_GT(fillerEnd, 0);
        if (tableStart != fillerEnd) {
            // The table moved: the page it left is at least three quarters full.
            const std::vector<std::vector<Word>> words = PdfWords(Out());
            EXPECT_GT(TextEnd(words.at(static_cast<size_t>(fillerEnd - 1))), kTextTop + 0.75 * (kTextBottom - kTextTop));
        }
        // Every page of the table starts with its header.
        for (int page = tableStart; page <= pages.Count(); ++page) {
            const std::string text = pages.Text(page);
            if (text.find("ROW-") != std::string::npos) {
                EXPECT_NE(text.find("Key Value"), std::string::npos) << "page " << page;
            }
        }
    }
}

// Wherever a page's end falls among a table's rows, or just below its last row, the table's
// header stands on a page with a row under it: never alone at the foot of a page, never on a
// page of its own.
TEST_F(Renderer, NeverLeavesATableHeaderWithoutARowUnderIt)
{
    for (const int rows : {6, 24, 60}) {
        std::string table = "| Key | Value |\n|---|---|\n";
        for (int row = 1; row <= rows; ++row)
            table += "| ROW-" + std::to_string(row) + " | value " + std::to_string(row) + " |\n";
        for (int paragraphs = 10; paragraphs <= 24; ++paragraphs) {
            SCOPED_TRACE(std::to_string(paragraphs) + " paragraphs before a table of " + std::to_string(rows) + " rows");
            const CommandRun run = Render({Write("01-chapter.md", "# Chapter\n\n" + Filler(paragraphs) + table)});
            ASSERT_EQ(run.status, 0) << run.output;
            const PdfPages pages(Out());
            for (int page = 3; page <= pages.Count(); ++page) {
                const std::vector<std::string>& lines = pages.Lines(page);
                for (size_t at = 0; at < lines.size(); ++at)
                    if (lines[at] == "Key Value") {
                        EXPECT_TRUE(at + 1 < lines.size() && lines[at + 1].rfind("ROW-", 0) == 0)
                            << "page " << page << ": the header has no row under it";
                    }
            }
        }
    }
}

// The pictures of a PDF: the page each stands on and its vertical resolution as drawn.
struct DrawnPicture {
    int page;
    int yPpi;
};

std::vector<DrawnPicture> DrawnPictures(const std::string& pdf)
{
    std::vector<DrawnPicture> pictures;
    std::istringstream in(RunCommand("pdfimages -list " + Quoted(pdf)).output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string page, number, type, width, height, color, comp, bpc, enc, interp, object, id, xPpi, yPpi;
        fields >> page >> number >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >>
            xPpi >> yPpi;
        if (type == "image" && !yPpi.empty())
            pictures.push_back({std::stoi(page), std::stoi(yPpi)});
    }
    return pictures;
}

TEST_F(Renderer, DrawsAPictureALittleTooTallForTheRestOfItsPageALittleSmaller)
{
    // The pictures were taken at twice the windows' size: drawn at their size, 192 pixels an inch.
    constexpr int kNaturalPpi = 192;
    int shrunk = 0;
    for (int paragraphs = 14; paragraphs <= 24; ++paragraphs) {
        SCOPED_TRACE(std::to_string(paragraphs) + " paragraphs before the picture");
        const CommandRun run = Render({Write("01-chapter.md", "# Chapter\n\n" + Filler(paragraphs) +
                                                                  "![CAPTION OF THE PICTURE](launcher.png)\n\nAfter.\n")});
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<DrawnPicture> pictures = DrawnPictures(Out());
        ASSERT_EQ(pictures.size(), 1u);
        const PdfPages pages(Out());
        const int caption = pages.Holding({"CAPTION OF THE PICTURE"});
        EXPECT_EQ(pictures[0].page, caption) << "the caption stays with its picture";
        EXPECT_LE(pictures[0].yPpi, kNaturalPpi * 5 / 4 + 1) << "no smaller than four fifths of its size";
        if (pictures[0].yPpi > kNaturalPpi + 1) {
            ++shrunk;
            EXPECT_EQ(caption, pages.Holding({"Filler paragraph " + std::to_string(paragraphs - 1) + " "}))
                << "a smaller picture stays on the page of the text before it";
        }
    }
    EXPECT_GT(shrunk, 0) << "no filler length left a page a little short for the picture";
}

TEST_F(Renderer, KeepsACodeLineOneLineOrMarksWhereItContinues)
{
    std::string wide;
    for (int word = 0; word < 9; ++word)
        wide += "wide" + std::to_string(word) + "=value ";
    std::string endless;
    for (int word = 0; word < 60; ++word)
        endless += "part" + std::to_string(word) + " ";
    const std::string unbroken(260, 'x');
    const std::vector<std::string> lines = {"short line", Normalized(wide), Normalized(endless), unbroken};
    std::string chapter = "# Chapter\n\nText before.\n\n```\n";
    for (const std::string& line : lines)
        chapter += line + "\n";
    chapter += "```\n\nText after.\n";
    const CommandRun run = Render({Write("01-chapter.md", chapter)});
    ASSERT_EQ(run.status, 0) << run.output;
    const PdfPages pages(Out());
    const std::vector<std::string> shown = JoinedLines(pages);
    for (const std::string& line : lines)
        EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << line;
    // A line that a smaller font fits is not broken at all.
    EXPECT_GT(pages.Holding({Normalized(wide) + "\n"}), 0);
    // Nothing runs past the text's right edge.
    for (const std::vector<Word>& page : PdfWords(Out()))
        for (const Word& word : page)
            EXPECT_LE(word.right, kTextRight + 0.5) << word.text;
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
