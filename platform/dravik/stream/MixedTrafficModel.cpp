#include "platform/dravik/stream/MixedTrafficModel.h"

MixedTrafficModel::MixedTrafficModel(const TrafficSettings& settings, std::unique_ptr<TrafficModel> main,
                                     std::unique_ptr<TrafficModel> other, double otherShare)
    : TrafficModel(settings), main_(std::move(main)), other_(std::move(other)), otherShare_(otherShare)
{
}

SimulatedFrame MixedTrafficModel::Next()
{
    if (!MidExchange()) {
        // The other model's exchanges come at random, the likelier the further its frames lag
        // behind their share: exchanges of either model may be of any length, yet the share holds.
        const double lag = otherShare_ * static_cast<double>(frames_ + 1) - static_cast<double>(otherFrames_);
        current_ = Random().Chance(lag) ? other_.get() : main_.get();
    }
    ++frames_;
    if (current_ == other_.get())
        ++otherFrames_;
    return current_->Next();
}
