/*
 * Shows one packet's details as text: its number, length, a hex dump of the frame bytes, RSSI,
 * correlation and CRC state. ShowPacketDetails reads the packet at the list's selection from
 * PacketManager into local buffers sized by the store's lengths. It works out where the frame
 * starts and how many bytes the raw record really holds, then passes the finished text to
 * SetDetailsText, which keeps it in text_ and shows it in a read-only box that fills the panel.
 */
#include "gui/panels/CPacketDetailsPnl.h"

#include <algorithm>
#include <new>
#include <vector>

#include <QColor>
#include <QPalette>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include "core/store/PacketManager.h"
#include "gui/ControlId.h"
#include "gui/DialogUnits.h"
#include "gui/PelagorFonts.h"
#include "gui/views/CPacketListCtrl.h"
#include "platform/TextFormat.h"
#include "plugin/frame/ParsedData.h"
#include "plugin/frame/RawPacketRec.h"

namespace {

// A length-byte protocol's frame starts after the record head and the length byte.
constexpr int kLengthByteFrameOffset = kRawPacketHeaderSize + 1;
// The two status bytes that some protocols count in the frame length.
constexpr int kStatusBytes = 2;

// The 3-D light shade lies halfway between the button face and its highlight, lighter than
// the face. Some styles make the palette's midlight darker than the face, which would show
// the box as if it were disabled.
QColor ThreeDLight(const QPalette& palette)
{
    // Averaging the two colours channel by channel gives (247, 247, 247) for a face of (240, 240,
    // 240) and a light of (255, 255, 255).
    const QColor face = palette.color(QPalette::Active, QPalette::Button);
    const QColor light = palette.color(QPalette::Active, QPalette::Light);
    return QColor((face.red() + light.red()) / 2, (face.green() + light.green()) / 2,
                  (face.blue() + light.blue()) / 2);
}

} // namespace

CPacketDetailsPnl::CPacketDetailsPnl(QWidget* parent) : CPanel(parent, 143)
{
    setFont(PelagorFont("MS Sans Serif", 8));
    textBox_ = new QPlainTextEdit(this);
    SetControlId(textBox_, kTextBoxId);
    textBox_->setReadOnly(true);
    textBox_->setFocusPolicy(Qt::StrongFocus);
    textBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textBox_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    textBox_->setGeometry(DialogUnitsRect(2, 1, 540, 139));

    // The 3-D light face colour as background, window text as ink, in every state.
    QPalette colours = textBox_->palette();
    const QColor background = ThreeDLight(palette());
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    // Every colour group gets the same colours, so the read-only box does not change shade when it
    // loses focus or is disabled.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, background);
        colours.setColor(group, QPalette::Text, text);
    }
    textBox_->setPalette(colours);

    helpTip_.Add(textBox_, QStringLiteral("Double-click on the packet in the packet list above to diplay details."));
}

CPacketDetailsPnl::~CPacketDetailsPnl() = default;

void CPacketDetailsPnl::resizeEvent(QResizeEvent* event)
{
    CPanel::resizeEvent(event);
    if (textBox_ != nullptr)
        textBox_->setGeometry(rect());
}

int CPacketDetailsPnl::FormatHexLines(std::string& out, const uint8_t* bytes, int n, int lines)
{
    out.clear();
    if (n <= 0 || lines <= 0 || bytes == nullptr)
        return 0;
    const int perLine = static_cast<int>((static_cast<int64_t>(n) + lines - 1) / lines);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.reserve(static_cast<size_t>(perLine) * 3 * static_cast<size_t>(std::min(lines, n)));
    int i = 0;
    for (;;) {
        for (int k = 0; k < perLine; ++k, ++i) {
            if (k > 0)
                out += ' ';
            if (i < n) {
                out += kDigits[bytes[i] >> 4];
                out += kDigits[bytes[i] & 0x0F];
            } else {
                // Padding keeps the last line as wide as the others, so columns line up.
                out += "  ";
            }
        }
        if (i >= n)
            break;
        out += '\n';
    }
    return perLine;
}

void CPacketDetailsPnl::ShowPacketDetails(CPacketListCtrl* list, PacketManager* store)
{
    if (list == nullptr || store == nullptr || store->RecordLength() == 0)
        return;
    std::vector<uint8_t> record;
    std::vector<char> fields;
    try {
        record.resize(store->RecordLength());
        // At least one byte, so fieldBuffer is never empty. A failed allocation leaves the box
        // unchanged.
        fields.resize(std::max<size_t>(store->ParsedLength(), 1));
    } catch (const std::bad_alloc&) {
        return;
    }

    // The store is asked for the list's selected position plus one. A zero return from either read
    // leaves the box unchanged.
    const int32_t n = list->GetSelectedPacket() + 1;
    if (store->GetParsedData(n, record.data()) == 0)
        return;
    PARSED_DATA parsed{};
    parsed.fieldBuffer = fields.data();
    if (store->GetPacket(n, 0, &parsed, PacketManager::kDetailsView) == 0)
        return;

    if (parsed.status != 0) {
        SetDetailsText("No valid packet to display.");
        return;
    }

    const int offset = (parsed.infoFlags & INFO_GENERIC_LAYOUT) ? kRawPacketHeaderSize : kLengthByteFrameOffset;
    int length = parsed.frameLength;
    // A frame length of 20 with this flag shows 18.
    if (parsed.infoFlags & INFO_LENGTH_COUNTS_STATUS)
        length -= kStatusBytes;
    // The frame length is what the radio declared; dump only what the raw record holds.
    const int held = std::max(0, static_cast<int>(store->RawLength()) - offset);
    // With 18 declared and 15 held after the offset, 15 bytes are dumped while "Length:" still
    // shows 18. A negative length dumps nothing.
    const int dumped = std::clamp(length, 0, held);
    std::string hex;
    // A single line, so the dump gets no padding and no line breaks.
    FormatHexLines(hex, record.data() + offset, dumped, 1);

    std::string text = platform::FormatText("Packet index: %d", static_cast<int>(parsed.packetNumber));
    text += platform::FormatText("\r\nLength: %d", length);
    text += "\r\nRaw data (hex): ";
    text += hex;
    text += platform::FormatText("\r\nRSSI [dBm]: %d", parsed.rssi);
    if (parsed.infoFlags & INFO_CORRELATION_VALID)
        text += platform::FormatText("\r\nCorrelation value: %d", static_cast<int>(parsed.correlation));
    text += platform::FormatText("\r\nCRC OK: %d", parsed.crcOk);
    SetDetailsText(std::move(text));
}

void CPacketDetailsPnl::SetDetailsText(std::string text)
{
    // text_ keeps the "\r\n" form, and only the shown copy is converted.
    text_ = std::move(text);
    // The box breaks lines at "\n" alone.
    QString shown = QString::fromLatin1(text_.data(), static_cast<qsizetype>(text_.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textBox_->setPlainText(shown);
}
