// The time-line panel: its view fills it, Escape stays in it, and its help tip opens over the
// view with the text broken into its lines.
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <QComboBox>
#include <QPlainTextEdit>

#include "gui/ControlId.h"
#include "gui/panels/CPacketDetailsPnl.h"
#include "gui/panels/CSelectFieldPnl.h"
#include "gui/panels/CTimeLinePnl.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "gui/views/CToolTipCtrlEx.h"
#include "tests/gui/ScreenShot.h"

namespace {

// Stands for the main window: counts the keys that come out of the panel.
class KeyCatcher : public QWidget {
public:
    // Key codes that reach the host, in arrival order. The Escape test expects this to stay empty
    // after Escape and to hold exactly Qt::Key_F5 after F5.
    std::vector<int> keys;

protected:
    // Gets only the key presses that the panel and its view leave unhandled, because Qt passes an
    // ignored key event on to the parent widget.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// The exact text the time-line view's tip must carry, including its four \r\n breaks. The hover
// test relies on these breaks for its five-line height check.
const char* const kTip =
    "The packet time line displays a small square for each received packet, ordered horizontally by time of "
    "reception, and veritcally be source or destination. Tips:\r\n"
    "- Left-click (and drag) to select a packet\r\n"
    "- Right-click and drag to scroll the time line horizontally\r\n"
    "- Double-click on the node name list to switch between source and destination";

class TimeLinePnlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Parks the cursor at a screen point outside the host, which spans 50..670 by 50..310, so
        // no tip opens while the window is still being set up.
        QCursor::setPos(790, 590);
        QApplication::processEvents();
        host_.setGeometry(50, 50, 620, 260);
        // The panel is a Qt child of host_ and is deleted with it, so the fixture never deletes
        // panel_ itself.
        panel_ = new CTimeLinePnl(&host_);
        panel_->setGeometry(0, 0, 600, 240);
        host_.show();
        // A fatal failure here skips the test body, so no test runs against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host_));
    }
    void TearDown() override
    {
        // Moves the cursor off the window again, so a tip opened in one test cannot carry over
        // into the next.
        QCursor::setPos(790, 590);
        QApplication::processEvents();
    }

    KeyCatcher host_;
    CTimeLinePnl* panel_ = nullptr;
};

TEST_F(TimeLinePnlTest, TheViewFillsThePanel)
{
    // The 1x1 size checks that the view follows the panel even when the panel is almost nothing.
    for (const QSize size : {QSize(600, 240), QSize(300, 100), QSize(1200, 400), QSize(1, 1)}) {
        panel_->resize(size);
        EXPECT_EQ(panel_->View()->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST_F(TimeLinePnlTest, EscapeStaysInThePanelOtherKeysGoOn)
{
    CPacketTimeLineCtrl* view = panel_->View();
    view->setFocus();
    // Escape is sent both to the view and to its viewport, because the viewport is a widget of its
    // own and could pass the key up separately.
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::keyClick(view->viewport(), Qt::Key_Escape);
    EXPECT_TRUE(host_.keys.empty());
    // Any other key must still climb to the host, so the panel swallows Escape alone.
    QTest::keyClick(view, Qt::Key_F5);
    EXPECT_EQ(host_.keys, std::vector<int>{Qt::Key_F5});
}

TEST_F(TimeLinePnlTest, TheViewsTipOpensOverItWithItsLineBreaks)
{
    // The help registry must know the view and return kTip unchanged for it.
    EXPECT_EQ(panel_->Tips().TextOf(panel_->View()), QString::fromLatin1(kTip));
    // QCursor works in screen coordinates, so the point 150,60 inside the view is mapped to global
    // coordinates first.
    const QPoint cursor = panel_->View()->mapToGlobal(QPoint(150, 60));
    QCursor::setPos(cursor);
    // Waits for the tip's hover delay plus a 250 ms margin, so the tip has had time to open.
    QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
    CToolTipCtrlEx& tip = panel_->Tips().Tip();
    ASSERT_TRUE(tip.isVisible());
    // The tip opens 20 px to the right of and 20 px below the cursor.
    EXPECT_EQ(tip.pos(), cursor + QPoint(20, 20));
    EXPECT_LE(tip.width(), 400 - 1 + 6);
    // Four breaks: at least five lines.
    EXPECT_GE(tip.height(), 5 * QFontMetrics(tip.font()).height() + 4);

    // The panel with its tip, as the user sees it.
    QPixmap shot(host_.size());
    // Any part of the shot not covered by the host grab stays white.
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        // The tip is a window of its own, so the host's grab does not contain it. It is drawn on
        // top, offset by its position relative to the host.
        painter.drawPixmap(0, 0, host_.grab());
        painter.drawPixmap(tip.pos() - host_.pos(), tip.grab());
    }
    // The composed image is shown in a label so that SaveScreen can capture it like any other
    // widget.
    QLabel label;
    label.setPixmap(shot);
    label.resize(shot.size());
    SaveScreen(&label, "time_line_panel_tip");

    // A click in the view hides the tip and it stays away while the mouse stays.
    QTest::mouseClick(panel_->View()->viewport(), Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_FALSE(tip.isVisible());
    // Moving the cursor a few pixels within the view after the click must not reopen the tip.
    QCursor::setPos(cursor + QPoint(4, 4));
    QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(TimeLinePnlTest, FrameDefinitionsComeFromTheView)
{
    // A view with no parent and no panel gives the reference result for the same folder.
    CPacketTimeLineCtrl alone(nullptr);
    // A folder that does not exist. The panel must pass on whatever the view returns, even when
    // loading finds nothing.
    const char* missing = "/nonexistent/plugins";
    EXPECT_EQ(panel_->LoadFrameDefinitions(missing), alone.LoadFrameDefinitions(missing));
}

// The other panels hook the same helper: their controls and texts.
struct PanelTip {
    const char* panel;
    int control;
    const char* text;
};

// Names each case in gtest output as panel_control, for example fields_1014.
void PrintTo(const PanelTip& t, std::ostream* os)
{
    *os << t.panel << "_" << t.control;
}

// Returns the tip helper of the two panel types used here, and null for any other widget.
HelpTip* TipsOf(QWidget* panel)
{
    if (auto* details = dynamic_cast<CPacketDetailsPnl*>(panel))
        return &details->Tips();
    if (auto* fields = dynamic_cast<CSelectFieldPnl*>(panel))
        return &fields->Tips();
    return nullptr;
}

class PanelTipTest : public testing::TestWithParam<PanelTip> {};

TEST_P(PanelTipTest, EachControlHasItsText)
{
    QWidget host;
    // The name "details" builds a CPacketDetailsPnl. Any other name builds a CSelectFieldPnl.
    QWidget* panel = std::string(GetParam().panel) == "details" ? static_cast<QWidget*>(new CPacketDetailsPnl(&host))
                                                                 : new CSelectFieldPnl(&host);
    // Looks the control up by its numeric control id among the panel's children.
    QWidget* control = FindControl<QWidget>(panel, GetParam().control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(TipsOf(panel)->TextOf(control), QString::fromLatin1(GetParam().text));
}

// One case per control: the panel's name, the control id and the exact text its tip must carry.
INSTANTIATE_TEST_SUITE_P(
    Panels, PanelTipTest,
    testing::Values(
        PanelTip{"details", 1020, "Double-click on the packet in the packet list above to diplay details."},
        PanelTip{"fields", 1012, "Selects whether to display the time stamp (delta and time) in micro- or milliseconds"},
        PanelTip{"fields", 1014,
                 "Data and beacon payload fields can be displayed in hexadecimal and plain-text format. When using "
                 "plain-text mode, all non-printable characters (e.g. line feed) will be substituted by a star \"*\"."},
        PanelTip{"fields", 1016, "Select group of fields to be displayed. The groups must be defined by the plug-in"},
        PanelTip{"fields", 1018,
                 "Select which fields from the packet footer to be displayed. Use extended selection:\r\n- Hold down "
                 "[Shift] to select a range of fields\r\n- Hold down [Ctrl] to toggle single fields\r\n- Drag over "
                 "several fields (holding down the left mouse button) to select the range"}));

TEST(PanelTipHoverTest, TheDetailsTipOpensOverTheTextBoxsInside)
{
    // Parks the cursor off the window before it is shown, so the hover starts fresh.
    QCursor::setPos(790, 590);
    QWidget host;
    host.setGeometry(40, 40, 500, 200);
    // Owned by host as its Qt parent.
    auto* panel = new CPacketDetailsPnl(&host);
    panel->setGeometry(0, 0, 500, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The text lies in the box's viewport, a widget of its own.
    QCursor::setPos(panel->TextBox()->viewport()->mapToGlobal(QPoint(100, 50)));
    QTest::qWait(CToolTipCtrlEx::kDelayMs + 250);
    EXPECT_TRUE(panel->Tips().Tip().isVisible());
    // The tip reports the text box itself as its control, not the viewport the cursor is actually
    // over.
    EXPECT_EQ(panel->Tips().Tip().CurrentControl(), panel->TextBox());
    // Moving the cursor off the window and processing events is enough to close the tip.
    QCursor::setPos(790, 590);
    QApplication::processEvents();
    EXPECT_FALSE(panel->Tips().Tip().isVisible());
}

} // namespace
