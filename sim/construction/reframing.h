#pragma once

#include "world/vec.h"

namespace korvale {

struct Part;

// Radians of the rotation convention (R = Ry(yaw) Rz(roll) Rx(pitch)).
struct PoseAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    bool operator==(const PoseAngles&) const = default;
};

// The angles whose rotation turns the unit x, y and z axes into these three unit axes;
// at gimbal lock (|cos roll| at most 1e-5) pitch is 0 and the yaw carries the whole turn.
PoseAngles poseAnglesFromAxes(const Vec3& x, const Vec3& y, const Vec3& z);

// Turns a part's stored pose (position, attach point, orientation) about the bearing's
// axis through the bearing's stored position by the bearing's turn angle, so that the
// pose no longer depends on that bearing; used when the bearing is removed.
void bakeBearingTurn(const Part& bearing, Part& part);

}  // namespace korvale
