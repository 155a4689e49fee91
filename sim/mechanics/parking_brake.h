#pragma once

#include <cstdint>

namespace korvale {

// The parking brake of one vehicle: the World's `jeepParkingBrake` (kept even while
// the World has no jeep) and `Assembly::parkingBrake` for a build. New: released.
struct ParkingBrake {
    bool applied = false;
    uint32_t changes = 0;  // toggles so far, wraps at 2^32; audio plays one cue per change
    bool operator==(const ParkingBrake&) const = default;
};

}  // namespace korvale
