#include "sim/vehicles/pose_angles.h"

#include <algorithm>
#include <cmath>

#include "world/rotation.h"

namespace korvale {

RotationAxes rotationAxes(float yaw, float pitch, float roll)
{
    return {rotateYawPitchRoll(yaw, pitch, roll, {1.0, 0.0, 0.0}), rotateYawPitchRoll(yaw, pitch, roll, {0.0, 1.0, 0.0}),
            rotateYawPitchRoll(yaw, pitch, roll, {0.0, 0.0, 1.0})};
}

PoseAngles anglesOfAxes(const RotationAxes& axes)
{
    PoseAngles angles;
    angles.roll = static_cast<float>(std::asin(std::clamp(axes.x.y, -1.0, 1.0)));
    if (std::fabs(std::cos(angles.roll)) > 1e-5f) {
        angles.yaw = static_cast<float>(std::atan2(-axes.x.z, axes.x.x));
        angles.pitch = static_cast<float>(std::atan2(-axes.z.y, axes.y.y));
    } else {
        angles.yaw = static_cast<float>(std::atan2(axes.z.x, axes.z.z));
        angles.pitch = 0.0f;
    }
    return angles;
}

}  // namespace korvale
