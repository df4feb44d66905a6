/*
 * Splits a table between two rows: its header rows and its rows from the given row on are copied
 * into a new table placed right after it, and those rows are then removed from the original.
 * Before copying, the column widths the layout chose are fixed as percentage constraints, and the
 * new table takes the same format, so both parts keep one column layout.
 */
#include "tools/manual/TableSplit.h"

#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextTable>

namespace {

// The widths the layout gave the columns, as shares of the table in percent.
QList<QTextLength> ColumnShares(QTextTable& table, QAbstractTextDocumentLayout& layout)
{
    std::vector<double> widths;
    double sum = 0;
    for (int column = 0; column < table.columns(); ++column) {
        // The width of each column is read from its first row's layout, so the table must already
        // be laid out.
        const double width = layout.blockBoundingRect(table.cellAt(0, column).firstCursorPosition().block()).width();
        widths.push_back(width);
        sum += width;
    }
    QList<QTextLength> shares;
    for (const double width : widths)
        shares.append(QTextLength(QTextLength::PercentageLength, sum > 0 ? 100 * width / sum : 0));
    return shares;
}

void CopyCell(const QTextTableCell& from, QTextTableCell to)
{
    to.setFormat(from.format());
    QTextCursor source = from.firstCursorPosition();
    // The selection runs from the first to the last position of the cell, so it takes all of the
    // cell's blocks.
    source.setPosition(from.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    QTextCursor target = to.firstCursorPosition();
    target.setBlockFormat(from.firstCursorPosition().blockFormat());
    target.insertFragment(source.selection());
}

} // namespace

void SplitTableAt(QTextTable& table, int row, QAbstractTextDocumentLayout& layout)
{
    const int rows = table.rows();
    const int columns = table.columns();
    const int header = table.format().headerRowCount();
    QTextTableFormat format = table.format();
    format.setColumnWidthConstraints(ColumnShares(table, layout));
    table.setFormat(format);

    QTextTableFormat restFormat = format;
    restFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextCursor after(table.document());
    // The position just past the table's end, so the new table follows it directly.
    after.setPosition(table.lastPosition() + 1);
    // One change for the layout, not one for each cell copied.
    after.beginEditBlock();
    // With 10 rows, 1 header row and row 6, the new table has 1 + 10 - 6 = 5 rows, and rows 6 to 9
    // become its rows 1 to 4.
    QTextTable* rest = after.insertTable(header + rows - row, columns, restFormat);
    for (int column = 0; column < columns; ++column) {
        for (int r = 0; r < header; ++r)
            CopyCell(table.cellAt(r, column), rest->cellAt(r, column));
        for (int r = row; r < rows; ++r)
            CopyCell(table.cellAt(r, column), rest->cellAt(header + r - row, column));
    }
    // The rows are removed only after every cell has been copied from them.
    table.removeRows(row, rows - row);
    after.endEditBlock();
}
