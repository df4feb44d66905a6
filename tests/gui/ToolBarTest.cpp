// The main window's toolbar on its own: the buttons' first states, and the image lists it
// cuts from the code-drawn strips.
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include "gui/CTrueColorToolBar.h"
#include "gui/CommandIds.h"
#include "gui/ToolBarImages.h"
#include "tests/gui/ScreenShot.h"

namespace {

// The state a toolbar action must have right after AddMainButtons, looked up by its command id.
struct ButtonState {
    int id;
    bool enabled; // hidden actions count as disabled: no shortcut reaches them
    bool visible;
    bool checkable;
};

void PrintTo(const ButtonState& b, std::ostream* os)
{
    *os << "button_" << b.id;
}

class ToolBarStateTest : public testing::TestWithParam<ButtonState> {};

// The window is the toolbar's parent and deletes it.
TEST_P(ToolBarStateTest, FirstStateOfEachButton)
{
    QMainWindow window;
    auto* bar = new CTrueColorToolBar(&window);
    bar->AddMainButtons();
    window.addToolBar(bar);
    const ButtonState& b = GetParam();
    // Action gives null for an id the toolbar lacks, hence the ASSERT before any use.
    QAction* action = bar->Action(b.id);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->isEnabled(), b.enabled);
    EXPECT_EQ(action->isVisible(), b.visible);
    EXPECT_EQ(action->isCheckable(), b.checkable);
    // No button starts checked, the checkable ones included.
    EXPECT_FALSE(bar->IsChecked(b.id));
    // The object name is the decimal id; the order test and ShownItems read the id back from it.
    EXPECT_EQ(action->objectName(), QString::number(b.id));
}

// 32776 to 32778 start shown but disabled; 32789 and 32790 start hidden and disabled.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ToolBarStateTest,
    testing::Values(ButtonState{32772, true, true, false}, ButtonState{32773, true, true, false},
                    ButtonState{32774, true, true, false}, ButtonState{32775, true, true, true},
                    ButtonState{32776, false, true, false}, ButtonState{32777, false, true, false},
                    ButtonState{32778, false, true, true}, ButtonState{32785, true, true, true},
                    ButtonState{32786, true, true, true}, ButtonState{32789, false, false, true},
                    ButtonState{32790, false, false, true}));

TEST(ToolBarTest, ButtonsSeparatorsAndTheirOrder)
{
    QMainWindow window;
    auto* bar = new CTrueColorToolBar(&window);
    bar->AddMainButtons();
    std::vector<int> order;
    // Separators are recorded as 0, so the expected list is 11 buttons and 5 separators in toolbar
    // order.
    for (QAction* action : bar->actions())
        order.push_back(action->isSeparator() ? 0 : action->objectName().toInt());
    const std::vector<int> expected{32772, 32773, 32774, 0,     32775, 0,     32776, 32777,
                                    32778, 0,     32785, 32786, 0,     32789, 32790, 0};
    EXPECT_EQ(order, expected);
}

TEST(ToolBarTest, CheckEnableAndHideTogether)
{
    QMainWindow window;
    auto* bar = new CTrueColorToolBar(&window);
    bar->AddMainButtons();
    window.addToolBar(bar);
    window.resize(420, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy commands(bar, &CTrueColorToolBar::command);

    // A hidden button has no place; shown, it has one and toggles.
    EXPECT_TRUE(bar->ButtonRect(32789).isEmpty());
    // Showing the button alone is not enough: processEvents lets the toolbar lay it out before
    // ButtonRect is read.
    bar->SetHidden(32789, false);
    QApplication::processEvents();
    EXPECT_FALSE(bar->ButtonRect(32789).isEmpty());
    bar->Action(32789)->trigger();
    EXPECT_TRUE(bar->IsChecked(32789));
    bar->Action(32789)->trigger();
    EXPECT_FALSE(bar->IsChecked(32789));

    // A disabled button sends nothing; enabled, it sends its id.
    bar->Action(32776)->trigger();
    // The two triggers of 32789 above sent its id twice; the disabled 32776 added nothing.
    EXPECT_EQ(commands.count(), 2);
    bar->SetEnabled(32776, true);
    bar->Action(32776)->trigger();
    ASSERT_EQ(commands.count(), 3);
    EXPECT_EQ(commands.at(2).at(0).toInt(), 32776);

    bar->SetChecked(32785, true);
    EXPECT_TRUE(bar->IsChecked(32785));
    EXPECT_FALSE(bar->IsChecked(32772)) << "a plain button is never checked";
    // SetChecked on a button that is not checkable is ignored.
    bar->SetChecked(32772, true);
    EXPECT_FALSE(bar->IsChecked(32772));

    SaveScreen(&window, "toolbar");
}

// One load: the width of one image in pixels, the strip ids for the normal, hot and disabled lists
// (0 for no disabled list), the expected result and the image count of each list.
struct Load {
    const char* name;
    int width, normal, hot, disabled;
    bool ok;
    int normalCount, hotCount, disabledCount;
};

void PrintTo(const Load& l, std::ostream* os)
{
    *os << l.name;
}

class ImageListTest : public testing::TestWithParam<Load> {};

TEST_P(ImageListTest, LoadsTheListsInOrderAndStopsAtTheFirstFailure)
{
    CTrueColorToolBar bar(nullptr);
    const Load& l = GetParam();
    // On failure the lists before the failing one stay loaded, and that list and any after it stay
    // empty.
    EXPECT_EQ(bar.LoadTrueColorBitmaps(l.width, l.normal, l.hot, l.disabled), l.ok);
    EXPECT_EQ(bar.ImageCount(CTrueColorToolBar::kNormalImages), l.normalCount);
    EXPECT_EQ(bar.ImageCount(CTrueColorToolBar::kHotImages), l.hotCount);
    EXPECT_EQ(bar.ImageCount(CTrueColorToolBar::kDisabledImages), l.disabledCount);
}

// A width of 16 cuts 11 images and a width of 8 cuts 22, which both fit a 176-pixel strip (11 × 16
// = 22 × 8); 192 (16 × 12) is wider than that, so nothing loads, and neither does a zero width or
// an unknown id.
INSTANTIATE_TEST_SUITE_P(
    Loads, ImageListTest,
    testing::Values(Load{"all", 16, 136, 136, 135, true, 11, 11, 11},
                    Load{"noDisabled", 16, 136, 136, 0, true, 11, 11, 0},
                    Load{"halfWidth", 8, 136, 136, 135, true, 22, 22, 22},
                    Load{"unknownNormal", 16, 999, 136, 135, false, 0, 0, 0},
                    Load{"unknownHot", 16, 136, 999, 135, false, 11, 0, 0},
                    Load{"unknownDisabled", 16, 136, 136, 999, false, 11, 11, 0},
                    Load{"wider", 16 * 12, 136, 136, 135, false, 0, 0, 0},
                    Load{"zeroWidth", 0, 136, 136, 135, false, 0, 0, 0}),
    [](const testing::TestParamInfo<Load>& info) { return std::string(info.param.name); });

TEST(ToolBarImagesTest, DisabledImagesAreGreyAndNormalOnesAreNot)
{
    CTrueColorToolBar bar(nullptr);
    ASSERT_TRUE(bar.LoadTrueColorBitmaps(16, kToolBarBitmapId, kToolBarBitmapId, kToolBarDisabledBitmapId));
    for (int index = 0; index < kToolBarImageCount; ++index) {
        const QImage normal = bar.Image(CTrueColorToolBar::kNormalImages, index).toImage();
        const QImage disabled = bar.Image(CTrueColorToolBar::kDisabledImages, index).toImage();
        ASSERT_EQ(normal.size(), QSize(16, 16));
        ASSERT_EQ(disabled.size(), QSize(16, 16));
        int drawn = 0;
        bool coloured = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor n = normal.pixelColor(x, y);
                const QColor d = disabled.pixelColor(x, y);
                // Counts the pixels the normal image draws, so a blank image is caught below.
                if (n.alpha() > 0)
                    ++drawn;
                // Coloured as soon as any pixel has channels that differ.
                coloured = coloured || n.red() != n.green() || n.green() != n.blue();
                // Every pixel the disabled image draws must be grey: red, green and blue equal.
                if (d.alpha() > 0) {
                    EXPECT_EQ(d.red(), d.green()) << index;
                    EXPECT_EQ(d.green(), d.blue()) << index;
                }
            }
        EXPECT_GT(drawn, 10) << "image " << index << " is drawn";
        if (index != 6 && index != 8) { // the bin and the small-font letters are grey by nature
            EXPECT_TRUE(coloured) << index;
        }
    }
    // The ground shows through: the strips' first pixel is transparent.
    EXPECT_EQ(bar.Image(CTrueColorToolBar::kNormalImages, 0).toImage().pixelColor(0, 0).alpha(), 0);
}

TEST(ToolBarImagesTest, TheButtonsShowTheirDisabledImage)
{
    QMainWindow window;
    auto* bar = new CTrueColorToolBar(&window);
    bar->AddMainButtons();
    // 32776 starts disabled, so its icon's disabled mode is what the user sees.
    const QIcon icon = bar->Action(32776)->icon();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    const QImage expected = bar->Image(CTrueColorToolBar::kDisabledImages, 4).toImage();
    // Both images go to ARGB32, so only their pixels are compared and not their formats.
    EXPECT_EQ(disabled.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

} // namespace

namespace {

struct Placed {
    int id; // 0: a separator
    QRect rect;
};

// The shown buttons and separators from left to right, where the toolbar has put them.
std::vector<Placed> ShownItems(CTrueColorToolBar& bar)
{
    std::vector<Placed> items;
    for (QAction* action : bar.actions()) {
        QWidget* widget = bar.widgetForAction(action);
        // Skips hidden actions and those whose widget is missing or hidden, so only what is on
        // screen counts.
        if (!action->isVisible() || widget == nullptr || !widget->isVisible())
            continue;
        items.push_back({action->isSeparator() ? 0 : action->objectName().toInt(), widget->geometry()});
    }
    return items;
}

struct SeparatorCase {
    const char* name;
    // True shows the filter buttons 32789 and 32790 before layout.
    bool filterButtons;
    std::vector<int> widths; // of the shown separators, left to right
};

void PrintTo(const SeparatorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ToolBarSeparatorTest : public testing::TestWithParam<SeparatorCase> {};

// A separator is as wide as the image field of its row in the button table, and the hidden
// filter buttons leave no two separators side by side.
TEST_P(ToolBarSeparatorTest, SeparatorsHaveTheirWidthsAndNeverStandTwoInARow)
{
    const SeparatorCase& c = GetParam();
    QMainWindow window;
    auto* bar = new CTrueColorToolBar(&window);
    bar->AddMainButtons();
    window.addToolBar(bar);
    if (c.filterButtons) {
        bar->SetHidden(32789, false);
        bar->SetHidden(32790, false);
    }
    window.resize(480, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the toolbar apply its layout before the widgets' geometries are read.
    QApplication::processEvents();

    const std::vector<Placed> items = ShownItems(*bar);
    std::vector<int> widths;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id != 0)
            continue;
        widths.push_back(items[i].rect.width());
        // A separator never comes first.
        ASSERT_GT(i, 0u);
        EXPECT_NE(items[i - 1].id, 0) << "two separators in a row before item " << i;
        // Nothing but the separator between its neighbours.
        if (i + 1 < items.size()) {
            // The gap between the neighbours' facing edges is at most the separator's width plus 2
            // pixels, so nothing else stands between them.
            EXPECT_LE(items[i + 1].rect.left() - items[i - 1].rect.right() - 1, items[i].rect.width() + 2);
        }
    }
    EXPECT_EQ(widths, c.widths);
    SaveScreen(&window, std::string("toolbar_separators_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(Bars, ToolBarSeparatorTest,
                         testing::Values(SeparatorCase{"plain", false, {2, 3, 6, 10}},
                                         SeparatorCase{"filters", true, {2, 3, 6, 8, 10}}),
                         [](const testing::TestParamInfo<SeparatorCase>& info) { return std::string(info.param.name); });

} // namespace
