#pragma once

#include <QString>
#include <QStringList>
#include <QTextDocument>

// The manual's text as documents: the title page, and the chapters read from Markdown as one
// body with numbered headings, its pictures loaded from the pictures folder, each picture
// fitted to the text width and followed by its caption (the picture's alternative text).
class ManualDocument {
public:
    struct Pictures {
        QString folder;
        // Pixels of a picture per pixel of the window it shows (the windows were drawn scaled).
        double scale = 1;
    };

    // False with *error naming what could not be read: a chapter, or a picture a chapter shows.
    // textWidth: the width pictures may take, in pixels of 1/96 inch.
    bool Load(const QString& titlePage, const QStringList& chapters, const Pictures& pictures, double textWidth,
              QString* error);

    QTextDocument& TitlePage() { return titlePage_; }
    QTextDocument& Body() { return body_; }
    int PictureCount() const { return pictureCount_; }

private:
    // withCaptions: the picture's text goes under it.
    bool PlacePictures(QTextDocument& document, const Pictures& pictures, double textWidth, bool withCaptions,
                       QString* error);
    static bool AllPicturesPlaced(int asked, int placed, const QString& where, QString* error);
    bool NumberHeadings(QString* error);

    QTextDocument titlePage_;
    QTextDocument body_;
    int pictureCount_ = 0;
};
