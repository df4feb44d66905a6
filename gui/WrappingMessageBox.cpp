#include "gui/WrappingMessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QTextDocument>
#include <QTextOption>

WrappingMessageBox::WrappingMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                                       QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent), label_(findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
{
    if (label_ != nullptr)
        label_->installEventFilter(this);
}

bool WrappingMessageBox::event(QEvent* event)
{
    // A box sizes itself again for each layout request, setting its label's wrap afresh.
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible())
        FitText();
    return handled;
}

bool WrappingMessageBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_) {
        switch (event->type()) {
        // After these the label lays its text out again, with its own wrap, before it paints.
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            relaidOut_ = true;
            break;
        case QEvent::Paint:
            // Once only: a measure lays the text out anew, which asks for another paint.
            if (relaidOut_) {
                relaidOut_ = false;
                BreakAnywhere();
            }
            break;
        default:
            break;
        }
    }
    return QMessageBox::eventFilter(watched, event);
}

void WrappingMessageBox::showEvent(QShowEvent* event)
{
    // The box first takes the width it wants for its text, within the screen's limits.
    QMessageBox::showEvent(event);
    FitText();
}

bool WrappingMessageBox::BreakAnywhere()
{
    if (label_ == nullptr || !label_->wordWrap())
        return false;
    // The label lays its text out in a document of its own, breaking only between words: a
    // word wider than the label would run past its edge. The label sets the document's wrap
    // mode again whenever its text waits to be laid out: a measure lays it out first.
    label_->heightForWidth(label_->width());
    for (QTextDocument* document : label_->findChildren<QTextDocument*>()) {
        QTextOption option = document->defaultTextOption();
        if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere)
            continue;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
    }
    return true;
}

void WrappingMessageBox::FitText()
{
    if (!BreakAnywhere())
        return;
    // The box keeps its width; its height follows the lines as they now wrap. The layout
    // forgets the label's measures of before; the layout request that posts would size the
    // box afresh, undoing the wrap, so it is dropped: the box is sized here.
    label_->updateGeometry();
    layout()->invalidate();
    QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    const int height = layout()->totalHeightForWidth(width());
    if (height > 0 && height != this->height())
        setFixedHeight(height);
}
