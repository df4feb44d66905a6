#pragma once

#include <string>

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Writes an image as a PNG file into the build's screens folder.
inline QString SaveScreen(const QImage& image, const std::string& name)
{
    QDir().mkpath(QStringLiteral(PELAGOR_SCREENS_DIR));
    const QString path = QStringLiteral(PELAGOR_SCREENS_DIR "/") + QString::fromStdString(name) + ".png";
    image.save(path);
    return path;
}

// Writes what a widget shows as a PNG file into the build's screens folder.
inline QString SaveScreen(QWidget* widget, const std::string& name)
{
    return SaveScreen(widget->grab().toImage(), name);
}
