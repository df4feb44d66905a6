#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/FileCloser.h"
#include "core/store/RecordBatch.h"
#include "plugin/frame/ParsedData.h"

struct stat;

// The temporary file of fixed-size records that holds every stored packet of a run:
// [raw record, H bytes][PARSED_DATA, 80 bytes][field records, P bytes], numbered from 1.
//
// Records are appended to a batch in memory. Full batches wait in a short queue for a thread of
// their own that writes them to the file, oldest first, while the next one fills: the thread
// adding records and the writer each wait only when the queue is full or empty. Reads serve
// records from the batches until they are in the file, so a record can be read back as soon
// as it is written. A write the file refuses is reported by the next WriteRecord; the batch it
// held stays readable.
class DiskBufferHandler {
public:
    static constexpr uint64_t kSizeLimit = 4294967296ull; // 4 GiB
    static constexpr const char* kFilePrefix = "capdb";
    static constexpr size_t kBatchBytes = size_t{1} << 20; // rounded down to whole records
    static constexpr size_t kBatches = 5; // the one filling and up to four full ones

    DiskBufferHandler();
    virtual ~DiskBufferHandler(); // closes and deletes the file
    DiskBufferHandler(const DiskBufferHandler&) = delete;
    DiskBufferHandler& operator=(const DiskBufferHandler&) = delete;

    void SetFileName(const std::string& path);
    const std::string& FileName() const { return fileName_; }
    // A folder that Create and Open make (mode 0700) when it is missing and refuse, with a
    // message, unless it is a folder of this user's own that nobody else may write to. Empty:
    // the file's folder is taken as it is.
    void SetOwnFolder(const std::string& folder) { ownFolder_ = folder; }
    // Record length L = H + 80 + P and header length H.
    void SetRecordLayout(uint16_t recordLength, uint16_t headerLength);
    uint16_t RecordLength() const { return recordLength_; }
    uint16_t HeaderLength() const { return headerLength_; }

    // Creates the file anew (truncating it); count 0.
    int Create();
    // Opens the file keeping its records; count = whole records it holds.
    int Open();
    bool IsOpen() const { return fd_ >= 0; }

    // When flag is non-zero, *next := count + 1. Returns 1.
    int GetCount(int32_t* next, int flag) const;
    int32_t Count() const { return count_.load(std::memory_order_acquire); }
    void AddCount();

    // Appends one record of L bytes; 0 on a write error (this one's or an earlier batch's) or
    // past the 4 GiB limit. With used, only the record's first used bytes are copied: the rest
    // of the record reads back as whatever bytes were left there (a packet's unused fields).
    // The message of a refusal goes to *failure when given, else into a message box.
    int WriteRecord(const uint8_t* record, size_t used = SIZE_MAX, std::string* failure = nullptr);
    // Writes the records still in memory to the file and waits for them; 0 on a write error.
    // With retell unset, a failure the user was told of already is not told again.
    int Flush(bool retell = true);
    // Copies record n (1..count) into destination (L bytes).
    int ReadRecord(int32_t n, uint8_t* destination);
    // Reads record n into parsed (which keeps its field-buffer pointer) and P bytes of field
    // records into parsed's field buffer.
    int ReadPacket(int32_t n, PARSED_DATA* parsed);
    // Copies records n, n + 1, ... (at most count, none past the count) into destination, back to
    // back; returns how many, only those before the gap when the file is short. No message: 0
    // with *error set to the system's error number, or to 0 when there was nothing to read.
    int32_t ReadRecords(int32_t n, int32_t count, uint8_t* destination, int* error);
    // A whole record of L bytes with an H-byte header into parsed, as ReadPacket hands it out.
    static void UnpackPacket(const uint8_t* record, uint16_t length, uint16_t header, PARSED_DATA* parsed);
    // ReadPacket's message for a read that failed with error (0: the record was short).
    static void ReportPacketReadFailure(int error);

    // The folder of the buffer, with a trailing '/': $TMPDIR when it is set, else this user's
    // own folder under /tmp.
    static std::string TemporaryFolder();
    // This user's own folder in the shared folder base: base/pelagor-<uid>/.
    static std::string OwnFolder(const std::string& base);
    // Makes folder (mode 0700) when it is missing; false, with the reason in *failure, when it
    // cannot be made or is not a folder of this user's own that nobody else may write to; the
    // reason also names the way out, $TMPDIR.
    static bool MakeOwnFolder(const std::string& folder, std::string* failure);
    // folder + "capdb" + process id.
    static std::string BufferFileName(const std::string& folder, int processId);
    // Deletes the buffer files in folder whose process no longer runs; returns how many.
    static int DeleteStaleBufferFiles(const std::string& folder);

private:
    // Bytes [offset, offset + length) into destination, with lock holding mutex_; release lets
    // it go before the read from the file. Returns how many bytes from offset on are there:
    // length, fewer when the file was short, 0 with *error set when a read failed.
    size_t CopyOut(std::unique_lock<std::mutex>& lock, bool release, uint64_t offset, size_t length,
                   uint8_t* destination, int* error);
    // All with mutex_ held.
    RecordBatch& Filling() { return batches_[(first_ + full_) % kBatches]; }
    void WaitForWriter(std::unique_lock<std::mutex>& lock);
    // Lets go of lock until ready() or a short while has passed, then takes it again.
    template <typename Ready>
    void WaitAwake(std::unique_lock<std::mutex>& lock, Ready ready);
    void DropBatches();
    int WriteOldestBatch(); // errno, 0 when written
    void OldestWritten(); // the oldest full batch is in the file: its place fills next
    int WriteFillBatch(); // errno, 0 when written
    int RetryFailedWrite(); // writes every batch; errno, 0 when written
    void WriterThread();

    // A descriptor of the file, made anew (create) or opened as it is; -1 when not, with the
    // system's error number in *error or the refusal of the folder in *refusal.
    int OpenFile(bool create, int* error, std::string* refusal) const;
    // Why a file of the buffer's name, as info describes it, cannot hold the buffer; "" when it can.
    std::string FileRefusal(const struct stat& info) const;
    // Tells what OpenFile reported; 1 when it reported nothing.
    static int ReportOpened(int error, const std::string& refusal);

    std::string fileName_;
    std::string ownFolder_;
    int fd_ = -1;
    std::atomic<int32_t> count_{0};
    uint64_t fileSize_ = 0; // bytes of the records written, in the file or in the batches
    // A ring of batches: full_ full ones from batches_[first_] on, oldest first, then the one
    // filling. They hold bytes [fullStart_, fileSize_) back to back; the filling one's start at
    // fillStart_. The writer (writing_) or a failed write (writeError_) has the oldest full one.
    RecordBatch batches_[kBatches];
    size_t first_ = 0;
    std::atomic<size_t> full_{0}; // changed with mutex_ held; read without it to wait awake
    uint64_t fullStart_ = 0;
    uint64_t fillStart_ = 0;
    size_t batchCapacity_ = 0;
    std::atomic<bool> writing_{false}; // changed with mutex_ held; read without it to wait awake
    int writeError_ = 0;
    bool writeErrorTold_ = false; // writeError_ has been shown to the user
    bool stopWriter_ = false;
    uint64_t reservedEnd_ = 0; // the writer's: file space reserved up to here
    std::condition_variable writerWake_;
    std::condition_variable writerIdle_;
    std::thread writer_;
    std::vector<uint8_t> recordBuffer_;
    uint16_t recordLength_ = 0;
    uint16_t headerLength_ = 0;
    mutable std::mutex mutex_;
    // Held shared by a read from the file while mutex_ is let go, and exclusively, with
    // mutex_, to close or replace the descriptor.
    std::shared_mutex fileMutex_;
    FileCloser closer_; // last member: joined first, before anything it could need
};
