#pragma once

#include "world/vec.h"

namespace korvale {

// The images of the unit x, y and z vectors under a rotation (its columns).
struct RotationAxes {
    Vec3 x{1.0, 0.0, 0.0};
    Vec3 y{0.0, 1.0, 0.0};
    Vec3 z{0.0, 0.0, 1.0};
};

// Stored angles of a pose (radians).
struct PoseAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
};

// The axes of rotateYawPitchRoll for these angles.
RotationAxes rotationAxes(float yaw, float pitch, float roll);

// Angles whose rotation has these axes: roll = asin(x.y); yaw = atan2(-x.z, x.x) and
// pitch = atan2(-z.y, y.y), or, when |cos roll| (single precision) is at most 1e-5,
// yaw = atan2(z.x, z.z) and pitch 0.
PoseAngles anglesOfAxes(const RotationAxes& axes);

}  // namespace korvale
