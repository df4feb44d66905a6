#pragma once

#include <QRectF>
#include <QString>

class ManualDocument;
class QTextDocument;

// Writes the manual as a PDF of A4 pages: the title page, the contents with the page of every
// chapter and section, then the chapters, each from a new page; every page after the title is
// numbered at its foot and headed with the chapter it belongs to.
class ManualPdf {
public:
    static constexpr int kResolution = 300; // device pixels per inch of the layout

    // Where the text stands on a page, in device pixels.
    static QRectF TextArea();
    // The text width in pixels of 1/96 inch, the unit of text formats.
    static double TextWidth();

    // Lays the documents out on the pages and writes path (through a temporary file beside it,
    // so a failed run leaves no half-written manual). The documents are laid out for the PDF
    // writer and paginated on the way. False with *error when the file cannot be written.
    static bool Write(ManualDocument& manual, const QString& title, const QString& path, QString* error);
};
