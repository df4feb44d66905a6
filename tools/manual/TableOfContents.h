#pragma once

#include <vector>

#include <QString>

class QTextDocument;

// The chapters and sections of a paginated document with the pages they start on, and the
// contents pages that list them.
class TableOfContents {
public:
    struct Entry {
        int level; // 1 chapter, 2 section
        QString text;
        int page; // 0 for the document's first page
    };

    // The headings of levels 1 and 2, in order; the layout must be paginated.
    static std::vector<Entry> Collect(QTextDocument& document);

    // Fills contents with the heading "Contents" and one line per entry, its page numbered as
    // firstPage + entry page.
    static void Build(QTextDocument& contents, const std::vector<Entry>& entries, int firstPage);
};
