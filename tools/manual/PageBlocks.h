#pragma once

class QTextDocument;

// Ends every block at the end of its page: the lines of a paragraph that runs on to the next
// page go on there in a block of their own, which reads and is laid out as the rest of the
// paragraph. The layout draws one line of a block above the first line it was asked for, so a
// block across a page's top would put its last line on the page before into the text of the
// page after as well, clipped away but found by search and copy.
class PageBlocks {
public:
    // The document is paginated: its page size set and its pages broken where they stay.
    static void EndAtPageEnds(QTextDocument& document);
};
