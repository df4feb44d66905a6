/*
 * Turns the title page and each chapter file into styled text documents ready for layout. Each
 * chapter goes through the text passes in a fixed order, then gets its headings numbered and its
 * pictures loaded, sized and captioned. The object keeps pictureCount_ and the chapter and section
 * counters across documents, so numbering runs through the chapters in the order given. Each
 * document's placed pictures are checked against the pictures its Markdown asks for, and Load
 * stops at the first failure.
 */
#include "tools/manual/ManualDocument.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include "tools/manual/ByteBreaks.h"
#include "tools/manual/CodeLines.h"
#include "tools/manual/ManualStyle.h"
#include "tools/manual/UnitSpaces.h"

namespace {

bool ReadText(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// The pictures a Markdown text asks for. The reader drops a picture without its text, so the
// two counts tell whether every picture arrived.
int PicturesAskedFor(const QString& markdown)
{
    // Matches "![" and then "](", alt text or not, so "![](a.png)" still counts one and exposes
    // the picture the reader dropped.
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\("));
    return static_cast<int>(markdown.count(picture));
}

// The factor of a picture's title "zoom <factor>"; 1 for any other title.
double Zoom(const QString& title)
{
    // Only digits with an optional fraction: "zoom 1.5" gives 1.5, while "zoom .5" or "zoom 2x"
    // give 1.
    static const QRegularExpression zoom(QStringLiteral("^zoom ([0-9]+(\\.[0-9]+)?)$"));
    const QRegularExpressionMatch match = zoom.match(title.trimmed());
    return match.hasMatch() ? match.captured(1).toDouble() : 1.0;
}

void Center(QTextDocument& document)
{
    QTextCursor cursor(&document);
    // Merging changes only the alignment and keeps each block's other properties, such as heading
    // levels and margins.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(format);
}

} // namespace

bool ManualDocument::Load(const QString& titlePage, const QStringList& chapters, const Pictures& pictures,
                          double textWidth, QString* error)
{
    QString title;
    if (!ReadText(titlePage, &title, error))
        return false;
    titlePage_.setMarkdown(title);
    ManualStyle::Apply(titlePage_);
    Center(titlePage_);
    // The title page gets no captions. pictureCount_ is still its own count here when Load runs on
    // a new object.
    if (!PlacePictures(titlePage_, pictures, textWidth, false, error) ||
        !AllPicturesPlaced(PicturesAskedFor(title), pictureCount_, titlePage, error))
        return false;

    for (const QString& path : chapters) {
        QString markdown;
        if (!ReadText(path, &markdown, error))
            return false;
        auto chapter = std::make_unique<QTextDocument>();
        chapter->setMarkdown(markdown);
        ManualStyle::Apply(*chapter);
        // Runs after the style is applied, because CodeLines::Fit measures text in the document's
        // fonts.
        UnitSpaces::Bind(*chapter);
        ByteBreaks::Allow(*chapter);
        CodeLines::Fit(*chapter, textWidth);
        // The difference from this count is what this chapter placed.
        const int before = pictureCount_;
        if (!NumberHeadings(*chapter, error) || !PlacePictures(*chapter, pictures, textWidth, true, error) ||
            !AllPicturesPlaced(PicturesAskedFor(markdown), pictureCount_ - before, path, error))
            return false;
        // A chapter is kept only once every step for it succeeded.
        chapters_.push_back(std::move(chapter));
    }
    return true;
}

bool ManualDocument::NumberHeadings(QTextDocument& document, QString* error)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        QString number;
        // Level 1 starts a new chapter and restarts the sections. The third level 2 heading of
        // chapter 2 becomes "2.3", and one before any chapter gets "0.1".
        if (level == 1) {
            number = QString::number(++chapterNumber_);
            sectionNumber_ = 0;
        } else if (level == 2) {
            number = QStringLiteral("%1.%2").arg(chapterNumber_).arg(++sectionNumber_);
        } else {
            // Body text and headings of level 3 and below are not numbered.
            continue;
        }
        // The Markdown reader takes a word in angle brackets outside code for markup, and what
        // follows it loses its text.
        if (block.text().trimmed().isEmpty()) {
            *error = QStringLiteral("heading %1 has no text: is there a <word> outside `code` before it?").arg(number);
            return false;
        }
        QTextCursor cursor(block);
        // Inserted at the block's start in the heading's own first format, so the number takes the
        // heading's font.
        cursor.insertText(number + QStringLiteral("  "), block.begin().fragment().charFormat());
    }
    return true;
}

bool ManualDocument::AllPicturesPlaced(int asked, int placed, const QString& where, QString* error)
{
    if (asked == placed)
        return true;
    *error = QStringLiteral("%1 pictures asked for and %2 placed in %3: each picture needs its text, ![text](file)")
                 .arg(asked)
                 .arg(placed)
                 .arg(where);
    return false;
}

bool ManualDocument::PlacePictures(QTextDocument& document, const Pictures& pictures, double textWidth,
                                   bool withCaptions, QString* error)
{
    // Saved by position, not as blocks, and looked up again with findBlock once all pictures are
    // sized.
    struct Caption {
        int blockPosition;
        QString text;
    };
    std::vector<Caption> captions;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QString name = format.name();
            const QImage image(QDir(pictures.folder).filePath(name));
            if (image.isNull()) {
                *error = QStringLiteral("cannot read the picture %1 in %2").arg(name, pictures.folder);
                return false;
            }
            // Registered under the name the fragment uses, so the layout draws this loaded image.
            document.addResource(QTextDocument::ImageResource, QUrl(name), image);
            // A small picture can ask to be shown larger: ![text](file "zoom 1.5").
            const double zoom = Zoom(format.stringProperty(QTextFormat::ImageTitle));
            // Example: 1200 pixels wide at scale 2 and zoom 1 gives 600. With textWidth 500,
            // shrink is 0.833 and the width becomes 500. The height gets the same factors, so the
            // proportions stay.
            const double width = image.width() / pictures.scale * zoom;
            const double shrink = std::min(1.0, textWidth / width);
            format.setWidth(width * shrink);
            format.setHeight(image.height() / pictures.scale * zoom * shrink);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            // Selecting exactly the fragment replaces only that picture's format.
            cursor.setCharFormat(format);
            ++pictureCount_;
            captions.push_back({block.position(), format.property(QTextFormat::ImageAltText).toString()});
        }
    }
    // From the last, so that the positions before stay where they were.
    for (auto it = captions.rbegin(); it != captions.rend(); ++it) {
        const QTextBlock block = document.findBlock(it->blockPosition);
        QTextBlockFormat pictureFormat = block.blockFormat();
        pictureFormat.setAlignment(Qt::AlignHCenter);
        pictureFormat.setBottomMargin(ManualStyle::Px(2));
        // A single-spaced line, so the picture's line is no taller than the image.
        pictureFormat.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        QTextCursor at(block);
        at.setBlockFormat(pictureFormat);
        // A title page picture or one with empty alt text gets only the centred spacing.
        if (!withCaptions || it->text.isEmpty())
            continue;
        at.movePosition(QTextCursor::EndOfBlock);
        QTextBlockFormat captionFormat;
        captionFormat.setAlignment(Qt::AlignHCenter);
        captionFormat.setBottomMargin(ManualStyle::Px(10));
        QTextCharFormat captionText;
        QFont font = ManualStyle::BodyFont();
        font.setItalic(true);
        font.setPointSizeF(ManualStyle::kBodyPoints - 1);
        captionText.setFont(font);
        // The caption is a new block after the picture's block, in italic body type one point
        // smaller, with a wider bottom margin than the picture's.
        at.insertBlock(captionFormat, captionText);
        at.insertText(it->text, captionText);
    }
    return true;
}
