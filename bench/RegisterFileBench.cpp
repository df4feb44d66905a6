// Reading a register file far larger than a register set, as the register panel does (the read
// stops at the first register beyond the set): the time and the most memory the process took.
// Usage: register_file_bench [megabytes]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchClock.h"
#include "bench/ResidentMemory.h"
#include "core/tables/TabRadioSettings.h"

namespace {

constexpr size_t kSetLimit = 32761; // the most registers a register set holds

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("register-file-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string line = "REGISTER|0x0001|0x01\n";
    const size_t lines = static_cast<size_t>(megabytes * 1024 * 1024) / line.size();
    {
        std::ofstream out(folder / "huge.prs", std::ios::binary);
        for (size_t i = 0; i < lines; ++i)
            out << line;
    }
    const long before = benchsupport::PeakResidentKiB();
    const auto start = benchsupport::Clock::now();
    TabRadioSettings table(folder.string(), "huge.prs");
    const int read = table.Read(kSetLimit);
    const double ms = benchsupport::Ms(benchsupport::Clock::now() - start);
    const long peak = benchsupport::PeakResidentKiB();
    std::printf("%.0f MB, %zu registers: read %d, %zu held, %s, %.0f ms, peak resident %ld KiB "
                "(%ld KiB before)\n",
                megabytes, lines, read, table.Rows().size(), table.MoreRows() ? "more in the file" : "no more", ms,
                peak, before);
    std::filesystem::remove_all(folder);
    return read == 1 && table.MoreRows() == (lines > kSetLimit) ? 0 : 1;
}
