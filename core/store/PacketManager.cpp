#include "core/store/PacketManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/host/PacketFilter.h"
#include "core/host/PluginHandler.h"
#include "core/store/DataFileRec.h"
#include "core/store/DiskBufferReader.h"
#include "core/store/NodeSink.h"
#include "core/store/ParallelFilterScan.h"
#include "core/store/ReadFileThread.h"
#include "platform/ReplacingFile.h"
#include "platform/MessageBox.h"
#include "platform/TextFormat.h"
#include "plugin/frame/RawPacketRec.h"

namespace {

constexpr int kMinRawLength = 5;
constexpr int kMaxRecordLength = 65535;

BLOCK_INFO NewBlock(int32_t first, int32_t k)
{
    // The last block ends at the largest count.
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + k - 1, PacketManager::kMaxPackets));
    return BLOCK_INFO{first, 0, first - 1, 0, first - 1, last, 0, BLOCK_NEW};
}

} // namespace

PacketManager::PacketManager()
{
    // Started once: the views' requests only ever notify it.
    loader_.thread = std::thread(&PacketManager::BlockLoaderThread, this);
}

PacketManager::~PacketManager()
{
    fileReader_.reset();
    EndLoader();
    StopScan();
}

int PacketManager::PacketsPerBlock() const
{
    // A cache that could not be sized must still let every position fall into a block.
    return std::max(1, ram_.PacketsPerBlock());
}

int PacketManager::Init(uint16_t rawLength, uint16_t parsedLength)
{
    if (rawLength < kMinRawLength || int{rawLength} + parsedLength + kParsedDataStoredSize > kMaxRecordLength)
        return 0;
    // A reader goes on with the lengths it started with: it ends before they change.
    fileReader_.reset();
    platform::MessageBoxDeferral boxesAfterUnlock; // no box while a lock is held
    std::lock_guard add(addMutex_);
    pluginRawLength_ = rawLength;
    pluginParsedLength_ = parsedLength;
    Resize(rawLength, parsedLength);
    return 1;
}

void PacketManager::Resize(uint16_t rawLength, uint16_t parsedLength)
{
    rawLength_ = rawLength;
    parsedLength_ = parsedLength;
    const uint16_t recordLength = static_cast<uint16_t>(rawLength + parsedLength + kParsedDataStoredSize);
    disk_.SetRecordLayout(recordLength, rawLength);
    ram_.SetParsedLength(parsedLength);
    stagingFields_.assign(parsedLength, 0);
    staging_ = PARSED_DATA{};
    staging_.fieldBuffer = stagingFields_.data();
    stagingRaw_.assign(std::max<size_t>(kStagingRawSize, rawLength), 0);
    record_.assign(recordLength, 0);
}

int32_t PacketManager::MaxBlockSize() const
{
    return kMaxRecordLength - kParsedDataStoredSize - pluginParsedLength_;
}

int PacketManager::RestorePluginSizes()
{
    if (pluginParsedLength_ == 0)
        return 0;
    if (!SizedForFile())
        return 1;
    Quiet quiet(*this, true);
    // Records of the file's length cannot be read with the plug-in's: they go.
    Resize(pluginRawLength_, pluginParsedLength_);
    const int created = disk_.Create();
    quiet.LockIndex();
    EmptyIndexes();
    return created;
}

void PacketManager::CreateBufferFile(int processId, const std::string& folder, bool ownFolder)
{
    ownFolder = ownFolder || folder == DiskBufferHandler::OwnFolder("/tmp");
    // A folder that is not ours is not swept; the file's creation says why it is refused.
    std::string refused;
    if (!ownFolder || DiskBufferHandler::MakeOwnFolder(folder, &refused))
        DiskBufferHandler::DeleteStaleBufferFiles(folder);
    disk_.SetOwnFolder(ownFolder ? folder : std::string());
    disk_.SetFileName(DiskBufferHandler::BufferFileName(folder, processId));
}

int PacketManager::SetCacheSize(uint16_t mb)
{
    int allocated;
    {
        Quiet quiet(*this, false);
        quiet.LockIndex();
        ram_.FreeAll();
        allocated = ram_.Allocate(mb);
        ClearIndex(false);
        ClearIndex(true);
        // K may have changed: the stored packets get an index of the new block size.
        RebuildAllIndex();
        filteredCount_ = 0;
        lastMatched_ = 0;
    }
    // The matches go into a filtered index of the new block size too.
    if (filterActive_ && (disk_.Count() > 0 || captureRunning_))
        StartFilterScan();
    return allocated;
}

void PacketManager::RebuildAllIndex()
{
    std::string fatal;
    const int32_t count = disk_.Count();
    for (int32_t n = 1; n <= count; ++n)
        UpdateBlockAdding(n, false, fatal);
    if (!all_.empty() && all_[currentBlock_].state == BLOCK_FILLING)
        all_[currentBlock_].state = BLOCK_COMPLETE;
}

// ---------------------------------------------------------------- index

void PacketManager::ClearIndex(bool filtered)
{
    std::vector<BLOCK_INFO>& index = filtered ? filtered_ : all_;
    index.clear();
    index.push_back(NewBlock(1, K()));
    (filtered ? currentFilteredBlock_ : currentBlock_) = 0;
    if (filtered)
        matches_.clear();
    DropWindow();
}

int PacketManager::AddBlock(int32_t first, bool filtered, std::string& fatal)
{
    std::vector<BLOCK_INFO>& index = filtered ? filtered_ : all_;
    int32_t& current = filtered ? currentFilteredBlock_ : currentBlock_;
    index.push_back(NewBlock(first, K()));
    if (static_cast<int32_t>(index.size()) - 1 != current + 1) {
        fatal = platform::FormatText(
            filtered ? "Fatal error: Adding record in Block information for filter failed:\nCurrent block number = %d"
                     : "Fatal error: Adding record in Block information failed:\nCurrent block number = %d",
            current);
        return 0;
    }
    ++current;
    return 1;
}

int PacketManager::UpdateBlockAdding(int32_t n, bool filtered, std::string& fatal)
{
    std::vector<BLOCK_INFO>& index = filtered ? filtered_ : all_;
    BLOCK_INFO& e = index[filtered ? currentFilteredBlock_ : currentBlock_];
    if (e.firstStored == 0) {
        // A block of the window keeps its slot and goes on loading.
        if (!Cached(e))
            e.state = BLOCK_FILLING;
        e.firstStored = n;
    }
    e.lastAdded = n;
    if (e.filled < e.last)
        ++e.filled;
    if (e.filled == e.last) {
        if (e.state == BLOCK_FILLING)
            e.state = BLOCK_COMPLETE;
        // No position follows the largest count.
        return e.filled == kMaxPackets ? 1 : AddBlock(e.filled + 1, filtered, fatal);
    }
    return 1;
}

bool PacketManager::CountRecorded()
{
    // Once a position was counted without a record, the records after it lie one place (or
    // more) before their positions: they are not read by position. Ahead of the count, so that
    // a counted position that has its record is never taken for one without.
    const int32_t counted = disk_.Count();
    if (recorded_ != counted)
        return false;
    recorded_ = counted + 1;
    return true;
}

void PacketManager::RecountErrors(int32_t recordedBefore)
{
    // As a data file saved from the buffer reads back: every record whose packet is damaged.
    PARSED_DATA packet{};
    std::vector<char> fields(parsedLength_);
    packet.fieldBuffer = fields.data();
    DiskBufferReader reader(disk_);
    const int32_t count = disk_.Count();
    // A buffer cut below the records counted already is counted anew.
    const bool known = count >= recordedBefore;
    int32_t errors = known ? recordedErrors_.load() : 0;
    for (int32_t n = known ? recordedBefore + 1 : 1; n <= count; ++n) {
        int error = 0;
        if (reader.TryReadPacket(n, &packet, &error) == 1 && packet.crcOk == 0)
            ++errors;
    }
    errorCount_ = errors;
    recordedErrors_ = errors;
}

int PacketManager::EmptyIndexes()
{
    recorded_ = disk_.Count();
    const int emptied = ram_.ResetAll();
    ClearIndex(false);
    ClearIndex(true);
    filteredCount_ = 0;
    lastMatched_ = 0;
    errorCount_ = 0;
    recordedErrors_ = 0;
    return emptied;
}

PacketManager::Quiet::Quiet(PacketManager& store, bool endFileReader) : store_(store)
{
    if (endFileReader)
        store.fileReader_.reset();
    store.StopLoader();
    // The scan would go on over positions that are about to change.
    filtering_ = store.filterActive_;
    store.StopScan();
    add_ = std::unique_lock(store.addMutex_);
}

void PacketManager::Quiet::LockIndex()
{
    index_ = std::unique_lock(store_.indexMutex_);
    store_.filterActive_ = filtering_;
}

void PacketManager::MarkAllComplete()
{
    for (BLOCK_INFO& e : all_)
        e.state = BLOCK_COMPLETE;
}

// ---------------------------------------------------------------- adding

int PacketManager::AddPacket(uint8_t* rec, int numberIt, int capturedLength, int broadcastOnly,
                             uint8_t* info, std::string* refusal)
{
    // A refusal's text to the caller who takes it, else into a message box.
    const auto ReportError = [&](std::string text) {
        if (refusal != nullptr)
            *refusal = std::move(text);
        else
            platform::ShowMessageBox(text);
        captureRunning_ = false;
        return 0;
    };
    platform::MessageBoxDeferral boxesAfterUnlock; // no box while a lock is held
    std::lock_guard add(addMutex_);
    if (host_ == nullptr || record_.empty()) {
        captureRunning_ = false;
        return 0;
    }
    broadcastOnly_ = broadcastOnly != 0;
    // A capture that only broadcasts writes nothing, so the buffer's limit never stops it: the
    // count's does, as that limit would.
    if (disk_.Count() >= kMaxPackets)
        return ReportError(platform::FormatText("Stopping data capture.\n\nPacket count limit (%d packets).", kMaxPackets));
    if (numberIt) {
        const uint32_t number = static_cast<uint32_t>(disk_.Count()) + 1;
        std::memcpy(rec, &number, sizeof number);
    }
    // The plug-in reads whatever length the record declares: never past memory we own.
    std::memcpy(stagingRaw_.data(), rec, rawLength_);
    ClearStaging();
    if (host_->ParsePacket(stagingRaw_.data(), &staging_, clockMultiplier_, capturedLength) == 0) {
        captureRunning_ = false;
        return 0;
    }
    if (info != nullptr)
        *info = static_cast<uint8_t>(staging_.infoFlags & 0xFF);
    std::memcpy(record_.data(), stagingRaw_.data(), rawLength_);
    StoreParsedData(record_.data() + rawLength_, staging_);
    // Only the field records the plug-in wrote are stored: readers go no further.
    const size_t fieldBytes = staging_.bytesUsed < 0 ? parsedLength_
                                                     : std::min<size_t>(staging_.bytesUsed, parsedLength_);
    std::memcpy(record_.data() + rawLength_ + kParsedDataStoredSize, stagingFields_.data(), fieldBytes);
    std::string failure;
    if (!broadcastOnly &&
        disk_.WriteRecord(record_.data(), rawLength_ + kParsedDataStoredSize + fieldBytes, &failure) == 0)
        return ReportError(std::move(failure));
    staging_.indexed = 1;
    std::string fatal;
    int updated;
    {
        std::lock_guard lock(indexMutex_);
        updated = UpdateBlockAdding(disk_.Count() + 1, false, fatal);
    }
    if (updated == 0)
        return ReportError(std::move(fatal));
    if (staging_.crcOk) {
        // A packet the plug-in could not take names no nodes.
        if (staging_.nodeIdsChanged && staging_.status == 0 && nodeSink_ != nullptr) {
            nodeSink_->AddNodes(static_cast<uint32_t>(staging_.srcNodeId), static_cast<uint32_t>(staging_.dstNodeId));
        }
        if (staging_.noticesWaiting)
            platform::PostWindowMessage(addressBookWindow_, platform::WM_ADDRBOOK_PENDING, 0, 0);
    } else {
        ++errorCount_;
    }
    if (!broadcastOnly && CountRecorded() && !staging_.crcOk)
        ++recordedErrors_;
    disk_.AddCount();
    return 1;
}

void PacketManager::ClearStaging()
{
    // The time stamp and the node ids stay: an error record carries those of the packet before.
    staging_.indent = 0;
    staging_.frameClass = 0;
    staging_.nodeIdsChanged = 0;
    staging_.rssi = 0;
    staging_.correlation = 0;
    staging_.noticesWaiting = 0;
    staging_.frameLength = 0;
    staging_.crcOk = 0;
    staging_.fieldCount = 0;
    staging_.bytesUsed = 0;
    staging_.status = 0;
    staging_.infoFlags = 0;
}

void PacketManager::AddErrorRecord(int32_t code)
{
    platform::MessageBoxDeferral boxesAfterUnlock; // no box while a lock is held
    std::lock_guard add(addMutex_);
    if (record_.empty() || disk_.Count() >= kMaxPackets)
        return;
    const uint32_t number = static_cast<uint32_t>(disk_.Count()) + 1;
    std::memset(record_.data(), 0, rawLength_);
    std::memcpy(record_.data(), &number, sizeof number);
    ClearStaging();
    staging_.packetNumber = number;
    staging_.status = code;
    staging_.indexed = 1;
    staging_.infoFlags = code == 1 ? INFO_EVENT_RECORD : 0;
    StoreParsedData(record_.data() + rawLength_, staging_);
    if (disk_.WriteRecord(record_.data()) == 0)
        return;
    std::string fatal;
    {
        std::lock_guard lock(indexMutex_);
        UpdateBlockAdding(disk_.Count() + 1, false, fatal);
    }
    if (CountRecorded())
        ++recordedErrors_; // an event reads back from a data file as a damaged packet
    disk_.AddCount();
    if (!fatal.empty())
        platform::ShowMessageBox(fatal);
}

int32_t PacketManager::GetPacketCount(int useFilter) const
{
    if (useFilter && filterActive_)
        return filteredCount_;
    return disk_.Count();
}

// ---------------------------------------------------------------- workers

void PacketManager::Pause(Worker& worker)
{
    std::unique_lock lock(pauseMutex_);
    pauseWake_.wait_for(lock, std::chrono::milliseconds(100), [&] { return worker.stop.load(); });
}

void PacketManager::StopWorker(Worker& worker)
{
    {
        std::lock_guard lock(pauseMutex_);
        worker.stop = true;
    }
    pauseWake_.notify_all();
    if (worker.thread.joinable())
        worker.thread.join();
    worker.stop = false;
}

bool PacketManager::WaitForLoader(int timeoutMs) const
{
    return WaitUntil([&] { return !loader_.running; }, timeoutMs);
}

bool PacketManager::WaitForScan(int timeoutMs) const
{
    return WaitUntil([&] { return !scan_.running; }, timeoutMs);
}

void PacketManager::StartFilterScan(int32_t from)
{
    if (scan_.thread.joinable())
        scan_.thread.join();
    scanFrom_ = std::max(from, 1);
    scan_.running = true;
    filterActive_ = true;
    scan_.thread = std::thread(&PacketManager::FilterScanThread, this);
}

bool PacketManager::TakeMatch(int32_t n)
{
    std::string fatal;
    int updated;
    {
        std::lock_guard lock(indexMutex_);
        matches_.push_back(n);
        updated = UpdateBlockAdding(n, true, fatal);
        lastMatched_ = n;
        ++filteredCount_;
    }
    if (updated == 0)
        platform::ShowMessageBox(fatal);
    return updated != 0;
}

void PacketManager::FilterScanThread()
{
    PARSED_DATA packet{};
    std::vector<char> fields(parsedLength_);
    packet.fieldBuffer = fields.data();
    DiskBufferReader reader(disk_);
    int32_t i = scanFrom_;
    bool caughtUp = false;
    // What is stored already is scanned over the cores; the newest packet and whatever comes
    // later, packet by packet below.
    if (filter_ != nullptr) {
        ParallelFilterScan stored(disk_, *filter_, parsedLength_);
        i = stored.Run(
            i, std::min(disk_.Count() - 1, recorded_.load()), [this] { return !filterActive_ || scan_.stop; },
            [this](int32_t n) { return TakeMatch(n); });
    }
    scanNext_ = std::max(i, 0);
    while (i > 0 && filterActive_ && !scan_.stop) {
        int32_t count = disk_.Count();
        // The newest counted packet is scanned once a later one is counted, or the capture ends.
        if (i >= count && captureRunning_ && !caughtUp) {
            Pause(scan_);
            continue;
        }
        // Packets that are only broadcast are not in the buffer, and the records after one are
        // not at their positions: none of them matches.
        if (i <= recorded_) {
            if (reader.ReadPacket(i, &packet) == 0) {
                if (!captureRunning_)
                    break;
                Pause(scan_);
                continue;
            }
            if (filter_ != nullptr && filter_->Indexes(packet) && !TakeMatch(i)) {
                scanNext_ = 0;
                break;
            }
        }
        scanNext_ = i + 1;
        count = disk_.Count();
        i = caughtUp ? 0 : i + 1;
        if (i >= count && !captureRunning_)
            caughtUp = true;
    }
    scan_.running = false;
}

// ---------------------------------------------------------------- filter and life cycle

void PacketManager::SetFilter(PacketFilter* filter)
{
    StopLoader();
    filterActive_ = false;
    StopScan();
    if (filter != nullptr)
        filter_ = filter;
    filteredCount_ = 0;
    lastMatched_ = 0;
    {
        std::lock_guard lock(indexMutex_);
        ClearIndex(true);
        MarkAllComplete();
    }
    // Positions mean matches from now on: the views' next requests load them. A capture that
    // runs already is scanned as it goes.
    if (disk_.Count() > 0 || captureRunning_)
        StartFilterScan();
    else
        filterActive_ = true;
}

void PacketManager::FilterOff()
{
    StopLoader();
    filterActive_ = false;
    StopScan();
    filter_ = nullptr;
    std::lock_guard lock(indexMutex_);
    ClearIndex(true);
    MarkAllComplete();
    filteredCount_ = 0;
    lastMatched_ = 0;
}

void PacketManager::Reset()
{
    {
        // A file still being read would fill the store again behind the reset.
        Quiet quiet(*this, true);
        disk_.Create();
        quiet.LockIndex();
        EmptyIndexes();
    }
    // The filter stays installed; a capture that is running goes on being scanned.
    if (filterActive_ && captureRunning_)
        StartFilterScan();
}

int PacketManager::Restart(int clearAll)
{
    if (clearAll || fileOpened_ || SizedForFile()) {
        // The file's packets go, and with them a reader that would still add some.
        Quiet quiet(*this, true);
        // The capture hands over records of the plug-in's length, not of the file's.
        if (SizedForFile())
            Resize(pluginRawLength_, pluginParsedLength_);
        const int created = disk_.Create();
        quiet.LockIndex();
        if (EmptyIndexes() == 0 || created == 0)
            return 0;
    } else {
        StopLoader();
        // A scan still running goes on from where it was, over the positions the re-count leaves.
        const bool scanning = scan_.running;
        if (scanning)
            StopScan();
        const int32_t counted = disk_.Count();
        const int32_t recordedBefore = recorded_;
        const int opened = disk_.Open();
        if (opened != 0) {
            std::lock_guard lock(indexMutex_);
            // The buffer counts the records it holds: positions only broadcast are gone, and their
            // errors with them.
            recorded_ = disk_.Count();
            if (disk_.Count() != counted) {
                ClearIndex(false);
                RebuildAllIndex();
            }
            if (disk_.Count() < counted)
                RecountErrors(recordedBefore);
            // A block that failed may be read now.
            failed_.clear();
        }
        // Positions up to the last one with its record at its place keep their packets; those
        // after it hold other records now.
        if (scanning && scanNext_ > 0)
            StartFilterScan(std::min({scanNext_, recordedBefore + 1, disk_.Count() + 1}));
        if (opened == 0)
            return 0;
        ReloadCurrentBlock();
    }
    captureRunning_ = true;
    fileOpened_ = false;
    if (filterActive_ && !scan_.running) {
        if (disk_.Count() > 0)
            SetFilter(nullptr);
        else
            StartFilterScan();
    }
    return 1;
}

int PacketManager::Stop(int clearRunning, bool closing)
{
    if (clearRunning)
        captureRunning_ = false;
    {
        std::lock_guard lock(indexMutex_);
        if (!all_.empty() && all_[currentBlock_].state == BLOCK_FILLING)
            all_[currentBlock_].state = BLOCK_COMPLETE;
        // A loader following the capture ends once nothing is left to load.
        loaderWake_.notify_all();
    }
    // A batch the writer could not put in the file is told now, not lost with the next reset.
    if (clearRunning)
        disk_.Flush(!closing);
    return 1;
}

bool PacketManager::BlockOf(int32_t b, bool filtered, BLOCK_INFO& out) const
{
    std::lock_guard lock(indexMutex_);
    const std::vector<BLOCK_INFO>& index = filtered ? filtered_ : all_;
    if (b < 0 || b >= static_cast<int32_t>(index.size()))
        return false;
    out = index[b];
    return true;
}

int32_t PacketManager::BlockCount(bool filtered) const
{
    std::lock_guard lock(indexMutex_);
    return static_cast<int32_t>((filtered ? filtered_ : all_).size());
}

// ---------------------------------------------------------------- data files

namespace {

constexpr size_t kSaveBuffer = 1 << 16;

// The data file goes through a file beside its target, which takes its place only once every
// byte is on disk: a save that fails leaves the file that was there as it was.
class DataFileOutput {
public:
    DataFileOutput() { buffer_.reserve(kSaveBuffer); }

    bool Open(const std::string& path, std::string& failure)
    {
        if (file_.Open(path))
            return true;
        failure = std::string("Can't open file: ") + file_.Reason();
        return false;
    }

    bool Write(const uint8_t* data, size_t length, std::string& failure)
    {
        buffer_.insert(buffer_.end(), data, data + length);
        return buffer_.size() < kSaveBuffer || Flush(failure);
    }

    bool Commit(std::string& failure)
    {
        if (!Flush(failure))
            return false;
        if (!file_.Commit()) {
            failure = WriteFailure(file_.Reason());
            return false;
        }
        return true;
    }

private:
    static std::string WriteFailure(const std::string& reason)
    {
        return std::string("Can't write to file: ") + reason;
    }

    bool Flush(std::string& failure)
    {
        const bool written = file_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
        if (!written)
            failure = WriteFailure(file_.Reason());
        return written;
    }

    platform::ReplacingFile file_;
    std::vector<uint8_t> buffer_;
};

} // namespace

bool PacketManager::SaveToFile(const std::string& path, std::string* error)
{
    std::string failure;
    const bool saved = WriteDataFile(path, failure);
    if (!saved) {
        if (error != nullptr)
            *error = failure;
        else
            platform::ShowMessageBox(failure);
    }
    return saved;
}

bool PacketManager::WriteDataFile(const std::string& path, std::string& failure)
{
    // Positions counted while the capture only broadcast have no record, nor have the ones
    // after them at their places: the file gets the packets the buffer holds by position.
    const int32_t count = std::min(disk_.Count(), recorded_.load());
    if (count == 0) {
        failure = "No packets in buffer";
        return false;
    }
    DataFileOutput output;
    if (!output.Open(path, failure))
        return false;
    PARSED_DATA packet{};
    std::vector<char> fields(parsedLength_);
    packet.fieldBuffer = fields.data();
    std::vector<uint8_t> out(1 + static_cast<size_t>(rawLength_));
    const PacketFilter* filter = filterActive_ ? filter_ : nullptr;
    DiskBufferReader reader(disk_);
    for (int32_t n = 1; n <= count; ++n) {
        if (reader.ReadPacket(n, &packet) == 0) {
            failure = platform::FormatText("Not able to read packet %d from file buffer", n);
            return false;
        }
        if (filter != nullptr && !filter->Evaluate(packet))
            continue;
        const uint8_t* stored = reader.Record(n);
        if (stored == nullptr) {
            failure = platform::FormatText("Not able to read raw data from file buffer. Packet number %d", n);
            return false;
        }
        int32_t declared = 0;
        if (!DataFileRec::MakeRecord(out.data(), stored, rawLength_, static_cast<uint8_t>(packet.infoFlags & 0xFF),
                                     &declared)) {
            failure = platform::FormatText("Illegal value of length byte. Length = %d", declared);
            return false;
        }
        if (!output.Write(out.data(), out.size(), failure))
            return false;
    }
    return output.Commit(failure);
}

int PacketManager::OpenFile(const std::string& path, platform::WindowHandle window, bool newLayout,
                            const std::string& protocolName, int32_t blockSize, std::string* error)
{
    if (pluginParsedLength_ == 0) {
        if (error != nullptr)
            *error = "No protocol plug-in is loaded: the data file cannot be read.";
        return 0;
    }
    const int32_t size = blockSize == 0 ? pluginRawLength_ : blockSize;
    // Refused before anything is touched: the store keeps what it holds.
    if (size < kMinRawLength || size > MaxBlockSize()) {
        const std::string text = platform::FormatText(
            "Can't open file with a block size of %d bytes: the block size must be %d to %d bytes.", blockSize,
            kMinRawLength, MaxBlockSize());
        if (error != nullptr)
            *error = text;
        else
            platform::ShowMessageBox(text);
        return 0;
    }
    {
        // One reader at a time: an earlier one is finished with before the store is emptied.
        // The filter stays in force; its scan runs once the file is read.
        Quiet quiet(*this, true);
        // The reader hands over records of the file's block size.
        if (size != rawLength_ || parsedLength_ != pluginParsedLength_)
            Resize(static_cast<uint16_t>(size), pluginParsedLength_);
        disk_.Create();
        quiet.LockIndex();
        EmptyIndexes();
        fileOpened_ = true;
    }
    fileReader_ = std::make_unique<ReadFileThread>(this, size);
    return fileReader_->Start(path, window, newLayout, protocolName);
}

void PacketManager::DeleteFileReader()
{
    fileReader_.reset();
}

int PacketManager::DeleteFileReader(uint64_t serial)
{
    if (fileReader_ == nullptr || fileReader_->Serial() != serial)
        return 0;
    fileReader_.reset();
    // The filter's scan ran before the file's packets were there.
    if (filterActive_ && !scan_.running)
        SetFilter(nullptr);
    return 1;
}
