#include "gui/views/CStatusBarCtrl.h"

#include <algorithm>

#include <qdrawutil.h>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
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
    const int iconRoom = kIconSize + kPadding;
    const int frameRoom = 2 * (kFrame + kPadding) + kPartGap;
    parts_.clear();
    int left = 0;
    int shift = 0;
    for (size_t i = 0; i < rightEdges.size(); ++i) {
        int right = rightEdges[i] < 0 ? -1 : rightEdges[i] + shift;
        if (right >= 0 && i < widestTexts.size() && !widestTexts[i].isEmpty()) {
            const int needed = iconRoom + fontMetrics().horizontalAdvance(widestTexts[i]) + frameRoom;
            if (needed > right - left) {
                shift += needed - (right - left);
                right = left + needed;
            }
        }
        parts_.push_back(Part{right, QString(), QIcon(), QString()});
        if (right >= 0)
            left = right;
    }
    update();
}

void CStatusBarCtrl::SetText(int part, const QString& text)
{
    if (Valid(part) && parts_[part].text != text) {
        parts_[part].text = text;
        update(PartRect(part));
    }
}

QString CStatusBarCtrl::Text(int part) const
{
    return Valid(part) ? parts_[part].text : QString();
}

void CStatusBarCtrl::SetIcon(int part, const QIcon& icon)
{
    if (!Valid(part))
        return;
    parts_[part].icon = icon;
    update(PartRect(part));
}

bool CStatusBarCtrl::HasIcon(int part) const
{
    return Valid(part) && !parts_[part].icon.isNull();
}

void CStatusBarCtrl::SetTipText(int part, const QString& text)
{
    if (Valid(part))
        parts_[part].tip = text;
}

QString CStatusBarCtrl::TipText(int part) const
{
    return Valid(part) ? parts_[part].tip : QString();
}

QRect CStatusBarCtrl::PartRect(int part) const
{
    if (!Valid(part))
        return {};
    const int left = part == 0 ? 0 : std::max(parts_[part - 1].right, 0);
    const int right = parts_[part].right < 0 ? width() : parts_[part].right - kPartGap;
    return QRect(left, kTopBorder, std::max(right - left, 0), std::max(height() - kTopBorder - kBottomBorder, 0));
}

int CStatusBarCtrl::PartAt(const QPoint& point) const
{
    for (int part = 0; part < PartCount(); ++part)
        if (PartRect(part).contains(point))
            return part;
    return -1;
}

QSize CStatusBarCtrl::sizeHint() const
{
    const int height = std::max(fontMetrics().height(), kIconSize) + 2 * (kFrame + kPadding) + kTopBorder + kBottomBorder;
    return {QStatusBar::sizeHint().width(), std::max(QStatusBar::sizeHint().height(), height)};
}

QSize CStatusBarCtrl::minimumSizeHint() const
{
    // Parts too wide for the window are cut at the right; they never hold it wider.
    return {0, sizeHint().height()};
}

bool CStatusBarCtrl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int part = PartAt(help->pos());
        if (part >= 0 && !parts_[part].tip.isEmpty())
            QToolTip::showText(help->globalPos(), parts_[part].tip, this, PartRect(part));
        else
            QToolTip::hideText();
        return true;
    }
    return QStatusBar::event(event);
}

void CStatusBarCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setFont(font());
    for (int part = 0; part < PartCount(); ++part) {
        const QRect box = PartRect(part);
        if (box.isEmpty())
            continue;
        qDrawShadePanel(&painter, box, palette(), true, kFrame);
        QRect inside = box.adjusted(kFrame + kPadding, kFrame, -kFrame - kPadding, -kFrame);
        painter.save();
        painter.setClipRect(box.adjusted(kFrame, kFrame, -kFrame, -kFrame));
        const Part& p = parts_[part];
        if (!p.icon.isNull()) {
            const QRect icon(inside.left(), inside.top() + (inside.height() - kIconSize) / 2, kIconSize, kIconSize);
            p.icon.paint(&painter, icon);
            inside.setLeft(icon.right() + 1 + kPadding);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, p.text);
        painter.restore();
    }
}
