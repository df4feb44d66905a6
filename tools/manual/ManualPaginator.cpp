#include "tools/manual/ManualPaginator.h"

#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// One element of the document's top level: a block or a frame (a table).
struct Element {
    QTextBlock block;
    QTextFrame* frame = nullptr;

    int Position() const { return frame != nullptr ? frame->firstPosition() : block.position(); }
    bool IsHeading() const { return frame == nullptr && block.blockFormat().headingLevel() > 0; }
    bool IsCode() const
    {
        return frame == nullptr && block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
    }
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
};

class Pages {
public:
    explicit Pages(QTextDocument& document)
        : document_(document), layout_(*document.documentLayout()), height_(document.pageSize().height())
    {
        QTextFrame* root = document.rootFrame();
        for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
            if (it.currentFrame() != nullptr)
                elements_.push_back({QTextBlock(), it.currentFrame()});
            else if (it.currentBlock().isValid())
                elements_.push_back({it.currentBlock(), nullptr});
        }
    }

    void BreakChapters()
    {
        for (size_t i = 1; i < elements_.size(); ++i)
            if (elements_[i].IsHeading() && elements_[i].block.blockFormat().headingLevel() == 1)
                Break(i);
    }

    // The first place that needs a break, or none.
    std::optional<size_t> NextBreak() const
    {
        for (size_t i = 0; i < elements_.size(); ++i) {
            if ((elements_[i].IsHeading() || elements_[i].LeadsIn()) && i + 1 < elements_.size() && LeftAlone(i)) {
                const size_t start = elements_[i].LeadsIn() && i > 0 && elements_[i - 1].IsHeading() ? i - 1 : i;
                if (!broken_.count(start))
                    return start;
            }
            const Element& element = elements_[i];
            if (element.frame == nullptr && !element.IsCode() && !element.IsPicture())
                continue;
            const size_t last = UnitEnd(i);
            const QRectF unit = Rect(i).united(Rect(last));
            if (unit.height() < height_ && Page(unit.top()) != Page(unit.bottom() - 1)) {
                const size_t start = LeadIn(i);
                if (!broken_.count(start))
                    return start;
            }
            i = last;
        }
        return std::nullopt;
    }

    void Break(size_t index)
    {
        broken_.insert(index);
        const Element& element = elements_[index];
        if (element.frame != nullptr) {
            QTextFrameFormat format = element.frame->frameFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            element.frame->setFrameFormat(format);
        } else {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(element.block).mergeBlockFormat(format);
        }
        // The layout redoes only part of the document after a change of format, and leaves
        // some blocks after a moved table without lines: lay it all out again.
        document_.markContentsDirty(0, document_.characterCount());
        layout_.documentSize();
    }

private:
    QRectF Rect(size_t index) const
    {
        const Element& element = elements_[index];
        return element.frame != nullptr ? layout_.frameBoundingRect(element.frame)
                                        : layout_.blockBoundingRect(element.block);
    }

    int Page(double y) const { return static_cast<int>(std::floor(y / height_)); }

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

    // Where a unit's page break goes: before the heading or the lead-in line that introduces it.
    size_t LeadIn(size_t index) const
    {
        size_t start = index;
        if (start > 0 && elements_[start - 1].LeadsIn() && Rect(start - 1).height() < height_ / 8)
            --start;
        if (start > 0 && elements_[start - 1].IsHeading())
            --start;
        return start;
    }

    // A heading, or a line that leads into what follows, whose following text begins on a
    // later page.
    bool LeftAlone(size_t index) const
    {
        if (broken_.count(index))
            return false;
        const QRectF line = Rect(index);
        if (elements_[index].LeadsIn() && line.height() >= height_ / 8)
            return false; // a long paragraph: its last lines go with what follows anyway
        const QRectF next = Rect(index + 1);
        const double firstLines = std::min(next.height(), std::min(2.5 * line.height(), height_ / 20));
        return Page(line.top()) != Page(next.top() + firstLines - 1);
    }

    QTextDocument& document_;
    QAbstractTextDocumentLayout& layout_;
    double height_;
    std::vector<Element> elements_;
    std::set<size_t> broken_;
};

} // namespace

void ManualPaginator::Paginate(QTextDocument& document)
{
    Pages pages(document);
    pages.BreakChapters();
    // Each break moves one unit to the top of a page, where it fits: the loop ends.
    while (const std::optional<size_t> next = pages.NextBreak())
        pages.Break(*next);
}
