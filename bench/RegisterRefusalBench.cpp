// The register panel's read of a file no register file can be, as a load from its list does:
// a sparse file of the given sizes, and how long the read takes to refuse it.
// Usage: register_refusal_bench [gibibytes...] (default 1 8)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "core/tables/TabRadioSettings.h"

namespace {

constexpr size_t kSetLimit = 32761; // the most registers a register set holds

} // namespace

int main(int argc, char** argv)
{
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atof(argv[i]));
    if (sizes.empty())
        sizes = {1, 8};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("register-refusal-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int failed = 0;
    for (const double gib : sizes) {
        const std::filesystem::path file = folder / "sparse.prs";
        std::ofstream(file).close();
        std::filesystem::resize_file(file, static_cast<uintmax_t>(gib * 1024 * 1024 * 1024));
        const auto start = benchsupport::Clock::now();
        TabRadioSettings table(folder.string(), "sparse.prs");
        const int read = table.Read(kSetLimit);
        const char* error = table.GetError();
        const double ms = benchsupport::Ms(benchsupport::Clock::now() - start);
        std::string reason = error != nullptr ? error : "";
        for (char& c : reason)
            c = c == '\n' ? ' ' : c;
        std::printf("%.0f GiB sparse: read %d, %zu rows, %.3f ms: %s\n", gib, read, table.Rows().size(), ms,
                    reason.c_str());
        failed += read == 0 && !reason.empty() ? 0 : 1;
        std::filesystem::remove(file);
    }
    std::filesystem::remove_all(folder);
    return failed == 0 ? 0 : 1;
}
