#pragma once

#include <cstdint>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/vehicles/height_function.h"
#include "world/vec.h"

namespace korvale {

struct Assembly;
struct BuildForceSum;
struct DrivetrainModel;
struct DrivetrainWheel;
struct World;

// What one vehicle substep hands the wheel pass; it lives for that call.
struct WheelPassInput {
    const Assembly& build;                   // pose and velocities at the start of the substep
    const DrivetrainModel& model;            // the full model the substep's forces use
    const std::vector<Collider>& colliders;  // static world colliders; may be empty
    HeightFunction height = nullptr;         // null = World::groundHeight
    float throttle = 0.0f;                   // -1..1, 0 unless driven with the engine running
    bool brake = false;
    bool noCoast = true;                     // throttle held, engine off or brake on: no engine braking
    float h = 0.0f;                          // substep, seconds
};

// How far a loaded wheel rolled in the substep.
struct WheelSpin {
    int32_t partId = 0;      // the wheel part; the trailer axle for an axle's wheels
    float increment = 0.0f;  // radians
    bool operator==(const WheelSpin&) const = default;
};

struct WheelPassResult {
    uint32_t groundedWheels = 0;   // wheels that carried load
    Vec3 normalSum;                // N, every load along its contact normal
    float loadSum = 0.0f;          // N
    bool colliderMark = false;     // a wheel rests on a world collider
    std::vector<WheelSpin> spins;  // one per loaded wheel, model order
    bool operator==(const WheelPassResult&) const = default;
};

// The tyre of a wheel record on the build as it stands now.
struct WheelAxle {
    float halfWidth = 0.2f;  // metres: half a Wheel's or road wheel's x extent, else 0.2
    Vec3 axle;               // unit, world axes: the part's x axis; zero when degenerate
    bool operator==(const WheelAxle&) const = default;
};
WheelAxle wheelAxle(const World& world, const Assembly& build, const DrivetrainWheel& wheel);

// The wheel pass: every wheel of the model pressing into the ground (or onto a world
// collider whose face is not steep) adds its suspension load and tyre forces (drive,
// brakes, rolling resistance, engine braking, lateral grip, slope hold) through the force
// sum, which also turns the rotors carrying the wheel. Reads the World; changes nothing.
WheelPassResult applyBuildWheelForces(const World& world, const WheelPassInput& input, BuildForceSum& forces);

}  // namespace korvale
