/*
 * Checks that poseCarriedLampArm bends an already posed skeleton so that the right hand holds a
 * lamp hung in front of the eyes. Each test first poses a standing character, then lets the
 * function rewrite the arm joints in place and return the lamp matrix and grip gap. Results are
 * read by pushing rest-pose points through the joint matrices, which shows where the shoulder,
 * wrist and grip ended up. Targets beyond the arm's reach must move the lamp with the hand, not
 * stretch the arm.
 */
#include "render/models/carried_lamp_arm.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/character_pose.h"
#include "sim/characters/character_state.h"

namespace korvale {
namespace {

using detail::length;
using detail::sub;
using detail::transformPoint;

// These points are in rest-pose coordinates and mean nothing until transformed by the joint that
// carries them: 4 for the eye, 9 for the shoulder, 11 for the wrist and 12 for the grip.
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};
constexpr Vector3 restShoulder{0.205f, 1.4f, 0.0f};
constexpr Vector3 restWrist{0.312f, 0.855f, 0.0f};
constexpr Vector3 restGrip{0.317f, 0.782f, -0.002f};

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vector3 lampPoint(const CarriedLampPose& pose) { return {pose.lamp.m12, pose.lamp.m13, pose.lamp.m14}; }

PosedSkeleton standing(Posture posture = Posture::Standing)
{
    CharacterState state;
    state.posture = posture;
    PosedSkeleton skeleton;
    poseCharacter(skeleton, state, false, 0, nullptr, 0.8f, 0.0f);
    return skeleton;
}

TEST(CarriedLampArm, LampHangsAheadOfTheEyesAndFollowsThePitchUpToOneRadian)
{
    PosedSkeleton skeleton = standing();
    const Vector3 eye = transformPoint(skeleton.joints[4], restEye);
    const CarriedLampPose ahead = poseCarriedLampArm(skeleton, 0.0f);
    // An eye at its rest point (0, 1.616, -0.094) would put the lamp at (0.27, 1.346, -0.574).
    expectNear(lampPoint(ahead), {eye.x + 0.27f, eye.y - 0.27f, eye.z - 0.48f});
    EXPECT_NEAR(ahead.gripGap, 0.0f, 1e-5f);
    // Identity rotation: only the translation carries the lamp point.
    EXPECT_EQ(ahead.lamp.m0, 1.0f);
    EXPECT_EQ(ahead.lamp.m5, 1.0f);
    EXPECT_EQ(ahead.lamp.m10, 1.0f);

    PosedSkeleton up1 = standing();
    PosedSkeleton up5 = standing();
    const CarriedLampPose one = poseCarriedLampArm(up1, 1.0f);
    const CarriedLampPose five = poseCarriedLampArm(up5, 5.0f);
    // Zero tolerance demands identical results, so a pitch of 5 must be clamped to exactly 1
    // before any trigonometry.
    expectNear(lampPoint(one), lampPoint(five), 0.0f);
    EXPECT_GT(lampPoint(one).y, lampPoint(ahead).y);
}

TEST(CarriedLampArm, HandStaysOnTheHandleWhereverTheTargetIs)
{
    // A positive distance is the exact shoulder-to-wrist length expected once the target is too
    // far (0.547814) or too near (0.055). The negative value marks a reachable target, where the
    // length only has to stay below the upper limit.
    struct Case { const char* name; Vector3 headShift; float distance; };
    const Case cases[] = {
        {"within reach", {0.0f, 0.0f, 0.0f}, -1.0f},
        {"far above", {0.0f, 0.9f, 0.0f}, 0.547814f},
        {"far ahead", {0.3f, 0.0f, -0.8f}, 0.547814f},
        // The wrist target lands on the shoulder itself.
        {"on the shoulder", {-0.06f, -0.157f, 0.501f}, 0.055f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosedSkeleton skeleton = standing();
        // The translation is the right-hand factor, so it applies after the head's own pose and
        // shifts the eye along model axes.
        skeleton.joints[4] = MatrixMultiply(skeleton.joints[4], MatrixTranslate(c.headShift.x, c.headShift.y,
                                                                                c.headShift.z));
        // The call below overwrites the arm joints, so the untouched pose is copied first to
        // supply the original shoulder and the reference for the other joints.
        const PosedSkeleton before = skeleton;
        const CarriedLampPose pose = poseCarriedLampArm(skeleton, 0.0f);
        const Vector3 shoulder = transformPoint(before.joints[9], restShoulder);
        const Vector3 wrist = transformPoint(skeleton.joints[11], restWrist);
        if (c.distance > 0.0f) {
            EXPECT_NEAR(length(sub(wrist, shoulder)), c.distance, 1e-4f);
        } else {
            EXPECT_LT(length(sub(wrist, shoulder)), 0.547814f);
        }
        // The lamp hangs 0.213 m below the grip of the hand, whatever was corrected.
        const Vector3 grip = transformPoint(skeleton.joints[12], restGrip);
        expectNear(sub(grip, lampPoint(pose)), {0.0f, 0.213f, 0.0f}, 1e-4f);
        EXPECT_NEAR(pose.gripGap, 0.0f, 1e-5f);
        // The upper arm still starts at the shoulder and the forearm meets the hand.
        expectNear(transformPoint(skeleton.joints[9], restShoulder), shoulder, 1e-4f);
        expectNear(transformPoint(skeleton.joints[10], restWrist), wrist, 1e-4f);
        // The list is the 19 joints without 9 to 12, the arm being posed. They must compare
        // exactly equal, float by float.
        for (int j : {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18}) {
            for (int k = 0; k < 16; ++k) {
                ASSERT_EQ(reinterpret_cast<const float*>(&skeleton.joints[j])[k],
                          reinterpret_cast<const float*>(&before.joints[j])[k])
                    << "joint " << j;
            }
        }
    }
}

}  // namespace
}  // namespace korvale
