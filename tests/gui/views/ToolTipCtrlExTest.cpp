// The help tip over a plain test window: when it opens (rest, delay, restarts), where it opens,
// and how keys, clicks and leaving the control rule it. The cursor is the platform's own,
// moved with QCursor::setPos, which the offscreen platform turns into mouse moves.
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include "gui/ControlId.h"
#include "gui/PelagorFonts.h"
#include "gui/views/CToolTipCtrlEx.h"
#include "gui/views/HelpTip.h"
#include "tests/gui/ScreenShot.h"

namespace {

// A box that counts the keys it is given.
class KeyBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Key codes in the order the box received them. Tests compare the whole list, so a key lost or
    // delivered twice shows up.
    std::vector<int> keys;

protected:
    // Records the key and then passes it on, so the box still edits its text; one test expects the
    // text "b" after Key_B.
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.push_back(event->key());
        QLineEdit::keyPressEvent(event);
    }
};

// The owner: a window with two boxes that have tips and a free area without one.
class TipWindow : public QWidget {
public:
    // The window sits at 100,100 and is 300x200. The boxes span y 10–34 and 60–84, so everything
    // below y 84 is free of tips. The second tip's \r\n gives it two lines.
    TipWindow() : helpTip(this)
    {
        setGeometry(100, 100, 300, 200);
        first = new KeyBox(this);
        first->setGeometry(10, 10, 200, 24);
        second = new KeyBox(this);
        second->setGeometry(10, 60, 200, 24);
        helpTip.Add(first, QStringLiteral("The first box's tip."));
        helpTip.Add(second, QStringLiteral("The second box's tip.\r\nIt has a second line."));
    }
    HelpTip helpTip;
    KeyBox* first = nullptr;
    KeyBox* second = nullptr;
};

// Global screen point of the widget's centre; mapToGlobal keeps it right wherever the window is
// placed.
QPoint Centre(QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// Processing events delivers the mouse move caused by setPos before the caller starts waiting or
// checking.
void MoveTo(QPoint global)
{
    QCursor::setPos(global);
    QApplication::processEvents();
}

class ToolTipCtrlExTest : public testing::Test {
protected:
    // The cursor is parked at 790,590, outside the window's 100..400 by 100..300 area, before the
    // window shows. No stale hover can start the tip's timer.
    void SetUp() override
    {
        MoveTo(QPoint(790, 590));
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }
    // Parks the cursor again, so no test begins with the cursor over a box.
    void TearDown() override { MoveTo(QPoint(790, 590)); }

    // The tip control held by the window's HelpTip.
    CToolTipCtrlEx& Tip() { return window_.helpTip.Tip(); }

    // Rests over widget until the tip would have opened.
    void RestOver(QWidget* widget, QPoint offset = {})
    {
        MoveTo(Centre(widget) + offset);
        // Waits the tip's delay plus 250 ms of slack, enough for the tip to have opened.
        QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
    }

    // gtest builds a new fixture for each test, so each test gets a fresh window and tip.
    TipWindow window_;
};

TEST_F(ToolTipCtrlExTest, OpensAfterTheCursorHasRestedAndNotBefore)
{
    MoveTo(Centre(window_.first));
    // The first check falls 300 ms before the delay ends, the second 250 ms after it (-300 + 550).
    QTest::qWait(CToolTipCtrlEx::kDelayMs - 300);
    EXPECT_FALSE(Tip().isVisible());
    QTest::qWait(550);
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().Text(), QStringLiteral("The first box's tip."));
    // The tip opens 20 px right of and below the cursor, as in the {100,100} to {120,120}
    // placement case.
    EXPECT_EQ(Tip().pos(), Centre(window_.first) + QPoint(20, 20));
    EXPECT_EQ(Tip().Timer().objectName(), QStringLiteral("130"));
    // Showing the tip must not take activation from the owner window.
    EXPECT_FALSE(Tip().isActiveWindow());
}

TEST_F(ToolTipCtrlExTest, MovingBeforeTheDelayStartsTheWaitAgain)
{
    MoveTo(Centre(window_.first));
    QTest::qWait(500);
    // A 5 px move restarts the wait. The tip is expected only a full delay after this move, not
    // after the first one.
    MoveTo(Centre(window_.first) + QPoint(5, 0));
    QTest::qWait(500);
    EXPECT_FALSE(Tip().isVisible()) << "1000 ms since the first move, 500 since the last";
    QTest::qWait(450);
    EXPECT_TRUE(Tip().isVisible());
    // The tip remembers where the cursor last came to rest, not where it first stopped.
    EXPECT_EQ(Tip().RestPosition(), Centre(window_.first) + QPoint(5, 0));
}

TEST_F(ToolTipCtrlExTest, TheTipFollowsTheControlUnderTheCursor)
{
    RestOver(window_.first);
    ASSERT_TRUE(Tip().isVisible());
    const QSize firstSize = Tip().size();
    // Resting on the other box switches the tip to that box and its text.
    RestOver(window_.second);
    ASSERT_TRUE(Tip().isVisible());
    EXPECT_EQ(Tip().CurrentControl(), window_.second);
    EXPECT_GT(Tip().height(), firstSize.height()) << "the \\r\\n break gives a second line";
    // Off both boxes the tip goes and does not come back.
    RestOver(&window_, QPoint(0, 80));
    EXPECT_FALSE(Tip().isVisible());
}

// One way of dismissing the tip; key true means a key press, otherwise a click with button.
struct Press {
    const char* name;
    bool key; // else a click
    Qt::MouseButton button;
};

// gtest prints the parameter by its name in failure output.
void PrintTo(const Press& p, std::ostream* os)
{
    *os << p.name;
}

// Runs the suppression test once for each Press value.
class SuppressTest : public ToolTipCtrlExTest, public testing::WithParamInterface<Press> {};

TEST_P(SuppressTest, AKeyOrClickHidesTheTipUntilTheMouseHasLeftTheControl)
{
    RestOver(window_.first);
    ASSERT_TRUE(Tip().isVisible());
    // A key needs the focus on the box to reach it; a click goes straight to the box's centre.
    if (GetParam().key) {
        window_.first->setFocus();
        QTest::keyClick(window_.first, Qt::Key_A);
    } else {
        QTest::mouseClick(window_.first, GetParam().button, {}, window_.first->rect().center());
    }
    EXPECT_FALSE(Tip().isVisible());
    // Resting and moving over the same box does not bring it back.
    RestOver(window_.first, QPoint(3, 0));
    RestOver(window_.first, QPoint(-3, 1));
    EXPECT_FALSE(Tip().isVisible());
    // Away and back: the tip is allowed again.
    MoveTo(Centre(&window_) + QPoint(0, 80));
    RestOver(window_.first);
    EXPECT_TRUE(Tip().isVisible());
}

// Test names come from Press::name, such as key or left.
INSTANTIATE_TEST_SUITE_P(Presses, SuppressTest,
                         testing::Values(Press{"key", true, Qt::NoButton}, Press{"left", false, Qt::LeftButton},
                                         Press{"right", false, Qt::RightButton},
                                         Press{"middle", false, Qt::MiddleButton}),
                         [](const testing::TestParamInfo<Press>& info) { return std::string(info.param.name); });

TEST_F(ToolTipCtrlExTest, AClickBeforeTheTipOpensKeepsItAway)
{
    MoveTo(Centre(window_.first));
    QTest::qWait(300);
    // The click comes 300 ms in, before the tip opens. The wait after it still lasts the full
    // delay, so a tip would have opened had the click not stopped it.
    QTest::mouseClick(window_.first, Qt::LeftButton, {}, window_.first->rect().center());
    QTest::qWait(CToolTipCtrlEx::kDelayMs);
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(ToolTipCtrlExTest, AKeyWhileTheTipIsUpStillReachesTheOwner)
{
    // The window is activated so the focused box receives keys by the normal route.
    window_.activateWindow();
    window_.first->setFocus();
    RestOver(window_.first);
    ASSERT_TRUE(Tip().isVisible());
    QTest::keyClick(window_.first, Qt::Key_B);
    EXPECT_FALSE(Tip().isVisible());
    // The key that hides the tip must reach the box exactly once, neither swallowed nor repeated.
    EXPECT_EQ(window_.first->keys, std::vector<int>{Qt::Key_B});
    EXPECT_EQ(window_.first->text(), QStringLiteral("b"));
}

TEST_F(ToolTipCtrlExTest, AKeyTheTipItselfGetsGoesToTheOwnersFocusWidget)
{
    window_.first->setFocus();
    RestOver(window_.first);
    ASSERT_TRUE(Tip().isVisible());
    // Sent to the tip itself, not to the box. The tip must pass it on to the widget that has focus
    // in its owner.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(&Tip(), &key);
    // Lets any forwarded key that was posted rather than sent be delivered before the checks.
    QApplication::processEvents();
    EXPECT_FALSE(Tip().isVisible());
    EXPECT_EQ(window_.first->keys, std::vector<int>{Qt::Key_C});
}

TEST_F(ToolTipCtrlExTest, HidingTheOwnerHidesTheTip)
{
    RestOver(window_.first);
    ASSERT_TRUE(Tip().isVisible());
    window_.hide();
    // Checked without processing events, so hiding the owner must hide the tip right away.
    EXPECT_FALSE(Tip().isVisible());
}

TEST_F(ToolTipCtrlExTest, NearTheLowerRightCornerItOpensUpAndLeftFullyOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window fills the lower-right corner of the screen and the first box fills the window.
    // The cursor 5 px in from the corner is then over a control with a tip.
    window_.setGeometry(screen.right() - 250, screen.bottom() - 60, 250, 60);
    window_.first->setGeometry(0, 0, 250, 60);
    QApplication::processEvents();
    const QPoint cursor(screen.right() - 5, screen.bottom() - 5);
    MoveTo(cursor);
    QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
    ASSERT_TRUE(Tip().isVisible());
    const QRect tip = Tip().geometry();
    EXPECT_TRUE(screen.contains(tip)) << tip.x() << "," << tip.y() << " " << tip.width() << "x" << tip.height();
    // For example, on an 800 px wide screen a 200 px tip goes to x 599, so its right edge is at
    // 798 and one pixel is left free.
    EXPECT_EQ(tip.x(), screen.width() - tip.width() - 1);
    // Above the cursor with a 21 px gap: cursor y 590 and height 50 give 519, as in the table case
    // below.
    EXPECT_EQ(tip.y(), cursor.y() - tip.height() - 21);
    EXPECT_FALSE(tip.contains(cursor)) << "the tip must not cover the cursor";
}

struct Placement {
    QPoint cursor;
    QSize tip;
    QPoint expected;
};

void PrintTo(const Placement& p, std::ostream* os)
{
    *os << "cursor_" << p.cursor.x() << "_" << p.cursor.y() << "_tip_" << p.tip.width() << "x" << p.tip.height();
}

class TipPositionTest : public testing::TestWithParam<Placement> {};

TEST_P(TipPositionTest, StaysOnTheScreen)
{
    // A fixed 800x600 screen makes TipPosition a pure calculation, independent of the real
    // display.
    const QRect screen(0, 0, 800, 600);
    const Placement& p = GetParam();
    // The cases below follow from them: the tip goes 20 px right of and below the cursor. If the
    // right edge would pass 800 it moves to 800 - width - 1. If the bottom would pass 600 it moves
    // to cursor.y - height - 21. A tip taller than the screen is clamped so its top is at 0.
    EXPECT_EQ(CToolTipCtrlEx::TipPosition(p.cursor, p.tip, screen), p.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TipPositionTest,
    testing::Values(Placement{{100, 100}, {200, 50}, {120, 120}},  // room enough
                    Placement{{580, 100}, {200, 50}, {600, 120}},  // exactly to the right edge
                    Placement{{581, 100}, {200, 50}, {599, 120}},  // one past: against the edge, 1 px free
                    Placement{{790, 100}, {200, 50}, {599, 120}},  // right edge
                    Placement{{100, 530}, {200, 50}, {120, 550}},  // exactly to the bottom
                    Placement{{100, 531}, {200, 50}, {120, 460}},  // one past: above the cursor
                    Placement{{790, 590}, {200, 50}, {599, 519}},  // lower-right corner
                    Placement{{790, 30}, {200, 50}, {599, 50}},    // upper-right: only turned left
                    Placement{{10, 590}, {300, 700}, {30, 0}}));   // taller than the screen: top on it

TEST(ToolTipCtrlExMeasureTest, MarginsAndLineBreaks)
{
    const QFont font = PelagorFont("MS Sans Serif", 8);
    const QFontMetrics metrics(font);
    const QSize one = CToolTipCtrlEx::MeasureText(QStringLiteral("Tip"), font, 400);
    // One line measures the font's line height plus 4 px of margin; the width is its advance plus
    // 6 px, within a pixel.
    EXPECT_EQ(one.height(), metrics.height() + 4);
    EXPECT_NEAR(one.width(), metrics.horizontalAdvance(QStringLiteral("Tip")) + 6, 1);
    // "\r\n" is one break, not two.
    const QSize two = CToolTipCtrlEx::MeasureText(QStringLiteral("Tip\r\nTop"), font, 400);
    // Two lines, not three, so \r\n counts as a single break.
    EXPECT_EQ(two.height(), 2 * metrics.height() + 4);
    // Long text wraps within width - 1, words too long for a line included.
    const QString words = QString(QStringLiteral("word ")).repeated(200);
    const QSize wrapped = CToolTipCtrlEx::MeasureText(words, font, 400);
    EXPECT_LE(wrapped.width(), 399 + 6);
    EXPECT_GT(wrapped.height(), 5 * metrics.height());
    // One 300-character word in 100 px cannot break at a space and must still be split to fit
    // within 99 px plus margins.
    const QSize longWord = CToolTipCtrlEx::MeasureText(QString(300, QLatin1Char('x')), font, 100);
    EXPECT_LE(longWord.width(), 99 + 6);
    EXPECT_GT(longWord.height(), 2 * metrics.height());
}

TEST(ToolTipCtrlExLookTest, ReadableFontAndTipColours)
{
    CToolTipCtrlEx tip;
    // Created with no owner, only so its look can be checked.
    tip.Create(nullptr);
    // The tip must be readable: at least the dialogs' 8 points.
    EXPECT_GE(tip.font().pixelSize(), PointsToPixels(8));
    // On top, frameless, shown without activation and with no focus, so the tip never takes the
    // keyboard from its owner.
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(tip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(tip.focusPolicy(), Qt::NoFocus);

    // The tip is its own control here, placed at 0,0 with a wrap width of 400.
    tip.ShowTip(&tip, 0, 0, QStringLiteral("Colours"), 400);
    const QImage image = tip.grab().toImage();
    // Pixel 2,1 lies in the margin, so it shows the plain tip background.
    EXPECT_EQ(QColor(image.pixel(2, 1)), tip.palette().color(QPalette::ToolTipBase));
    bool ink = false;
    // Scans inside the 3 px side margins for any pixel in the tip's text colour.
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 3; x < image.width() - 3 && !ink; ++x)
            ink = QColor(image.pixel(x, y)) == tip.palette().color(QPalette::ToolTipText);
    EXPECT_TRUE(ink) << "text in the tip's text colour";
}

TEST(ToolTipCtrlExTextTest, TextIsCutAt8191Characters)
{
    CToolTipCtrlEx tip;
    tip.Create(nullptr);
    tip.ShowTip(&tip, 0, 0, QString(9000, QLatin1Char('a')), 400);
    // 9000 characters are cut to 8191.
    EXPECT_EQ(tip.Text().size(), 8191);
    tip.HideTip();
    // Hiding stops the timer, so the tip cannot reopen on its own afterwards.
    EXPECT_FALSE(tip.Timer().isActive());
}

} // namespace
