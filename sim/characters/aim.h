#pragma once

#include "world/vec.h"

namespace korvale {

struct World;

// The acting player's look frame from playerYaw and playerPitch: unit, mutually
// perpendicular; at yaw 0 and pitch 0 forward is -z, right +x and up +y.
struct AimBasis {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    bool operator==(const AimBasis&) const = default;
};

AimBasis aimBasis(const World& world);

// The acting player's eye, where every swing and shot starts: 1.611 m up and 0.094 m
// ahead of the feet, or 0.938 m up and 0.306 m ahead when crouching.
Vec3 characterHeadPoint(const World& world);

// The end of the acting player's shotgun barrel: shouldered while aiming, else at the hip.
Vec3 shotgunMuzzlePoint(const World& world);

// The acting player's hand, for melee reach against animals: ahead, right and below
// the eye, turned by the yaw only.
Vec3 characterHandPoint(const World& world);

}  // namespace korvale
