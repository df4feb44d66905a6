/*
 * Measures the widest line of Latin-1 text in one font. Width splits the text at '\n', drops a
 * trailing '\r' and keeps the largest line width. With a fixed-pitch font, a width depends only on
 * the line's length and is cached by length; any other font has each line measured through one
 * reused QString.
 */
#include "gui/views/TextWidths.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetrics>

const QString& Latin1Into(QString& buffer, std::string_view text)
{
    buffer.resize(static_cast<qsizetype>(text.size()));
    QChar* out = buffer.data();
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = QChar(static_cast<uchar>(text[i]));
    return buffer;
}

void TextWidths::SetFont(const QFont& font)
{
    font_ = font;
    fixedPitch_ = QFontInfo(font).fixedPitch();
    // Cached widths belong to the old font.
    byLength_.clear();
}

int TextWidths::Width(std::string_view text)
{
    int widest = 0;
    while (!text.empty()) {
        // With no '\n', find gives npos, and the whole rest is the line.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            widest = std::max(widest, fixedPitch_ ? WidthOfLength(static_cast<int>(line.size())) : MeasuredWidth(line));
        // Skips the '\n'; a last line without one empties the text and ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return widest;
}

int TextWidths::WidthOfLength(int length)
{
    if (length >= static_cast<int>(byLength_.size()))
        byLength_.resize(static_cast<size_t>(length) + 1, -1);
    int& width = byLength_[static_cast<size_t>(length)];
    if (width < 0)
        width = QFontMetrics(font_).horizontalAdvance(QString(length, QLatin1Char('0')));
    return width;
}

int TextWidths::MeasuredWidth(std::string_view line)
{
    return QFontMetrics(font_).horizontalAdvance(Latin1Into(scratch_, line));
}
