#pragma once

#include <cstdint>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/vehicles/height_function.h"
#include "world/vec.h"

namespace korvale {

struct Assembly;
struct ItemRecord;
struct Storage;
struct World;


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

// A body corner of a build, in the build's frame.
struct ContactPoint {
    int32_t ownerId = 0;  // the part's id; minus the storage id for a storage's corners
    Vec3 point;           // metres
    bool operator==(const ContactPoint&) const = default;
};

// An engine of the build whose drive reaches one of its wheels.
struct DrivenEngine {
    int32_t kind = 0;     // engine part kind: 13, 40, 80 or 93
    float health = 0.0f;  // condition / 100, 0..1
    bool operator==(const DrivenEngine&) const = default;
};

// A build read as a vehicle, in the build's frame. Rebuilt from the World whenever it
// is needed; nothing is cached. The light form (HUD, summary) fills only the wheels,
// the masses and the driven count; the full form (physics) everything.
struct DrivetrainModel {
    std::vector<DrivetrainWheel> wheels;  // part-list order; an axle's side 0 before side 1
    std::vector<ContactPoint> contactPoints;  // full only: 8 corners per body box, wheels excluded
    std::vector<Collider> bodyColliders;      // full only: part id 0, owner -1
    std::vector<DrivenEngine> engines;        // full only: intact engines reaching a wheel, part order
    Vec3 centreOfMass;                        // full only; zero otherwise
    Vec3 inertia{1.0, 1.0, 1.0};              // kg m^2 about the build's x, y, z; full only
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

// Item mass of a record as the drivetrain weighs it: kind weight x count x measured
// volume ratio, plus the liquid it holds; kg.
float drivetrainItemMass(const ItemRecord& item);

// h(x, z): the height function with the World's seed when given, else World::groundHeight.
float groundHeightWith(const World& world, HeightFunction height, double x, double z);

// Unit ground normal at (x, z) from heights 0.15 m either way; zero when degenerate.
Vec3 groundNormalWithHeight(const World& world, HeightFunction height, double x, double z);

// Angular acceleration (rad/s^2, world axes) of the build under a torque (N m, world
// axes), from the full model's moments about the build's own axes.
Vec3 buildAngularAcceleration(const Assembly& build, const DrivetrainModel& model, const Vec3& torque);

}  // namespace korvale
