/*
 * Scans C++ source text by hand to collect its string literals and the message texts handed to
 * message calls. Literals walks the text, skipping comments and character literals, and hands each
 * opening quote to ReadJoinedLiteral. ReadJoinedLiteral reads one literal with ReadLiteral, then
 * uses SkipSpace to join any literals that follow it. ShownTexts finds message calls with a
 * regular expression and reads the literal after each; when a k-prefixed constant is passed
 * instead, it looks up that constant's definition in the same text. ReadSources runs both scans on
 * every .cpp and .h file under the given folders.
 */
#include "tests/manual/SourceTexts.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace manualtest {

namespace {

// Reads the literal whose opening quote is at code[at]; at ends after its closing quote.
std::string ReadLiteral(const std::string& code, size_t& at)
{
    std::string text;
    // Stops at the first unescaped quote or at the end of the text, so an unterminated literal
    // takes the rest of the text.
    for (++at; at < code.size() && code[at] != '"'; ++at) {
        // A backslash as the very last character is kept as it is.
        if (code[at] != '\\' || at + 1 >= code.size()) {
            text += code[at];
            continue;
        }
        const char escaped = code[++at];
        // Only n, r, t and 0 are translated; any other escaped character stands for itself, so \"
        // gives a quote, and \x41 gives the three characters x41.
        switch (escaped) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '0': text += '\0'; break;
        default: text += escaped; break;
        }
    }
    // Steps past the closing quote; after an unterminated literal, at ends one past the size,
    // which the callers' at < size checks still treat as the end.
    ++at;
    return text;
}

// Skips blanks and comments from at.
void SkipSpace(const std::string& code, size_t& at)
{
    while (at < code.size()) {
        if (std::isspace(static_cast<unsigned char>(code[at]))) {
            ++at;
        } else if (code.compare(at, 2, "//") == 0) {
            // A line comment ends at its newline, which the next round skips as a blank; without a
            // newline, at moves to the end.
            at = code.find('\n', at);
            at = at == std::string::npos ? code.size() : at;
        } else if (code.compare(at, 2, "/*") == 0) {
            at = code.find("*/", at + 2);
            // An unclosed block comment runs to the end of the text.
            at = at == std::string::npos ? code.size() : at + 2;
        } else {
            return;
        }
    }
}

// The literal at code[at] joined with the literals right after it, as the compiler joins them.
std::string ReadJoinedLiteral(const std::string& code, size_t& at)
{
    std::string text = ReadLiteral(code, at);
    for (size_t next = at;;) {
        SkipSpace(code, next);
        if (next >= code.size() || code[next] != '"')
            return text;
        text += ReadLiteral(code, next);
        at = next;
    }
}

} // namespace

std::vector<std::string> Literals(const std::string& code)
{
    std::vector<std::string> literals;
    for (size_t at = 0; at < code.size();) {
        const char c = code[at];
        // Comments are skipped whole so that quotes inside them start no literal; SkipSpace also
        // consumes the blanks that follow.
        if (code.compare(at, 2, "//") == 0 || code.compare(at, 2, "/*") == 0) {
            SkipSpace(code, at);
        } else if (c == '\'') {
            // A character literal, which may be '"'.
            at += code.compare(at, 2, "'\\") == 0 ? 4 : 3;
        } else if (c == '"') {
            // ReadJoinedLiteral leaves at just after the last joined literal.
            literals.push_back(ReadJoinedLiteral(code, at));
        } else {
            ++at;
        }
    }
    return literals;
}

std::vector<std::string> ShownTexts(const std::string& code)
{
    // The first alternative matches a message call up to its first argument, optionally stepping
    // into a FormatText call; the second matches a return of FormatText. In both cases the match
    // ends right where the argument to read begins.
    static const std::regex call(
        R"(\b(ShowMessageBox|ShowWarning|ShowMessage|ReportError)\s*\(\s*((platform::)?FormatText\s*\(\s*)?)"
        R"(|\breturn\s+(platform::)?FormatText\s*\(\s*)");
    // Anchored at the start of rest, so only an argument that begins with k counts.
    static const std::regex constant(R"(^k[A-Za-z0-9_]*)");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        size_t at = static_cast<size_t>(it->position(0) + it->length(0));
        std::smatch name;
        // Only the 64 characters after the match are searched for a constant's name.
        const std::string rest = code.substr(at, 64);
        if (code[at] != '"' && std::regex_search(rest, name, constant)) {
            // A named constant of this file: its definition's literal.
            const std::regex definition("\\b" + name.str() + R"(\s*(\[\s*\])?\s*=\s*")");
            std::smatch found;
            if (!std::regex_search(code, found, definition))
                continue;
            // Minus one puts at on the opening quote that ends the definition match.
            at = static_cast<size_t>(found.position(0) + found.length(0)) - 1;
        }
        // Arguments that are neither a literal nor a constant with a found definition are passed
        // over.
        if (code[at] != '"')
            continue;
        const std::string text = ReadJoinedLiteral(code, at);
        // Keeps only the fixed start: "Can't open %s" gives "Can't open ", while a text with no
        // '%' stays whole because find returns npos.
        texts.push_back(text.substr(0, text.find('%')));
    }
    return texts;
}

std::vector<SourceFile> ReadSources(const std::string& root, const std::vector<std::string>& folders)
{
    std::vector<SourceFile> files;
    for (const std::string& folder : folders) {
        // recursive_directory_iterator throws when a folder is missing or cannot be read.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(root) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            // Both scans read the same file text, and path is the full path built from root and
            // folder.
            files.push_back({entry.path().string(), Literals(text.str()), ShownTexts(text.str())});
        }
    }
    return files;
}

} // namespace manualtest
