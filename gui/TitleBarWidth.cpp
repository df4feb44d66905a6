#include "gui/TitleBarWidth.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include "gui/PelagorFonts.h"

namespace {

// The icon, the minimise, maximise and close buttons, and the gaps between them.
constexpr int kTitleBarDecorations = 24 + 3 * 32 + 4 * 8;

} // namespace

int TitleBarWidth(const QString& title)
{
    return QFontMetrics(PelagorFont("Arial Bold", 11)).horizontalAdvance(title) + kTitleBarDecorations;
}

void FitFixedWidthToTitle(QWidget& window)
{
    const int needed = TitleBarWidth(window.windowTitle());
    if (window.minimumWidth() == window.maximumWidth() && window.width() < needed)
        window.setFixedWidth(needed);
}
