/*
 * Saves numbered screens of a window's top-level widget, and builds the prefix they are named with
 * from the environment (or "e2e") and the road's name.
 */
#include "tests/e2e/agent/ScreenSeries.h"

#include <cstdio>
#include <cstdlib>

#include <QImage>
#include <QWidget>

#include "tests/e2e/ReportLine.h"
#include "tests/gui/ScreenShot.h"
#include "tests/gui/ShownImage.h"

std::string ScreenSeries::Save(QWidget* window, const std::string& name)
{
    char number[16];
    // Numbering starts at 1 and pads to two digits, so the third screen of prefix p named x is
    // p_03_x.
    std::snprintf(number, sizeof number, "_%02d_", ++taken_);
    const std::string file = prefix_ + number + name;
    QWidget* top = window->window();
    const QImage shown = ShownImage(top);
    // A platform that cannot give back what it shows: what the widget draws now.
    return (shown.isNull() ? SaveScreen(top, file) : SaveScreen(shown, file)).toStdString();
}

std::string ScreenPrefix(const std::string& road)
{
    const char* run = std::getenv(e2e::kScreenPrefixVariable);
    return std::string(run != nullptr && *run != '\0' ? run : "e2e") + "_" + road;
}
