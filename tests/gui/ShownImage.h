#pragma once

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

// What the display shows of widget now: its window's last painted pixels, as a user sees them.
// A grab of the widget would paint it anew, and so show what the program itself has not
// drawn yet. A null image where the platform cannot give back what it shows.
inline QImage ShownImage(QWidget* widget)
{
    QWidget* top = widget->window();
    QScreen* screen = top->screen();
    if (screen == nullptr)
        return QImage();
    const QRect area = widget->rect().translated(widget->mapTo(top, QPoint(0, 0)));
    return screen->grabWindow(top->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}
