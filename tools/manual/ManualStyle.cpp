#include "tools/manual/ManualStyle.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>

namespace {

const QColor kRule(0x90, 0x90, 0x90);
const QColor kHeaderCell(0xE6, 0xEA, 0xF0);
const QColor kCodeBackground(0xF2, 0xF2, 0xF2);

// A line of a fenced code block.
bool IsCode(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

// Replaces the fonts the Markdown reader chose with the manual's, keeping bold and italics.
void SetFonts(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        const bool codeBlock = IsCode(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                continue;
            const bool fixed = codeBlock || format.fontFixedPitch();
            QFont font = level > 0 ? ManualStyle::HeadingFont(level)
                                   : (fixed ? ManualStyle::CodeFont() : ManualStyle::BodyFont());
            if (level == 0 && format.fontWeight() >= QFont::DemiBold)
                font.setBold(true);
            font.setItalic(format.fontItalic());
            format.setFont(font, QTextCharFormat::FontPropertiesAll);
            format.clearProperty(QTextFormat::FontSizeAdjustment);
            if (fixed && !codeBlock)
                format.setBackground(kCodeBackground);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

void SetBlockSpacing(QTextDocument& document)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level == 1) {
            format.setTopMargin(0);
            format.setBottomMargin(ManualStyle::Px(14));
        } else if (level > 1) {
            format.setTopMargin(ManualStyle::Px(level == 2 ? 14 : 10));
            format.setBottomMargin(ManualStyle::Px(5));
        } else if (IsCode(block)) {
            // CodeLines fits every line; one it misjudged wraps rather than run off the page.
            format.setNonBreakableLines(false);
            format.setBackground(kCodeBackground);
            format.setLeftMargin(ManualStyle::Px(8));
            format.setTopMargin(IsCode(block.previous()) ? 0 : ManualStyle::Px(2));
            format.setBottomMargin(IsCode(block.next()) ? 0 : ManualStyle::Px(8));
        } else if (QTextCursor(block).currentTable() != nullptr) {
            format.setTopMargin(0);
            format.setBottomMargin(0);
        } else if (block.textList() == nullptr) {
            format.setTopMargin(0);
            format.setBottomMargin(ManualStyle::Px(6));
        } else {
            // The last item of a list keeps the space of a paragraph to what follows.
            const bool last = block.next().textList() != block.textList();
            format.setTopMargin(0);
            format.setBottomMargin(ManualStyle::Px(last ? 6 : 2));
        }
        if (level == 0)
            format.setLineHeight(112, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// The Markdown reader leaves an empty line at the head of a table's first cell when a code
// block stands right before the table.
void RemoveEmptyHead(QTextTableCell cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    while (cursor.block().text().isEmpty() && cursor.block().position() + cursor.block().length() <= cell.lastPosition()) {
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// A '|' of a cell's text is written "\|" in the Markdown; the reader keeps the backslash in
// code spans, where the message texts stand.
void UnescapeBars(QTextTable& table)
{
    QTextDocument& document = *table.document();
    const QString escaped = QStringLiteral("\\|");
    for (QTextCursor found = document.find(escaped, table.firstPosition());
         !found.isNull() && found.selectionEnd() <= table.lastPosition(); found = document.find(escaped, found))
        found.insertText(QStringLiteral("|"));
}

void StyleTable(QTextTable& table)
{
    UnescapeBars(table);
    QTextTableFormat format = table.format();
    format.setBorder(0.5);
    format.setBorderBrush(kRule);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(ManualStyle::Px(3));
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setHeaderRowCount(1);
    format.setTopMargin(ManualStyle::Px(4));
    format.setBottomMargin(ManualStyle::Px(8));
    table.setFormat(format);
    RemoveEmptyHead(table.cellAt(0, 0));
    for (int column = 0; column < table.columns(); ++column) {
        QTextTableCell cell = table.cellAt(0, column);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setBackground(kHeaderCell);
        cell.setFormat(cellFormat);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
    }
}

void StyleTables(QTextFrame& frame)
{
    for (QTextFrame* child : frame.childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            StyleTable(*table);
        StyleTables(*child);
    }
}

} // namespace

QFont ManualStyle::BodyFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(kBodyPoints);
    return font;
}

QFont ManualStyle::CodeFont()
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(kCodePoints);
    return font;
}

QFont ManualStyle::HeadingFont(int level)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPointSizeF(level <= 1 ? 20 : level == 2 ? 14 : 11.5);
    return font;
}

void ManualStyle::Apply(QTextDocument& document)
{
    document.setDefaultFont(BodyFont());
    document.setDocumentMargin(0);
    // Lines break between words only: a table then gives a column its widest word, where a
    // break anywhere would cut a word of a narrow column in two.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    StyleTables(*document.rootFrame());
    SetFonts(document);
    SetBlockSpacing(document);
}
