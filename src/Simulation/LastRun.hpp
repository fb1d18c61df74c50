#pragma once

#include <cstdint>
#include <string>

namespace Kandelor::Simulation {

// Size and duration of the last successful calculation; the engine dialog predicts times from it.
struct LastRun {
    bool valid = false;
    std::int32_t points = 0;
    double seconds = 0.0;
    double relativeCost = 1.0;
    std::int32_t count = 1;
};

// The stored text "KandelorLastRun 1".
std::string FormatLastRun(const LastRun& run);
// Values read are kept even when the record is not valid (valid needs all four, points > 0 and seconds > 0).
LastRun ParseLastRun(const std::string& text);

} // namespace Kandelor::Simulation
