#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTextDocument>

// The manual's text as documents: the title page, and one document per chapter file read from
// Markdown, its headings numbered through the manual, its pictures loaded from the pictures
// folder, each picture
// fitted to the text width and followed by its caption (the picture's alternative text). A
// picture is shown at the size of the window it shows, or larger with the title "zoom <factor>".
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
    // Each starts a page; they are laid out one by one, so that a page break in one does not
    // make the others be laid out again.
    const std::vector<std::unique_ptr<QTextDocument>>& Chapters() const { return chapters_; }
    int PictureCount() const { return pictureCount_; }

private:
    // withCaptions: the picture's text goes under it.
    bool PlacePictures(QTextDocument& document, const Pictures& pictures, double textWidth, bool withCaptions,
                       QString* error);
    static bool AllPicturesPlaced(int asked, int placed, const QString& where, QString* error);
    bool NumberHeadings(QTextDocument& document, QString* error);

    QTextDocument titlePage_;
    std::vector<std::unique_ptr<QTextDocument>> chapters_;
    int pictureCount_ = 0;
    // The last chapter and section number given.
    int chapterNumber_ = 0;
    int sectionNumber_ = 0;
};
