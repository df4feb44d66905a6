#include <algorithm>
#include <string>

#include <QFontMetrics>
#include <QString>

#include <gtest/gtest.h>

#include "gui/PelagorFonts.h"
#include "gui/views/TextWidths.h"
#if PELAGOR_COUNTS_ALLOCATIONS
#include "tests/support/AllocationCounter.h"
#endif

namespace {

int Drawn(const QFont& font, const std::string& line)
{
    return QFontMetrics(font).horizontalAdvance(QString::fromLatin1(line.c_str()));
}

// The packet list's fonts, normal and small.
const char* const kFaces[] = {"Courier New", "Arial Bold"};

TEST(TextWidths, AreTheWidthsTheFontDrawsItsWidestLineIn)
{
    for (const char* face : kFaces)
        for (const double points : {8.0, 9.0}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(points));
            const QFont font = PelagorFont(face, points);
            TextWidths widths;
            widths.SetFont(font);
            for (const std::string& line : {std::string("0"), std::string("Bits0-2"), std::string(80, 'A'),
                                            std::string("ListenMode      DeviceType     Bits0-2"),
                                            std::string("\xAF*\xE9 ") + std::string(150, 'f')}) {
                EXPECT_EQ(widths.Width(line), Drawn(font, line)) << line;
                EXPECT_EQ(widths.Width("ab\n" + line + "\r\nc"), std::max(Drawn(font, "ab"), Drawn(font, line)))
                    << line;
            }
            EXPECT_EQ(widths.Width(""), 0);
            EXPECT_EQ(widths.Width("\n\n"), 0);
        }
}

// A fixed-pitch glyph does not advance by a whole pixel: a long line is wider than its
// length times the advance of one glyph, rounded.
TEST(TextWidths, OfALongFixedPitchLineAreMoreThanItsLengthInWholeAdvances)
{
    const QFont font = PelagorFont("Courier New", 9);
    TextWidths widths;
    widths.SetFont(font);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(widths.Width(std::string(80, '0')), 80 * advance);
}

#if PELAGOR_COUNTS_ALLOCATIONS
// The list measures every box of every paint: a length met before costs no allocation.
TEST(TextWidths, OfLengthsMetBeforeAllocateNothing)
{
    TextWidths widths;
    widths.SetFont(PelagorFont("Courier New", 9));
    const std::string texts[] = {"12", "0x3403690BAA8DC505", "two\nlines", std::string(120, '7')};
    for (const std::string& text : texts)
        widths.Width(text);
    testsupport::CountAllocations(true);
    int sum = 0;
    for (int i = 0; i < 1000; ++i)
        for (const std::string& text : texts)
            sum += widths.Width(text);
    testsupport::CountAllocations(false);
    EXPECT_GT(sum, 0);
    EXPECT_EQ(testsupport::AllocationCount(), 0);
}
#endif

} // namespace
