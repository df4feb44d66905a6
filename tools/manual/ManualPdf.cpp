#include "tools/manual/ManualPdf.h"

#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "tools/manual/ManualDocument.h"
#include "tools/manual/ManualPaginator.h"
#include "tools/manual/ManualStyle.h"
#include "tools/manual/PageBlocks.h"
#include "tools/manual/TableOfContents.h"

namespace {

constexpr double kMillimetre = ManualPdf::kResolution / 25.4;
const QColor kMargin(0x60, 0x60, 0x60);

QSizeF PageSize()
{
    return QPageSize(QPageSize::A4).sizePixels(ManualPdf::kResolution);
}

// Page page (from 0) of a paginated document into the text area.
void DrawPage(QPainter& painter, QTextDocument& document, int page)
{
    const QRectF area = ManualPdf::TextArea();
    const double height = document.pageSize().height();
    painter.save();
    painter.translate(area.left(), area.top() - page * height);
    QAbstractTextDocumentLayout::PaintContext context;
    const QRectF pageRect(0, page * height, area.width(), height);
    // The layout draws a line that touches the clip's edge: a line that starts the next page
    // would be drawn below this one, and one that ends the page before above it, where the
    // painter's clip hides them from the eye but not from the PDF's text. Kept off the edges,
    // the clip takes the lines of this page only, as every line is taller than the margin.
    constexpr double kEdge = 4;
    context.clip = pageRect.adjusted(0, kEdge, 0, -kEdge);
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(pageRect);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

// The running head (the chapter) and the foot (the title and the page number).
void DrawMargins(QPainter& painter, const QString& title, const QString& chapter, int number)
{
    const QRectF area = ManualPdf::TextArea();
    QFont font = ManualStyle::BodyFont();
    font.setPointSizeF(ManualStyle::kFooterPoints);
    painter.save();
    painter.setFont(font);
    painter.setPen(QPen(kMargin, 0.3 * kMillimetre));
    const double head = area.top() - 8 * kMillimetre;
    const double foot = area.bottom() + 8 * kMillimetre;
    const double line = 5 * kMillimetre;
    if (!chapter.isEmpty()) {
        painter.drawText(QRectF(area.left(), head - line, area.width(), line), Qt::AlignRight | Qt::AlignBottom, chapter);
        painter.drawLine(QPointF(area.left(), head + kMillimetre), QPointF(area.right(), head + kMillimetre));
    }
    painter.drawLine(QPointF(area.left(), foot - kMillimetre), QPointF(area.right(), foot - kMillimetre));
    painter.drawText(QRectF(area.left(), foot, area.width(), line), Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(QRectF(area.left(), foot, area.width(), line), Qt::AlignRight | Qt::AlignTop,
                     QStringLiteral("Page %1").arg(number));
    painter.restore();
}

void Prepare(QTextDocument& document, QPdfWriter& writer)
{
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(ManualPdf::TextArea().size());
}

} // namespace

QRectF ManualPdf::TextArea()
{
    const QSizeF page = PageSize();
    return QRectF(QPointF(20 * kMillimetre, 22 * kMillimetre),
                  QPointF(page.width() - 16 * kMillimetre, page.height() - 24 * kMillimetre));
}

double ManualPdf::TextWidth()
{
    return TextArea().width() * 96.0 / kResolution;
}

bool ManualPdf::Write(ManualDocument& manual, const QString& title, const QString& path, QString* error)
{
    const QString part = path + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QPdfWriter writer(part);
        writer.setResolution(kResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(title);

        Prepare(manual.TitlePage(), writer);
        // Each chapter on pages of its own, the contents' entries counted from the first of them.
        std::vector<TableOfContents::Entry> entries;
        int bodyPages = 0;
        for (const std::unique_ptr<QTextDocument>& chapter : manual.Chapters()) {
            Prepare(*chapter, writer);
            ManualPaginator::Paginate(*chapter);
            PageBlocks::EndAtPageEnds(*chapter);
            for (TableOfContents::Entry entry : TableOfContents::Collect(*chapter)) {
                entry.page += bodyPages;
                entries.push_back(entry);
            }
            bodyPages += chapter->pageCount();
        }

        // The contents follow the title page; the chapters follow the contents, whose length
        // does not depend on the numbers it shows.
        QTextDocument contents;
        Prepare(contents, writer);
        TableOfContents::Build(contents, entries, 0);
        const int contentsPages = contents.pageCount();
        const int firstBodyPage = 2 + contentsPages;
        TableOfContents::Build(contents, entries, firstBodyPage);

        QPainter painter;
        if (!painter.begin(&writer)) {
            *error = QStringLiteral("cannot write %1").arg(part);
            return false;
        }
        painter.save();
        painter.translate(0, PageSize().height() * 0.22);
        DrawPage(painter, manual.TitlePage(), 0);
        painter.restore();
        int number = 1;
        for (int page = 0; page < contents.pageCount(); ++page) {
            writer.newPage();
            DrawPage(painter, contents, page);
            DrawMargins(painter, title, QString(), ++number);
        }
        QString chapterTitle;
        size_t next = 0;
        int bodyPage = 0;
        for (const std::unique_ptr<QTextDocument>& chapter : manual.Chapters()) {
            for (int page = 0; page < chapter->pageCount(); ++page, ++bodyPage) {
                for (; next < entries.size() && entries[next].page <= bodyPage; ++next)
                    if (entries[next].level == 1)
                        chapterTitle = entries[next].text;
                writer.newPage();
                DrawPage(painter, *chapter, page);
                DrawMargins(painter, title, chapterTitle, ++number);
            }
        }
        if (!painter.end()) {
            *error = QStringLiteral("cannot write %1").arg(part);
            return false;
        }
    }
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        *error = QStringLiteral("cannot put %1 in place").arg(path);
        return false;
    }
    return true;
}
