#pragma once

#include <cstddef>
#include <cstdint>

#include "world/item.h"
#include "world/vec.h"

namespace korvale {

// An item stack lying free in the world: it falls and tumbles until it rests, or rides
// on a vehicle part as cargo, keeping its pose relative to that carrier part.
// Orientation: R = Ry(yaw) * Rz(roll) * Rx(pitch) applied to the item's own axes.
struct LooseItem {
    int32_t id = 0;            // 1..999,999,999, from the World's loose-item counter
    Vec3 position;             // world centre of the item's box, metres
    ItemRecord item;           // the stack lying here
    float yaw = 0.0f;          // radians
    float pitch = 0.0f;
    float roll = 0.0f;
    Vec3 velocity;             // m/s, length at most maxLooseItemSpeed
    Vec3 angularVelocity;      // rad/s (x pitch rate, y yaw rate, z roll rate), length at most maxLooseItemSpin
    bool resting = false;      // asleep: not integrated, its support re-checked every 0.25 s
    float restTimer = 0.0f;    // s, 0..maxLooseItemRestTimer: slow-and-touching time while moving,
                               // the support re-check clock while resting
    int32_t carrierPartId = 0; // part it rides on as cargo; 0 = none
    Vec3 carrierOffset;        // centre relative to the carrier's centre along the carrier's axes,
                               // metres (single-precision values)
    double carrierYaw = 0.0;   // radians, orientation relative to the carrier part
    double carrierPitch = 0.0;
    double carrierRoll = 0.0;
    // Set by a drop: the falling item may become cargo of a vehicle part it lands on.
    // Never set together with a carrier or while resting.
    bool cargoCandidate = false;
    Vec3 previousPosition;     // position before the latest fixed physics step
    double previousYaw = 0.0;  // angles before the latest fixed physics step
    double previousPitch = 0.0;
    double previousRoll = 0.0;
    bool hasPreviousPose = false;  // the previous pose is set (drawn for moving, uncarried items)
    bool operator==(const LooseItem&) const = default;
};

constexpr std::size_t maxLooseItems = 2048;
// Nearby pickups stop turning into loose items once this many exist.
constexpr std::size_t looseItemMaterializeLimit = 1800;
constexpr double maxLooseItemSpeed = 100.0;  // m/s
constexpr double maxLooseItemSpin = 20.0;    // rad/s
constexpr float maxLooseItemRestTimer = 10.0f;  // s
// Seconds slow and touching before an item rests; a resting item's support re-check
// clock runs on from here.
constexpr float looseItemRestAfter = 1.5f;

}  // namespace korvale
