#pragma once

#include <string>
#include <vector>

namespace manualtest {

// The texts of the program's C++ sources: every string literal (adjacent literals joined, as
// the compiler joins them), and the texts handed straight to a message box.
struct SourceFile {
    std::string path;
    std::vector<std::string> literals;
    // The fixed start of each message shown through ShowMessageBox, ShowWarning, ShowMessage
    // or ReportError whose text is a literal, or a named constant of the same file, given
    // directly or through FormatText: the literal up to its first '%'. Also each text a
    // function returns through FormatText: the reasons that a caller puts into its message.
    std::vector<std::string> shownTexts;
};

// Every .cpp and .h file below the given folders of root.
std::vector<SourceFile> ReadSources(const std::string& root, const std::vector<std::string>& folders);

// The literals of one C++ text, with their escapes resolved.
std::vector<std::string> Literals(const std::string& code);

// The message texts handed to the message calls in one C++ text (see SourceFile::shownTexts).
std::vector<std::string> ShownTexts(const std::string& code);

} // namespace manualtest
