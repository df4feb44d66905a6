// A message box as the program shows it, for texts that wrap at several widths: every line
// of its text fits the box as the label draws it, and the last character is painted where the
// wrapped text ends (a missing last digit would be a wrong number).
#include <memory>
#include <ostream>
#include <string>

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "gui/GuiPlatform.h"
#include "tests/gui/ScreenShot.h"

namespace {

// A path of folders named from piece, at least length characters long.
std::string LongPath(const std::string& piece, size_t length)
{
    std::string path = "/home/user";
    while (path.size() < length)
        path += "/" + piece + std::to_string(path.size());
    return path;
}

std::string TooLarge(const std::string& file)
{
    return "Not able to open table: " + file + "\r\nthe file is larger than 67108864 bytes.";
}

struct BoxCase {
    const char* name;
    std::string text;
    std::string caption; // empty: the program's name
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kUnbroken(150, 'q');

const BoxCase kCases[] = {
    {"OneLine", TooLarge("/tmp/huge.prs"), ""},
    {"WrapsBetweenFolders", TooLarge(LongPath("capture-session-", 160) + "/huge.prs"), ""},
    {"WrapsBetweenFoldersWide", TooLarge(LongPath("capture-session-", 300) + "/big8g.prs"),
     "Radio Configuration: the register settings of the capture device"},
    {"LongFolderNames", TooLarge(LongPath("verylongfoldernamewithoutbreaks", 200) + "/huge.prs"), ""},
    {"FolderWiderThanTheBox", TooLarge("/home/user/" + kUnbroken + kUnbroken + "/huge.prs"), ""},
    {"FolderWiderThanTheBoxWithTitle", TooLarge("/home/user/" + kUnbroken + kUnbroken + "/big8g.prs"),
     "Pelagor - Radio Configuration"},
    {"RegisterFileRefused",
     TooLarge("/home/user/" + kUnbroken + "/regs/huge.prs") +
         "\n\nInvalid format in file with register settings.\nExample: \"FSCTRL1 |0xDF07|0x08\"",
     ""},
};

class QtMessageBoxText : public ::testing::TestWithParam<BoxCase> {};

// Whether any pixel of the area (in the widget's pixels) differs from the background.
bool HasInk(const QImage& image, const QRect& area, QRgb background)
{
    const double ratio = image.devicePixelRatio();
    const QRect pixels(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                       QPoint(int((area.right() + 1) * ratio) - 1, int((area.bottom() + 1) * ratio) - 1));
    for (int y = std::max(0, pixels.top()); y <= std::min(image.height() - 1, pixels.bottom()); ++y)
        for (int x = std::max(0, pixels.left()); x <= std::min(image.width() - 1, pixels.right()); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

TEST_P(QtMessageBoxText, EveryCharacterIsPainted)
{
    const BoxCase& c = GetParam();
    platform::MessageBoxRequest request;
    request.text = c.text;
    request.caption = c.caption;
    const std::unique_ptr<QMessageBox> box = GuiPlatform::MakeQtMessageBox(request, nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // What the label paints, then the layout it painted with.
    const QImage shown = box->grab().toImage();
    const std::string scale = shown.devicePixelRatio() == 1 ? "" : "_x" + std::to_string(int(shown.devicePixelRatio()));
    SaveScreen(shown, std::string("message_box_") + c.name + scale);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box.get(), QPoint(0, 0)), label->size())))
        << "the label runs past the box";

    const QRect text = label->contentsRect();
    std::unique_ptr<QTextDocument> drawn;
    if (const QTextDocument* document = label->findChild<QTextDocument*>())
        drawn.reset(document->clone());
    ASSERT_NE(drawn, nullptr) << "the box's label lays its text out in a document";
    drawn->setTextWidth(text.width());
    EXPECT_LE(drawn->idealWidth(), text.width()) << "a line runs past the label's edge";
    EXPECT_LE(drawn->size().height(), text.height()) << "the last lines fall below the label";

    // The last line as drawn: the cell of its last character.
    const QTextBlock last = drawn->lastBlock();
    QTextLayout* layout = last.layout();
    ASSERT_GT(layout->lineCount(), 0);
    const QTextLine line = layout->lineAt(layout->lineCount() - 1);
    const QPointF origin = layout->position() + QPointF(line.x(), line.y());
    const int endPosition = line.textStart() + line.textLength();
    const QRectF cell(QPointF(origin.x() + line.cursorToX(endPosition - 1), origin.y()),
                      QPointF(origin.x() + line.cursorToX(endPosition), origin.y() + line.ascent()));
    const QRect inLabel = cell.toAlignedRect().translated(text.topLeft());
    EXPECT_TRUE(label->rect().contains(inLabel)) << "the last character falls outside its label";
    const QRect inBox(label->mapTo(box.get(), inLabel.topLeft()), inLabel.size());
    EXPECT_TRUE(box->rect().contains(inBox)) << "the last character falls outside the box";
    const QRgb background = shown.pixel(0, shown.height() - 1);
    EXPECT_TRUE(HasInk(shown, inBox, background)) << "the last character is not painted";
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Once shown, a box that wraps a long path paints again only when asked: making its lines
// break anywhere must not ask for a paint of its own at every paint.
TEST(QtMessageBoxRest, PaintsOnlyWhenAsked)
{
    platform::MessageBoxRequest request;
    request.text = TooLarge("/home/user/" + kUnbroken + kUnbroken + "/huge.prs");
    const std::unique_ptr<QMessageBox> box = GuiPlatform::MakeQtMessageBox(request, nullptr);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    PaintCounter counter;
    label->installEventFilter(&counter);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QTest::qWait(300);
    EXPECT_LT(counter.paints, 10);
}

INSTANTIATE_TEST_SUITE_P(Texts, QtMessageBoxText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

} // namespace
