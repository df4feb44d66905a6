// manual_pdf: renders the manual's Markdown chapters and pictures into a PDF.
//
//   manual_pdf --title-page title.md --pictures folder [--picture-scale n] --out manual.pdf
//              chapter.md ...
//
// The title page's first two lines (its headings) name the manual in the page feet and the
// PDF's properties. Exit code 0 when the PDF was written, 1 when something could not be read
// or written (said on standard error), 2 for a wrong call.
#include <cstdio>

#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>

#include "tools/manual/ManualDocument.h"
#include "tools/manual/ManualPdf.h"

namespace {

QString TitleOf(QTextDocument& titlePage)
{
    QStringList lines;
    for (QTextBlock block = titlePage.begin(); block.isValid() && lines.size() < 2; block = block.next())
        if (block.blockFormat().headingLevel() > 0 && !block.text().trimmed().isEmpty())
            lines << block.text().trimmed();
    return lines.join(QLatin1Char(' '));
}

int Usage()
{
    std::fputs("usage: manual_pdf --title-page title.md --pictures folder [--picture-scale n] --out manual.pdf "
               "chapter.md ...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QString titlePage;
    QString out;
    ManualDocument::Pictures pictures;
    QStringList chapters;
    const QStringList arguments = application.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool valued = argument.startsWith(QStringLiteral("--")) && i + 1 < arguments.size();
        if (argument == QStringLiteral("--title-page") && valued) {
            titlePage = arguments[++i];
        } else if (argument == QStringLiteral("--pictures") && valued) {
            pictures.folder = arguments[++i];
        } else if (argument == QStringLiteral("--picture-scale") && valued) {
            bool ok = false;
            pictures.scale = arguments[++i].toDouble(&ok);
            if (!ok || pictures.scale <= 0)
                return Usage();
        } else if (argument == QStringLiteral("--out") && valued) {
            out = arguments[++i];
        } else if (argument.startsWith(QStringLiteral("--"))) {
            return Usage();
        } else {
            chapters << argument;
        }
    }
    if (titlePage.isEmpty() || out.isEmpty() || chapters.isEmpty())
        return Usage();

    ManualDocument manual;
    QString error;
    if (!manual.Load(titlePage, chapters, pictures, ManualPdf::TextWidth(), &error) ||
        !ManualPdf::Write(manual, TitleOf(manual.TitlePage()), out, &error)) {
        std::fprintf(stderr, "manual_pdf: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
