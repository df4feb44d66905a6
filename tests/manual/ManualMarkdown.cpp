/*
 * Reads the manual's Markdown chapters and pulls out what the manual tests compare with the
 * program and the built PDF: the messages its tables list, its worked filters, its code blocks and
 * its headings. ReadChapters loads the chapter files in a fixed order, and each extractor splits a
 * chapter into lines with Lines and scans them, keeping its table or code-fence state within that
 * chapter. Cells, CodeSpans and Normalized turn rows and headings into comparable text. Where
 * labels each find with its file name and a line number counted from 1.
 */
#include "tests/manual/ManualMarkdown.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace manualtest {

namespace {

// getline drops each '\n' but keeps a '\r' of CRLF text, and a text that ends in a newline yields
// no empty last line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // When text is shorter than prefix, compare takes only what is there and reports unequal, so
    // no length check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The cells of a table line "| a | b |"; a "\|" inside a cell is a '|' of its text.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    // Starting at 1 skips the leading bar, and text after the last bar is dropped: "| a \| b | c
    // |" gives {"a | b", "c"}.
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(Normalized(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The text of the code spans of a cell, empty when it has none. Spans that follow each other
// are parts of one message that the program puts together from separate texts: they are
// joined with a placeholder between them.
std::string CodeSpans(const std::string& cell)
{
    std::string text;
    // Moving open to close makes the next search start after the closing backtick, so it never
    // opens a span. "`Can't open` x `file`" gives "Can't open <> file". An unpaired backtick ends
    // the scan.
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        text += (text.empty() ? "" : " <> ") + cell.substr(open + 1, close - open - 1);
        open = close;
    }
    return text;
}

std::string Where(const Chapter& chapter, size_t line)
{
    return std::filesystem::path(chapter.path).filename().string() + ":" + std::to_string(line + 1);
}

} // namespace

std::vector<Chapter> ReadChapters(const std::string& folder)
{
    std::vector<Chapter> chapters;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only .md files whose names begin with a digit count as chapters.
        if (entry.path().extension() != ".md" || name.empty() || name[0] < '0' || name[0] > '9')
            continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        chapters.push_back({entry.path().string(), text.str()});
    }
    // directory_iterator has no set order, so sorting by path keeps the chapter order the same on
    // every run.
    std::sort(chapters.begin(), chapters.end(), [](const Chapter& a, const Chapter& b) { return a.path < b.path; });
    return chapters;
}

std::vector<ListedMessage> ListedMessages(const std::vector<Chapter>& chapters)
{
    std::vector<ListedMessage> messages;
    for (const Chapter& chapter : chapters) {
        const std::vector<std::string> lines = Lines(chapter.text);
        bool inMessageTable = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!StartsWith(lines[i], "|")) {
                inMessageTable = false;
                continue;
            }
            const std::vector<std::string> cells = Cells(lines[i]);
            // The first line of a run of table lines is its header. Only a table whose first
            // header cell is "Message" is read, and a row without a code span gives empty text.
            if (i == 0 || !StartsWith(lines[i - 1], "|")) {
                inMessageTable = !cells.empty() && cells[0] == "Message";
                continue;
            }
            if (!inMessageTable || StartsWith(lines[i], "|---"))
                continue;
            messages.push_back({CodeSpans(cells.empty() ? std::string() : cells[0]), Where(chapter, i)});
        }
    }
    return messages;
}

std::vector<FilterExample> FilterExamples(const std::vector<Chapter>& chapters)
{
    std::vector<FilterExample> examples;
    for (const Chapter& chapter : chapters) {
        const std::vector<std::string> lines = Lines(chapter.text);
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!StartsWith(lines[i], "```filter "))
                continue;
            // substr(10) skips "```filter ", so "```filter Tolvane" gives the protocol "Tolvane".
            // An unclosed fence takes the rest of the chapter.
            FilterExample example{Normalized(lines[i].substr(10)), {}, Where(chapter, i)};
            for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i)
                example.rows.push_back(lines[i]);
            examples.push_back(example);
        }
    }
    return examples;
}

std::vector<CodeBlock> CodeBlocks(const Chapter& chapter)
{
    std::vector<CodeBlock> blocks;
    const std::vector<std::string> lines = Lines(chapter.text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (StartsWith(lines[i], "```")) {
            // Where(i + 1) names the first line inside the fence, not the fence itself.
            CodeBlock block{{}, Where(chapter, i + 1)};
            for (++i; i < lines.size() && !StartsWith(lines[i], "```"); ++i)
                block.lines.push_back(lines[i]);
            blocks.push_back(block);
        } else if (StartsWith(lines[i], "    ") && (i == 0 || Normalized(lines[i - 1]).empty())) {
            // An indented block opens after a blank line and runs while lines are indented or blank.
            CodeBlock block{{}, Where(chapter, i)};
            for (; i < lines.size() && (StartsWith(lines[i], "    ") || Normalized(lines[i]).empty()); ++i)
                block.lines.push_back(lines[i].size() >= 4 ? lines[i].substr(4) : std::string());
            while (!block.lines.empty() && Normalized(block.lines.back()).empty())
                block.lines.pop_back();
            blocks.push_back(block);
            // The inner loop stopped on the first line outside the block. Stepping back keeps the
            // outer ++i from skipping that line, which may open a fence.
            --i;
        }
    }
    return blocks;
}

std::vector<Heading> Headings(const std::vector<Chapter>& chapters)
{
    std::vector<Heading> headings;
    for (const Chapter& chapter : chapters) {
        bool code = false;
        for (const std::string& line : Lines(chapter.text)) {
            // Toggling on every fence keeps "# " lines inside code out of the headings. "### "
            // matches neither prefix, because its third character is '#'.
            if (StartsWith(line, "```"))
                code = !code;
            else if (!code && StartsWith(line, "# "))
                headings.push_back({1, Normalized(line.substr(2))});
            else if (!code && StartsWith(line, "## "))
                headings.push_back({2, Normalized(line.substr(3))});
        }
    }
    return headings;
}

std::string Normalized(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // A run of blanks becomes a single space, and leading ones are dropped because out is
        // still empty: "  a\t\tb \n" gives "a b".
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace manualtest
