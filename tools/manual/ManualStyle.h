#pragma once

#include <QFont>
#include <QString>

class QTextDocument;

// How the manual looks: fonts, headings, tables, code and pictures. Lengths are in points.
// Text formats measure in pixels of 1/96 inch, scaled to the device the layout draws on.
struct ManualStyle {
    static constexpr double kBodyPoints = 10;
    static constexpr double kCodePoints = 8.5;
    static constexpr double kFooterPoints = 8;

    static QFont BodyFont();
    static QFont CodeFont();
    static QFont HeadingFont(int level);

    // Points as the pixels of 1/96 inch that text formats measure in.
    static double Px(double points) { return points * 96.0 / 72.0; }

    // Applies the look to a document read from Markdown: every heading, paragraph, list, table
    // and code text. Pictures and captions are the document's own (ManualDocument).
    static void Apply(QTextDocument& document);
};
