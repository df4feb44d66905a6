/*
 * Splits a capture board's byte stream into DEVICE_FRAME frames and assembles their payloads into
 * records. Bytes enter the ring through Received; ScanHeader finds a believable header at the read
 * position, reports any leading junk, fixes the layout from the first accepted header and drops
 * that header. StartRecord writes the record header (low ticks, wrap count, two length bytes) into
 * assembly_. Append adds payload up to the capacity, HandOut copies the record out with its length
 * filled in, and FinishCall resets the packet unless it is pending and remembers error statuses
 * for CheckRepeat.
 */
#include "core/device/PacketBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian, like the frame header.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool IsStatusKind(uint8_t kind)
{
    return kind == 2 || (kind >= 5 && kind <= 10);
}

// Keeps the counted length finite when a never-ending fragmented packet keeps growing.
constexpr long long kMaxCountedLength = 1 << 30;

} // namespace

PacketBuffer::PacketBuffer() = default;
PacketBuffer::~PacketBuffer() = default;

int PacketBuffer::ReadPacket(uint8_t*, int*, uint8_t*, int)
{
    return 0;
}

// Clears the ring and the tick extension but leaves layout_, the assembly, errorBefore_ and
// previousRecordTick_ as they are.
void PacketBuffer::ClearRing()
{
    ring_.fill(0);
    writePos_ = 0;
    readPos_ = 0;
    available_ = 0;
    lastTick_ = 0;
    wrapCount_ = 0;
    tickSeen_ = false;
}

void PacketBuffer::SetCapacity(int capacity)
{
    capacity_ = std::max(capacity, 0);
    // The time stamp is written before the size is known, so the buffer always holds it;
    // a record longer than the capacity is still never handed out.
    assembly_.assign(capacity_ > 0 ? std::max(capacity_, kRecordHeaderSize) : 0, 0);
    // Drops any length counted against the old buffer.
    ResetPacket();
}

// Moves the unread bytes to the front so writes go on after them: read position 100 with 20 bytes
// unread gives bytes 0..19 and write position 20.
void PacketBuffer::CompactRing()
{
    if (readPos_ > 0 && available_ > 0)
        std::memmove(ring_.data(), ring_.data() + readPos_, static_cast<size_t>(available_));
    readPos_ = 0;
    writePos_ = available_;
}

void PacketBuffer::Drop(int count)
{
    readPos_ += count;
    available_ -= count;
}

// Undoes the header Drop made by ScanHeader; the bytes are still in the ring only until the next
// write.
void PacketBuffer::PushBackHeader()
{
    readPos_ -= DEVICE_FRAME::kHeaderSize;
    available_ += DEVICE_FRAME::kHeaderSize;
}

void PacketBuffer::Received(int count)
{
    writePos_ += count;
    available_ += count;
}

// Steps 2-4 of the header scan for the candidate at offset from the read position.
PacketBuffer::Verdict PacketBuffer::JudgeHeader(int offset, int* minimum, bool* isStatus) const
{
    const uint8_t* p = Unread() + offset;
    const DEVICE_FRAME frame = DEVICE_FRAME::Read(p);
    const uint8_t kind = frame.kind;
    const int length = frame.length;
    // m becomes the least payload the kind needs; status kinds are accepted only at the read
    // position itself.
    int m = 0;
    bool status = false;
    switch (layout_) {
    case kLayoutUndetected:
        if (kind == 0x00 || kind == 0x04)
            m = 4;
        else if (kind == 0x01 && length <= 2)
            m = 1;
        else if (IsStatusKind(kind) && offset == 0)
            status = true;
        else if ((kind == 0x03 || kind == 0x13) && length == 0)
            m = 0;
        else if (kind == 0x10 || kind == 0x14)
            m = 5;
        else if (kind == 0x11)
            m = 2;
        else
            return Verdict::NotHeader;
        break;
    case kLayoutNew:
        if (IsStatusKind(kind) && offset == 0)
            status = true;
        else if (kind == 0x10 || kind == 0x14)
            m = 5;
        else if (kind == 0x11 && length == 2)
            m = 2;
        else if (kind == 0x13 && length == 0 && offset == 0)
            m = 0;
        else
            return Verdict::NotHeader;
        break;
    default:
        if (kind == 0x00 || kind == 0x04)
            m = 4;
        else if (kind == 0x01 && length == 1)
            m = 1;
        else if (kind == 0x03 && length == 0)
            m = 0;
        else if (IsStatusKind(kind) && offset == 0)
            status = true;
        else
            return Verdict::NotHeader;
        break;
    }
    // Too few bytes for header and least payload: wait at offset 0, reject further on.
    if (available_ < m + DEVICE_FRAME::kHeaderSize)
        return offset == 0 ? Verdict::NeedMore : Verdict::NotHeader;
    if (offset > available_ - DEVICE_FRAME::kHeaderSize - m)
        return Verdict::NotHeader;
    const uint8_t* payload = p + DEVICE_FRAME::kHeaderSize;
    // Kind 0x11 carries two equal bytes; kinds 0x10 and 0x14 carry the XOR of their first four
    // payload bytes in the fifth.
    if (kind == 0x11 && payload[0] != payload[1])
        return Verdict::NotHeader;
    if ((kind == 0x10 || kind == 0x14) &&
        payload[4] != (payload[0] ^ payload[1] ^ payload[2] ^ payload[3]))
        return Verdict::NotHeader;
    // A declared length beyond the capacity or below the kind's minimum rules the candidate out.
    if (length > capacity_ || length < m)
        return Verdict::NotHeader;
    *minimum = m;
    *isStatus = status;
    return Verdict::Valid;
}

// Returns the offset of the next valid header relative to the read position after the current
// header is dropped: a header found at 12 gives 9. Returns -1 when none is found.
int PacketBuffer::FindFollowingHeader(int from) const
{
    for (int i = from; i <= available_ - DEVICE_FRAME::kHeaderSize; ++i) {
        int m = 0;
        bool status = false;
        if (JudgeHeader(i, &m, &status) == Verdict::Valid)
            return i - DEVICE_FRAME::kHeaderSize;
    }
    return -1;
}

PacketBuffer::ScanResult PacketBuffer::ScanHeader()
{
    ScanResult result;
    if (available_ < DEVICE_FRAME::kHeaderSize)
        return result;
    for (int i = 0; i <= available_ - DEVICE_FRAME::kHeaderSize; ++i) {
        int m = 0;
        bool status = false;
        const Verdict verdict = JudgeHeader(i, &m, &status);
        // JudgeHeader returns NeedMore only at offset 0, so this waits only for the frame at the
        // read position.
        if (verdict == Verdict::NeedMore)
            return result;
        if (verdict == Verdict::NotHeader)
            continue;
        const DEVICE_FRAME frame = DEVICE_FRAME::Read(Unread() + i);
        const int length = frame.length;
        // Without the new layout's following header, only a whole frame shows that the
        // header is real.
        if (layout_ != kLayoutNew && !status && length + DEVICE_FRAME::kHeaderSize > available_ - i) {
            if (i == 0)
                return result;
            result.what = ScanResult::Junk;
            result.junk = available_;
            return result;
        }
        // A header further in turns the bytes before it into junk; the caller drops them, and the
        // next scan finds the header at offset 0.
        if (i > 0) {
            result.what = ScanResult::Junk;
            result.junk = i;
            return result;
        }
        // The layout is fixed once, by bit 4 of the first accepted header.
        if (layout_ == kLayoutUndetected)
            layout_ = frame.NewLayout() ? kLayoutNew : kLayoutOld;
        result.what = ScanResult::Header;
        result.frame = frame;
        if (layout_ == kLayoutNew) {
            const int next = FindFollowingHeader(m + DEVICE_FRAME::kHeaderSize);
            result.next = next;
        }
        Drop(DEVICE_FRAME::kHeaderSize);
        return result;
    }
    // No candidate anywhere, so all bytes, including the last two that cannot start a header, are
    // junk.
    result.what = ScanResult::Junk;
    result.junk = available_;
    return result;
}

std::pair<uint32_t, uint32_t> PacketBuffer::ExtendTick(uint32_t ticks)
{
    // The first value of a capture is taken as it stands: the free-running counter may be
    // anywhere, and no wrap can lie before it.
    if (!tickSeen_) {
        tickSeen_ = true;
        lastTick_ = ticks;
        return {ticks, wrapCount_};
    }
    // A late value from before the last wrap.
    if ((ticks & 0x80000000u) != 0 && lastTick_ <= 0x40000000u)
        return {ticks, wrapCount_ - 1u};
    if (ticks > lastTick_) {
        lastTick_ = ticks;
        return {ticks, wrapCount_};
    }
    // A fall of more than 0x20000000 counts as a wrap: last 0xFFFFFF00 then 0x100 raises
    // wrapCount_. A smaller fall is taken as out of order and changes nothing.
    if (lastTick_ - ticks > 0x20000000u) {
        ++wrapCount_;
        lastTick_ = ticks;
        return {ticks, wrapCount_};
    }
    return {ticks, wrapCount_};
}

void PacketBuffer::StartRecord(uint32_t ticks)
{
    const auto [low, wraps] = ExtendTick(ticks);
    WriteU32(assembly_.data(), low);
    WriteU32(assembly_.data() + 4, wraps);
    assembly_[8] = 0;
    assembly_[9] = 0;
    assembledLength_ = kRecordHeaderSize;
}

void PacketBuffer::Append(const uint8_t* bytes, int count)
{
    // Bytes beyond the capacity are counted but not stored, so HandOut can tell the record was too
    // long.
    if (count <= 0)
        return;
    if (assembledLength_ + static_cast<long long>(count) <= capacity_)
        std::memcpy(assembly_.data() + assembledLength_, bytes, static_cast<size_t>(count));
    assembledLength_ =
        static_cast<int>(std::min(assembledLength_ + static_cast<long long>(count), kMaxCountedLength));
}

void PacketBuffer::AppendSkipping(const uint8_t* bytes, int count, int skip)
{
    if (count >= skip)
        Append(bytes + skip, count - skip);
    else
        Append(bytes, count);
}

int PacketBuffer::CheckRepeat(int status)
{
    const uint32_t ticks = ReadU32(assembly_.data());
    // A record with the same tick as the previous one, after an error status, is marked repeated;
    // any other record clears the error memory.
    if (ticks == previousRecordTick_ && errorBefore_)
        status = kPacketRepeated;
    else
        errorBefore_ = false;
    previousRecordTick_ = ticks;
    return status;
}

int PacketBuffer::HandOut(int status, int* length, uint8_t* record)
{
    // A resync hands out no record.
    if (status == kPacketResync && length != nullptr)
        *length = 0;
    // Overflow is handed out only when payload bytes were assembled past the header.
    const bool hasRecord = status == kPacketComplete || status == kPacketIncomplete ||
                           (status == kPacketOverflow && assembledLength_ > kRecordHeaderSize);
    if (hasRecord) {
        if (assembledLength_ <= capacity_) {
            if (record != nullptr) {
                std::memcpy(record, assembly_.data(), static_cast<size_t>(assembledLength_));
                // Bytes 8 and 9 get the payload length, the assembled length less the record
                // header, little-endian.
                const int n = assembledLength_ - kRecordHeaderSize;
                record[8] = static_cast<uint8_t>(n);
                record[9] = static_cast<uint8_t>(n >> 8);
            }
            if (length != nullptr)
                *length = assembledLength_;
        } else {
            // Its bytes were never stored: the caller learns that a packet was lost, and
            // gets nothing beyond the capacity.
            if (status == kPacketComplete)
                status = kPacketIncomplete;
            if (length != nullptr)
                *length = 0;
        }
        return CheckRepeat(status);
    }
    // A pending record with payload still updates the repeat tracking.
    if (status == kPacketPending && assembledLength_ > kRecordHeaderSize)
        return CheckRepeat(status);
    return status;
}

void PacketBuffer::ResetPacket()
{
    fragmentLength_ = 0;
    assembledLength_ = 0;
    currentTick_ = kNoTick;
    fragmentOpen_ = false;
}

void PacketBuffer::FinishCall(int status)
{
    // A pending packet keeps its assembly for the next call.
    if (status != kPacketPending)
        ResetPacket();
    // These statuses make the next record with the same tick count as repeated.
    if (status == kPacketIncomplete || status == kPacketResync || status == kPacketOverflow ||
        status == kPacketStatusFrame)
        errorBefore_ = true;
}
