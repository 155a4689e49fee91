#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvale::net {

constexpr std::size_t timingRingSize = 240;

// The last 240 durations, milliseconds.
struct TimingRing {
    std::array<double, timingRingSize> samples{};
    std::uint64_t next = 0;   // write index, advances modulo timingRingSize
    std::uint64_t count = 0;  // samples written, saturating at timingRingSize

    // Negative and non-finite durations are not recorded.
    void record(double milliseconds);
};

}  // namespace korvale::net
