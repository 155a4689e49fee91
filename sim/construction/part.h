#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/parking_brake.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/finish.h"
#include "world/vec.h"

namespace korvale {

struct World;

// World limits of the part and build lists.
constexpr std::size_t maxParts = 2048;
constexpr std::size_t maxAssemblies = 2048;

// Ids of parts and builds are 1..maxRecordId; an id counter may reach maxRecordId + 1
// (nothing more can then be created) but never goes back.
constexpr int32_t maxRecordId = 999'999'999;

// Bounds of a stored part's explicit extents; all three zero means the kind's default.
// The lower bound is 0.01 in single precision: sizes come from float measurements and
// the flat metal sheet's own default thickness is 0.01f, just below the double 0.01.
constexpr double minPartExtent = static_cast<double>(0.01f);
constexpr double maxPartExtent = 16.0;
// A jeep-mounted part lies within this many metres of the jeep origin on every axis.
constexpr double jeepMountReach = 20.0;
// Stored pose angles stay within this many radians either way.
constexpr double maxStoredAngle = 100000.0;

// One building or vehicle part. The pose is in its parent frame: its build's
// (assemblyId > 0), else the built-in jeep's (onJeep), else the world.
// The save's part line carries the fields from id to tubeCondition in this order.
struct Part {
    int32_t id = 0;                  // 1..maxRecordId; 0 or negative only in proxies
    int32_t kind = 0;                // PartKind 0..98
    Vec3 position;                   // centre of the part's box in the parent frame, metres
    float yaw = 0.0f;                // radians
    bool onJeep = false;             // mounted on the built-in jeep; only when assemblyId is 0
    float pitch = 0.0f;              // radians
    float roll = 0.0f;               // radians
    Vec3 size;                       // full extents, metres; all 0 = the kind's default, else each 0.01..16
    int32_t assemblyId = 0;          // owning build; 0 = none
    int32_t parentPartId = 0;        // the part it was attached to; 0 = none
    Vec3 attachPoint;                // contact with the parent, in the parent frame; zero without parent
    uint32_t flags = 0;              // state bits by kind (partFlagsAllowed); radar screen: radio channel
    float condition = 100.0f;        // wear 0..100; exactly 100 for kinds whose items carry no wear
    float turnAngle = 0.0f;          // bearing's rotating-face turn, radians in [-pi, pi]; 0 = unturned
    float spinAngle = 0.0f;          // rolling angle of a wheel, axle or shaft, radians in [-pi, pi]
    float steerRatio = 0.6f;         // steering bearing's turn in radians at full steering input
    bool steerReversed = false;      // negates the steering reading turnAngle / steerRatio
    std::array<float, 2> axleWheelCondition{100.0f, 100.0f};  // trailer axle's two wheels, 0..100
    int32_t bearingMode = 1;         // 0 free, 1 steering, 2 powered
    bool onRotatingFace = true;      // hangs from a bearing parent's rotating face (turns with it)
    float bearingSpeed = 0.0f;       // rad/s of the rotating face; reset to 0 when the mode changes
    float bearingMaxSpeed = 12.0f;   // powered bearing's target speed at full drive, rad/s
    float bearingMaxTorque = 120.0f; // powered bearing's torque limit, N m
    bool bearingReversed = false;    // powered bearing turns the other way
    std::array<float, 4> tubeCondition{-1.0f, -1.0f, -1.0f, -1.0f};  // troffer tube slots 0..100; -1 = empty
    Finish finish;                   // paint; the default finish for kinds whose items carry none
    int32_t loadedShells = 0;        // shells in a placed pump shotgun, 0..5; 0 for other kinds
    FluidMixture contents;           // liquid the part holds
    int32_t workstationStorageA = 0; // storage linked to a workstation part (kinds 7..10); 0 = none
    int32_t workstationStorageB = 0; // second linked storage; 0 = none
    float batteryCharge = 100.0f;    // percent 0..100; exactly 100 except on the battery kinds 71, 72
    float openAnimation = -1.0f;     // swing 0..1 of a moving hinged part; -1 = the open bit alone decides
    bool operator==(const Part&) const = default;

    // Hinges (sim/vehicles/hinged_parts.h). The open bit is flags bit 1 for the bus
    // bonnet and bit 0 for every other kind.
    bool isOpen() const;
    // openAnimation (at most 1) while it is 0 or more, else 1 or 0 from the open bit.
    float openFraction() const;
    // Turns the part by angle (radians) about its own x axis, or its y axis when
    // verticalAxis, through the hinge point (its own frame); the hinge keeps its place.
    void rotateAboutHinge(bool verticalAxis, float angle, const Vec3& hinge);
    // Snaps a hinged part fully open or closed, at rest; false when nothing changed or
    // the kind has no hinge.
    bool setOpen(bool open);
    // Starts a swing toward open or closed from the current opening (sim/mechanics/
    // hinge_animation.h); false, nothing changed, for a kind without a hinge or when the
    // open bit already says so.
    bool setOpenAnimated(bool open);
};

// A group of joined parts moved as one (a "build"); every vehicle but the built-in
// jeep is one. The save's assembly line carries the fields from id to settled in order.
struct Assembly {
    int32_t id = 0;                  // 1..maxRecordId
    Vec3 position;                   // origin of the build's frame, world metres
    float yaw = 0.0f;                // radians
    float pitch = 0.0f;              // radians
    float roll = 0.0f;               // radians
    bool hitched = false;            // coupled as a trailer; the towing fields are then valid
    float towedWheelAngle = 0.0f;    // rolling angle of the reference wheel, radians
    Vec3 velocity;                   // m/s, world axes
    Vec3 angularVelocity;            // rad/s, world axes
    float speed = 0.0f;              // signed speed along the build's forward (-z) direction, m/s
    uint32_t groundedWheels = 0;     // wheels that carried load in the last physics step
    bool simulated = false;          // moved by the vehicle physics; velocity is then authoritative
    bool settled = false;            // the body touched ground or a collider in the last substep
    int32_t towParentId = 0;         // towing build while hitched; 0 = the built-in jeep
    int32_t couplerPartId = 0;       // this build's coupler part used by the hitch
    int32_t hitchBallPartId = 0;     // the hitch-ball part it is coupled to
    bool falling = false;            // a loose build falling under gravity until it rests
    VehicleControls controls;        // control and engine record
    ParkingBrake parkingBrake;       // released, 0 changes in a new build
    bool brakeLamp = false;          // brake lamp lit this tick
    bool reverseLamp = false;        // reverse lamp lit this tick
    bool operator==(const Assembly&) const = default;
};

// Stored extents: all three exactly zero, or each finite within minPartExtent..maxPartExtent.
bool isValidPartSize(const Vec3& size);

// The state bits a saved part of the kind may hold: bit 0 (on or open) for the lights,
// hinged parts, the camp cot and the roadster floor; bits 0 and 1 for the trailer axle
// and the bus bonnet; a channel 0..99 for the radar screen; nothing for the others.
bool partFlagsAllowed(int32_t kind, uint32_t flags);

// Appends a new build with its frame origin at position and every other field at its
// default; id receives its id. False with "Assembly limit reached.", World unchanged,
// when the list is full or nextAssemblyId lies outside 1..maxRecordId.
bool createAssembly(World& world, int32_t& id, std::string& message, const Vec3& position);

// Erases every build record with that id, keeping the order of the others; the caller
// has made sure nothing belongs to it any more (sim/construction/part_removal.cpp).
void eraseAssembly(World& world, int32_t assemblyId);

}  // namespace korvale
