#pragma once

#include <string>
#include <vector>

namespace manualtest {

// The manual's chapters, in order, with their text.
struct Chapter {
    std::string path;
    std::string text;
};
std::vector<Chapter> ReadChapters(const std::string& folder);

// A message the manual lists: the code spans in the first cell of a row of a table whose first
// heading is "Message". Placeholders are written <like this>; two spans are two texts of the
// program shown together, as if a placeholder stood between them.
struct ListedMessage {
    std::string text;
    std::string where; // chapter file and line
};
std::vector<ListedMessage> ListedMessages(const std::vector<Chapter>& chapters);

// A worked filter: a fenced block opened with "```filter <protocol>", one filter row a line.
struct FilterExample {
    std::string protocol;
    std::vector<std::string> rows;
    std::string where;
};
std::vector<FilterExample> FilterExamples(const std::vector<Chapter>& chapters);

// The code blocks of a Markdown text: fenced ("```") blocks, and blocks indented by four
// blanks outside them, each with its lines as written (the indent taken off).
struct CodeBlock {
    std::vector<std::string> lines;
    std::string where; // file and line of the block's first line
};
std::vector<CodeBlock> CodeBlocks(const Chapter& chapter);

// The headings of levels 1 and 2 ("# " and "## " lines outside code blocks), in order.
struct Heading {
    int level;
    std::string text;
};
std::vector<Heading> Headings(const std::vector<Chapter>& chapters);

// Line breaks, page breaks, tabs and runs of blanks become one blank; blanks at both ends go.
std::string Normalized(const std::string& text);

} // namespace manualtest
