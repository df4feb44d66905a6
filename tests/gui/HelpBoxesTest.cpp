// Every box the Help menu opens, shown offscreen as the program shows it: wide enough for its
// whole title on a desktop's title bar, and no text of it cut.
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "gui/GuiPlatform.h"
#include "gui/ModalDialog.h"
#include "gui/OpenUrl.h"
#include "gui/dialogs/CModalDlg.h"
#include "tests/gui/MainWindowFixture.h"
#include "tests/gui/ScreenShot.h"

namespace {

using testsupport::MainWindowFixture;

// The font a desktop's title bar commonly draws a title in: bold, 11 points at 96 dpi.
QFont TitleBarFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11 * 96 / 72);
    font.setBold(true);
    return font;
}

// A dialog's title bar of the given width as the style draws a window frame's: its icon, the
// close and context-help buttons, and the label that is left for the title.
QStyleOptionTitleBar DialogTitleBar(const QString& title, int width)
{
    QStyleOptionTitleBar bar;
    bar.rect = QRect(0, 0, width, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    bar.text = title;
    bar.icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    bar.titleBarFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::WindowContextHelpButtonHint;
    bar.subControls = QStyle::SC_All;
    bar.state = QStyle::State_Active | QStyle::State_Enabled;
    bar.titleBarState = Qt::WindowActive;
    bar.fontMetrics = QFontMetrics(TitleBarFont());
    return bar;
}

// The width a box's title bar leaves for the title, given the box's width.
int TitleLabelWidth(const QString& title, int width)
{
    const QStyleOptionTitleBar bar = DialogTitleBar(title, width);
    return QApplication::style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel).width();
}

// The box under the title bar the style draws for it, to look at.
QImage WithTitleBar(QWidget* box)
{
    const QImage inside = box->grab().toImage();
    const QStyleOptionTitleBar bar = DialogTitleBar(box->windowTitle(), box->width());
    QImage framed(inside.width(), inside.height() + bar.rect.height(), QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.setFont(TitleBarFont());
    QApplication::style()->drawComplexControl(QStyle::CC_TitleBar, &bar, &painter);
    painter.drawImage(0, bar.rect.height(), inside);
    return framed;
}

// The texts of a window's labels and buttons that do not fit where they are drawn.
std::vector<std::string> CutTexts(QWidget* window)
{
    std::vector<std::string> cut;
    const QRect inside = window->rect();
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect area(label->mapTo(window, QPoint(0, 0)), label->size());
        const QSize needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
        if (!inside.contains(area) || needed.width() > label->width() || needed.height() > label->height())
            cut.push_back(label->text().toStdString());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        if (!inside.contains(area) || textWidth > button->width())
            cut.push_back(button->text().toStdString());
    }
    return cut;
}

struct Seen {
    std::string item;
    std::string title;
    int width = 0;
    int titleWidth = 0; // in the title bar's font
    int labelWidth = 0; // what the title bar leaves for it
    std::vector<std::string> cut;
};

class HelpBoxesTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        previousDialogs_ = SetModalDialogHandler([this](QDialog& dialog) {
            Look(&dialog);
            return static_cast<int>(CModalDlg::IDCANCEL);
        });
        // No PDF viewer: the manual's item shows its box.
        previousUrls_ = SetOpenUrlHandler([](const QString&) { return false; });
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetOpenUrlHandler(std::move(previousUrls_));
        SetModalDialogHandler(std::move(previousDialogs_));
    }

    // Shows a box as the user sees it, and takes its measure and its picture.
    void Look(QWidget* box)
    {
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        Seen one;
        one.item = item;
        one.title = box->windowTitle().toStdString();
        one.width = box->width();
        one.titleWidth = QFontMetrics(TitleBarFont()).horizontalAdvance(box->windowTitle());
        one.labelWidth = TitleLabelWidth(box->windowTitle(), box->width());
        one.cut = CutTexts(box);
        seen.push_back(one);
        std::string name = "help_box_" + item;
        name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '.' || c == '&'; }), name.end());
        std::replace(name.begin(), name.end(), ' ', '_');
        SaveScreen(WithTitleBar(box), name);
        box->hide();
    }

    std::string item;
    std::vector<Seen> seen;

private:
    ModalDialogHandler previousDialogs_;
    OpenUrlHandler previousUrls_;
};

TEST_F(HelpBoxesTest, EveryBoxIsWideEnoughForItsTitleAndShowsItsTextsWhole)
{
    Open(Plugin("Tolvane/Tolvane.so"));
    QMenu* help = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == QLatin1String("&Help"))
            help = menu->menu();
    ASSERT_NE(help, nullptr);
    std::vector<std::string> items;
    for (QAction* action : help->actions()) {
        if (action->isSeparator())
            continue;
        item = action->text().toStdString();
        items.push_back(item);
        boxes.clear();
        const size_t before = seen.size();
        action->trigger();
        // A message box: the one the program shows for the request.
        for (const platform::MessageBoxRequest& request : boxes) {
            const std::unique_ptr<QMessageBox> box = GuiPlatform::MakeQtMessageBox(request, window.get());
            Look(box.get());
        }
        EXPECT_EQ(seen.size(), before + 1) << item << ": one box";
    }
    EXPECT_EQ(items, (std::vector<std::string>{"About the PLD file format...", "User Manual (PDF)",
                                               "Revision history...", "Dravik information ...", "About...",
                                               "Contact Korvath..."}));
    for (const Seen& box : seen) {
        SCOPED_TRACE(box.item + ": \"" + box.title + "\"");
        EXPECT_GE(box.labelWidth, box.titleWidth) << "box " << box.width << " pixels wide";
        EXPECT_EQ(box.cut, std::vector<std::string>{});
    }
}

} // namespace
