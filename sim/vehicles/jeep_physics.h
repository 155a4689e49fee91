#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

// The built-in jeep's rigid-body step and its small queries are World members
// (world/world.h): World::stepJeep, World::stopJeepMotion and World::isJeepTipped; its
// speed is jeepSpeed (sim/vehicles/jeep_speed.h). The helpers below are shared with the
// custom-vehicle physics or exposed for tests.

namespace korvale {

struct World;
struct Collider;
struct BoxContact;

// Physical constants of the jeep.
constexpr float jeepBaseMass = 420.0f;               // kg
constexpr float jeepWheelRadius = 0.58f;             // m, rolling
constexpr float jeepMaxForwardSpeed = 50.0f;         // m/s, driven and grounded
constexpr float jeepMaxReverseSpeed = 7.0f;          // m/s
constexpr double jeepMaxLinearSpeed = 100.0;         // m/s, whatever happens
constexpr double jeepMaxAngularSpeed = 12.0;         // rad/s
const Vec3 jeepCentreOfMass{0.0, 0.95, 0.0};         // jeep frame

// A box of the jeep's hull against world colliders, axis-aligned in the jeep frame.
struct HullBox {
    Vec3 centre;  // jeep frame, metres
    Vec3 half;    // half extents, metres
};

// The hull: chassis, floor, cowl and the two rear sides, then the installed engine,
// seats (cushion and back each), bonnet (where it is swung to) and roll bar.
std::vector<HullBox> jeepHullBoxes(const World& world);

// The earliest contact of the hull, turned to the jeep's current angles, placed at origin
// and moved along motion (metres) against the colliders: the smallest fraction, on a
// tie the deeper, on a full tie the first box's.
BoxContact jeepHullContact(const World& world, const std::vector<HullBox>& hull,
                           const std::vector<Collider>& colliders, const Vec3& origin, const Vec3& motion);

// A collider list arranged for the many hull tests of one step: each collider's reach
// along the world axes (unbounded where not finite) and the largest finite magnitude.
struct HullTestList {
    struct Reach {
        Vec3 low;   // metres, world axes
        Vec3 high;
    };
    std::vector<Reach> reaches;        // one per collider, in order
    double scale = 0.0;
    std::vector<uint32_t> byLowX;      // the colliders of finite reach, by low x
    std::vector<double> lowX;          // their low x, ascending
    double widthX = 0.0;               // their largest reach along x (metres)
    std::vector<uint32_t> unbounded;   // the others, ascending
    std::vector<uint32_t> near;        // scratch of the tests
    std::vector<Collider> passing;     // scratch of the tests
};

// Arranges the list for the colliders, replacing what it held (its storage is kept).
void prepareHullTests(const std::vector<Collider>& colliders, HullTestList& list);

// prepareHullTests for the colliders through this thread's keeper, which holds the list
// for as long as the colliders stay bit for bit the same.
HullTestList& keptHullTests(const std::vector<Collider>& colliders);

// jeepHullContact, answer for answer, against colliders with list prepared from them.
BoxContact jeepHullContact(const World& world, const std::vector<HullBox>& hull,
                           const std::vector<Collider>& colliders, HullTestList& list, const Vec3& origin,
                           const Vec3& motion);

// Angular acceleration (rad/s^2, world axes) turning a vehicle back towards its
// ground: zero with fewer than two grounded wheels, a steep or weak normal sum, or an
// up axis leaning more than 60 degrees off it. bodyAxis is the axis it turns about
// (the jeep passes its forward axis); supportFraction scales it (clamped to 0..1).
Vec3 uprightAssistTorque(int groundedWheels, float supportFraction, const Vec3& up, const Vec3& bodyAxis,
                         const Vec3& angularVelocity, const Vec3& normalSum);

// Unit ground normal at (x, z) from World::groundHeight 0.15 m either way.
Vec3 groundNormalAt(const World& world, double x, double z);

// The jeep's angular acceleration (world axes) under a torque (N m) at total mass kg,
// from its moments about the body's right, up and forward axes at its current angles.
Vec3 jeepAngularAcceleration(const World& world, float mass, const Vec3& torque);

// A contact impulse at a world point against the unit normal with the restitution;
// changes the jeep's two velocities and records the change as an impact of the jeep.
// Nothing when the point separates already.
void applyJeepContactImpulse(World& world, float mass, float restitution, const Vec3& point, const Vec3& normal);

}  // namespace korvale
