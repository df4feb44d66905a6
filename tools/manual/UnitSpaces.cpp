/*
 * Replaces the blank between a digit and a following unit with a no-break space that keeps the
 * blank's character format, except in code.
 */
#include "tools/manual/UnitSpaces.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "tools/manual/ManualStyle.h"

void UnitSpaces::Bind(QTextDocument& document)
{
    static const QRegularExpression unit(QStringLiteral("[0-9] (%|MHz|dBm|MB|KB|MiB|GiB|ms)(?![A-Za-z])"));
    // Each search resumes after the previous match.
    for (QTextCursor found = document.find(unit); !found.isNull(); found = document.find(unit, found)) {
        QTextCursor blank(&document);
        blank.setPosition(found.selectionStart() + 1);
        blank.setPosition(found.selectionStart() + 2, QTextCursor::KeepAnchor);
        const QTextCharFormat format = blank.charFormat();
        // Text counts as code when it is fixed pitch, set in the code font, or inside a fenced
        // code block.
        const bool code = format.fontFixedPitch() || format.font().family() == ManualStyle::CodeFont().family() ||
                          blank.block().blockFormat().hasProperty(QTextFormat::BlockCodeFence);
        if (code)
            continue;
        blank.insertText(QString(QChar::Nbsp), format);
    }
}
