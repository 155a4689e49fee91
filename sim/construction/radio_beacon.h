#pragma once

#include <cstddef>
#include <cstdint>

#include "world/vec.h"

namespace korvale {

// A placed camp radio. Radios live in their own World list, not among the parts, and
// move with their support: the jeep, a part of a build, or nothing (world frame).
struct RadioBeacon {
    int32_t id = 0;                 // 1..999,999,999, from the World's radio counter
    Vec3 position;                  // metres, base point in the parent frame (build, jeep or world)
    int32_t channel = 1;            // minRadioChannel..maxRadioChannel
    bool transmitting = true;       // switched on
    float condition = 100.0f;       // 0..100, the placed item's condition
    bool onJeep = false;            // mounted on the built-in jeep (then assemblyId is 0)
    int32_t assemblyId = 0;         // build it stands on; 0 = none
    int32_t supportPartId = 0;      // part it stands on; 0 = none
    float yaw = 0.0f;               // radians, |angle| <= 100,000
    float pitch = 0.0f;
    float roll = 0.0f;
    bool onRotatingFace = true;     // turns with the bearing it stands on, like a part's pivot flag
    bool operator==(const RadioBeacon&) const = default;
};

constexpr std::size_t maxRadioBeacons = 64;
constexpr int32_t minRadioChannel = 1;
constexpr int32_t maxRadioChannel = 99;

}  // namespace korvale
