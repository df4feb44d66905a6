// The status bar draws its parts itself: a sunken box a part, from the edge of the part before
// it to 2 pixels short of its own edge, with the icon and the text inside and cut at the box.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QSizeGrip>
#include <QStyle>

#include "gui/views/CStatusBarCtrl.h"
#include "tests/gui/ScreenShot.h"

namespace {

// The given edges stand where the texts fit; a part too narrow for its longest text (with its
// icon) grows and pushes the parts right of it along, so a count is never cut.
TEST(StatusBarCtrlTest, PartsKeepTheirEdgesUnlessTheirLongestTextDoesNotFit)
{
    QMainWindow window;
    auto* bar = new CStatusBarCtrl(&window);
    window.setStatusBar(bar);
    const QString wide = QStringLiteral(" Filtered packet count: 99999999");
    bar->SetParts({150, 300, 420, 540, -1}, {QStringLiteral(" Packet count: 99999999"), QString(), wide});
    window.resize(900, 200);
    window.show();
    QCoreApplication::processEvents();

    ASSERT_EQ(bar->PartCount(), 5);
    // What a part spans: its box and the gap after it.
    auto span = [bar](int part) { return bar->PartRect(part).width() + CStatusBarCtrl::kPartGap; };
    EXPECT_EQ(bar->PartRect(0).left(), 0);
    EXPECT_EQ(span(0), 150);
    EXPECT_EQ(span(1), 150);
    const int needed = bar->fontMetrics().horizontalAdvance(wide) + CStatusBarCtrl::kIconSize;
    EXPECT_GT(bar->PartRect(2).width(), needed);
    EXPECT_GT(span(2), 120);
    EXPECT_EQ(span(3), 120);
    EXPECT_EQ(bar->PartRect(4).right(), bar->width() - 1);
    for (int part = 1; part < 5; ++part)
        EXPECT_EQ(bar->PartRect(part).left(), bar->PartRect(part - 1).right() + 1 + CStatusBarCtrl::kPartGap) << part;
}

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

bool IsText(QRgb pixel, QRgb ground)
{
    return std::abs(qGray(pixel) - qGray(ground)) > 60;
}

TEST(StatusBarCtrlTest, EachPartIsASunkenBoxWithItsTextCutAtItsEdge)
{
    QMainWindow window;
    auto* bar = new CStatusBarCtrl(&window);
    window.setStatusBar(bar);
    const std::vector<int> edges = {150, 300, 420, 540, 660, -1};
    bar->SetParts(edges);
    const QString texts[] = {QStringLiteral(" Packet count: 1234"),
                             // Far too long for its part: it must stop at the box.
                             QStringLiteral(" Error count: 1234 WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
                             QStringLiteral(" Filter off"), QStringLiteral(" RF device: QZ6F87"),
                             QStringLiteral(" Channel: 11 [0x0B]"), QStringLiteral(" Packet broadcast OFF")};
    for (int part = 0; part < 6; ++part)
        bar->SetText(part, texts[part]);
    bar->SetIcon(2, window.style()->standardIcon(QStyle::SP_DialogApplyButton));
    window.resize(900, 200);
    window.show();
    QCoreApplication::processEvents();
    SaveScreen(bar, "status_bar_parts");

    const QImage image = bar->grab().toImage();
    const QPalette& palette = bar->palette();
    const QRgb ground = palette.color(QPalette::Window).rgb();
    const QRgb dark = palette.color(QPalette::Dark).rgb();
    const QRgb light = palette.color(QPalette::Light).rgb();
    ASSERT_NE(dark, ground);
    ASSERT_NE(light, dark);
    for (int part = 0; part < 6; ++part) {
        SCOPED_TRACE(part);
        const QRect box = bar->PartRect(part);
        const int left = part == 0 ? 0 : edges[part - 1];
        EXPECT_EQ(box.left(), left);
        if (edges[part] >= 0)
            EXPECT_EQ(box.right() + 1 + CStatusBarCtrl::kPartGap, edges[part]);
        else
            EXPECT_EQ(box.right(), bar->width() - 1);
        ASSERT_GE(box.height(), bar->fontMetrics().height());
        const int middle = box.center().y();
        // The frame: dark above and to the left, light below and to the right.
        EXPECT_EQ(Pixel(image, box.left(), middle), dark);
        EXPECT_EQ(Pixel(image, box.center().x(), box.top()), dark);
        if (edges[part] >= 0) {
            EXPECT_EQ(Pixel(image, box.right(), middle), light);
            // Between two boxes the ground shows: nothing of the text crosses it.
            for (int x = box.right() + 1; x <= box.right() + CStatusBarCtrl::kPartGap; ++x)
                for (int y = box.top(); y <= box.bottom(); ++y)
                    ASSERT_EQ(Pixel(image, x, y), ground) << x << "," << y;
        }
        EXPECT_EQ(Pixel(image, box.center().x(), box.bottom()), light);
        // Its text is drawn inside it.
        int inked = 0;
        for (int x = box.left() + 1; x < std::min(box.right(), box.left() + 60); ++x)
            for (int y = box.top() + 1; y < box.bottom(); ++y)
                inked += IsText(Pixel(image, x, y), ground) ? 1 : 0;
        EXPECT_GT(inked, 10);
        // The text is a label inside the box, where whoever reads the window finds it.
        int labels = 0;
        for (const QLabel* label : bar->findChildren<QLabel*>())
            if (label->text() == texts[part]) {
                ++labels;
                EXPECT_TRUE(box.contains(label->geometry())) << label->text().toStdString();
            }
        EXPECT_EQ(labels, 1);
    }
    EXPECT_TRUE(bar->HasIcon(2));
    bar->SetIcon(2, QIcon());
    EXPECT_FALSE(bar->HasIcon(2));
    bar->SetTipText(5, QStringLiteral("/home/u/mine.prs"));
    EXPECT_EQ(bar->TipText(5), QStringLiteral("/home/u/mine.prs"));
}

// The last part reaches the window's corner, where the size grip is drawn: a window just wide
// enough for the last text shows all of it left of the grip, its last letter too.
TEST(StatusBarCtrlTest, TheLastTextStopsShortOfTheSizeGrip)
{
    QMainWindow window;
    auto* bar = new CStatusBarCtrl(&window);
    window.setStatusBar(bar);
    bar->SetParts({150, 300, 420, 540, 660, -1});
    const QString last = QStringLiteral(" Register settings: QZ6F1C_default.prs");
    bar->SetText(5, last);
    window.resize(700, 200);
    window.show();
    QCoreApplication::processEvents();
    const QLabel* label = nullptr;
    for (const QLabel* each : bar->findChildren<QLabel*>())
        if (each->text() == last)
            label = each;
    ASSERT_NE(label, nullptr);
    // As the manual's pictures are taken: the window widened until the text fits its label.
    for (int tries = 0; tries < 8 && label->sizeHint().width() > label->width(); ++tries) {
        window.resize(window.width() + label->sizeHint().width() - label->width(), window.height());
        QCoreApplication::processEvents();
    }
    ASSERT_LE(label->sizeHint().width(), label->width());
    const QWidget* grip = bar->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    ASSERT_TRUE(grip->isVisible());
    SaveScreen(bar, "status_bar_last_part");

    const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(last);
    EXPECT_LT(label->geometry().right(), grip->x()) << "the text's label reaches under the grip";
    EXPECT_LE(textEnd, grip->x()) << "the text ends under the grip";
    // The last letter is painted: ink in its last pixels, on the ground of the part.
    const QImage image = bar->grab().toImage();
    const QRgb ground = bar->palette().color(QPalette::Window).rgb();
    int inked = 0;
    for (int x = textEnd - 4; x < textEnd; ++x)
        for (int y = label->y(); y <= label->geometry().bottom(); ++y)
            inked += IsText(Pixel(image, x, y), ground) ? 1 : 0;
    EXPECT_GT(inked, 2);
}

// A window narrower than the parts cuts them at the right, and is not held wider.
TEST(StatusBarCtrlTest, PartsNeverHoldTheWindowWider)
{
    QMainWindow window;
    auto* bar = new CStatusBarCtrl(&window);
    window.setStatusBar(bar);
    bar->SetParts({150, 300, 420, 540, 660, -1});
    window.show();
    window.resize(400, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.width(), 400);
    EXPECT_LT(bar->minimumSizeHint().width(), 400);
    EXPECT_EQ(bar->PartRect(2).left(), 300);
}

} // namespace
