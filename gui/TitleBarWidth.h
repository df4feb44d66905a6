#pragma once

class QString;

// The width a window needs to show its whole title in a desktop's title bar: the title in the
// bold 11-point font title bars commonly use, beside the window's icon and the buttons a
// dialog's title bar holds (close, often one more).
int TitleBarWidth(const QString& title);
