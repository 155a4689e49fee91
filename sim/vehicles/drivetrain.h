#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Storage;

// One wheel of a build as the drivetrain reads it, in the build's frame.
struct DrivetrainWheel {
    int32_t partId = 0;       // the wheel part, or the trailer axle for an axle's wheel
    Vec3 centre;              // metres
    Vec3 forward;             // unit rolling direction, agreeing with the driver seat; zero when undefined
    float radius = 0.0f;      // metres, at least 0.1
    bool driven = false;      // an engine's drive reaches it
    int32_t spinBearingId = 0;  // bearing it spins on; 0 = none
    bool operator==(const DrivetrainWheel&) const = default;
};

// The light reading of a build as a vehicle: its wheels and its mass. Rebuilt from the
// World whenever it is needed; nothing is cached.
struct DrivetrainModel {
    std::vector<DrivetrainWheel> wheels;  // part-list order; an axle's side 0 before side 1
    float mass = 1.0f;                    // kg, own parts, contents, riders and towed load; at least 1
    float towedMass = 0.0f;               // kg hitched behind the build
    int32_t drivenWheelCount = 0;
    bool operator==(const DrivetrainModel&) const = default;
};

// What the HUD, the inspection screen and the engine code read of a build. All zero
// when the build does not exist.
struct DrivetrainSummary {
    int32_t buildId = 0;
    int32_t wheelCount = 0;
    int32_t drivenWheelCount = 0;
    int32_t steeredBearingCount = 0;
    int32_t driverSeatCount = 0;     // whatever their condition
    int32_t engineCount = 0;         // intact engines, driving or not
    float mass = 0.0f;               // kg, as DrivetrainModel::mass
    float speed = 0.0f;              // the build's signed speed, m/s
    bool simulated = false;          // the build's physics flag
    bool hasDriverLink = false;      // a valid driver link starts on the build
    bool operator==(const DrivetrainSummary&) const = default;
};

// Kilograms of a storage region: 6 for the container plus its contents, each stack by
// kind weight, count and measured volume, plus its liquid.
float storageMass(const Storage& storage);

}  // namespace korvale
