// Two traffic models on one channel: the other model's frames keep their share of all frames,
// and no exchange is cut by the other model's frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "platform/dravik/stream/MixedTrafficModel.h"
#include "platform/dravik/stream/TrafficModel.h"

namespace {

// Exchanges of a fixed number of frames; each frame says which model sent it and where in its
// exchange it stands.
class ExchangeModel : public TrafficModel {
public:
    ExchangeModel(uint8_t mark, int framesPerExchange)
        : TrafficModel(TrafficSettings{}), mark_(mark), framesPerExchange_(framesPerExchange)
    {
    }

    SimulatedFrame Next() override
    {
        SimulatedFrame frame;
        frame.bytes = {mark_, static_cast<uint8_t>(position_)};
        position_ = (position_ + 1) % framesPerExchange_;
        return frame;
    }
    bool MidExchange() const override { return position_ != 0; }

private:
    uint8_t mark_;
    int framesPerExchange_;
    int position_ = 0;
};

struct MixCase {
    double share;
    int mainFrames;  // per exchange
    int otherFrames; // per exchange
};

void PrintTo(const MixCase& c, std::ostream* os)
{
    *os << "share " << c.share << ", exchanges of " << c.mainFrames << " and " << c.otherFrames << " frames";
}

std::string MixCaseName(const testing::TestParamInfo<MixCase>& info)
{
    char name[64];
    std::snprintf(name, sizeof name, "share_%03d_exchanges_%d_%d", static_cast<int>(info.param.share * 100 + 0.5),
                  info.param.mainFrames, info.param.otherFrames);
    return name;
}

class MixedTraffic : public testing::TestWithParam<MixCase> {};

TEST_P(MixedTraffic, OtherFramesKeepTheirShareInWholeExchanges)
{
    const MixCase& c = GetParam();
    constexpr int kFrames = 20000;
    TrafficSettings settings;
    settings.seed = 11;
    MixedTrafficModel model(settings, std::make_unique<ExchangeModel>(0, c.mainFrames),
                            std::make_unique<ExchangeModel>(1, c.otherFrames), c.share);
    int other = 0;
    int runs = 0;
    int previousMark = -1;
    int next[2] = {0, 0}; // each model's next place in its exchange
    for (int i = 0; i < kFrames; ++i) {
        const SimulatedFrame frame = model.Next();
        const int mark = frame.bytes[0];
        if (mark != previousMark) {
            // The other model takes over only where an exchange has ended.
            if (previousMark >= 0) {
                ASSERT_EQ(next[previousMark], 0) << "frame " << i << ": an exchange was cut";
            }
            ++runs;
        }
        next[mark] = (frame.bytes[1] + 1) % (mark == 0 ? c.mainFrames : c.otherFrames);
        previousMark = mark;
        other += mark;
    }
    const double seen = static_cast<double>(other) / kFrames;
    // Within one exchange of the share, over the whole run.
    EXPECT_NEAR(seen, c.share, static_cast<double>(c.otherFrames + 1) / kFrames) << other << " other frames";
    if (c.share > 0 && c.share < 1) {
        EXPECT_GT(runs, 10); // interleaved, not one block
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, MixedTraffic,
                         testing::Values(MixCase{0.0, 3, 1}, MixCase{0.01, 3, 1}, MixCase{0.01, 1, 2},
                                         MixCase{0.1, 4, 2}, MixCase{0.25, 3, 1}, MixCase{0.5, 2, 5},
                                         MixCase{1.0, 3, 2}),
                         MixCaseName);

} // namespace
