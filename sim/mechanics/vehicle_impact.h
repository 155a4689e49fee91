#pragma once

#include <cstddef>
#include <cstdint>

#include "world/vec.h"

namespace korvale {

// One vehicle's crash accumulator, kept in the World's map by vehicle id (0 the jeep,
// above 0 a build) until the vehicle disappears. The sums and the peak cover the
// current step only; the window fields span one crash window. Not saved.
struct VehicleImpact {
    int32_t vehicleId = 0;
    Vec3 linearChange;             // m/s, sum of the linear velocity changes of this step
    Vec3 angularChange;            // rad/s, sum of the angular velocity changes of this step
    float peakSpeed = 0.0f;        // m/s, largest single impact speed of this step
    float cooldown = 0.0f;         // s left of the current crash window; 0 = none open
    float windowPeakSpeed = 0.0f;  // m/s, largest crash speed of the current window
    float tickDamage = 0.0f;       // 0..100, dealt to the occupants in this step
    bool operator==(const VehicleImpact&) const = default;
};

// A recent crash of an occupied vehicle, sent to clients for their feedback. Not saved.
struct CrashEvent {
    uint64_t sequence = 0;  // from the World's next crash sequence; grows along the list
    int32_t vehicleId = 0;  // >= 0
    float age = 0.0f;       // s since the crash, 0 <= age < crashWindowSeconds
    float speed = 0.0f;     // m/s, minCrashSpeed..maxCrashSpeed
    bool operator==(const CrashEvent&) const = default;
};

// The crash event list holds at most this many events, oldest first.
constexpr std::size_t maxCrashEvents = 64;
// Length of a crash window and lifetime of a crash event, s.
constexpr float crashWindowSeconds = 0.75f;
// Crash speeds below the minimum are ignored; higher ones are capped at the maximum (m/s).
constexpr float minCrashSpeed = 1.5f;
constexpr float maxCrashSpeed = 250.0f;

struct World;

// Damage (0..100) dealt to the occupants by a crash of speed s (m/s): 0 up to 10 m/s or
// for a speed that is not finite, rising with the square to 100 at 28 m/s and above.
float crashDamageForSpeed(float speed);

// The crash event list of a World received from a peer is well formed: at most
// maxCrashEvents, sequences rising and below the next sequence, ids not negative, ages
// and speeds in range.
bool validateCrashEvents(const World& world);

}  // namespace korvale
