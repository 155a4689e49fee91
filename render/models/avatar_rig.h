#pragma once
// The 19-joint human rig shared by the avatar meshes, the character pose, the eye
// points and the contact points. Frame: the rest pose, metres, feet at y = 0, up +y,
// facing -z, the figure's left on -x.

#include <cstddef>
#include <cstdint>

#include "gfx/types.h"

namespace korvale {

// Every parent comes before its children, so one pass in this order poses the rig.
enum class AvatarJoint : int32_t {
    Pelvis = 0,
    Spine = 1,
    Chest = 2,
    Neck = 3,
    Head = 4,
    LeftUpperArm = 5,
    LeftForearm = 6,
    LeftWrist = 7,
    LeftHand = 8,
    RightUpperArm = 9,
    RightForearm = 10,
    RightWrist = 11,
    RightHand = 12,
    LeftThigh = 13,
    LeftShin = 14,
    LeftFoot = 15,
    RightThigh = 16,
    RightShin = 17,
    RightFoot = 18,
};

constexpr std::size_t avatarJointCount = 19;

constexpr int32_t jointIndex(AvatarJoint joint) { return static_cast<int32_t>(joint); }

// The joint's parent; -1 for the pelvis. index is 0..18.
int32_t avatarJointParent(int32_t index);

// The joint's origin in the rest pose; index is 0..18.
Vector3 avatarJointRest(int32_t index);

}  // namespace korvale
