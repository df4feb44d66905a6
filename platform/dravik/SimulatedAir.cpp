#include "platform/dravik/SimulatedAir.h"

#include <atomic>

namespace {

// Set on the window thread, read when a capture starts on the board's.
std::atomic<bool> fennet{false};

} // namespace

void SimulatedAir::Decoding(const std::string& protocolName)
{
    fennet = protocolName == "Fennet";
}

bool SimulatedAir::FennetOnIeeeChips()
{
    return fennet;
}
