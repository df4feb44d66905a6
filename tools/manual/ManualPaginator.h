#pragma once

class QTextDocument;

// Breaks the pages of a laid-out document where a reader expects them: each chapter (a first
// level heading) starts a page; a table longer than half a page flows on to the next page
// rather than leave much of a page empty; a picture a little too tall for the rest of its page
// is drawn a little smaller; a shorter table, a picture with its caption or a
// piece of code that fits on a page is not cut, and moves to the next page with the heading or
// the line ending in ':' that leads into it, or with the heading and the short paragraph that
// open its section; a heading is not left alone at the bottom of a page.
class ManualPaginator {
public:
    // The document's layout must draw on the target device, with its page size set.
    static void Paginate(QTextDocument& document);
};
