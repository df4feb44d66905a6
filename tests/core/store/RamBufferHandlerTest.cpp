/*
 * Tests RamBufferHandler, a RAM cache that splits a megabyte budget into numbered slots of K
 * packet positions each and stores PARSED_DATA records with a fixed number of field bytes per
 * position. The global operator new and delete are replaced so that a chosen large allocation
 * throws, which lets the tests show which slots survive a failed Allocate. Every record member and
 * field byte is derived from the packet number, so any read can be checked against the number it
 * returns. Guard bytes after the caller's field buffer catch writes past the parsed length. The
 * tests cover sizing, resizing, bounds, field lengths, the ways a position becomes empty, and
 * reads that run while another thread stores.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/store/RamBufferHandler.h"

// Allocation failure is injected through the replaceable global allocator: while armed, the
// n-th allocation of at least kLargeAllocation bytes throws. Smaller ones (the test framework's
// own) always succeed.
namespace {

constexpr std::size_t kLargeAllocation = 4096;
// Counts the large allocations still allowed before the failing one; the one that finds it at 0
// throws and leaves it at -1, which disarms the injection.
std::atomic<long> g_largeAllocationsLeft{-1}; // -1: never fail

// Arms the failure for the lifetime of a scope and disarms it on destruction, so a failed
// assertion cannot leave later tests with a failing allocator.
class FailLargeAllocation {
public:
    // nth is 1-based: nth 1 stores 0, so the very next large allocation throws.
    explicit FailLargeAllocation(long nth) { g_largeAllocationsLeft = nth - 1; }
    ~FailLargeAllocation() { g_largeAllocationsLeft = -1; }
    FailLargeAllocation(const FailLargeAllocation&) = delete;
    FailLargeAllocation& operator=(const FailLargeAllocation&) = delete;
};

} // namespace

// Kept out of line, like the deletes: once inlined, malloc() and free() would meet operator
// new and delete in one caller and be reported as mismatched.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    // Trace for nth 5: the counter starts at 4, allocations one to four take it down to 0, and the
    // fifth sees fetch_sub return 0 and throws. The load check keeps a disarmed -1 from being
    // decremented further.
    if (size >= kLargeAllocation && g_largeAllocationsLeft.load() >= 0 &&
        g_largeAllocationsLeft.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    // A zero-byte request still gets a distinct, non-null block, as operator new requires.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

// Forwards to the throwing form so injected failures reach nothrow callers as nullptr instead of
// escaping.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The array forms are replaced too: a sanitizer's runtime would otherwise serve them itself,
// past the failure counter.
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    // Routed through the scalar form so array allocations count against the same failure counter.
    return ::operator new(size);
}

[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return ::operator new(size, std::nothrow);
}

// Every replaced new obtains memory from malloc, so each delete form, sized or not, releases it
// with free.
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

// Same pairing as the array deletes; the size argument of the sized form is not needed by free.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

// The parsed length most tests give the cache, and so the field bytes each position holds.
constexpr uint16_t kP = 64;
// Guard bytes placed after the caller's field buffer; any change in them means a read wrote past
// the parsed length.
constexpr int kGuard = 32;
constexpr char kGuardByte = static_cast<char>(0xA5);

// Worked value: number 1 at i 0 gives (131 + 0 + 1) & 0xFF = 132. The mix of number and index
// makes neighbouring packets and neighbouring bytes differ.
char FieldByte(uint32_t number, size_t i)
{
    return static_cast<char>((number * 131u + i * 7u + 1u) & 0xFFu);
}

std::vector<char> FieldsOf(uint32_t number, size_t size)
{
    std::vector<char> fields(size);
    for (size_t i = 0; i < size; ++i) {
        fields[i] = FieldByte(number, i);
    }
    return fields;
}

// A descriptor whose every member is derived from its packet number, so a read can tell
// whether it got one packet's record whole.
PARSED_DATA Describe(uint32_t number, int32_t bytesUsed, char* fields)
{
    // Zero-initialised first so members not set here, such as padding, compare equal between runs.
    PARSED_DATA p{};
    p.packetNumber = number;
    p.reserved = number ^ 0x55u;
    p.time = uint64_t{number} * 1000u + 3u;
    p.indent = static_cast<uint8_t>(number % 7u);
    p.frameClass = static_cast<int32_t>(number % 11u);
    p.nodeIdsChanged = static_cast<int32_t>(number & 1u);
    p.srcNodeId = static_cast<int32_t>(number % 13u) - 1;
    p.dstNodeId = static_cast<int32_t>(number % 17u) - 1;
    p.rssi = -static_cast<int32_t>(number % 90u);
    p.correlation = static_cast<uint16_t>(number * 3u);
    p.noticesWaiting = static_cast<int32_t>(number % 2u);
    p.frameLength = static_cast<int32_t>(number % 128u);
    // Set to 1 for every packet, so this member is compared but does not vary with the number.
    p.indexed = 1;
    p.crcOk = static_cast<int32_t>(number % 3u == 0);
    p.fieldCount = static_cast<uint16_t>(number % 9u);
    p.bytesUsed = bytesUsed;
    p.status = static_cast<int32_t>(number % 4u);
    p.infoFlags = static_cast<int32_t>(number % 32u);
    p.fieldBuffer = fields;
    return p;
}

// Compares members one by one; fieldBuffer is left out because a read keeps the caller's pointer
// while its bytes are checked separately.
void ExpectSameRecord(const PARSED_DATA& got, const PARSED_DATA& want)
{
    EXPECT_EQ(got.packetNumber, want.packetNumber);
    EXPECT_EQ(got.reserved, want.reserved);
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.indent, want.indent);
    EXPECT_EQ(got.frameClass, want.frameClass);
    EXPECT_EQ(got.nodeIdsChanged, want.nodeIdsChanged);
    EXPECT_EQ(got.srcNodeId, want.srcNodeId);
    EXPECT_EQ(got.dstNodeId, want.dstNodeId);
    EXPECT_EQ(got.rssi, want.rssi);
    EXPECT_EQ(got.correlation, want.correlation);
    EXPECT_EQ(got.noticesWaiting, want.noticesWaiting);
    EXPECT_EQ(got.frameLength, want.frameLength);
    EXPECT_EQ(got.indexed, want.indexed);
    EXPECT_EQ(got.crcOk, want.crcOk);
    EXPECT_EQ(got.fieldCount, want.fieldCount);
    EXPECT_EQ(got.bytesUsed, want.bytesUsed);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.infoFlags, want.infoFlags);
}

// Stores packet `number` with P bytes of its own field pattern.
int StoreNumbered(RamBufferHandler& cache, int slot, int pos, uint32_t number)
{
    // Uses the cache's current parsed length, so the stored bytes fill exactly one position.
    std::vector<char> fields = FieldsOf(number, cache.ParsedLength());
    PARSED_DATA p = Describe(number, static_cast<int32_t>(fields.size()), fields.data());
    return cache.StorePacket(slot, pos, &p);
}

// The caller's side of a read: a field buffer of P bytes followed by guard bytes.
struct Reader {
    // The whole buffer starts as guard bytes; a refused read must leave all of it, field part
    // included, unchanged.
    explicit Reader(size_t parsedLength) : length(parsedLength), buffer(parsedLength + kGuard, kGuardByte)
    {
        out.fieldBuffer = buffer.data();
    }

    int Read(const RamBufferHandler& cache, int slot, int pos) { return cache.GetPacket(slot, pos, &out); }

    std::vector<char> Fields() const
    {
        // Copies only the first length bytes, the part a read may fill.
        return std::vector<char>(buffer.begin(), buffer.begin() + static_cast<long>(length));
    }

    bool GuardIntact() const
    {
        for (size_t i = length; i < buffer.size(); ++i) {
            if (buffer[i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }

    size_t length;
    std::vector<char> buffer;
    PARSED_DATA out{};
};

// Expects packet `number`, as StoreNumbered wrote it, at slot/pos.
void ExpectNumbered(const RamBufferHandler& cache, int slot, int pos, uint32_t number)
{
    Reader reader(cache.ParsedLength());
    // ASSERT in a void helper ends only this helper, so the caller's remaining checks still run.
    ASSERT_EQ(reader.Read(cache, slot, pos), 1) << "slot " << slot << " pos " << pos;
    EXPECT_EQ(reader.out.packetNumber, number);
    EXPECT_EQ(reader.Fields(), FieldsOf(number, cache.ParsedLength()));
}

// Sets the parsed length before Allocate, because sizing depends on it.
RamBufferHandler& Sized(RamBufferHandler& cache, uint16_t parsedLength, uint16_t mb)
{
    cache.SetParsedLength(parsedLength);
    EXPECT_EQ(cache.Allocate(mb), 1);
    return cache;
}

// --- Sizing -------------------------------------------------------------------------------

constexpr int32_t KFor(uint64_t blockBytes, uint16_t parsedLength)
{
    // Divides in 64 bits so block sizes from large budgets, such as 4000 MB split 24 ways, do not
    // overflow before the division.
    return static_cast<int32_t>(blockBytes / (uint64_t{parsedLength} + RamBufferHandler::kPerPacketOverhead));
}

// Expected outcome of one SetParsedLength and Allocate: the return value, the slot count N and the
// positions per slot K.
struct SizingCase {
    const char* name;
    uint16_t parsedLength;
    uint16_t mb;
    int result;
    int blocks;  // N
    int32_t k;   // K
};

// Lets the test framework print a case by its name rather than by its bytes.
void PrintTo(const SizingCase& c, std::ostream* os)
{
    *os << c.name;
}

class Sizing : public ::testing::TestWithParam<SizingCase> {};

} // namespace

TEST_P(Sizing, GivesBlocksAndPackets)
{
    const SizingCase& c = GetParam();
    RamBufferHandler cache;
    cache.SetParsedLength(c.parsedLength);
    EXPECT_EQ(cache.Allocate(c.mb), c.result);
    EXPECT_EQ(cache.BlockCount(), c.blocks);
    EXPECT_EQ(cache.PacketsPerBlock(), c.k);
    // The cache is expected to report block bytes as K copies of the parsed length, with the
    // per-packet overhead left out.
    EXPECT_EQ(cache.BlockBytes(), c.k * c.parsedLength);

    // With no slots, even position 0 of slot 0 must be refused.
    if (c.blocks == 0) {
        EXPECT_EQ(StoreNumbered(cache, 0, 0, 1), 0);
        return;
    }
    // The last position of the last slot is usable; one beyond either is not.
    EXPECT_EQ(StoreNumbered(cache, c.blocks - 1, c.k - 1, 9), 1);
    ExpectNumbered(cache, c.blocks - 1, c.k - 1, 9);
    EXPECT_EQ(StoreNumbered(cache, c.blocks - 1, c.k, 9), 0);
    EXPECT_EQ(StoreNumbered(cache, c.blocks, 0, 9), 0);
}

// As the cases expect: 1 MB yields 4 slots and 3 MB yields 12, while 6, 7 and 20 MB all yield 24
// slots, with block size growing past 262144 bytes only when the budget exceeds 24 of them. Zero
// megabytes, more than 4000 megabytes and parsed length 0 are refused and leave no slots.
INSTANTIATE_TEST_SUITE_P(
    RamCache, Sizing,
    ::testing::Values(
        SizingCase{"one_megabyte", 1000, 1, 1, 4, 243},
        SizingCase{"twenty_megabytes", 1000, 20, 1, 24, 812},
        SizingCase{"six_megabytes_fill_24_default_blocks", 1000, 6, 1, 24, KFor(262144, 1000)},
        SizingCase{"seven_megabytes_split_in_24", 1000, 7, 1, 24, KFor(7 * 1048576 / 24, 1000)},
        SizingCase{"small_parsed_length", kP, 3, 1, 12, KFor(262144, kP)},
        SizingCase{"largest_parsed_length", 65535, 1, 1, 4, KFor(262144, 65535)},
        SizingCase{"parsed_length_one", 1, 2, 1, 8, KFor(262144, 1)},
        SizingCase{"zero_megabytes_has_no_position", 1000, 0, 0, 0, 0},
        SizingCase{"above_4000_megabytes", 1000, 4001, 0, 0, 0},
        SizingCase{"parsed_length_zero", 0, 1, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct ResizeCase {
    const char* name;
    uint16_t secondMb;
    int result;
    int blocks;
    int32_t k;
    bool earlierPacketKept;
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Resizing : public ::testing::TestWithParam<ResizeCase> {};

} // namespace

// The store frees before sizing, but a second sizing alone must not leave earlier slots behind.
TEST_P(Resizing, SecondAllocateWithoutFree)
{
    const ResizeCase& c = GetParam();
    RamBufferHandler cache;
    // 7 MB gives 24 slots, so slot 20 exists before the second sizing.
    Sized(cache, kP, 7);
    ASSERT_EQ(StoreNumbered(cache, 0, 3, 42), 1);
    ASSERT_EQ(StoreNumbered(cache, 20, 3, 43), 1);

    EXPECT_EQ(cache.Allocate(c.secondMb), c.result);
    EXPECT_EQ(cache.BlockCount(), c.blocks);
    EXPECT_EQ(cache.PacketsPerBlock(), c.k);

    Reader reader(kP);
    EXPECT_EQ(reader.Read(cache, 0, 3), c.earlierPacketKept ? 1 : 0);
    EXPECT_EQ(reader.Read(cache, 20, 3), c.earlierPacketKept ? 1 : 0);
    // Slot 20 exists only if the new sizing has more than 20 slots.
    EXPECT_EQ(StoreNumbered(cache, 20, 0, 44), c.blocks > 20 ? 1 : 0);
}

// A refused size keeps the earlier slots and their packets; any accepted size, even the same one,
// starts with every position empty.
INSTANTIATE_TEST_SUITE_P(
    RamCache, Resizing,
    ::testing::Values(
        ResizeCase{"refused_size_changes_nothing", 4001, 0, 24, KFor(7 * 1048576 / 24, kP), true},
        ResizeCase{"smaller_size", 1, 1, 4, KFor(262144, kP), false},
        ResizeCase{"same_size_starts_empty", 7, 1, 24, KFor(7 * 1048576 / 24, kP), false},
        ResizeCase{"zero_megabytes_serves_nothing", 0, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// With two large allocations per slot, allocation n belongs to slot (n - 1) / 2, and only the
// slots before it remain: n 5 fails slot 2 and leaves 2 blocks, n 8 fails slot 3 and leaves 3.
struct FailureCase {
    const char* name;
    long failingAllocation; // 1-based among the large allocations; each slot makes two
    int blocks;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class AllocationFailure : public ::testing::TestWithParam<FailureCase> {};

} // namespace

TEST_P(AllocationFailure, KeepsSlotsBeforeIt)
{
    const FailureCase& c = GetParam();
    RamBufferHandler cache;
    cache.SetParsedLength(1000);
    {
        FailLargeAllocation fail(c.failingAllocation);
        // Allocate reports failure even though some slots were made.
        EXPECT_EQ(cache.Allocate(1), 0);
    }
    EXPECT_EQ(cache.BlockCount(), c.blocks);
    // K is set from the sizing even when an allocation fails; 242 below is K - 1, the last
    // position.
    EXPECT_EQ(cache.PacketsPerBlock(), 243);
    for (int slot = 0; slot < c.blocks; ++slot) {
        EXPECT_EQ(StoreNumbered(cache, slot, 242, 5), 1) << slot;
        ExpectNumbered(cache, slot, 242, 5);
    }
    EXPECT_EQ(StoreNumbered(cache, c.blocks, 0, 5), 0);

    // The allocator is disarmed again, so a fresh Allocate builds all 4 slots.
    EXPECT_EQ(cache.Allocate(1), 1);
    EXPECT_EQ(cache.BlockCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    RamCache, AllocationFailure,
    ::testing::Values(
        FailureCase{"first_fields", 1, 0},
        FailureCase{"first_records", 2, 0},
        FailureCase{"third_fields", 5, 2},
        FailureCase{"third_records", 6, 2},
        FailureCase{"last_records", 8, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RamCache, SizesAboveTwoGigabytesWithoutOverflow)
{
    RamBufferHandler cache;
    cache.SetParsedLength(1000);
    FailLargeAllocation fail(1); // only the sizing is of interest, not 4000 MB of memory
    EXPECT_EQ(cache.Allocate(4000), 0);
    // 4000 * 1048576 is 4194304000, above the int32 maximum of 2147483647, so the slot size,
    // 174762666 bytes, is only correct if the cache works in 64 bits.
    const int32_t k = KFor(uint64_t{4000} * 1048576 / 24, 1000);
    EXPECT_EQ(cache.PacketsPerBlock(), k);
    EXPECT_EQ(cache.BlockBytes(), k * 1000);
    // The armed first large allocation throws, so no slot is made and no real memory is claimed.
    EXPECT_EQ(cache.BlockCount(), 0);
}

// --- Storing and reading -------------------------------------------------------------------

TEST(RamCache, StoredPacketReadsBack)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    std::vector<char> fields = FieldsOf(77, kP);
    const PARSED_DATA stored = Describe(77, kP, fields.data());
    ASSERT_EQ(cache.StorePacket(2, 100, &stored), 1);
    fields.assign(fields.size(), 0); // the cache holds its own copy

    Reader reader(kP);
    char* const callerBuffer = reader.out.fieldBuffer;
    // GetPacket fills the caller's buffer; the check below shows it does not replace the
    // fieldBuffer pointer.
    ASSERT_EQ(reader.Read(cache, 2, 100), 1);
    ExpectSameRecord(reader.out, stored);
    EXPECT_EQ(reader.out.fieldBuffer, callerBuffer);
    EXPECT_EQ(reader.Fields(), FieldsOf(77, kP));
    // A read copies exactly the parsed length and no more.
    EXPECT_TRUE(reader.GuardIntact());
}

TEST(RamCache, RefusesMissingPacketOrBuffer)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    ASSERT_EQ(StoreNumbered(cache, 0, 0, 3), 1);
    // Null descriptors are refused on both sides.
    EXPECT_EQ(cache.StorePacket(0, 0, nullptr), 0);
    EXPECT_EQ(cache.GetPacket(0, 0, nullptr), 0);

    PARSED_DATA noBuffer{};
    // A descriptor without a field buffer cannot take a read, is left unchanged, and the stored
    // packet stays readable.
    EXPECT_EQ(cache.GetPacket(0, 0, &noBuffer), 0);
    EXPECT_EQ(noBuffer.packetNumber, 0u);
    ExpectNumbered(cache, 0, 0, 3);
}

namespace {

// How StorePacket treats bytesUsed against the parsed length P and a present or absent source
// buffer.
struct FieldLengthCase {
    const char* name;
    int32_t bytesUsed;
    bool hasBuffer;
    int result;
    size_t cached; // leading bytes of the source kept; the rest of P reads as 0
};

void PrintTo(const FieldLengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldLength : public ::testing::TestWithParam<FieldLengthCase> {};

} // namespace

TEST_P(FieldLength, CachesAtMostP)
{
    const FieldLengthCase& c = GetParam();
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    // Neighbours on both sides, and an earlier occupant of the position itself.
    ASSERT_EQ(StoreNumbered(cache, 0, 4, 10), 1);
    ASSERT_EQ(StoreNumbered(cache, 0, 5, 11), 1);
    ASSERT_EQ(StoreNumbered(cache, 0, 6, 12), 1);

    // The source is longer than P so the more_than_p case can offer 50 bytes beyond it.
    std::vector<char> source = FieldsOf(99, kP + 50);
    PARSED_DATA p = Describe(99, c.bytesUsed, c.hasBuffer ? source.data() : nullptr);
    EXPECT_EQ(cache.StorePacket(0, 5, &p), c.result);

    ExpectNumbered(cache, 0, 4, 10);
    ExpectNumbered(cache, 0, 6, 12);
    // A refused store must leave the earlier occupant of the position as it was.
    if (c.result == 0) {
        ExpectNumbered(cache, 0, 5, 11);
        return;
    }
    Reader reader(kP);
    ASSERT_EQ(reader.Read(cache, 0, 5), 1);
    // bytesUsed reads back as given, even when it exceeds P or is negative.
    EXPECT_EQ(reader.out.bytesUsed, c.bytesUsed);
    std::vector<char> want(kP, 0);
    // The kept prefix, followed by zeros: a shorter store clears what the earlier occupant left in
    // the position.
    std::memcpy(want.data(), source.data(), c.cached);
    EXPECT_EQ(reader.Fields(), want);
    EXPECT_TRUE(reader.GuardIntact());
}

// More than P bytes are cut to P; zero or negative bytesUsed with no buffer store a packet whose
// fields are all zero; a positive count without a buffer is refused.
INSTANTIATE_TEST_SUITE_P(
    RamCache, FieldLength,
    ::testing::Values(
        FieldLengthCase{"exactly_p", kP, true, 1, kP},
        FieldLengthCase{"more_than_p", kP + 50, true, 1, kP},
        FieldLengthCase{"less_than_p", 10, true, 1, 10},
        FieldLengthCase{"none_without_buffer", 0, false, 1, 0},
        FieldLengthCase{"negative_counts_as_none", -5, false, 1, 0},
        FieldLengthCase{"bytes_without_buffer", 1, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

constexpr int kAtK = -1000; // stands for the cache's K

struct PlaceCase {
    const char* name;
    int slot;
    int pos;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutsideCache : public ::testing::TestWithParam<PlaceCase> {};

} // namespace

TEST_P(OutsideCache, RefusesStoreAndRead)
{
    const PlaceCase& c = GetParam();
    RamBufferHandler cache;
    Sized(cache, kP, 1); // 4 slots
    // K is known only once the cache is sized, so the marker is replaced here.
    const int pos = c.pos == kAtK ? cache.PacketsPerBlock() : c.pos;
    EXPECT_EQ(StoreNumbered(cache, c.slot, pos, 8), 0);

    Reader reader(kP);
    EXPECT_EQ(reader.Read(cache, c.slot, pos), 0);
    EXPECT_EQ(reader.out.packetNumber, 0u);
    // A refused read writes neither the descriptor nor any byte of the caller's buffer.
    EXPECT_EQ(reader.buffer, std::vector<char>(kP + kGuard, kGuardByte));
}

// With 1 MB there are 4 slots, so slot 4 lies within the 24-slot limit but has no memory, while
// slot 24 and beyond lie outside any sizing.
INSTANTIATE_TEST_SUITE_P(
    RamCache, OutsideCache,
    ::testing::Values(
        PlaceCase{"negative_slot", -1, 0},
        PlaceCase{"slot_24", 24, 0},
        PlaceCase{"huge_slot", 1 << 30, 0},
        PlaceCase{"slot_without_memory", 4, 0},
        PlaceCase{"negative_position", 0, -1},
        PlaceCase{"position_k", 0, kAtK},
        PlaceCase{"huge_position", 0, 1 << 30}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

struct EmptyCase {
    const char* name;
    std::function<void(RamBufferHandler&)> act; // after slots 0..3 got packets at position 3
};

void PrintTo(const EmptyCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmptyPosition : public ::testing::TestWithParam<EmptyCase> {};

} // namespace

TEST_P(EmptyPosition, ReadsBackNothing)
{
    // Position 3 of slot 1 is the one each case empties; slots 0, 2 and 3 hold packets as
    // neighbours.
    const EmptyCase& c = GetParam();
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_EQ(StoreNumbered(cache, slot, 3, 20 + static_cast<uint32_t>(slot)), 1);
    }
    c.act(cache);

    Reader reader(kP);
    EXPECT_EQ(reader.Read(cache, 1, 3), 0);
    EXPECT_EQ(reader.out.packetNumber, 0u);
    EXPECT_EQ(reader.buffer, std::vector<char>(kP + kGuard, kGuardByte));
}

INSTANTIATE_TEST_SUITE_P(
    RamCache, EmptyPosition,
    ::testing::Values(
        EmptyCase{"stored_with_packet_number_0",
                  [](RamBufferHandler& cache) {
                      std::vector<char> fields = FieldsOf(5, kP);
                      // Packet number 0 is accepted by StorePacket yet reads back as nothing, so 0
                      // serves as the mark of an empty position.
                      PARSED_DATA p = Describe(0, kP, fields.data());
                      EXPECT_EQ(cache.StorePacket(1, 3, &p), 1);
                  }},
        EmptyCase{"reset_block", [](RamBufferHandler& cache) { EXPECT_EQ(cache.ResetBlock(1), 1); }},
        EmptyCase{"reset_all", [](RamBufferHandler& cache) { EXPECT_EQ(cache.ResetAll(), 1); }},
        EmptyCase{"free_all", [](RamBufferHandler& cache) { EXPECT_EQ(cache.FreeAll(), 1); }},
        EmptyCase{"parsed_length_changed",
                  [](RamBufferHandler& cache) { cache.SetParsedLength(kP + 1); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RamCache, PositionNeverStoredReadsBackNothing)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    ASSERT_EQ(StoreNumbered(cache, 0, 0, 1), 1);
    Reader reader(kP);
    // Positions next to a stored one, the same position in another slot, and the last position are
    // all still empty.
    EXPECT_EQ(reader.Read(cache, 0, 1), 0);
    EXPECT_EQ(reader.Read(cache, 1, 0), 0);
    EXPECT_EQ(reader.Read(cache, 0, cache.PacketsPerBlock() - 1), 0);
}

TEST(RamCache, ResetBlockEmptiesOnlyItsSlot)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_EQ(StoreNumbered(cache, slot, 7, 30 + static_cast<uint32_t>(slot)), 1);
    }
    EXPECT_EQ(cache.ResetBlock(2), 1);
    // Slots outside the cache have nothing to empty.
    EXPECT_EQ(cache.ResetBlock(-1), 1);
    EXPECT_EQ(cache.ResetBlock(4), 1);
    EXPECT_EQ(cache.ResetBlock(24), 1);

    ExpectNumbered(cache, 0, 7, 30);
    ExpectNumbered(cache, 1, 7, 31);
    ExpectNumbered(cache, 3, 7, 33);
    Reader reader(kP);
    EXPECT_EQ(reader.Read(cache, 2, 7), 0);

    // An emptied slot takes a new block.
    ASSERT_EQ(StoreNumbered(cache, 2, 0, 40), 1);
    ExpectNumbered(cache, 2, 0, 40);
}

TEST(RamCache, FreeAllKeepsSizingButServesNothing)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    const int k = cache.PacketsPerBlock();
    const int32_t blockBytes = cache.BlockBytes();
    ASSERT_EQ(StoreNumbered(cache, 0, 0, 1), 1);

    // FreeAll drops the slots but keeps K and the block size, so every later store is refused
    // until Allocate runs again.
    EXPECT_EQ(cache.FreeAll(), 1);
    EXPECT_EQ(cache.BlockCount(), 0);
    EXPECT_EQ(cache.PacketsPerBlock(), k);
    EXPECT_EQ(cache.BlockBytes(), blockBytes);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(StoreNumbered(cache, slot, 0, 2), 0) << slot;
    }
    // Resetting with no slots still succeeds.
    EXPECT_EQ(cache.ResetAll(), 1);

    EXPECT_EQ(cache.Allocate(1), 1);
    ASSERT_EQ(StoreNumbered(cache, 3, 0, 2), 1);
    ExpectNumbered(cache, 3, 0, 2);
}

TEST(RamCache, SameParsedLengthKeepsSlots)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    ASSERT_EQ(StoreNumbered(cache, 0, 0, 1), 1);
    cache.SetParsedLength(kP);
    EXPECT_EQ(cache.BlockCount(), 4);
    ExpectNumbered(cache, 0, 0, 1);
}

TEST(RamCache, OutOfOrderStoresKeepEachPositionsFields)
{
    RamBufferHandler cache;
    Sized(cache, kP, 1);
    const int k = cache.PacketsPerBlock();
    // Mixes both ends, the middle and runs of neighbours, so a store that reached a fixed place or
    // a neighbour would show.
    const std::vector<int> order = {k - 1, 0, 17, 3, k / 2, 1, 16, 18, 2};
    for (int pos : order) {
        ASSERT_EQ(StoreNumbered(cache, 1, pos, 1000 + static_cast<uint32_t>(pos)), 1);
    }
    // Storing a position again replaces only that position.
    ASSERT_EQ(StoreNumbered(cache, 1, 17, 5000), 1);
    for (int pos : order) {
        ExpectNumbered(cache, 1, pos, pos == 17 ? 5000u : 1000 + static_cast<uint32_t>(pos));
    }
}

// The loader thread fills a slot, emptying it now and then, while the view thread reads it.
TEST(RamCache, ConcurrentReadsSeeWholePackets)
{
    constexpr uint16_t kLength = 32;
    constexpr int kRounds = 24;
    RamBufferHandler cache;
    Sized(cache, kLength, 1);
    const int k = cache.PacketsPerBlock();
    // Worked value: round 1, position 2 gives k + 3, and (k + 3 - 1) % k is 2, so a number names
    // its position; the + 1 keeps every number above 0, which would read as empty.
    auto numberAt = [k](int round, int pos) { return static_cast<uint32_t>(round * k + pos + 1); };

    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < kRounds; ++round) {
            // Rounds 7, 15 and 23 empty the slot first, so reads also meet positions that are
            // briefly empty.
            if (round % 8 == 7) {
                cache.ResetBlock(0);
            }
            for (int pos = 0; pos < k; ++pos) {
                std::vector<char> fields = FieldsOf(numberAt(round, pos), kLength);
                PARSED_DATA p = Describe(numberAt(round, pos), kLength, fields.data());
                cache.StorePacket(0, pos, &p);
            }
        }
        done = true;
    });

    long reads = 0;
    long found = 0;
    long inconsistent = 0;
    Reader reader(kLength);
    // The read count bounds the loop even if the loader never sets done.
    while (!done.load() && reads < 2'000'000) {
        // The fixed stride spreads successive reads across the slot instead of following the
        // loader.
        const int pos = static_cast<int>((reads * 7919) % k);
        ++reads;
        if (reader.Read(cache, 0, pos) != 1) {
            continue;
        }
        ++found;
        const uint32_t n = reader.out.packetNumber;
        // A read counts as whole only if its number fits the position and its time, correlation,
        // fields and guard bytes all match that same number.
        const bool whole = (n - 1) % static_cast<uint32_t>(k) == static_cast<uint32_t>(pos) &&
                           reader.out.time == uint64_t{n} * 1000u + 3u &&
                           reader.out.correlation == static_cast<uint16_t>(n * 3u) &&
                           reader.Fields() == FieldsOf(n, kLength) && reader.GuardIntact();
        if (!whole) {
            ++inconsistent;
        }
    }
    loader.join();

    // Records how many packets were found in the test's output, since the count varies with thread
    // timing.
    RecordProperty("packets_read", std::to_string(found));
    EXPECT_EQ(inconsistent, 0) << "of " << found << " packets read";
    // Round 23 begins with a reset and then stores every position, so each holds its round-23
    // number at the end.
    for (int pos = 0; pos < k; ++pos) {
        ExpectNumbered(cache, 0, pos, numberAt(kRounds - 1, pos));
    }
}
