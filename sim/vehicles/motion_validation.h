#pragma once

#include <cstdint>

namespace korvale {

struct Part;

// What World::validateMechanical (world/world.h) accepts. The physics keeps inside
// these with a small margin; actions that set a field clamp to the same range.
constexpr float maxStoredPartAngle = 3.1515927f;   // turnAngle and spinAngle, abs, radians (pi + 0.01)
constexpr float minSteerRatio = 0.05f;             // radians at full steering input
constexpr float maxSteerRatio = 1.5707964f;        // pi / 2
constexpr float maxStoredBearingSpeed = 80.01f;    // abs, rad/s; the physics clamps to 80
constexpr float minBearingMaxSpeed = 0.1f;         // rad/s; the bearing command clamps to this range
constexpr float maxBearingMaxSpeed = 60.0f;
constexpr float minBearingMaxTorque = 1.0f;        // N m
constexpr float maxBearingMaxTorque = 2000.0f;
constexpr double maxStoredBuildSpeed = 101.0;      // m/s, velocity length and abs(speed); the physics caps at 100
constexpr double maxStoredBuildSpin = 11.0;        // rad/s, angular velocity length; the physics caps at 10
constexpr uint32_t maxStoredGroundedWheels = 4096;

// The part's rotation fields (turn, spin, steer ratio, bearing mode, speed, top speed
// and torque) lie in the ranges above; false for any non-finite value.
bool isValidRotationState(const Part& part);

}  // namespace korvale
