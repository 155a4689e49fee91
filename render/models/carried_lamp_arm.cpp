#include "render/models/carried_lamp_arm.h"

#include <algorithm>
#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/bone_segment_matrix.h"
#include "render/models/character_pose.h"

namespace korvale {
namespace {

using detail::add;
using detail::dot;
using detail::length;
using detail::scale;
using detail::sub;
using detail::transformPoint;

// Rest points of the right arm and the fist's grip.
constexpr Vector3 restShoulder{0.205f, 1.4f, 0.0f};
constexpr Vector3 restElbow{0.283f, 1.105f, 0.0f};
constexpr Vector3 restWrist{0.312f, 0.855f, 0.0f};
constexpr Vector3 restGrip{0.317f, 0.782f, -0.002f};
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};

// Upper arm squared and the difference of the two bones' squares.
constexpr float upperArmSquared = 0.093108974f;
constexpr float bonesSquaredDifference = 0.029767977f;
// Short of full extension (0.55682), so the elbow always keeps a bend.
constexpr float longestReach = 0.547814f;
constexpr float shortestReach = 0.055f;
// The lamp's handle above the lamp point.
constexpr float handleHeight = 0.213f;

// The quarter turn about x: (x, y, z) goes to (x, -z, y).
Vector3 quarterTurnX(Vector3 v) { return {v.x, -v.z, v.y}; }

}  // namespace

CarriedLampPose poseCarriedLampArm(PosedSkeleton& skeleton, float pitch)
{
    const float p = std::clamp(pitch, -1.0f, 1.0f);
    const Vector3 eye = transformPoint(skeleton.joints[4], restEye);
    Vector3 lamp = add(eye, Vector3{0.27f, 0.48f * std::sin(p) - 0.27f * std::cos(p),
                                    -0.48f * std::cos(p) - 0.27f * std::sin(p)});

    // Fingers forward, the grip straight above the lamp point.
    Matrix hand = MatrixIdentity();
    hand.m5 = 0.0f;
    hand.m6 = 1.0f;
    hand.m9 = -1.0f;
    hand.m10 = 0.0f;
    const Vector3 handOrigin = sub(add(lamp, Vector3{0.0f, handleHeight, 0.0f}), quarterTurnX(restGrip));
    hand.m12 = handOrigin.x;
    hand.m13 = handOrigin.y;
    hand.m14 = handOrigin.z;

    Vector3 wrist = transformPoint(hand, restWrist);
    const Vector3 shoulder = transformPoint(skeleton.joints[9], restShoulder);
    const Vector3 d = sub(wrist, shoulder);
    const float n = length(d);
    const Vector3 u = n > 0.0001f ? scale(d, 1.0f / n) : Vector3{0.0f, -1.0f, 0.0f};
    const float reach = std::clamp(n, shortestReach, longestReach);
    const Vector3 correction = scale(u, reach - n);
    wrist = add(wrist, correction);
    hand.m12 += correction.x;
    hand.m13 += correction.y;
    hand.m14 += correction.z;
    lamp = add(lamp, correction);

    // The elbow drops down, out to the right and forward of the shoulder-wrist line.
    const float a = (reach * reach + bonesSquaredDifference) / (2.0f * reach);
    const float h = std::sqrt(std::max(0.0f, upperArmSquared - a * a));
    Vector3 bend = sub(Vector3{0.35f, -1.0f, -0.45f}, scale(u, dot(Vector3{0.35f, -1.0f, -0.45f}, u)));
    const float bendLength = length(bend);
    if (bendLength > 0.0f) {
        bend = scale(bend, 1.0f / bendLength);
    }
    const Vector3 elbow = add(add(shoulder, scale(u, a)), scale(bend, h));

    skeleton.joints[9] = boneSegmentMatrix(restShoulder, restElbow, shoulder, elbow);
    skeleton.joints[10] = boneSegmentMatrix(restElbow, restWrist, elbow, wrist);
    skeleton.joints[11] = hand;
    skeleton.joints[12] = hand;

    CarriedLampPose pose;
    pose.lamp = MatrixTranslate(lamp.x, lamp.y, lamp.z);
    const Vector3 handle = add(lamp, Vector3{0.0f, handleHeight, 0.0f});
    pose.gripGap = length(sub(transformPoint(hand, restGrip), handle));
    return pose;
}

}  // namespace korvale
