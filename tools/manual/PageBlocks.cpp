#include "tools/manual/PageBlocks.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

namespace {

// The page of a line: by its middle, as a line stands whole on one page.
int PageOf(const QAbstractTextDocumentLayout& layout, const QTextBlock& block, const QTextLine& line, double height)
{
    // The block's rectangle starts at its highest line; the lines are placed from the block's
    // position.
    const double position = layout.blockBoundingRect(block).top() - block.layout()->boundingRect().top();
    return static_cast<int>(std::floor((position + line.y() + line.height() / 2) / height));
}

// The first line of block on a later page than its first line; -1 when none.
int FirstLineOnNextPage(const QAbstractTextDocumentLayout& layout, const QTextBlock& block, double height)
{
    // A change lays the document out again only as far as it is asked for.
    layout.blockBoundingRect(block);
    const QTextLayout* lines = block.layout();
    if (lines == nullptr || lines->lineCount() < 2)
        return -1;
    const int first = PageOf(layout, block, lines->lineAt(0), height);
    for (int i = 1; i < lines->lineCount(); ++i)
        if (PageOf(layout, block, lines->lineAt(i), height) != first)
            return i;
    return -1;
}

void SplitBefore(const QTextBlock& block, int line)
{
    const int start = block.layout()->lineAt(line).textStart();
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + start);
    // A line break of the text gives way to the end of the block.
    if (block.text().at(start - 1) == QChar::LineSeparator)
        cursor.deletePreviousChar();
    QTextBlockFormat rest = block.blockFormat();
    rest.setTopMargin(0);
    rest.setTextIndent(0);
    rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor.insertBlock(rest, block.charFormat());
    // The rest of a list item is no item of its own: it stands where the item's text stands.
    if (QTextList* list = cursor.block().textList())
        list->remove(cursor.block());
    QTextBlockFormat before = block.blockFormat();
    before.setBottomMargin(0);
    QTextCursor(block).setBlockFormat(before);
}

} // namespace

void PageBlocks::EndAtPageEnds(QTextDocument& document)
{
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const double height = document.pageSize().height();
    // A split block's rest comes next, and is split again when it runs on to yet another page.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int line = FirstLineOnNextPage(layout, block, height);
        if (line > 0)
            SplitBefore(block, line);
    }
}
