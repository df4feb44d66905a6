#pragma once

class QString;
class QWidget;

// The width a window needs to show its whole title in a desktop's title bar: the title in the
// bold 11-point font title bars commonly use, beside the window's icon and its three buttons.
int TitleBarWidth(const QString& title);

// Widens a window of a fixed size that is too narrow for its title.
void FitFixedWidthToTitle(QWidget& window);
