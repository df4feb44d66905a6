/*
 * Turns a simulated board's configuration into a SimulatedStream's settings and passes frame
 * requests and channel changes straight to that stream. Boards with the same serial number get the
 * same seed.
 */
#include "platform/dravik/SimulatedStreamSource.h"

#include "platform/dravik/SimulatedAir.h"
#include "platform/dravik/SimulatedBoardConfig.h"

namespace {

// Frames without pacing keep the radio times of this rate.
constexpr double kUnpacedRate = 1000;

SimulatedStreamConfig StreamConfig(const SimulatedBoardConfig& board, uint8_t channel)
{
    SimulatedStreamConfig config;
    config.chipCode = board.chipCode;
    config.layout = board.layout;
    config.channel = channel;
    config.seed = board.serialNumber;
    // A board rate of 0 means no pacing, but the stream still spaces its radio times, at 1000
    // frames per second.
    config.framesPerSecond = board.framesPerSecond > 0 ? board.framesPerSecond : kUnpacedRate;
    // For example, foreignPercent 1 gives a share of 0.01.
    config.foreignShare = board.foreignPercent / 100.0;
    config.fennetOnIeeeChip = SimulatedAir::FennetOnIeeeChips();
    return config;
}

} // namespace

SimulatedStreamSource::SimulatedStreamSource(const SimulatedBoardConfig& board, uint8_t channel)
    : stream_(StreamConfig(board, channel))
{
}

uint32_t SimulatedStreamSource::NextFrame(std::vector<uint8_t>& out)
{
    return stream_.NextFrame(out);
}

// The stream built its own model, so a new channel gets a new network.
void SimulatedStreamSource::SetChannel(uint8_t channel)
{
    stream_.SetChannel(channel);
}
