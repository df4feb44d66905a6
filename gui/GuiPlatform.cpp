/*
 * Shows the platform layer's message boxes with Qt and maps its icons, buttons and answers to and
 * from QMessageBox. GuiPlatform puts a presenter behind a MessageBoxQueue; the presenter is a Qt
 * box by default, or stderr when the environment asks for it. The queue's wake-up callback posts
 * Serve to the event loop through the window message sink, so boxes are shown later from the loop
 * rather than inside the caller. The destructor's order keeps the sink alive while the queue is
 * torn down.
 */
#include "gui/GuiPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "gui/QtWindowMessageSink.h"
#include "gui/TitleBarWidth.h"
#include "gui/WrappingMessageBox.h"

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

namespace {

QMessageBox::Icon IconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    // MessageIcon::None, and any value outside the enum, gives a box without an icon.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    // Any result that is not one of these five, such as a plain exec code, falls back to the
    // queue's default answer for the button set.
    default: return platform::DefaultAnswer(buttons);
    }
}

// The texts come with Windows line ends and Windows-1252 bytes.
QString DisplayText(const std::string& text)
{
    QString shown = QString::fromLatin1(text.c_str());
    // "\r\n" becomes "\n", so no stray '\r' reaches the box.
    shown.remove(QLatin1Char('\r'));
    return shown;
}

} // namespace

GuiPlatform::GuiPlatform(platform::MessageBoxQueue::Presenter presenter)
    : messages_(std::make_unique<QtWindowMessageSink>())
{
    // An empty presenter, as PresenterFromEnvironment gives when nothing is set, means real Qt
    // boxes.
    if (!presenter)
        presenter = &GuiPlatform::ShowQtMessageBox;
    boxes_ = std::make_unique<platform::MessageBoxQueue>(std::move(presenter), [this] {
        // Queued on messages_, Serve runs from the event loop of that object's thread. Qt drops
        // the call if the sink is destroyed first.
        QMetaObject::invokeMethod(messages_.get(), [this] { boxes_->Serve(); }, Qt::QueuedConnection);
    });
}

GuiPlatform::~GuiPlatform()
{
    // The queue goes first, while the sink its posted calls are bound to still exists.
    boxes_.reset();
    messages_.reset();
}

MessageAnswer GuiPlatform::ShowQtMessageBox(const platform::MessageBoxRequest& request)
{
    // The active window may be null, and then the box has no parent.
    const std::unique_ptr<QMessageBox> box = MakeQtMessageBox(request, QApplication::activeWindow());
    return AnswerOf(box->exec(), request.buttons);
}

std::unique_ptr<QMessageBox> GuiPlatform::MakeQtMessageBox(const platform::MessageBoxRequest& request, QWidget* parent)
{
    // Without a caption of its own, a box is titled with the program's name.
    const QString caption =
        request.caption.empty() ? QCoreApplication::applicationName() : QString::fromLatin1(request.caption.c_str());
    std::unique_ptr<QMessageBox> box = std::make_unique<WrappingMessageBox>(
        IconOf(request.icon), caption, DisplayText(request.text), ButtonsOf(request.buttons), parent);
    // A box sizes itself to its text, and allows its title only a little more than the text's
    // width: a short text would leave a long title cut on the title bar. Its layout is a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const QMargins margins = grid->contentsMargins();
        // The spacer is as wide as the title needs, less the grid's side margins, which the box
        // adds around it.
        const int width = TitleBarWidth(caption) - margins.left() - margins.right();
        // A new bottom row spanning all columns sets a minimum width without moving the existing
        // icon, text or buttons.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    return box;
}

platform::MessageBoxQueue::Presenter GuiPlatform::PresenterFromEnvironment()
{
    const char* boxes = std::getenv("PELAGOR_BOXES");
    // Only the exact value "stderr" selects it; anything else gives an empty presenter.
    if (boxes != nullptr && std::string(boxes) == "stderr")
        return &GuiPlatform::WriteToStandardError;
    return {};
}

MessageAnswer GuiPlatform::WriteToStandardError(const platform::MessageBoxRequest& request)
{
    std::fprintf(stderr, "%s\n", request.text.c_str());
    // No one answers, so the default for the button set is returned.
    return platform::DefaultAnswer(request.buttons);
}
