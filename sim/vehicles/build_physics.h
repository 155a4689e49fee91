#pragma once

#include <cstdint>

#include "world/vec.h"

// The custom-vehicle step is a World member (world/world.h): World::stepBuildVehicles.
// Its wheel pass is in sim/vehicles/wheel_forces.h.

namespace korvale {

struct DrivetrainModel;
struct World;

// Whatever the forces, a build moves at most this fast: m/s and rad/s.
constexpr double buildMaxLinearSpeed = 100.0;
constexpr double buildMaxAngularSpeed = 10.0;

// A contact impulse on the build at a world point against the unit normal with the
// restitution: mass and inertia from model (the one the substep's forces used), the
// centre of mass centreOfMass (build frame; from the model rebuilt after the rotors
// turned). Changes the build's two velocities and records the change as an impact of
// the build; nothing when the point already separates or the build does not exist.
void applyBuildContactImpulse(World& world, int32_t buildId, const DrivetrainModel& model, const Vec3& centreOfMass,
                              float restitution, const Vec3& point, const Vec3& normal);

}  // namespace korvale
