/*
 * Turns yaw, pitch and roll into the three rotated unit axes and back, by rotating each unit
 * vector and reading angles off the images.
 */
#include "sim/vehicles/pose_angles.h"

#include "world/rotation.h"

namespace korvale {

RotationAxes rotationAxes(float yaw, float pitch, float roll)
{
    return {rotateYawPitchRoll(yaw, pitch, roll, {1.0, 0.0, 0.0}), rotateYawPitchRoll(yaw, pitch, roll, {0.0, 1.0, 0.0}),
            rotateYawPitchRoll(yaw, pitch, roll, {0.0, 0.0, 1.0})};
}

PoseAngles anglesOfAxes(const RotationAxes& axes)
{
    return poseAnglesFromAxes(axes.x, axes.y, axes.z);
}

}  // namespace korvale
