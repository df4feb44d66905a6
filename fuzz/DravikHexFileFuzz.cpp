// The Intel HEX reader on arbitrary text: any result, never a write outside the image.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "platform/dravik/DravikHexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    auto image = DravikHexFile::Create(data[0] % 2 ? DravikHexFile::kKindLargeFlash : DravikHexFile::kKindSmallFlash);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int result = image->ReadHexText(text);
    Check(result <= static_cast<int>(size));
    if (result < 1) {
        // A failed read leaves the image erased. One comparison of the whole image: a loop over
        // its 256 KiB, instrumented byte by byte, took most of the target's time.
        static const std::vector<uint8_t> erased(256 * 1024, 0xFF);
        const std::vector<uint8_t>& bytes = image->Image();
        Check(bytes.size() <= erased.size() && std::memcmp(bytes.data(), erased.data(), bytes.size()) == 0);
    }
    return 0;
}
