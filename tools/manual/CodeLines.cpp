#include "tools/manual/CodeLines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "tools/manual/ManualPdf.h"

namespace {

const QColor kMarkColour(0x80, 0x80, 0x80);

bool IsCode(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

// A text's width as text formats measure it, in pixels of 1/96 inch, whatever screen there is.
// Measured at the resolution of the page: at 96 dots an inch every letter would be rounded to
// whole pixels.
double Advance(const QFont& font, const QString& text)
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = static_cast<int>(std::lround(ManualPdf::kResolution / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return QFontMetricsF(font, &device).horizontalAdvance(text) * 96.0 / ManualPdf::kResolution;
}

QFont FontOf(const QTextBlock& block)
{
    return block.begin().atEnd() ? block.charFormat().font() : block.begin().fragment().charFormat().font();
}

// The width a line of block may take: the text's, less the block's margins and a little for the
// difference between measuring here and laying out on the page.
double Room(const QTextBlock& block, double textWidth)
{
    const QTextBlockFormat format = block.blockFormat();
    return textWidth - format.leftMargin() - format.rightMargin() - format.textIndent() - 0.02 * textWidth;
}

// Where a line of text too wide for columns characters breaks: after the last blank that
// leaves at least half a line, or else where the line is full.
std::vector<int> Breaks(const QString& text, int firstColumns, int nextColumns)
{
    std::vector<int> breaks;
    int start = 0;
    int columns = firstColumns;
    while (text.size() - start > columns) {
        int at = start + columns;
        const int blank = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), at - 1));
        if (blank >= start + columns / 2)
            at = blank + 1;
        breaks.push_back(at);
        start = at;
        columns = nextColumns;
    }
    return breaks;
}

// Breaks a line too wide for the room into lines that fit, each continuation after a mark.
void BreakLine(const QTextBlock& block, double room)
{
    const QFont font = FontOf(block);
    const double column = Advance(font, QStringLiteral("M"));
    const QString mark = QString(QChar(CodeLines::kContinuation)) + QLatin1Char(' ');
    const int first = std::max(8, static_cast<int>(room / column));
    const int next = std::max(8, static_cast<int>((room - Advance(font, mark)) / column));
    const std::vector<int> breaks = Breaks(block.text(), first, next);
    const QTextCharFormat text = block.begin().fragment().charFormat();
    QTextCharFormat markFormat = text;
    markFormat.setForeground(kMarkColour);
    // From the last break, so that the positions before stay where they were.
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + *it);
        QTextBlockFormat continuation = block.blockFormat();
        continuation.setTopMargin(0);
        cursor.insertBlock(continuation, text);
        cursor.insertText(mark, markFormat);
        QTextBlockFormat before = block.blockFormat();
        before.setBottomMargin(0);
        QTextCursor(block).setBlockFormat(before);
    }
}

} // namespace

void CodeLines::Fit(QTextDocument& document, double textWidth)
{
    std::vector<std::vector<QTextBlock>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!IsCode(block))
            continue;
        if (runs.empty() || !IsCode(block.previous()))
            runs.emplace_back();
        runs.back().push_back(block);
    }
    for (const std::vector<QTextBlock>& run : runs) {
        // The largest font the run's lines fit in, not below the smallest readable one. Letters
        // are measured as the page lays them out, in whole device pixels, so sizes are tried in
        // steps rather than scaled.
        const QFont font = FontOf(run.front());
        const auto fits = [&](double points) {
            QFont sized = font;
            sized.setPointSizeF(points);
            return std::all_of(run.begin(), run.end(), [&](const QTextBlock& block) {
                return Advance(sized, block.text()) <= Room(block, textWidth);
            });
        };
        double points = font.pointSizeF();
        while (points - 0.1 >= kSmallestPoints - 1e-9 && !fits(points))
            points -= 0.1;
        if (points < font.pointSizeF()) {
            QTextCharFormat smaller;
            smaller.setFontPointSize(points);
            QTextCursor cursor(run.front());
            cursor.setPosition(run.back().position() + run.back().length() - 1, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(smaller);
        }
        // From the last line: breaking one adds lines after it.
        for (auto it = run.rbegin(); it != run.rend(); ++it)
            if (Advance(FontOf(*it), it->text()) > Room(*it, textWidth))
                BreakLine(*it, Room(*it, textWidth));
    }
}
