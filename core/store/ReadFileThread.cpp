#include "core/store/ReadFileThread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/store/DataFileRec.h"
#include "core/store/PacketManager.h"
#include "core/store/ReadAhead.h"
#include "platform/MessageBox.h"
#include "platform/PickedFile.h"
#include "platform/TextFormat.h"

namespace {

constexpr size_t kNameLimit = 256;
// Read ahead in chunks of about this size, whole records each.
constexpr size_t kChunkBytes = size_t{1} << 20;

// What an open the store stopped part of the way leaves: how much of the file it holds, where.
std::string StoppedShort(const std::string& path, int fd, size_t recordSize, int32_t loaded, const std::string& buffer)
{
    struct stat info {};
    const long long records = fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) / static_cast<long long>(recordSize) : 0;
    return platform::FormatText("Opening %s stopped short: %d of %lld packets were loaded into the temporary buffer %s.",
                                path.c_str(), loaded, records, buffer.c_str());
}

uint64_t NextSerial()
{
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

} // namespace

ReadFileThread::ReadFileThread(PacketManager* store, int32_t blockSize)
    : store_(store), blockSize_(blockSize), serial_(NextSerial())
{
}

ReadFileThread::~ReadFileThread()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

int ReadFileThread::Start(const std::string& path, platform::WindowHandle window, bool newLayout,
                          const std::string& protocolName)
{
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    const bool generic = protocolName.substr(0, kNameLimit - 1) == "Generic";
    // The whole path: a path cut short would name another file.
    thread_ = std::thread(&ReadFileThread::ThreadProc, this, path, window, newLayout, generic);
    return 1;
}

void ReadFileThread::ThreadProc(std::string path, platform::WindowHandle window, bool newLayout, bool generic)
{
    const int32_t recordSize = 1 + blockSize_;
    // AddPacket takes H bytes of the raw record whatever the block size: never read past ours.
    const size_t bufferSize = static_cast<size_t>(std::max<int32_t>(recordSize, 1 + store_->RawLength()));
    std::vector<uint8_t> record(bufferSize, 0);
    // A FIFO without a writer would hold this thread, and so Start and closing, for ever.
    std::string reason;
    const int fd = platform::OpenPickedFile(path, O_RDONLY, &reason);
    if (fd < 0) {
        platform::ShowMessageBox("Can't open file: " + reason);
    } else {
        ReadRecords(path, fd, recordSize, record, newLayout, generic);
        close(fd);
    }
    running_ = false;
    platform::PostWindowMessage(window, platform::WM_FILE_READ_DONE, serial_, 0);
}

void ReadFileThread::ReadRecords(const std::string& path, int fd, int32_t recordSize, std::vector<uint8_t>& record,
                                 bool newLayout, bool generic)
{
    const size_t size = static_cast<size_t>(recordSize);
    ReadAhead ahead(fd, std::max<size_t>(1, kChunkBytes / size) * size);
    ReadAhead::Chunk chunk;
    while (ahead.Next(&chunk)) {
        // A partial record at the end of the file, or before a read error, is left out.
        for (size_t at = 0; at + size <= chunk.size; at += size) {
            if (stop_)
                return;
            std::memcpy(record.data(), chunk.data + at, size);
            const int captured = DataFileRec::PrepareReadRecord(record.data(), recordSize, newLayout, generic);
            ++recordsRead_;
            // A store that refuses a packet (disk full, buffer limit) refuses the rest too:
            // stop instead of failing, and reporting, once per remaining record. The one box
            // says why, and that the file is not all there.
            std::string refusal;
            if (store_->AddPacket(record.data() + 1, 0, captured, 0, nullptr, &refusal) == 0) {
                if (!refusal.empty())
                    platform::ShowMessageBox(refusal + "\n\n" +
                                             StoppedShort(path, fd, size, store_->GetPacketCount(0),
                                                          store_->Disk().FileName()));
                return;
            }
        }
        // A read error must not pass for the end.
        if (chunk.error != 0) {
            platform::ShowMessageBox(std::string("Can't read file: ") + std::strerror(chunk.error));
            return;
        }
    }
}
