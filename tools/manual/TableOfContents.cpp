/*
 * Collects the level 1 and 2 headings of a paginated document with the page each starts on, then
 * writes them into a separate contents document as a borderless two-column table of titles and
 * right-aligned page numbers. Collect has to run after pagination, because it reads page numbers
 * from the layout; Build only reads the entries it is given.
 */
#include "tools/manual/TableOfContents.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "tools/manual/ManualStyle.h"

std::vector<TableOfContents::Entry> TableOfContents::Collect(QTextDocument& document)
{
    std::vector<Entry> entries;
    const double height = document.pageSize().height();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // Plain blocks have level 0, and headings of level 3 and deeper are left out.
        if (level < 1 || level > 2)
            continue;
        const QRectF rect = document.documentLayout()->blockBoundingRect(block);
        // The page is the block's top divided by the page height, rounded down: a heading whose
        // block starts at 1700 on pages 800 high is on page 2, the third page.
        entries.push_back({level, block.text().trimmed(), static_cast<int>(std::floor(rect.top() / height))});
    }
    return entries;
}

void TableOfContents::Build(QTextDocument& contents, const std::vector<Entry>& entries, int firstPage)
{
    // Clearing first makes a second Build replace the earlier contents instead of adding to them.
    contents.clear();
    contents.setDocumentMargin(0);
    contents.setDefaultFont(ManualStyle::BodyFont());
    QTextCursor cursor(&contents);
    QTextBlockFormat headingFormat;
    headingFormat.setHeadingLevel(1);
    headingFormat.setBottomMargin(ManualStyle::Px(14));
    QTextCharFormat headingText;
    headingText.setFont(ManualStyle::HeadingFont(1));
    cursor.setBlockFormat(headingFormat);
    cursor.insertText(QStringLiteral("Contents"), headingText);
    // Without entries the contents is the heading alone, with no empty table.
    if (entries.empty())
        return;

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0);
    tableFormat.setCellSpacing(0);
    tableFormat.setCellPadding(ManualStyle::Px(1));
    tableFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tableFormat.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = cursor.insertTable(static_cast<int>(entries.size()), 2, tableFormat);
    for (size_t row = 0; row < entries.size(); ++row) {
        const Entry& entry = entries[row];
        QTextCharFormat text;
        QFont font = ManualStyle::BodyFont();
        font.setBold(entry.level == 1);
        text.setFont(font);
        QTextBlockFormat line;
        line.setLeftMargin(entry.level == 1 ? 0 : ManualStyle::Px(16));
        // Chapters after the first get a 4-point gap above them, while sections are indented 16
        // points instead.
        line.setTopMargin(entry.level == 1 && row > 0 ? ManualStyle::Px(4) : 0);
        QTextCursor title = table->cellAt(static_cast<int>(row), 0).firstCursorPosition();
        title.setBlockFormat(line);
        title.insertText(entry.text, text);
        // The number cell keeps the title's top margin, so both cells of a row start level, but
        // drops its indent.
        QTextBlockFormat number = line;
        number.setLeftMargin(0);
        number.setAlignment(Qt::AlignRight);
        QTextCursor page = table->cellAt(static_cast<int>(row), 1).firstCursorPosition();
        page.setBlockFormat(number);
        // With firstPage 3, an entry on the document's first page (page 0) reads 3.
        page.insertText(QString::number(firstPage + entry.page), text);
    }
}
