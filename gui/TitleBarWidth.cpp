#include "gui/TitleBarWidth.h"

#include <QFontMetrics>
#include <QString>

#include "gui/PelagorFonts.h"

namespace {

// The icon, two buttons, and the gaps at both ends.
constexpr int kTitleBarDecorations = 24 + 2 * 32 + 2 * 8;

} // namespace

int TitleBarWidth(const QString& title)
{
    return QFontMetrics(PelagorFont("Arial Bold", 11)).horizontalAdvance(title) + kTitleBarDecorations;
}
