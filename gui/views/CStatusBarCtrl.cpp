/*
 * Lays out and paints a status bar split into fixed boxes, each with an icon label and a text
 * label. SetParts turns the right edges into Part records. It widens any part too narrow for its
 * widest text and moves every later edge by the same amount. PartRect derives each box from the
 * edge of the part before it and its own edge. PlaceLabels fits the labels inside those boxes, and
 * it runs again after each resize and icon change. paintEvent draws the sunken frames, and event
 * shows a part's tip anywhere inside its box.
 */
#include "gui/views/CStatusBarCtrl.h"

#include <algorithm>

#include <qdrawutil.h>

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QSizeGrip>
#include <QToolTip>

namespace {

constexpr int kTopBorder = 2;
constexpr int kBottomBorder = 1;
// The frame and the room left of the icon and the text.
constexpr int kFrame = 1;
constexpr int kPadding = 2;

} // namespace

CStatusBarCtrl::CStatusBarCtrl(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

void CStatusBarCtrl::SetParts(const std::vector<int>& rightEdges, const std::vector<QString>& widestTexts)
{
    // iconRoom is the icon and the gap after it. frameRoom is the frame and padding on both sides
    // plus the gap cut from the box's right, so that needed covers the whole span between two
    // edges.
    const int iconRoom = kIconSize + kPadding;
    const int frameRoom = 2 * (kFrame + kPadding) + kPartGap;
    // The old labels are children of the bar, so they are deleted here rather than only dropped
    // from parts_; otherwise they would stay on it.
    for (const Part& part : parts_) {
        delete part.icon;
        delete part.text;
    }
    parts_.clear();
    int left = 0;
    // shift adds up how much earlier parts grew. For edges {100, 150} where part 0 needs 130:
    // shift becomes 30, part 0 ends at 130 and part 1 at 180.
    int shift = 0;
    for (size_t i = 0; i < rightEdges.size(); ++i) {
        // A negative edge becomes -1, which reaches the bar's edge; it is neither shifted nor
        // grown.
        int right = rightEdges[i] < 0 ? -1 : rightEdges[i] + shift;
        if (right >= 0 && i < widestTexts.size() && !widestTexts[i].isEmpty()) {
            const int needed = iconRoom + fontMetrics().horizontalAdvance(widestTexts[i]) + frameRoom;
            if (needed > right - left) {
                shift += needed - (right - left);
                right = left + needed;
            }
        }
        // Plain children, not items of the bar's layout: the bar places them in their boxes.
        auto* icon = new QLabel(this);
        // The icon stays hidden until SetIcon gives one, and PlaceLabels lets the text start at
        // the box's left while it is hidden.
        icon->hide();
        auto* text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->show();
        parts_.push_back(Part{right, icon, text, QString()});
        // A -1 part leaves left where it was, so the next part's width is measured from the last
        // real edge.
        if (right >= 0)
            left = right;
    }
    PlaceLabels();
    update();
}

void CStatusBarCtrl::PlaceLabels()
{
    for (int part = 0; part < PartCount(); ++part) {
        // The inside is the box less the frame on every side and the padding on the left and
        // right.
        const QRect inside = PartRect(part).adjusted(kFrame + kPadding, kFrame, -kFrame - kPadding, -kFrame);
        QRect textRect = inside;
        const Part& p = parts_[part];
        if (!p.icon->isHidden()) {
            const QRect icon(inside.left(), inside.top() + (inside.height() - kIconSize) / 2,
                             std::min(kIconSize, std::max(inside.width(), 0)), kIconSize);
            p.icon->setGeometry(icon);
            textRect.setLeft(icon.right() + 1 + kPadding);
        }
        // The part that reaches the window's edge shares its corner with the size grip: its text
        // stops short of the grip, which would draw over it.
        if (p.right < 0)
            textRect.setRight(std::min(textRect.right(), TextEnd() - 1));
        // A null rectangle, rather than one of zero or negative width, hides the text of a box too
        // narrow to hold any.
        p.text->setGeometry(textRect.width() > 0 ? textRect : QRect());
    }
}

int CStatusBarCtrl::TextEnd() const
{
    // The grip is looked for only while it is enabled; without it the texts run to the bar's full
    // width.
    const auto* grip = isSizeGripEnabled() ? findChild<QSizeGrip*>() : nullptr;
    return width() - (grip != nullptr ? grip->sizeHint().width() + kPadding : 0);
}

void CStatusBarCtrl::SetText(int part, const QString& text)
{
    if (Valid(part))
        parts_[part].text->setText(text);
}

QString CStatusBarCtrl::Text(int part) const
{
    return Valid(part) ? parts_[part].text->text() : QString();
}

void CStatusBarCtrl::SetIcon(int part, const QIcon& icon)
{
    if (!Valid(part))
        return;
    QLabel* label = parts_[part].icon;
    if (icon.isNull()) {
        label->clear();
        label->hide();
    } else {
        label->setPixmap(icon.pixmap(kIconSize, kIconSize));
        label->show();
    }
    PlaceLabels();
}

bool CStatusBarCtrl::HasIcon(int part) const
{
    return Valid(part) && !parts_[part].icon->isHidden();
}

void CStatusBarCtrl::SetTipText(int part, const QString& text)
{
    if (!Valid(part))
        return;
    parts_[part].tip = text;
    parts_[part].text->setToolTip(text);
    parts_[part].icon->setToolTip(text);
}

QString CStatusBarCtrl::TipText(int part) const
{
    return Valid(part) ? parts_[part].tip : QString();
}

QRect CStatusBarCtrl::PartRect(int part) const
{
    if (!Valid(part))
        return {};
    // A part whose predecessor reaches the edge (-1) starts at 0.
    const int left = part == 0 ? 0 : std::max(parts_[part - 1].right, 0);
    // For rights {100, -1}: part 0 spans 0 to 98, and part 1 spans 100 to width().
    const int right = parts_[part].right < 0 ? width() : parts_[part].right - kPartGap;
    return QRect(left, kTopBorder, std::max(right - left, 0), std::max(height() - kTopBorder - kBottomBorder, 0));
}

int CStatusBarCtrl::PartAt(const QPoint& point) const
{
    // Gaps between boxes belong to no part and give -1.
    for (int part = 0; part < PartCount(); ++part)
        if (PartRect(part).contains(point))
            return part;
    return -1;
}

QSize CStatusBarCtrl::sizeHint() const
{
    // For a font 13 pixels high and a 16-pixel icon: the inside is 16 + 6 = 22, and the hint
    // height is 25.
    const int inside = std::max(fontMetrics().height(), kIconSize) + 2 * (kFrame + kPadding);
    const int height = inside + kTopBorder + kBottomBorder;
    return {QStatusBar::sizeHint().width(), std::max(QStatusBar::sizeHint().height(), height)};
}

QSize CStatusBarCtrl::minimumSizeHint() const
{
    // Parts too wide for the window are cut at the right; they never hold it wider.
    return {0, sizeHint().height()};
}

bool CStatusBarCtrl::event(QEvent* event)
{
    // The frame of a part shows its tip as its labels do.
    if (event->type() == QEvent::ToolTip) {
        // A ToolTip event is delivered as a QHelpEvent, which carries both positions.
        auto* help = static_cast<QHelpEvent*>(event);
        const int part = PartAt(help->pos());
        if (part >= 0 && !parts_[part].tip.isEmpty())
            QToolTip::showText(help->globalPos(), parts_[part].tip, this, PartRect(part));
        else
            QToolTip::hideText();
        // The event counts as handled even when no tip shows, so the base class adds no tip of its
        // own.
        return true;
    }
    return QStatusBar::event(event);
}

void CStatusBarCtrl::resizeEvent(QResizeEvent* event)
{
    // The base class runs first; PlaceLabels then works from the new width.
    QStatusBar::resizeEvent(event);
    PlaceLabels();
}

void CStatusBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole bar is filled first, so the gaps between the frames keep the window colour.
    painter.fillRect(rect(), palette().window());
    for (int part = 0; part < PartCount(); ++part) {
        const QRect box = PartRect(part);
        // A box squeezed to nothing gets no frame.
        if (!box.isEmpty())
            qDrawShadePanel(&painter, box, palette(), true, kFrame);
    }
}
