#pragma once

#include <string>

#include <QImage>

// What the packet list's pixels say. A drawn row's boxes start 3 lines below the top of its
// band of 53 lines; each box, field or error box, is framed in 0x606060 over its 46 lines and
// ends in a shadow of 0x303030: a line below it and a column at its right.
namespace listpixels {

constexpr int kPitch = 53;
constexpr int kBoxTop = 3;
constexpr int kShadowLine = kBoxTop + 46;
constexpr QRgb kFrame = 0xFF606060;
constexpr QRgb kShadow = 0xFF303030;

inline QRgb At(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

} // namespace listpixels

// The first rows of a packet-list page as a viewport image shows them, top first: 'X' for a
// row that shows a packet (its boxes' shadow line is there), '.' for one left blank.
inline std::string ShownRows(const QImage& viewport, int rows)
{
    using namespace listpixels;
    std::string shown;
    for (int row = 0; row < rows; ++row) {
        const int y = row * kPitch + kShadowLine;
        bool drawn = false;
        for (int x = 0; y < viewport.height() && x < viewport.width() && !drawn; ++x)
            drawn = At(viewport, x, y) == kShadow;
        shown += drawn ? 'X' : '.';
    }
    return shown;
}

// The boxes of the row whose boxes start at line top, among those wholly in the image: how
// many there are, and the left columns of those whose text comes within two pixels of their
// frame, as a text drawn wider than its box does where the box cuts it off.
struct CrowdedBoxes {
    int boxes = 0;
    std::string lefts; // "12 640 " ...
};

inline CrowdedBoxes FindCrowdedBoxes(const QImage& viewport, int top)
{
    using namespace listpixels;
    CrowdedBoxes found;
    const int width = viewport.width();
    if (top < 0 || top + 46 >= viewport.height())
        return found;
    // Whole columns of a colour, which no text draws: a box's frame and shadow.
    auto column = [&](int x, int from, int to, QRgb colour) {
        for (int y = from; y <= to; ++y)
            if (At(viewport, x, y) != colour)
                return false;
        return true;
    };
    // A box's left edge: the frame's column, with its top line going on to the right.
    auto isLeftEdge = [&](int x) {
        return x + 1 < width && column(x, top, top + 45, kFrame) && At(viewport, x + 1, top) == kFrame;
    };
    int x = 0;
    while (x < width && !isLeftEdge(x))
        ++x;
    while (x < width && isLeftEdge(x)) {
        int right = x + 1;
        while (right < width && !column(right, top + 1, top + 46, kShadow))
            ++right;
        if (right >= width)
            break;
        ++found.boxes;
        // Inside the frame: the column after the left one and the two before the right one,
        // which a text that fits leaves to the fill (the dividing lines stop short of them).
        const QRgb fill = At(viewport, x + 1, top + 1);
        bool crowded = false;
        for (int y = top + 1; y <= top + 44 && !crowded; ++y)
            for (const int column : {x + 1, right - 3, right - 2})
                crowded = crowded || At(viewport, column, y) != fill;
        if (crowded)
            found.lefts += std::to_string(x) + " ";
        x = right + 3;
    }
    return found;
}
