#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/BlockInfo.h"
#include "core/store/DiskBufferHandler.h"
#include "core/store/RamBufferHandler.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"
#include "plugin/frame/ParsedData.h"

class NodeSink;
class ReadFileThread;
class PacketFilter;
class PluginHandler;

// The one store of every packet of a run: numbers and parses each packet, keeps it in the
// disk buffer and a block index, and serves the views from a RAM-cache window that a loader
// thread fills. A display filter switches the views to a second index of matching packets,
// built by a scan thread.
class PacketManager {
public:
    // What a length field can declare: ParsePacket reads from a buffer this large.
    static constexpr int kStagingRawSize = 14 + 65535 + 1;
    // The most packets a run can count: their numbers are 32-bit.
    static constexpr int32_t kMaxPackets = INT32_MAX;

    PacketManager();
    virtual ~PacketManager();
    PacketManager(const PacketManager&) = delete;
    PacketManager& operator=(const PacketManager&) = delete;

    void SetPluginHandler(PluginHandler* host) { host_ = host; }
    void SetNodeSink(NodeSink* sink) { nodeSink_ = sink; }
    void SetAddressBookWindow(platform::WindowHandle window) { addressBookWindow_ = window; }

    // The plug-in's record lengths: the store goes back to them whenever a data file of
    // another block size has been read (RestorePluginSizes, Restart). Stops a file reader.
    int Init(uint16_t rawLength, uint16_t parsedLength);
    // Back to the lengths Init was given, discarding the stored packets when the store was
    // sized for a data file. 1 when the store has the plug-in's lengths (again).
    int RestorePluginSizes();
    uint16_t PluginRawLength() const { return pluginRawLength_; }
    // Removes stale buffer files and names this run's one after processId, in folder (a
    // prefix when it does not end in '/'). A folder that must be this user's own (ownFolder,
    // or the one under /tmp that TemporaryFolder gives without $TMPDIR) is made when missing
    // and checked at every creation of the file.
    void CreateBufferFile(int processId, const std::string& folder = DiskBufferHandler::TemporaryFolder(),
                          bool ownFolder = false);
    int SetCacheSize(uint16_t mb);
    void SetClockMultiplier(double multiplier) { clockMultiplier_ = multiplier; }

    // The road of every packet; rec is H bytes and gets its number when numberIt is set.
    // info, when given, receives the packet's information byte once the plug-in parsed it.
    // The message of a refusal goes to *refusal when given, else into a message box.
    int AddPacket(uint8_t* rec, int numberIt, int capturedLength, int broadcastOnly,
                  uint8_t* info = nullptr, std::string* refusal = nullptr);
    void AddErrorRecord(int32_t code);

    int32_t GetPacketCount(int useFilter) const;
    // The views that ask for packets, each with its own turn at the cache window.
    static constexpr int kListView = 0;
    static constexpr int kTimeLineView = 1;
    static constexpr int kDetailsView = 2;
    static constexpr int kViews = 4;
    // Copies packet n (a filtered position while a filter is active) into out and its field
    // buffer (P bytes). 0 when it is not in the cache yet, with a load on its way or waiting
    // for its turn; with wait set the caller blocks until the loader has copied it, or its
    // block failed, for a few seconds at most. view (0 .. kViews - 1) tells the views apart: a
    // view's newer request replaces its older one.
    int GetPacket(int32_t n, int wait, PARSED_DATA* out, int view = 0);
    // How long the waiting form of GetPacket waits at most (5 s unless set).
    void SetWaitBound(std::chrono::milliseconds bound) { waitBound_ = bound; }
    // Copies the whole stored record of packet n (L bytes) into destination.
    int GetParsedData(int32_t n, uint8_t* destination);

    // Writes every stored packet (with a filter active, every passing one) as a data-file
    // record of 1 + H bytes; positions only broadcast, which have no record, are left out. The
    // records go to a temporary file beside path, which replaces path only once every byte is
    // on disk: on failure path is as it was and false comes back with the reason (with the
    // system's text) in *error, or in a message box when error is nullptr.
    bool SaveToFile(const std::string& path, std::string* error = nullptr);
    // Empties the store, sizes it for records of blockSize bytes (0: the plug-in's H) and
    // starts reading the data file; WM_FILE_READ_DONE goes to window at the end, with the
    // reader's serial as wParam. 0 without a plug-in or for a block size the store cannot take:
    // the store is then untouched and the reason is in *error, or (block size) in a message
    // box when error is nullptr.
    int OpenFile(const std::string& path, platform::WindowHandle window, bool newLayout,
                 const std::string& protocolName, int32_t blockSize, std::string* error = nullptr);
    // Stops and deletes the reader, whether it has finished or not.
    void DeleteFileReader();
    // For WM_FILE_READ_DONE: deletes the reader only when serial (the message's wParam) is its
    // serial; the end of an earlier reader leaves the current one alone. When a display filter
    // is in force, the file's packets are then scanned for it. 1 when a reader was deleted.
    int DeleteFileReader(uint64_t serial);
    // The largest block size OpenFile takes with the plug-in's parsed length (the smallest is 5).
    int32_t MaxBlockSize() const;
    ReadFileThread* FileReader() { return fileReader_.get(); }

    void SetFilter(PacketFilter* filter);
    void FilterOff();
    // Empties the store; a file still being read is no longer read.
    void Reset();
    int Restart(int clearAll);
    // With closing set, a write failure the user was told of already is not told again: the
    // window goes, and nothing can be done about it any more.
    int Stop(int clearRunning, bool closing = false);
    int ReloadCurrentBlock();

    bool FilterActive() const { return filterActive_.load(); }
    bool CaptureRunning() const { return captureRunning_.load(); }
    // The loader is at work: loading, or following a capture or a scan.
    bool LoaderRunning() const { return loader_.running.load(); }
    bool ScanRunning() const { return scan_.running.load(); }
    int32_t ErrorCount() const { return errorCount_.load(); }
    int32_t FilteredCount() const { return filteredCount_.load(); }
    uint16_t RawLength() const { return rawLength_; }
    uint16_t ParsedLength() const { return parsedLength_; }
    uint16_t RecordLength() const { return disk_.RecordLength(); }
    int PacketsPerBlock() const;
    DiskBufferHandler& Disk() { return disk_; }
    RamBufferHandler& Cache() { return ram_; }

    // A copy of block b of the all-packets (or filtered) index, for inspection; false if none.
    bool BlockOf(int32_t b, bool filtered, BLOCK_INFO& out) const;
    int32_t BlockCount(bool filtered) const;
    void Window(int32_t& first, int32_t& last) const;

    // Wait up to timeoutMs for the loader or the scan to end; true when it has.
    bool WaitForLoader(int timeoutMs) const;
    bool WaitForScan(int timeoutMs) const;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> running{false};
        std::atomic<bool> stop{false};
    };
    // What a view asked for and has not been served yet: the window serves the one that has
    // waited longest first.
    struct ViewRequest {
        int32_t block = -1; // none
        int32_t position = 0;
        std::chrono::steady_clock::time_point since; // first asked
        std::chrono::steady_clock::time_point last; // last asked
        std::chrono::steady_clock::time_point loaded; // copied into the cache; zero until then
    };
    // A block whose packet at position could not be read or stored, while it holds filled
    // positions.
    struct FailedBlock {
        int32_t block;
        int32_t filled;
        int32_t position;
    };
    // One packet for the loader to copy: position of the active index, its block and slot,
    // and the disk record that holds it.
    struct LoadJob {
        int32_t block = 0;
        int32_t slot = 0;
        int32_t position = 0;
        int32_t disk = 0;
        uint64_t generation = 0;
    };
    // What Reset, Restart, OpenFile and RestorePluginSizes begin with: no loader, scan or
    // file reader at work, boxes held back until the locks are gone, no packet being added.
    // The disk buffer is remade between the constructor and LockIndex, outside the index
    // mutex; LockIndex takes that mutex and restores the filter flag.
    class Quiet {
    public:
        Quiet(PacketManager& store, bool endFileReader);
        void LockIndex();

    private:
        PacketManager& store_;
        bool filtering_;
        platform::MessageBoxDeferral boxesAfterUnlock_; // destroyed after the locks below
        std::unique_lock<std::mutex> add_;
        std::unique_lock<std::mutex> index_;
    };

    std::vector<BLOCK_INFO>& Active() { return filterActive_ ? filtered_ : all_; }
    const std::vector<BLOCK_INFO>& Active() const { return filterActive_ ? filtered_ : all_; }
    int32_t& CurrentBlock() { return filterActive_ ? currentFilteredBlock_ : currentBlock_; }
    int K() const { return PacketsPerBlock(); }

    // Under the index mutex.
    void ClearIndex(bool filtered);
    // No packet left in the cache or either index, the counts at 0; the RAM cache's result.
    int EmptyIndexes();
    // Under addMutex_, before the disk buffer counts a packet whose record it took; true when
    // the record is at its position.
    bool CountRecorded();
    int AddBlock(int32_t first, bool filtered, std::string& fatal);
    int UpdateBlockAdding(int32_t n, bool filtered, std::string& fatal);
    // Positions of the active index that can be read now: counted, and with a record in the
    // disk buffer at their place.
    int32_t Readable() const;
    static bool Cached(const BLOCK_INFO& e) { return e.state == BLOCK_LOADING || e.state == BLOCK_CACHED; }
    // Every slot freed, the window unplaced, every load of the old index forgotten.
    void DropWindow();
    // The window of N blocks from first; blocks leaving it give up their slots, blocks of the
    // index inside it get one.
    void SetWindow(int32_t first);
    void AssignSlot(int32_t block);
    // The block is no longer cached and its slot is free for another.
    static void ReleaseSlot(BLOCK_INFO& e);
    // The first position of block that could not be read or stored since the index was last
    // made and the block last gained a position; INT32_MAX when none.
    int32_t FailedFrom(int32_t block) const;
    void MarkFailed(int32_t block, int32_t position);
    int SlideWindow(int32_t victim);
    // Notes view's request for position n of block b, which it did not get.
    void Ask(int view, int32_t b, int32_t n, std::chrono::steady_clock::time_point now);
    // The view whose request has waited longest and is still asked for; -1 when none.
    int OldestRequest(std::chrono::steady_clock::time_point now) const;
    // The packet view asked for is in the cache, and the view has not come for it: it asked for
    // others since, or long enough went by. Such a request holds the window no longer.
    bool NotTaken(int view, std::chrono::steady_clock::time_point now) const;
    // Notes the time when a request of the block's view is copied into the cache.
    void NoteLoaded(const BLOCK_INFO& e);
    // Another view than view still asks for a packet of block.
    bool OtherViewWants(int view, int32_t block, std::chrono::steady_clock::time_point now) const;
    // Makes sure view's request for position n of block b is on its way into the cache; 0 when
    // it cannot be now (its turn has not come, or the block failed there).
    int LoadWindow(int32_t b, int32_t n, int view, std::chrono::steady_clock::time_point now);
    // Sets the loader to work; a notify, never a thread's start.
    void WakeLoader();
    bool NextLoad(LoadJob& job);
    bool WindowCanGrow() const;
    // 1 stored, 0 refused by the cache, -1 no longer due (the index changed meanwhile).
    int StoreLoadedPacket(const LoadJob& job, const PARSED_DATA& parsed);
    void UpdateBlockLoading(BLOCK_INFO& e);
    void MarkAllComplete();
    // Under addMutex_: new record lengths; the stored packets must be discarded with it.
    void Resize(uint16_t rawLength, uint16_t parsedLength);
    bool SizedForFile() const { return rawLength_ != pluginRawLength_ || parsedLength_ != pluginParsedLength_; }
    bool WriteDataFile(const std::string& path, std::string& failure);
    // Clears what a parse may leave from the packet before it (a plug-in leaves the record
    // as it was for a packet it cannot take).
    void ClearStaging();

    void StopWorker(Worker& worker);
    // The loader ends its work and waits, parked, for the next wake-up.
    void StopLoader();
    // For the destructor: the loader thread ends.
    void EndLoader();
    void StopScan() { StopWorker(scan_); }
    // The scan from position from on; what comes before it was scanned already.
    void StartFilterScan(int32_t from = 1);
    void BlockLoaderThread();
    // One stretch of the loader's work, until nothing is left to load or it is stopped.
    void LoadWhileWork(std::unique_lock<std::mutex>& lock);
    void FilterScanThread();
    // Enters filter match n in the filtered index; false, after the message, when it cannot.
    bool TakeMatch(int32_t n);
    // Sleeps about 100 ms unless the worker is asked to stop.
    void Pause(Worker& worker);
    void RebuildAllIndex();
    // Counts the damaged packets among the records the disk buffer counts; those up to
    // recordedBefore, at their places all along, are counted already.
    void RecountErrors(int32_t recordedBefore);
    template <typename Done>
    static bool WaitUntil(Done done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    PluginHandler* host_ = nullptr;
    NodeSink* nodeSink_ = nullptr;
    platform::WindowHandle addressBookWindow_ = 0;
    PacketFilter* filter_ = nullptr;

    std::atomic<bool> captureRunning_{false};
    std::atomic<bool> filterActive_{false};
    std::atomic<bool> broadcastOnly_{false};
    std::atomic<bool> fileOpened_{false};
    uint16_t rawLength_ = 0;
    uint16_t parsedLength_ = 0;
    uint16_t pluginRawLength_ = 0;
    uint16_t pluginParsedLength_ = 0;
    double clockMultiplier_ = 1.0;

    std::vector<BLOCK_INFO> all_;
    std::vector<BLOCK_INFO> filtered_;
    // Disk position of each matching packet, by filtered position - 1.
    std::vector<int32_t> matches_;
    int32_t currentBlock_ = 0;
    int32_t currentFilteredBlock_ = 0;
    std::atomic<int32_t> filteredCount_{0};
    std::atomic<int32_t> lastMatched_{0};
    std::atomic<int32_t> errorCount_{0};

    // The cache window, under the index mutex: slot s holds block slotBlock_[s] of the active
    // index (-1: free); the window covers blocks windowFirst_ .. windowFirst_ + N - 1.
    std::array<int32_t, RamBufferHandler::kMaxSlots> slotBlock_{};
    int32_t lastRequestedBlock_ = -1;
    std::array<ViewRequest, kViews> requests_{};
    std::array<std::chrono::steady_clock::time_point, kViews> lastAsked_{}; // any packet
    int32_t waiters_ = 0; // requests waiting for the loader (GetPacket with wait set)
    int32_t windowFirst_ = 0;
    int32_t windowLast_ = -1;
    bool windowPlaced_ = false;
    // Counts every change of what the active index's positions mean (a new index, a filter
    // switch): a packet read for an older one is not stored.
    uint64_t generation_ = 0;
    // Blocks whose packet could not be read are not loaded again until the index changes or
    // they gain packets: the message comes once, not at every refresh.
    std::vector<FailedBlock> failed_;
    // Positions 1 .. recorded_ have their record at their place in the disk buffer; a packet
    // only broadcast is counted without one, and the records after it are out of place.
    std::atomic<int32_t> recorded_{0};
    // Records of damaged packets (and capture events) at positions 1 .. recorded_.
    std::atomic<int32_t> recordedErrors_{0};
    // The loader thread lives as long as the store: it waits here for work.
    std::condition_variable loaderWake_;
    bool loaderWoken_ = false;
    bool loaderParked_ = false;
    bool loaderEnd_ = false;

    mutable std::mutex indexMutex_;
    std::condition_variable handOff_;
    std::mutex addMutex_; // one packet is added at a time
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;

    DiskBufferHandler disk_;
    RamBufferHandler ram_;
    PARSED_DATA staging_{};
    std::vector<char> stagingFields_;
    std::vector<uint8_t> stagingRaw_;
    std::vector<uint8_t> record_;

    Worker loader_;
    Worker scan_;
    int32_t scanFrom_ = 1;
    // The first position the scan has not looked at, once it ended; 0 after a failure.
    int32_t scanNext_ = 0;
    std::chrono::milliseconds waitBound_{5000};
    std::unique_ptr<ReadFileThread> fileReader_;
};
