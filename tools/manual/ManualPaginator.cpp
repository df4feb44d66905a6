#include "tools/manual/ManualPaginator.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextFrame>
#include <QTextTable>

#include "tools/manual/TableSplit.h"

namespace {

// One element of the document's top level: a block or a frame (a table).
struct Element {
    QTextBlock block;
    QTextFrame* frame = nullptr;

    bool IsHeading() const { return frame == nullptr && block.blockFormat().headingLevel() > 0; }
    bool IsCode() const { return frame == nullptr && block.blockFormat().hasProperty(QTextFormat::BlockCodeFence); }
    bool IsPicture() const
    {
        return frame == nullptr && block.begin() != block.end() && block.begin().fragment().charFormat().isImageFormat();
    }
    bool IsCentered() const { return frame == nullptr && (block.blockFormat().alignment() & Qt::AlignHCenter); }
    // A short paragraph that says what follows.
    bool LeadsIn() const
    {
        return frame == nullptr && !IsHeading() && !IsCode() && block.text().trimmed().endsWith(QLatin1Char(':'));
    }
    bool StartsPage() const
    {
        const QTextFormat format = frame != nullptr ? QTextFormat(frame->frameFormat()) : QTextFormat(block.blockFormat());
        return format.intProperty(QTextFormat::PageBreakPolicy) & QTextFormat::PageBreak_AlwaysBefore;
    }
};

// What the next fix of the pages is: a page break before an element, or, for a table longer
// than a page, a split before the row that the page's end would cut.
struct Fix {
    size_t element;
    int splitRow = -1;
    // Below 1: the picture is drawn this much smaller, to fit where it stands.
    double shrink = 1;
};

// A picture may be drawn this much smaller rather than leave the rest of its page empty, once.
constexpr double kSmallestShrink = 0.8;
constexpr int kShrunkProperty = QTextFormat::UserProperty + 1;

class Pages {
public:
    explicit Pages(QTextDocument& document)
        : layout_(*document.documentLayout()), height_(document.pageSize().height())
    {
        QTextFrame* root = document.rootFrame();
        for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
            if (it.currentFrame() != nullptr)
                elements_.push_back({QTextBlock(), it.currentFrame()});
            else if (it.currentBlock().isValid())
                elements_.push_back({it.currentBlock(), nullptr});
        }
        // How far a table's frame reaches below its last row's lines: the least of all tables,
        // as one drawn on to a further page reaches further.
        std::optional<double> below;
        for (size_t i = 0; i < elements_.size(); ++i)
            if (auto* table = qobject_cast<QTextTable*>(elements_[i].frame); table != nullptr && table->rows() > 0) {
                const double reach = Rect(i).bottom() - RowBottom(*table, table->rows() - 1);
                below = std::min(below.value_or(reach), reach);
            }
        frameBelowRows_ = std::max(0.0, below.value_or(0.0));
    }

    void BreakChapters()
    {
        for (size_t i = 1; i < elements_.size(); ++i)
            if (elements_[i].IsHeading() && elements_[i].block.blockFormat().headingLevel() == 1)
                Apply({i});
    }

    std::optional<Fix> NextFix() const
    {
        for (size_t i = 0; i < elements_.size(); ++i) {
            const Element& element = elements_[i];
            if ((element.IsHeading() || element.LeadsIn()) && i + 1 < elements_.size() && LeftAlone(i)) {
                const size_t start = element.LeadsIn() && i > 0 && elements_[i - 1].IsHeading() ? i - 1 : i;
                if (!elements_[start].StartsPage())
                    return Fix{start};
            }
            // A heading and the short paragraph that opens its section, at the end of a page whose
            // next one starts with what they introduce.
            if (element.IsHeading() && i + 2 < elements_.size() && IsShortText(i + 1) && IsUnit(i + 2) &&
                Page(Rect(i).top()) != Page(ContentTop(i + 2)) && !element.StartsPage() && PictureShrink(i + 2) == 1)
                return Fix{i};
            if (element.frame == nullptr && !element.IsCode() && !element.IsPicture())
                continue;
            const size_t last = UnitEnd(i);
            QRectF unit = Rect(i).united(Rect(last));
            // A table ends where its frame ends below its last row: a frame that reaches on to the
            // next page takes the table's header there, alone.
            if (auto* rows = qobject_cast<QTextTable*>(element.frame); rows != nullptr && rows->rows() > 0)
                unit.setBottom(RowEnd(*rows, rows->rows() - 1));
            if (const double shrink = PictureShrink(i); shrink < 1)
                return Fix{i, -1, shrink};
            if (Page(unit.top()) != Page(unit.bottom() - 1)) {
                const size_t start = LeadIn(i);
                auto* table = qobject_cast<QTextTable*>(element.frame);
                // A table longer than a page is split where the page ends; so is one longer than
                // half a page that would leave a quarter of a page empty, when a few of its rows
                // fit there. A shorter table moves whole.
                const bool longTable = unit.height() >= height_;
                const bool flows = longTable || (unit.height() > height_ / 2 && RoomBelow(unit.top()) > height_ / 4);
                const int row = !flows || table == nullptr ? -1 : longTable ? CutRow(*table) : RowOnNextPage(*table);
                const int rowsBefore = longTable ? 1 : 3;
                if (table != nullptr && row >= table->format().headerRowCount() + rowsBefore)
                    return Fix{i, row};
                if (!elements_[start].StartsPage() && (unit.height() < height_ || row >= 0))
                    return Fix{start};
            }
            i = last;
        }
        return std::nullopt;
    }

    void Apply(const Fix& fix)
    {
        const Element& element = elements_[fix.element];
        if (fix.shrink < 1) {
            Shrink(element.block, fix.shrink);
        } else if (fix.splitRow >= 0) {
            SplitTableAt(*qobject_cast<QTextTable*>(element.frame), fix.splitRow, layout_);
        } else if (element.frame != nullptr) {
            QTextFrameFormat format = element.frame->frameFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            element.frame->setFrameFormat(format);
        } else {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(element.block).mergeBlockFormat(format);
        }
        // The layout redoes only part of the document after a change, and leaves some blocks
        // after a moved table without lines: lay out again all that follows.
        QTextDocument& document = *layout_.document();
        const int from = element.frame != nullptr ? element.frame->firstPosition() - 1 : element.block.position();
        document.markContentsDirty(from, document.characterCount() - from);
    }

private:
    QRectF Rect(size_t index) const
    {
        const Element& element = elements_[index];
        return element.frame != nullptr ? layout_.frameBoundingRect(element.frame)
                                        : layout_.blockBoundingRect(element.block);
    }

    int Page(double y) const { return static_cast<int>(std::floor(y / height_)); }

    // The room from y to the end of its page.
    double RoomBelow(double y) const { return (Page(y) + 1) * height_ - y; }

    // The first row below the header whose cells, or the frame's end were it the last row, a
    // page's end cuts; -1 when none.
    int CutRow(QTextTable& table) const
    {
        for (int row = 0; row < table.rows(); ++row) {
            double top = 1e300;
            double bottom = -1e300;
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                top = std::min(top, layout_.blockBoundingRect(cell.firstCursorPosition().block()).top());
                bottom = std::max(bottom, layout_.blockBoundingRect(cell.lastCursorPosition().block()).bottom());
            }
            if (Page(top) != Page(std::max(bottom, RowEnd(table, row)) - 1))
                return row;
        }
        return -1;
    }

    // Where the table's frame would end if row were its last.
    double RowEnd(QTextTable& table, int row) const { return RowBottom(table, row) + frameBelowRows_; }

    double RowBottom(QTextTable& table, int row) const
    {
        double bottom = -1e300;
        for (int column = 0; column < table.columns(); ++column)
            bottom = std::max(bottom, layout_.blockBoundingRect(table.cellAt(row, column).lastCursorPosition().block()).bottom());
        return bottom;
    }

    // How much smaller a picture would fit, with its caption, on the page of what stands before
    // it, when it does not fit there now; 1 when it fits, or would have to shrink too much.
    double PictureShrink(size_t index) const
    {
        if (!elements_[index].IsPicture() || Shrunk(index) || index == 0 || elements_[index].StartsPage())
            return 1;
        const size_t last = UnitEnd(index);
        const double before = LinesBottom(index - 1);
        if (Page(before - 1) == Page(LinesBottom(last) - 1))
            return 1;
        const double room = (Page(before - 1) + 1) * height_ - before;
        const QTextLayout* picture = elements_[index].block.layout();
        if (picture == nullptr || picture->lineCount() == 0)
            return 1;
        const double image = picture->lineAt(0).height();
        // The caption's lines and the margins around the two.
        double rest = height_ / 50;
        if (last != index) {
            const QTextLayout* caption = elements_[last].block.layout();
            for (int line = 0; caption != nullptr && line < caption->lineCount(); ++line)
                rest += caption->lineAt(line).height();
        }
        const double shrink = (room - rest) / image;
        return shrink >= kSmallestShrink && shrink < 1 ? shrink : 1;
    }

    // The bottom of an element's last line: a block that did not fit on its page is moved to the
    // next, and its bounding rectangle reaches back to where it would have stood.
    double LinesBottom(size_t index) const
    {
        const Element& element = elements_[index];
        const QTextLayout* layout = element.frame == nullptr ? element.block.layout() : nullptr;
        if (layout == nullptr || layout->lineCount() == 0)
            return Rect(index).bottom();
        const QTextLine line = layout->lineAt(layout->lineCount() - 1);
        return Rect(index).top() + line.y() + line.height();
    }

    bool Shrunk(size_t index) const
    {
        const QTextBlock& block = elements_[index].block;
        return block.begin().fragment().charFormat().hasProperty(kShrunkProperty);
    }

    static void Shrink(const QTextBlock& block, double factor)
    {
        const QTextFragment fragment = block.begin().fragment();
        QTextImageFormat format = fragment.charFormat().toImageFormat();
        format.setWidth(format.width() * factor);
        format.setHeight(format.height() * factor);
        format.setProperty(kShrunkProperty, true);
        QTextCursor cursor(block);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }

    // The first row that does not end on the page the table's rows start on; -1 when none.
    int RowOnNextPage(QTextTable& table) const
    {
        const int first = Page(layout_.blockBoundingRect(table.cellAt(0, 0).firstCursorPosition().block()).top());
        for (int row = 0; row < table.rows(); ++row)
            if (Page(RowEnd(table, row) - 1) != first)
                return row;
        return -1;
    }

    // The last element that must stay on the page of element index: a table alone, a run of
    // code, a picture with its caption.
    size_t UnitEnd(size_t index) const
    {
        const Element& element = elements_[index];
        if (element.IsCode()) {
            size_t last = index;
            while (last + 1 < elements_.size() && elements_[last + 1].IsCode())
                ++last;
            return last;
        }
        if (element.IsPicture() && index + 1 < elements_.size() && elements_[index + 1].IsCentered() &&
            !elements_[index + 1].IsPicture())
            return index + 1;
        return index;
    }

    // Where a unit's page break goes: before the heading or the lead-in line that introduces it,
    // and before a heading whose section opens with a short paragraph and then the unit.
    size_t LeadIn(size_t index) const
    {
        size_t start = index;
        if (start > 0 && IsShortText(start - 1) &&
            (elements_[start - 1].LeadsIn() || (start > 1 && elements_[start - 2].IsHeading())))
            --start;
        if (start > 0 && elements_[start - 1].IsHeading())
            --start;
        return start;
    }

    bool IsUnit(size_t index) const
    {
        const Element& element = elements_[index];
        return element.frame != nullptr || element.IsCode() || element.IsPicture();
    }

    // Where the first line of an element stands: a table that does not fit where it starts
    // keeps its frame there but begins its rows on the next page.
    double ContentTop(size_t index) const
    {
        auto* table = qobject_cast<QTextTable*>(elements_[index].frame);
        if (table == nullptr || table->rows() == 0)
            return Rect(index).top();
        return layout_.blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block()).top();
    }

    // A paragraph of a few lines: what stays with the unit it introduces.
    bool IsShortText(size_t index) const
    {
        const Element& element = elements_[index];
        return element.frame == nullptr && !element.IsHeading() && !element.IsCode() && !element.IsPicture() &&
               !element.IsCentered() && Rect(index).height() < height_ / 8;
    }

    // A heading, or a line that leads into what follows, whose following text begins on a
    // later page.
    bool LeftAlone(size_t index) const
    {
        const QRectF line = Rect(index);
        if (elements_[index].LeadsIn() && line.height() >= height_ / 8)
            return false; // a long paragraph: its last lines go with what follows anyway
        const QRectF next = Rect(index + 1);
        const double firstLines = std::min(next.height(), std::min(2.5 * line.height(), height_ / 20));
        return Page(line.top()) != Page(std::max(next.top() + firstLines, ContentTop(index + 1)) - 1);
    }

    QAbstractTextDocumentLayout& layout_;
    double height_;
    std::vector<Element> elements_;
    double frameBelowRows_ = 0;
};

} // namespace

void ManualPaginator::Paginate(QTextDocument& document)
{
    Pages(document).BreakChapters();
    // Each fix moves a unit to the top of a page where it fits, or ends a long table's page
    // between two rows; a place that starts a page is not moved again, so the loop ends.
    for (;;) {
        Pages pages(document);
        const std::optional<Fix> fix = pages.NextFix();
        if (!fix)
            return;
        pages.Apply(*fix);
    }
}
