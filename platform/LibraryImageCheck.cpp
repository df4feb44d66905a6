/*
 * Decides whether a shared library file can be handed to the loader without the loader touching
 * bytes the file lacks. LibraryImageFault opens the path through OpenPickedFile and takes its size
 * with fstat. Fault then reads the ELF header and program headers with ReadAt. It checks the word
 * size, machine and type, and that the header tables and every loadable or dynamic segment fit
 * within that size. Each failure comes back as a reason prefixed by the path, and an empty string
 * means the file passed.
 */
#include "platform/LibraryImageCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/PickedFile.h"

namespace platform {

namespace {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#else
constexpr int kMachine = EM_NONE; // not checked: the loader still refuses a foreign one
#endif

#if __SIZEOF_POINTER__ == 8
constexpr unsigned char kClass = ELFCLASS64;
#else
constexpr unsigned char kClass = ELFCLASS32;
#endif

bool ReadAt(int fd, void* to, size_t size, uint64_t offset)
{
    auto* bytes = static_cast<unsigned char*>(to);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        // Zero means the file ended before size bytes came; any error, EINTR included, also ends
        // the read as a failure.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Whether [offset, offset + count * entry) lies inside a file of size bytes.
bool Fits(uint64_t offset, uint64_t count, uint64_t entry, uint64_t size)
{
    if (offset > size)
        return false;
    // Dividing instead of multiplying keeps count * entry from overflowing. With size 4096, offset
    // 64, count 7 and entry 56, 56 <= 4032 / 7 = 576 holds; count 100 gives 40 and fails.
    return count == 0 || entry <= (size - offset) / count;
}

std::string Fault(int fd, uint64_t size)
{
    ElfW(Ehdr) header{};
    if (size < sizeof(header) || !ReadAt(fd, &header, sizeof(header), 0))
        return "file too short to be a shared library";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    if (header.e_ident[EI_CLASS] != kClass)
        return "ELF class of another word size";
    if (kMachine != EM_NONE && header.e_machine != kMachine)
        return "built for another machine";
    if (header.e_type != ET_DYN)
        return "not a shared library";
    // e_phentsize must equal this build's Phdr size because the entries are read straight into
    // ElfW(Phdr) structures below.
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)) ||
        !Fits(header.e_phoff, header.e_phnum, sizeof(ElfW(Phdr)), size))
        return "program headers past the end of the file";
    if (header.e_shoff != 0 && (header.e_shentsize != sizeof(ElfW(Shdr)) ||
                                !Fits(header.e_shoff, header.e_shnum, sizeof(ElfW(Shdr)), size)))
        return "section headers past the end of the file";
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), header.e_phoff))
        return "program headers cannot be read";
    for (const ElfW(Phdr)& segment : segments)
        if ((segment.p_type == PT_LOAD || segment.p_type == PT_DYNAMIC) && segment.p_filesz != 0 &&
            !Fits(segment.p_offset, 1, segment.p_filesz, size))
            return "a segment reaches past the end of the file (cut short?)";
    return std::string();
}

} // namespace

std::string LibraryImageFault(const std::string& path)
{
    std::string reason;
    const int fd = OpenPickedFile(path, O_RDONLY, &reason);
    if (fd < 0)
        return path + ": " + reason;
    struct stat info {};
    // A failed fstat yields the system's text for errno, and the descriptor is closed before the
    // path is prefixed.
    std::string fault = ::fstat(fd, &info) != 0 ? std::string(std::strerror(errno))
                                                : Fault(fd, static_cast<uint64_t>(info.st_size));
    ::close(fd);
    return fault.empty() ? fault : path + ": " + fault;
}

} // namespace platform
