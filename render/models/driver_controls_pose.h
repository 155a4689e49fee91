#pragma once
// Where a seated driver's steering wheel sits, how far it is turned and where the
// hands hold its rim. Pure queries on the World; the avatar, the camera, part drawing
// and aim picking all read the same answer.

#include <array>
#include <cstdint>

#include "world/vec.h"

namespace korvale {

struct Part;
struct World;

// The full wheel turn at full steering either way, radians (110 degrees).
constexpr float maxSteeringWheelAngle = 1.9198622f;

// The wheel mount of one steering-assembly part, in the part's own frame.
struct SteeringColumnPose {
    bool valid = false;                 // the part is a steering assembly
    Vec3 hubOffset;                     // wheel centre, metres
    std::array<Vec3, 3> basis{};        // rows: the wheel's x, y and column axes, scaled with the part
    float rimRadius = 0.158f;           // metres: 0.231, or 0.158 for the compact layout
    float wheelAngle = 0.0f;            // radians, within +-maxSteeringWheelAngle
    bool operator==(const SteeringColumnPose&) const = default;
};

// A seated driver's controls, in the seat frame: components along the seat's world
// axes, points after subtracting the seat's world position. All zero when invalid.
struct DriverControlsPose {
    bool valid = false;                 // a driver seat with working steering was found
    int32_t steeringPartId = 0;         // 0 for the built-in jeep
    float wheelAngle = 0.0f;            // radians, within +-maxSteeringWheelAngle
    Vec3 controlsOffset;                // seated body and controls (bench place and seat kind), metres
    Vec3 columnAxis;                    // unit normal of the wheel's plane
    std::array<Vec3, 2> grips{};        // hand points on the rim: 0 left hand, 1 right hand
    std::array<Vec3, 2> gripDirections{};  // unit directions from the hub to each grip
    bool operator==(const DriverControlsPose&) const = default;
};

// Invalid for any part but a steering assembly. The angle averages the linked,
// working steering bearings of the same vehicle; 0 without one.
SteeringColumnPose steeringColumnPose(const World& world, const Part& part);

// Assembly 0 with part 0 is the built-in jeep's driver seat; otherwise a seat part of
// a build, slot choosing the bench place. The all-zero pose when anything is missing.
DriverControlsPose computeDriverControlsPose(const World& world, int32_t assemblyId, int32_t seatPartId,
                                             int32_t slot);

}  // namespace korvale
