#pragma once

#include "sim/construction/reframing.h"
#include "world/vec.h"

namespace korvale {

// The images of the unit x, y and z vectors under a rotation (its columns).
struct RotationAxes {
    Vec3 x{1.0, 0.0, 0.0};
    Vec3 y{0.0, 1.0, 0.0};
    Vec3 z{0.0, 0.0, 1.0};
};

// The axes of rotateYawPitchRoll for these angles.
RotationAxes rotationAxes(float yaw, float pitch, float roll);

// Angles whose rotation has these axes (poseAnglesFromAxes of its columns).
PoseAngles anglesOfAxes(const RotationAxes& axes);

}  // namespace korvale
