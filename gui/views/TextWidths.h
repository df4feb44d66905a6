#pragma once

#include <string_view>
#include <vector>

#include <QFont>
#include <QString>

// Latin-1 bytes as text in buffer, which keeps its room: no allocation once it is large enough.
const QString& Latin1Into(QString& buffer, std::string_view text);

// How wide one font draws texts, by their widest line. A fixed-pitch font's glyphs all advance
// alike, but not by a whole pixel: a line is measured as drawn once for each length it comes
// in, and every later text of that length costs a look-up.
class TextWidths {
public:
    void SetFont(const QFont& font);
    // The width of the widest line of text (Latin-1 bytes, lines ended by '\n'); 0 for none.
    int Width(std::string_view text);

private:
    int WidthOfLength(int length);
    int MeasuredWidth(std::string_view line);

    QFont font_;
    bool fixedPitch_ = false;
    std::vector<int> byLength_;
    QString scratch_;
};
