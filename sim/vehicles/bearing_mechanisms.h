#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

// Free and Powered bearings are rotating bodies; their step and ground contact are
// World members (world/world.h): World::gatherBearingRotors, World::stepBearingRotors,
// World::rotorGroundContact, World::ridesOnBearing and the pass over mechanisms of no
// build, World::stepFreeMechanisms.

namespace korvale {

struct Part;
struct World;

// One Free or Powered bearing of a build for one substep.
struct BearingRotor {
    int32_t bearingId = 0;   // the Bearing part
    Vec3 pivot;              // the bearing's position, world metres
    Vec3 axis;               // unit turning axis (the bearing's y axis), world; zero when degenerate
    float inertia = 0.001f;  // kg m^2 about the axis of everything it carries; at least 0.001
    float torque = 0.0f;     // N m about the axis gathered during the substep
    bool operator==(const BearingRotor&) const = default;
};

// The forces of one build substep about its centre of mass; every force a rotor's
// load feels also turns that rotor. Lives for one substep beside its World and rotors.
struct BuildForceSum {
    const World& world;
    std::vector<BearingRotor>& rotors;
    Vec3 centre;  // world point the torque is taken about
    Vec3 force;   // N, world axes
    Vec3 torque;  // N m, world axes

    // Adds force f acting at world point p on the part with that id (0 or a missing id:
    // on the build alone).
    void applyAt(const Vec3& f, const Vec3& p, int32_t partId);
};

// Kilograms a bearing carries of the part: its item's mass, and a trailer axle's
// fitted wheels (the Wheel item's weight for each of flags bits 0 and 1).
float partMass(const Part& part);

}  // namespace korvale
