#pragma once

class QTextDocument;

// Keeps each line of a code block one line on the page: a block whose longest line is wider
// than the text is set in a smaller font, down to a size that stays readable; a line that is
// still too wide is broken where the width ends, and each continuation starts with a mark, so
// that a reader never takes a continuation for a line of its own.
class CodeLines {
public:
    static constexpr double kSmallestPoints = 6.5;
    // The mark that starts a continuation line.
    static constexpr char16_t kContinuation = u'\u21AA';

    // textWidth: the width of the text in pixels of 1/96 inch. The document's style is set.
    static void Fit(QTextDocument& document, double textWidth);
};
