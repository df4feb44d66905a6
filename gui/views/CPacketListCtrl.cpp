/*
 * Draws the captured packets as a scrolling list, one row per packet. Each row is a run of framed
 * field boxes laid out from the field definitions, or an error box for a packet with a non-zero
 * status. Rows are fetched from the packet store at paint time into one reused field buffer; a row
 * the store cannot supply yet is blanked, and a single-shot timer repaints later. Vertical
 * scrolling counts rows, while horizontal scrolling counts pixels up to the widest row drawn so
 * far (extent_). A periodic timer follows the newest packet while auto-scroll is on, and selection
 * changes also repaint the linked time line.
 */
#include "gui/views/CPacketListCtrl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/store/PacketManager.h"
#include "core/tables/FieldInfo.h"
#include "gui/ColorRef.h"
#include "gui/PelagorFonts.h"
#include "gui/views/CPacketTimeLineCtrl.h"
#include "platform/TextFormat.h"
#include "plugin/frame/ParsedFieldRec.h"

namespace {

// Indexed by packet status: 0 has no text, and codes above 10 share the last entry, because
// ErrorText and DrawErrorBox clamp them.
constexpr const char* kErrorTexts[] = {
    "",
    "Buffer Overflow!",
    "Parsed data too long!",
    "Communication error!",
    "Unknown Data type!",
    "USB read timeout!",
    "Incomplete packet received. Data is discarded.",
    "The sniffer encountered a communication syncronization error. Data is discarded.",
    "The sniffer encountered a communication syncronization error. Displaying data sucsessfully received:",
    "Invalid length!",
    "Unknown Error type!",
};

constexpr uint32_t kFrameColour = 0x606060;
constexpr uint32_t kShadowColour = 0x303030;
// What a text is measured in: as wide as a box may be, and one line high.
const QRect kMeasureRect(0, 0, 1599, 1);

QColor Darker(uint32_t fill)
{
    // Each channel keeps about three quarters of its value. The mask drops the bits a neighbour
    // channel shifted in, so 0x808080 becomes 0x202020 and then 0x606060, with no carry between
    // channels.
    return ColorFromColorRef(((fill >> 2) & 0x3F3F3F) * 3);
}

} // namespace

CPacketListCtrl::CPacketListCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // Always there, so a range change never resizes the rows under a paint.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &CPacketListCtrl::OnScrollAction);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &CPacketListCtrl::OnHorizontalAction);
    SetSmallFont(0);
    // With no store yet RowCount is 0, so this settles the selection on row 0.
    SelectPacket(1);
    autoScrollTimer_.setInterval(kAutoScrollMs);
    autoScrollTimer_.setObjectName(QString::number(kAutoScrollTimerId));
    connect(&autoScrollTimer_, &QTimer::timeout, this, &CPacketListCtrl::AutoScrollStep);
    // The timer runs for the widget's whole life; AutoScrollStep does nothing while autoScroll_ is
    // off.
    autoScrollTimer_.start();
    missingRowTimer_.setSingleShot(true);
    missingRowTimer_.setInterval(kMissingRowPollMs);
    // Each start gives one repaint, and paintEvent starts it again while rows are still missing,
    // so polling stops once every shown row is drawn.
    connect(&missingRowTimer_, &QTimer::timeout, this, [this] { viewport()->update(); });
}

CPacketListCtrl::~CPacketListCtrl() = default;

const char* CPacketListCtrl::ErrorText(int32_t status)
{
    if (status <= 0)
        return kErrorTexts[0];
    // Status 42, for example, gives the last entry, "Unknown Error type!".
    return kErrorTexts[std::min<int32_t>(status, 10)];
}

int CPacketListCtrl::SetSmallFont(int small)
{
    headingFont_ = PelagorFont("Arial Bold", small ? 7.5 : 8.5);
    subheadingFont_ = PelagorFont("Courier New", small ? 8 : 9);
    valueFont_ = PelagorFont("Courier New", small ? 8 : 9);
    valueWidths_.SetFont(valueFont_);
    subheadingWidths_.SetFont(subheadingFont_);
    // Cached header widths were measured with the old fonts, so they are dropped and measured
    // again on the next paint. The call always returns 1.
    headerWidths_.clear();
    return 1;
}

void CPacketListCtrl::AllocFieldBuffer(uint16_t capacity)
{
    fieldBuffer_.assign(capacity, 0);
    // packet_ points into the vector, so the pointer is renewed whenever the storage may move.
    packet_.fieldBuffer = fieldBuffer_.data();
}

void CPacketListCtrl::EnsureFieldBuffer()
{
    // The store copies its whole parsed size: never into less.
    if (store_ != nullptr && fieldBuffer_.size() < store_->ParsedLength()) {
        fieldBuffer_.resize(store_->ParsedLength(), 0);
        packet_.fieldBuffer = fieldBuffer_.data();
    }
}

int CPacketListCtrl::RowCount() const
{
    return store_ != nullptr ? store_->GetPacketCount(1) : 0;
}

// ---------------------------------------------------------------- scrolling and selection

void CPacketListCtrl::UpdateScrollBars()
{
    const int n = RowCount();
    // A store that shrank (a filter) must not leave the view past its end.
    const int lastTop = std::max(0, n - rowsPerPage_);
    if (topRow_ > lastTop)
        topRow_ = lastTop;
    QScrollBar* vertical = verticalScrollBar();
    // The range ends at the top row of the last full page, and the page step is a single row.
    vertical->setRange(0, lastTop);
    vertical->setPageStep(1);
    vertical->setValue(topRow_);

    // An empty store forgets the widest row, so the horizontal range shrinks back.
    if (n == 0)
        extent_ = 0;
    // The bar ends where the list stops scrolling, so its thumb reaches the right end.
    const int limit = HorizontalLimit();
    if (horizontalPosition_ > limit) {
        horizontalPosition_ = limit;
        viewport()->update();
    }
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, limit);
    horizontal->setPageStep(kHorizontalStep);
    horizontal->setValue(horizontalPosition_);
    vertical->setEnabled(true);
    horizontal->setEnabled(true);

    // Rows counted since the last paint, or gone since, are painted now: nothing else need
    // repaint the list when only the count changed (a file being read, a scan, a capture).
    if (topRow_ != paintedTop_ || std::min(n, topRow_ + rowsPerPage_ + 1) != paintedEnd_)
        viewport()->update();
}

int CPacketListCtrl::HorizontalLimit() const
{
    // Rows 1000 pixels wide in a 400-pixel viewport can scroll to 601; rows narrower than the
    // viewport give 0.
    return std::max(0, extent_ - viewport()->width() + 1);
}

void CPacketListCtrl::VerticalScroll(Scroll action, int position)
{
    int value = topRow_;
    switch (action) {
    case Scroll::LineUp: value -= 1; break;
    case Scroll::LineDown: value += 1; break;
    case Scroll::PageUp: value -= rowsPerPage_; break;
    case Scroll::PageDown: value += rowsPerPage_; break;
    case Scroll::Thumb: value = position; break;
    case Scroll::None: break;
    }
    // With 25 rows and 10 per page the top can be 0 to 15, so PageDown from 10 stops at 15.
    value = std::clamp(value, 0, std::max(0, RowCount() - rowsPerPage_));
    if (value != topRow_) {
        topRow_ = value;
        viewport()->update();
    }
    verticalScrollBar()->setValue(topRow_);
}

void CPacketListCtrl::HorizontalScroll(Scroll action, int position)
{
    const int width = viewport()->width();
    const int limit = HorizontalLimit();
    int value = horizontalPosition_;
    switch (action) {
    case Scroll::LineUp: value -= kHorizontalStep; break;
    case Scroll::LineDown: value += kHorizontalStep; break;
    case Scroll::PageUp: value -= width / 2; break;
    case Scroll::PageDown: value += width / 2; break;
    case Scroll::Thumb:
        // The thumb snaps to whole steps, e.g. 37 becomes 30 with a step of 10. The limit itself
        // is kept, so the right end stays reachable.
        value = position < limit ? position / kHorizontalStep * kHorizontalStep : position;
        break;
    case Scroll::None: break;
    }
    value = std::clamp(value, 0, limit);
    if (value != horizontalPosition_) {
        horizontalPosition_ = value;
        viewport()->update();
    }
    horizontalScrollBar()->setValue(horizontalPosition_);
}

void CPacketListCtrl::OnScrollAction(int action)
{
    // Scrolling by hand stops following the newest packet.
    StopAutoScroll();
    QScrollBar* bar = verticalScrollBar();
    // During an action sliderPosition is where the bar would go; setting it back afterwards shows
    // the clamped top row instead.
    VerticalScroll(ScrollStepOf(action), bar->sliderPosition());
    bar->setSliderPosition(topRow_);
}

void CPacketListCtrl::OnHorizontalAction(int action)
{
    QScrollBar* bar = horizontalScrollBar();
    // Unlike the vertical bar, this leaves auto-scroll as it is.
    HorizontalScroll(ScrollStepOf(action), bar->sliderPosition());
    bar->setSliderPosition(horizontalPosition_);
}

void CPacketListCtrl::scrollContentsBy(int, int)
{
    // The rows are drawn from the list's own positions, not moved as pixels.
    viewport()->update();
}

void CPacketListCtrl::SelectPacket(int row)
{
    // -1 makes the stored selection 1 while the row clamps to 0 below. The early return therefore
    // cannot skip the repaint, even when row 0 was already selected.
    if (row == -1)
        selectedRow_ = 1;
    const int n = RowCount();
    if (row < 0 || n == 0)
        row = 0;
    else if (row >= n)
        row = n - 1;
    if (row == selectedRow_)
        return;
    // The top moves just far enough to show the row. With 10 rows per page, 50 rows, top 0 and row
    // 15, the top becomes 6 and row 15 is last on the page. With fewer rows than a page, the top
    // only moves up.
    int newTop = std::min(topRow_, row);
    if (rowsPerPage_ <= n) {
        newTop = std::max(newTop, row - rowsPerPage_ + 1);
        if (newTop + rowsPerPage_ > n)
            newTop = n - rowsPerPage_;
    }
    newTop = std::max(newTop, 0);
    viewport()->update();
    // topRow_ is set first, so VerticalScroll only clamps it and moves the bar.
    if (newTop != topRow_) {
        topRow_ = newTop;
        VerticalScroll(Scroll::Thumb, newTop);
    }
    selectedRow_ = row;
    if (timeLine_ != nullptr)
        timeLine_->viewport()->update();
}

void CPacketListCtrl::StopAutoScroll()
{
    autoScroll_ = false;
    if (timeLine_ != nullptr)
        timeLine_->SetAutoScroll(false);
    // The signal is emitted on every call, even when auto-scroll was already off.
    emit autoScrollStopped();
}

void CPacketListCtrl::AutoScrollStep()
{
    if (!autoScroll_)
        return;
    const int count = RowCount();
    // There is nothing to do while the page already reaches the last row.
    if (count <= topRow_ + rowsPerPage_)
        return;
    // The newest packets are counted a moment before the store can show them: a page moved
    // past them would stay blank until then, at every step.
    const int n = NewestShownRow(count) + 1;
    if (n <= topRow_ + rowsPerPage_)
        return;
    // With 100 rows, 20 per page, top 70 and row 94 the newest shown, n is 95, so the top becomes
    // 75.
    VerticalScroll(Scroll::Thumb, n - rowsPerPage_);
    if (timeLine_ != nullptr && n > timeLine_->FirstVisiblePacket() + timeLine_->VisiblePacketColumns())
        // Moved the way its own thumb moves it: that keeps auto-scroll on.
        timeLine_->HorizontalScroll(CPacketTimeLineCtrl::Scroll::Thumb, n - timeLine_->VisiblePacketColumns());
}

int CPacketListCtrl::NewestShownRow(int count)
{
    EnsureFieldBuffer();
    if (store_ == nullptr || packet_.fieldBuffer == nullptr)
        return count - 1;
    // The store fills its cache in packet order: what it cannot show yet is the newest few.
    const int oldest = std::max(0, count - kFollowLookBack);
    // GetPacket counts positions from 1, so row r is asked for as r + 1. A non-zero result means
    // the store has that row.
    for (int row = count - 1; row >= oldest; --row)
        if (store_->GetPacket(row + 1, 0, &packet_) != 0)
            return row;
    // Nothing near the end is on hand: the page goes there and waits for it.
    return count - 1;
}

// ---------------------------------------------------------------- input

void CPacketListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Integer division counts only whole rows; paintEvent draws one more to fill a partly visible
    // bottom row.
    rowsPerPage_ = viewport()->height() / kRowPitch;
    UpdateScrollBars();
    viewport()->update();
}

void CPacketListCtrl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        // Disabling ends a drag selection, so re-enabling does not resume it.
        if (!isEnabled())
            capturing_ = false;
        viewport()->update();
    }
}

void CPacketListCtrl::keyPressEvent(QKeyEvent* event)
{
    // A disabled list takes the keys, so they go no further.
    if (!isEnabled()) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp: SelectPacket(selectedRow_ - rowsPerPage_); break;
    case Qt::Key_PageDown: SelectPacket(selectedRow_ + rowsPerPage_); break;
    case Qt::Key_End: SelectPacket(RowCount() - 1); break;
    case Qt::Key_Home: SelectPacket(0); break;
    case Qt::Key_Up: SelectPacket(selectedRow_ - 1); break;
    case Qt::Key_Down: SelectPacket(selectedRow_ + 1); break;
    case Qt::Key_Left:
        // Arrow keys scroll through Thumb, so the result snaps to whole steps like a thumb drag.
        HorizontalScroll(Scroll::Thumb, horizontalPosition_ - kHorizontalStep);
        break;
    case Qt::Key_Right:
        HorizontalScroll(Scroll::Thumb, horizontalPosition_ + kHorizontalStep);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CPacketListCtrl::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Each wheel event moves one row, whatever the size of the delta; an event with only
    // horizontal movement is ignored and passes on.
    SelectPacket(delta > 0 ? selectedRow_ - 1 : selectedRow_ + 1);
    event->accept();
}

bool CPacketListCtrl::InRowsArea(const QPoint& point) const
{
    // The area ends one pixel above the bottom of the last row: with 3 rows from topRow_ on it is
    // 3 × kRowPitch - 1, and clicks below it select nothing.
    const int bottom = kRowPitch * (RowCount() - topRow_) - 1;
    return point.x() >= 0 && point.x() < viewport()->width() && point.y() >= 0 && point.y() < bottom;
}

void CPacketListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    if (InRowsArea(at)) {
        // The clicked row is the point's band, counted after a 2-pixel offset, plus topRow_.
        capturing_ = true;
        SelectPacket((at.y() - 2) / kRowPitch + topRow_);
    }
    event->accept();
}

void CPacketListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // There is no area check while dragging: SelectPacket clamps a row past the end to the last
    // one, so dragging below the rows selects the last packet.
    if (isEnabled() && capturing_)
        SelectPacket((event->position().toPoint().y() - 2) / kRowPitch + topRow_);
    event->accept();
}

void CPacketListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        capturing_ = false;
    event->accept();
}

void CPacketListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // Double-clicks are always accepted, but the signal goes out only for the left button over a
    // row of an enabled list.
    if (!isEnabled() || !InRowsArea(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        emit packetDoubleClicked();
}

// ---------------------------------------------------------------- painting

void CPacketListCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QColor window = palette().color(QPalette::Base);
    // The flag is cleared here and set again for each row the store could not supply.
    repaintNeeded_ = false;
    EnsureFieldBuffer();
    const int n = RowCount();
    const int width = viewport()->width();
    const int oldExtent = extent_;
    // These are recorded so UpdateScrollBars can tell whether the rows on screen changed since
    // this paint.
    paintedTop_ = topRow_;
    paintedEnd_ = std::min(n, topRow_ + rowsPerPage_ + 1);
    int bandTop = 0;
    // The loop runs rowsPerPage_ + 1 rows so a partly visible bottom row is drawn; past the last
    // row, the rest of the viewport is blanked once.
    for (int i = topRow_; i <= topRow_ + rowsPerPage_; ++i) {
        if (i >= n) {
            painter.fillRect(QRect(0, bandTop, width, viewport()->height() - bandTop), window);
            break;
        }
        const bool selected = i == selectedRow_;
        // Every row is asked for: the store keeps the load a miss started, and a row it
        // already holds is shown whatever rows before it still wait for.
        if (!DrawRow(painter, 3 - horizontalPosition_, bandTop + 3, i + 1, selected)) {
            // Not loaded yet: no pixels of another packet stay, and the row is asked for again.
            painter.fillRect(QRect(0, bandTop, width, kRowPitch),
                             selected ? palette().color(QPalette::Highlight) : window);
            repaintNeeded_ = true;
        }
        bandTop += kRowPitch;
    }
    // Rows drawn here may widen extent_, which changes the horizontal range.
    if (extent_ != oldExtent)
        UpdateScrollBars();
    // Only one retry is pending at a time: the timer is started only when it is idle.
    if (repaintNeeded_ && !missingRowTimer_.isActive())
        missingRowTimer_.start();
}

bool CPacketListCtrl::DrawRow(QPainter& painter, int x, int y, int position, bool selected)
{
    if (store_ == nullptr || packet_.fieldBuffer == nullptr)
        return false;
    const auto asked = std::chrono::steady_clock::now();
    const int got = store_->GetPacket(position, 0, &packet_);
    // storeTimeNs_ adds up the time spent in the store across all rows.
    storeTimeNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - asked).count();
    if (got == 0)
        return false;
    const QColor row = palette().color(selected ? QPalette::Highlight : QPalette::Base);
    const int width = viewport()->width();
    // Rows are shifted right by their indent, and the strip left of the first box takes the row
    // colour.
    x += kIndentStep * packet_.indent;
    painter.fillRect(QRect(0, y, std::max(0, x), kBoxHeight + 1), row);
    // The 3-pixel bands above and below the boxes take the row colour, so a selected row is
    // highlighted across the full width.
    painter.fillRect(QRect(0, y - 3, width, 3), row);
    painter.fillRect(QRect(0, y + kBoxHeight + 1, width, 3), row);

    if (packet_.status != 0) {
        const int boxWidth = DrawErrorBox(painter, x, y, packet_.status, packet_.bytesUsed, nullptr, row, width);
        // An error row widens the scroll extent to its box plus 6.
        extent_ = std::max(extent_, boxWidth + 6);
        x += boxWidth + 2;
    } else {
        const int defCount = fields_ != nullptr ? fields_->GetFieldDefCount() : 0;
        const int32_t bytes = std::clamp<int32_t>(packet_.bytesUsed, 0, static_cast<int32_t>(fieldBuffer_.size()));
        // The count also counts records that did not fit: the bytes the buffer holds decide.
        ParsedFieldCursor cursor(fieldBuffer_.data(), bytes);
        // sum follows the box layout: 6 to start, plus each counted box and its 2-pixel gap. The
        // last gap is taken off when it becomes extent_.
        int sum = 6;
        bool stop = false;
        for (int i = 0; i < packet_.fieldCount; ++i) {
            const std::optional<ParsedField> field = cursor.Next();
            if (!field)
                break;
            // A field id outside the loaded definitions ends the row with an error box stretched
            // over the rest of the width.
            if (field->fieldId < 0 || field->fieldId >= defCount) {
                const QString text = QString::fromLatin1(
                    platform::FormatText("Invalid Field Index: %d", field->fieldId).c_str());
                DrawErrorBox(painter, x, y, 10, packet_.bytesUsed, &text, row, width - x);
                // Drawn as far as it can ever be: asking again would change nothing.
                return true;
            }
            const TAB_FIELD_DEF_REC& def = fields_->GetFieldDef(field->fieldId);
            // Hidden fields take no width and draw nothing.
            if (!def.SHOW)
                continue;
            const int boxWidth = BoxWidth(field->fieldId, def, field->text);
            // Only fields flagged ADDTOPKTWIDTH count toward the row's scroll width, though every
            // shown field is drawn.
            if (def.ADDTOPKTWIDTH)
                sum += boxWidth + 2;
            if (!stop) {
                DrawFieldBox(painter, x, y, boxWidth, def, field->text, row, packet_.infoFlags & 0xFF);
                x += boxWidth + 2;
                // Past the right edge no more boxes are drawn, but widths are still summed, so the
                // extent covers the whole row.
                if (x > width)
                    stop = true;
            }
        }
        extent_ = std::max(extent_, sum - 2);
    }
    // The space right of the last box takes the row colour, covering what was drawn there before.
    if (x < width)
        painter.fillRect(QRect(x, y, width - x, kBoxHeight + 1), row);
    return true;
}

const QString& CPacketListCtrl::Latin1(std::string_view text)
{
    // One buffer for every box: no allocation per paint once it is large enough.
    return Latin1Into(scratch_, text);
}

int CPacketListCtrl::TextWidth(const QFont& font, const QString& text) const
{
    // Empty text measures 0 without asking the font.
    if (text.isEmpty())
        return 0;
    return QFontMetrics(font).boundingRect(kMeasureRect, Qt::AlignLeft | Qt::AlignTop, text).width();
}

int CPacketListCtrl::HeaderWidth(int fieldId, const TAB_FIELD_DEF_REC& def)
{
    if (fieldId >= static_cast<int>(headerWidths_.size()))
        headerWidths_.resize(static_cast<size_t>(fieldId) + 1);
    HeaderWidthEntry& entry = headerWidths_[static_cast<size_t>(fieldId)];
    // The cache is indexed by field id and checked against the header and subheader bytes, so a
    // changed definition is measured again.
    if (entry.valid && std::memcmp(entry.header, def.HEADER, sizeof entry.header) == 0 &&
        std::memcmp(entry.subheader, def.SUBHEADER, sizeof entry.subheader) == 0)
        return entry.width;
    std::memcpy(entry.header, def.HEADER, sizeof entry.header);
    std::memcpy(entry.subheader, def.SUBHEADER, sizeof entry.subheader);
    // strnlen stops at the array's end, so a header that fills the whole array with no terminator
    // is read only that far.
    const std::string_view header(def.HEADER, strnlen(def.HEADER, sizeof def.HEADER));
    const std::string_view subheader(def.SUBHEADER, strnlen(def.SUBHEADER, sizeof def.SUBHEADER));
    int width = 0;
    // Each text gets 10 pixels of padding, and the header width is the wider of heading and
    // subheading.
    if (!header.empty())
        width = TextWidth(headingFont_, Latin1(header)) + 10;
    if (!subheader.empty())
        width = std::max(width, subheadingWidths_.Width(subheader) + 10);
    entry.width = width;
    entry.valid = true;
    return width;
}

int CPacketListCtrl::BoxWidth(int fieldId, const TAB_FIELD_DEF_REC& def, std::string_view text)
{
    int width = HeaderWidth(fieldId, def);
    // A header text of 40 pixels and a value of 60 give max(50, 70) = 70.
    if (!text.empty())
        width = std::max(width, valueWidths_.Width(text) + 10);
    return width;
}

void CPacketListCtrl::DrawFrame(QPainter& painter, int x, int y, int right, const QColor& fill, const QColor& row)
{
    // The box spans y to y + kBoxHeight, and its right column and bottom line carry the shadow.
    // The bottom-left and top-right corner pixels, plus two columns right of the box, take the row
    // colour.
    const int bottom = y + kBoxHeight;
    painter.fillRect(QRect(x, bottom, 1, 1), row);
    const QColor shadow = ColorFromColorRef(kShadowColour);
    painter.fillRect(QRect(x + 1, bottom, std::max(0, right - x - 1), 1), shadow);
    painter.fillRect(QRect(right, y + 1, 1, bottom - y), shadow);
    painter.fillRect(QRect(right, y, 1, 1), row);
    painter.fillRect(QRect(right + 1, y, 2, bottom - y + 1), row);
    // The frame leaves out the right column and the bottom line, which hold the shadow.
    painter.fillRect(QRect(x, y, std::max(0, right - x), bottom - y), fill);
    painter.setPen(ColorFromColorRef(kFrameColour));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(x, y, std::max(0, right - x - 1), bottom - y - 1));
}

void CPacketListCtrl::DrawFieldBox(QPainter& painter, int x, int y, int width, const TAB_FIELD_DEF_REC& def,
                                   std::string_view text, const QColor& row, int infoFlags)
{
    uint32_t fill = static_cast<uint32_t>(def.BACKGRCOLOUR) & 0xFFFFFF;
    uint32_t ink = static_cast<uint32_t>(def.TEXTCOLOUR) & 0xFFFFFF;
    // The boxes of an incomplete packet swap background and text colours.
    if (infoFlags & INFO_INCOMPLETE)
        std::swap(fill, ink);
    const int right = x + static_cast<uint16_t>(width) - 1;
    const int bottom = y + kBoxHeight;
    DrawFrame(painter, x, y, right, ColorFromColorRef(fill), row);

    painter.setPen(ColorFromColorRef(ink));
    const std::string_view header(def.HEADER, strnlen(def.HEADER, sizeof def.HEADER));
    auto heading = [&](int top) {
        painter.setFont(headingFont_);
        painter.drawText(QRect(x, top, right - x, bottom - top), Qt::AlignHCenter | Qt::AlignTop, Latin1(header));
    };
    auto line = [&](int at) {
        painter.fillRect(QRect(x + 3, at, std::max(0, right - 3 - (x + 3)), 1), Darker(fill));
    };
    auto value = [&](int left, int top, int alignment) {
        painter.setPen(ColorFromColorRef(ink));
        painter.setFont(valueFont_);
        painter.drawText(QRect(left, top, right - left, bottom - top), alignment | Qt::AlignTop, Latin1(text));
    };
    // TYPE picks the layout. 0 shows the heading alone, lower down. 1 shows the heading with the
    // value under a line at 15, and 2 shows the heading lower with the value under a line at 30. 3
    // shows heading, subheading and a left-aligned value between two lines, and 4 shows the
    // heading with the value under a line at 30. Other types draw only the frame.
    switch (def.TYPE) {
    case 0:
        heading(y + 16);
        break;
    case 1:
        heading(y + 1);
        line(y + 15);
        value(x, y + 15, Qt::AlignHCenter);
        break;
    case 2:
        heading(y + 8);
        line(y + 30);
        value(x, y + 30, Qt::AlignHCenter);
        break;
    case 3: {
        heading(y + 1);
        line(y + 15);
        line(y + 30);
        const std::string_view subheader(def.SUBHEADER, strnlen(def.SUBHEADER, sizeof def.SUBHEADER));
        painter.setPen(ColorFromColorRef(ink));
        painter.setFont(subheadingFont_);
        painter.drawText(QRect(x + 3, y + 15, right - x - 3, bottom - y - 15), Qt::AlignLeft | Qt::AlignTop,
                         Latin1(subheader));
        value(x + 3, y + 30, Qt::AlignLeft);
        break;
    }
    case 4:
        heading(y + 1);
        line(y + 30);
        value(x, y + 30, Qt::AlignHCenter);
        break;
    default:
        break;
    }
}

int CPacketListCtrl::DrawErrorBox(QPainter& painter, int x, int y, int32_t code, int32_t dataLength,
                                  const QString* text, const QColor& row, int minimumWidth)
{
    // Codes clamp into the table, e.g. -3 to 0 and 99 to 10.
    const int32_t entry = std::clamp<int32_t>(code, 0, 10);
    QString message;
    // Entry 2 always shows its own text with the data length, even when a text is passed.
    if (entry == 2)
        message = QString::fromLatin1(
            platform::FormatText("%s\nData Length: %d", kErrorTexts[2], dataLength).c_str());
    else if (text != nullptr)
        message = *text;
    else
        message = QString::fromLatin1(kErrorTexts[entry]);
    // The box is at least minimumWidth wide, which lets a caller stretch it over the rest of the
    // row.
    const int width = std::max(minimumWidth, TextWidth(headingFont_, message));
    const int right = x + width;
    const int bottom = y + kBoxHeight;
    // Entry 0 draws black on black.
    const QColor fill = entry == 0 ? QColor(Qt::black) : ColorFromColorRef(kErrorColour);
    const QColor ink = entry == 0 ? QColor(Qt::black) : QColor(Qt::white);
    DrawFrame(painter, x, y, right, fill, row);
    painter.setPen(ink);
    painter.setFont(headingFont_);
    painter.drawText(QRect(x, y + 1, right - x, bottom - y - 1), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("ERROR!!!"));
    painter.setFont(valueFont_);
    painter.drawText(QRect(x, y + 15, right - x, bottom - y - 15), Qt::AlignHCenter | Qt::AlignTop, message);
    return width;
}
