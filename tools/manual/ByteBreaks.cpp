#include "tools/manual/ByteBreaks.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include "tools/manual/ManualStyle.h"

void ByteBreaks::Allow(QTextDocument& document)
{
    // Three pairs at least, so that times and ratios ("10:30") stay as they are.
    static const QRegularExpression bytes(QStringLiteral("\\b[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){2,}\\b"));
    for (QTextCursor found = document.find(bytes); !found.isNull(); found = document.find(bytes, found)) {
        const int start = found.selectionStart();
        const QString text = found.selectedText();
        // The code font has no zero-width space: one from a font that has it, and small, keeps a
        // fallback font and its taller lines out of the cell.
        QTextCharFormat breakFormat = found.charFormat();
        breakFormat.setFontFamilies(QStringList{ManualStyle::BodyFont().family()});
        breakFormat.setFontPointSize(1);
        // From the last colon, so that the positions before stay where they were.
        for (int at = static_cast<int>(text.lastIndexOf(QLatin1Char(':'))); at > 0;
             at = static_cast<int>(text.lastIndexOf(QLatin1Char(':'), at - 1))) {
            QTextCursor after(&document);
            after.setPosition(start + at + 1);
            after.insertText(QString(QChar(0x200B)), breakFormat);
        }
        found.setPosition(start + text.size() + text.count(QLatin1Char(':')));
    }
}
