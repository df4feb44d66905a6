/*
 * Counts the lines of text a widget shows in an area: each run of pixel rows holding a pixel
 * darker than kInk counts once; -1 without an image.
 */
#include "tests/e2e/agent/InkLines.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include "tests/gui/ShownImage.h"

namespace {

// Darker than any background, panel or grid colour the windows use: text.
constexpr int kInk = 100;

} // namespace

int InkLines(QWidget* widget, const QRect& area)
{
    const QImage shown = ShownImage(widget);
    if (shown.isNull())
        return -1;
    const QImage image = shown.copy(area.intersected(widget->rect()));
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < kInk;
        // Rows ink, ink, blank, ink give 2.
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}
