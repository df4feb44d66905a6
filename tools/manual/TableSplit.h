#pragma once

class QAbstractTextDocumentLayout;
class QTextTable;

// Moves the rows of a table from row on into a new table right after it, headed by a copy of
// the table's header rows and starting a new page: a table longer than a page then breaks
// between two rows, never inside one. Both parts keep the columns the table was laid out with.
void SplitTableAt(QTextTable& table, int row, QAbstractTextDocumentLayout& layout);
