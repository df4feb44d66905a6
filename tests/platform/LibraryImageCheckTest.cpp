// A plug-in file that is damaged (cut short by a half-finished copy, or zeros) is refused
// before the loader maps it: loading it must fail, not end the program with SIGBUS.
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/DynamicLibrary.h"
#include "platform/LibraryImageCheck.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Watchdog.h"

namespace {

using testsupport::TempFolder;

// Reads the shipped Tolvane plug-in as bytes; an unreadable file gives an empty string, which the
// size assertion in the first test then rejects.
std::string Shipped()
{
    std::ifstream in(PELAGOR_TEST_PROTOCOLS_DIR "Tolvane/Tolvane.so", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

template <typename T>
T& At(std::string& image, size_t offset)
{
    // Views the bytes of image at offset as a T, so the cases can edit ELF headers in place; the
    // caller keeps offset plus sizeof(T) inside image.
    return *reinterpret_cast<T*>(image.data() + offset);
}

// The last program header of the type, or null.
ElfW(Phdr)* LastSegment(std::string& image, ElfW(Word) type)
{
    const auto& header = At<ElfW(Ehdr)>(image, 0);
    ElfW(Phdr)* last = nullptr;
    // Walks all e_phnum program headers from e_phoff and keeps the last one that matches.
    for (int i = 0; i < header.e_phnum; ++i) {
        auto& segment = At<ElfW(Phdr)>(image, header.e_phoff + i * sizeof(ElfW(Phdr)));
        if (segment.p_type == type)
            last = &segment;
    }
    return last;
}

ElfW(Phdr)& LastLoad(std::string& image)
{
    // Requires the image to hold at least one PT_LOAD header.
    return *LastSegment(image, PT_LOAD);
}

// damage turns the whole image into the file under test; loads tells whether both the check and
// the loader must accept it.
struct ImageCase {
    const char* name;
    std::function<std::string(std::string)> damage;
    bool loads;
};

TEST(LibraryImageCheck, RefusesEveryDamagedPluginAndLoadsTheWholeOne)
{
    const std::string whole = Shipped();
    // More than 8 KiB, so the 64-byte and 4 KiB prefixes really cut the file short.
    ASSERT_GT(whole.size(), 8192u);
    const ImageCase cases[] = {
        {"whole", [](std::string b) { return b; }, true},
        {"empty", [](std::string) { return std::string(); }, false},
        {"first 64 bytes", [](std::string b) { return b.substr(0, 64); }, false},
        {"first 4 KiB", [](std::string b) { return b.substr(0, 4096); }, false},
        {"half", [](std::string b) { return b.substr(0, b.size() / 2); }, false},
        {"all but the last byte", [](std::string b) { return b.substr(0, b.size() - 1); }, false},
        {"zeros of the same size", [](std::string b) { return std::string(b.size(), '\0'); }, false},
        // Without section headers only the loadable segments tell that the file is cut.
        {"no section headers, last segment cut by one byte",
         [](std::string b) {
             // Clearing e_shoff and e_shnum removes the section headers from the check, and the
             // cut ends one byte before p_offset + p_filesz of the last loadable segment.
             At<ElfW(Ehdr)>(b, 0).e_shoff = 0;
             At<ElfW(Ehdr)>(b, 0).e_shnum = 0;
             const ElfW(Phdr)& last = LastLoad(b);
             return b.substr(0, last.p_offset + last.p_filesz - 1);
         },
         false},
        {"no section headers, segments whole",
         [](std::string b) {
             At<ElfW(Ehdr)>(b, 0).e_shoff = 0;
             At<ElfW(Ehdr)>(b, 0).e_shnum = 0;
             const ElfW(Phdr)& last = LastLoad(b);
             // Cut exactly at the end of the segment's file data, dropping whatever follows; the
             // file must still load.
             return b.substr(0, last.p_offset + last.p_filesz);
         },
         true},
        {"segment size that wraps around",
         [](std::string b) {
             // Close to the largest value, so that p_offset + p_filesz wraps past zero.
             LastLoad(b).p_filesz = ~ElfW(Xword){0} - 16;
             return b;
         },
         false},
        {"program headers past the end",
         [](std::string b) {
             // Leaves only 8 bytes from e_phoff to the end, fewer than one program header needs.
             At<ElfW(Ehdr)>(b, 0).e_phoff = b.size() - 8;
             return b;
         },
         false},
        {"another machine",
         [](std::string b) {
             // The header names the SPARC architecture, which the check must refuse here.
             At<ElfW(Ehdr)>(b, 0).e_machine = EM_SPARC;
             return b;
         },
         false},
    };
    TempFolder folder;
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written to its own file under Protocols, named after the case.
        const std::string path = folder.Write(std::string("Protocols/") + c.name + ".so", c.damage(whole));
        // LibraryImageFault gives an empty text for an acceptable image and a reason otherwise.
        EXPECT_EQ(platform::LibraryImageFault(path).empty(), c.loads) << platform::LibraryImageFault(path);
        platform::DynamicLibrary library;
        // The loader must agree with the check; when it fails, its error text must name the file's
        // path.
        EXPECT_EQ(library.Load(path), c.loads) << library.ErrorText();
        EXPECT_EQ(library.ErrorText().empty(), c.loads) << library.ErrorText();
        if (c.loads)
            EXPECT_NE(library.Symbol("ParsePacket"), nullptr);
        else
            EXPECT_NE(library.ErrorText().find(path), std::string::npos) << library.ErrorText();
    }
}

// A segment of memory only takes no byte from the file, wherever its offset points.
TEST(LibraryImageCheck, ASegmentThatTakesNothingFromTheFileIsNotMeasuredAgainstIt)
{
    std::string image = Shipped();
    // Turns the GNU stack header into a loadable segment that takes no bytes from the file, with
    // an offset 4 KiB past the end.
    ElfW(Phdr)* stack = LastSegment(image, PT_GNU_STACK);
    ASSERT_NE(stack, nullptr);
    stack->p_type = PT_LOAD;
    stack->p_offset = image.size() + 4096;
    stack->p_filesz = 0;
    TempFolder folder;
    const std::string path = folder.Write("Protocols/memory only.so", image);
    EXPECT_EQ(platform::LibraryImageFault(path), "");
    // The same segment taking one byte from past the end is refused.
    stack->p_filesz = 1;
    // Written to a second file because image was edited after the first write.
    const std::string cut = folder.Write("Protocols/one byte past.so", image);
    EXPECT_NE(platform::LibraryImageFault(cut), "");
}

TEST(LibraryImageCheck, RefusesWhatIsNoFileWithoutWaiting)
{
    // Fails the test if it runs past 10 seconds, as it would if opening the FIFO waited for a
    // writer.
    testsupport::Watchdog watchdog("checking a FIFO", std::chrono::seconds(10));
    TempFolder folder;
    const std::string fifo = folder / "Tolvane.so";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a folder and a missing name: none is a regular file, and each must fail with a
    // reason.
    for (const std::string& path : {fifo, folder.Path().string(), folder / "missing.so"}) {
        SCOPED_TRACE(path);
        platform::DynamicLibrary library;
        EXPECT_FALSE(library.Load(path));
        EXPECT_FALSE(library.ErrorText().empty());
    }
}

} // namespace
