/*
 * Checks how poseCharacter turns a character state into 19 joint matrices, and how a driver's
 * controls then override the arms. The matrices map rest-pose points to posed ones, so an identity
 * matrix means a joint has not moved, and most checks transform a known rest point and compare
 * where it lands. The pose helper fills in a standing character at clock zero with no controls,
 * and each test varies one or two inputs from there. Poses that must be the same are compared byte
 * for byte.
 */
#include "render/models/character_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/mesh/mesh_math.h"
#include "render/models/driver_controls_pose.h"
#include "sim/characters/character_state.h"

namespace korvale {
namespace {

using detail::transformPoint;

// Copies the elements by name because raylib's Matrix does not store them in the order m0 to m15,
// so reading the struct as a flat array would pair them differently.
bool isIdentity(const Matrix& m, float tolerance = 1e-6f)
{
    const float values[16] = {m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7,
                              m.m8, m.m9, m.m10, m.m11, m.m12, m.m13, m.m14, m.m15};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(values[i] - identity[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

PosedSkeleton pose(const CharacterState& state, bool seated = false, int seatLegStyle = 0,
                   const DriverControlsPose* controls = nullptr, float clock = 0.0f, float airborne = 0.0f)
{
    PosedSkeleton skeleton;
    poseCharacter(skeleton, state, seated, seatLegStyle, controls, clock, airborne);
    return skeleton;
}

TEST(PoseCharacter, StandingStillBendsOnlyTheElbows)
{
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        CharacterState state;
        state.running = running;
        const PosedSkeleton skeleton = pose(state);
        // The elbow bend in radians depends on the running flag even at rest.
        const float bend = running ? 0.95f : 0.12f;
        for (int32_t joint = 0; joint < 19; ++joint) {
            // 6, 7, 8 and 10, 11, 12 are the elbow, wrist and hand of the two arms. The wrist and
            // hand move with the elbow, so their matrices differ from identity as well.
            const bool forearm = joint == 6 || joint == 7 || joint == 8 || joint == 10 || joint == 11 || joint == 12;
            EXPECT_EQ(isIdentity(skeleton.joints[joint]), !forearm) << joint;
        }
        for (const int32_t elbow : {6, 10}) {
            const Matrix& m = skeleton.joints[elbow];
            const Vector3 at = avatarJointRest(elbow);
            // The elbow is the pivot of its own rotation and must stay where it was.
            expectNear(transformPoint(m, at), at);
            // A point below the elbow swings forward (toward -z) by the bend.
            expectNear(transformPoint(m, {at.x, at.y - 1.0f, at.z}),
                       {at.x, at.y - std::cos(bend), at.z - std::sin(bend)});
            // The wrist and hand follow their forearm rigidly.
            for (const int32_t follower : {elbow + 1, elbow + 2}) {
                // The point lies off the elbow on all three axes, so an extra turn or shift in the
                // wrist or hand would show.
                const Vector3 p{at.x + 0.1f, at.y - 0.4f, at.z + 0.05f};
                expectNear(transformPoint(skeleton.joints[follower], p), transformPoint(m, p));
            }
        }
    }
}

TEST(PoseCharacter, UnknownPostureIsTheRestPoseAtClockZero)
{
    for (const int32_t posture : {7, -1, 100}) {
        SCOPED_TRACE(posture);
        CharacterState state;
        state.posture = static_cast<Posture>(posture);
        // Speed and stride phase are set so that any leg swing leaking into an unknown posture
        // would break the identity check. Even the small elbow bend of the standing pose must be
        // absent.
        state.groundSpeed = 3.0f;
        state.stridePhase = 1.0f;
        const PosedSkeleton still = pose(state);
        for (const Matrix& m : still.joints) {
            EXPECT_TRUE(isIdentity(m));
        }
        // The idle breathing still moves the chest later on.
        EXPECT_FALSE(isIdentity(pose(state, false, 0, nullptr, 1.0f).joints[2]));
    }
}

TEST(PoseCharacter, SeatedForcesTheVehicleSeatForm)
{
    CharacterState standing;
    CharacterState prone;
    prone.posture = Posture::Prone;
    const PosedSkeleton a = pose(standing, true);
    const PosedSkeleton b = pose(prone, true);
    // The seated flag wins over the posture in the state, so a prone character gives the same
    // bytes as a standing one.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(PosedSkeleton)), 0);
    // The pelvis drops by 0.39 m.
    expectNear(transformPoint(a.joints[0], {0.0f, 0.9f, 0.0f}), {0.0f, 0.51f, 0.0f});

    CharacterState sitting;
    sitting.posture = Posture::Sitting;
    const PosedSkeleton ground = pose(sitting, false);
    // Sitting on the ground lowers the pelvis by 0.72 m, from 0.9 to 0.18, against 0.39 m in a
    // vehicle seat.
    expectNear(transformPoint(ground.joints[0], {0.0f, 0.9f, 0.0f}), {0.0f, 0.18f, 0.0f});
    // The low-seat flag matters only in a vehicle seat.
    const PosedSkeleton groundLowFlag = pose(sitting, false, 1);
    const PosedSkeleton lowSeat = pose(standing, true, 1);
    EXPECT_EQ(std::memcmp(&ground, &groundLowFlag, sizeof(PosedSkeleton)), 0);
    EXPECT_NE(std::memcmp(&a, &lowSeat, sizeof(PosedSkeleton)), 0);
}

TEST(PoseCharacter, StrideSwingScalesWithSpeed)
{
    // The left thigh's knee point swings forward by the hip angle 0.42 * sin(phase) * o.
    struct Case { float speed; bool running; float share; };
    // The share is speed over 2.5 when walking, clamped to 0 and 1: 1.25 gives half the swing, 9.0
    // no more than 2.5 does, and -1.0 none. Running reaches its full, larger swing at 5.5.
    const Case cases[] = {{2.5f, false, 1.0f}, {1.25f, false, 0.5f}, {5.5f, true, 1.0f}, {9.0f, false, 1.0f},
                          {-1.0f, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CharacterState state;
        state.groundSpeed = c.speed;
        state.running = c.running;
        // A quarter turn of phase makes the sine 1, so the measured angle is the full amplitude.
        state.stridePhase = 3.14159265f / 2.0f;
        const PosedSkeleton skeleton = pose(state);
        const float angle = (c.running ? 0.74f : 0.42f) * c.share;
        // Hip and knee both go through the thigh's matrix, so their difference drops any shift of
        // the body and leaves only the rotation.
        const Vector3 hip = transformPoint(skeleton.joints[13], avatarJointRest(13));
        const Vector3 knee = transformPoint(skeleton.joints[13], avatarJointRest(14));
        const Vector3 thigh = detail::sub(knee, hip);
        // Measured from the rest thigh, which leans back by atan(0.012 / 0.405).
        EXPECT_NEAR(std::atan2(-thigh.z, -thigh.y) + std::atan2(0.012f, 0.405f), angle, 1e-4f);
    }
}

// A seated driver's controls with both grips at the given seat-frame points.
DriverControlsPose controlsAt(Vec3 left, Vec3 right)
{
    DriverControlsPose controls;
    controls.valid = true;
    // The test below repeats the y and z of this offset when it converts grip points to model
    // space, so the two must change together.
    controls.controlsOffset = {0.0, -0.06, -0.061};
    // The axis has unit length: 0.4592 squared plus 0.8884 squared is 1.
    controls.columnAxis = {0.0, 0.45915135426712644, 0.8883580549950925};
    controls.grips = {left, right};
    controls.gripDirections = {Vec3{-1.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}};
    return controls;
}

TEST(ApplyDriverHandPose, HandsReachTheRimOrStopJustShortOfStraight)
{
    const Vector3 restShoulder = avatarJointRest(9), restElbow = avatarJointRest(10), restWrist = avatarJointRest(11);
    // The bone lengths come from the rest joints, so the reach limit follows the avatar's
    // proportions and is not a fixed number.
    const float upper = detail::length(detail::sub(restElbow, restShoulder));
    const float lower = detail::length(detail::sub(restWrist, restElbow));
    CharacterState state;

    // Grips a comfortable 0.45 m ahead: the grip point lands on the target.
    const DriverControlsPose near = controlsAt({-0.2, 0.45, -0.45}, {0.2, 0.45, -0.45});
    const PosedSkeleton held = pose(state, true, 0, &near);
    const Vector3 pelvis = transformPoint(held.joints[0], {0.0f, 0.9f, 0.0f});
    // Takes seat-frame points to model space by subtraction. With the pelvis at (0, 0.51, 0) the
    // shift is (0, -0.57, -0.061), so the right grip at (0.2, 0.45, -0.45) is expected at (0.2,
    // 1.02, -0.389).
    const Vector3 shift{0.0f - pelvis.x, -0.06f - pelvis.y, -0.061f - pelvis.z};
    expectNear(transformPoint(held.joints[12], {0.317f, 0.782f, -0.002f}),
               detail::sub(Vector3{0.2f, 0.45f, -0.45f}, shift));
    expectNear(transformPoint(held.joints[8], {-0.317f, 0.782f, -0.002f}),
               detail::sub(Vector3{-0.2f, 0.45f, -0.45f}, shift));
    // The elbow stays on both bones: the upper arm and forearm keep their lengths.
    const Vector3 sh = transformPoint(held.joints[9], restShoulder);
    const Vector3 elbow = transformPoint(held.joints[9], restElbow);
    const Vector3 wrist = transformPoint(held.joints[11], restWrist);
    EXPECT_NEAR(detail::length(detail::sub(elbow, sh)), upper, 1e-5f);
    EXPECT_NEAR(detail::length(detail::sub(wrist, elbow)), lower, 1e-5f);
    // The forearm and the hand have separate matrices; both must place the wrist at the same point
    // or the arm would come apart there.
    expectNear(transformPoint(held.joints[10], restWrist), wrist);

    // A rim two metres ahead is out of reach: the wrist stops at L1 + L2 - 0.006.
    const DriverControlsPose far = controlsAt({-0.2, 0.4, -2.0}, {0.2, 0.4, -2.0});
    const PosedSkeleton reaching = pose(state, true, 0, &far);
    // The wrist joint is two past its shoulder in both arms: 7 for 5 and 11 for 9.
    for (const int32_t shoulder : {5, 9}) {
        const Vector3 s = transformPoint(reaching.joints[shoulder], avatarJointRest(shoulder));
        const Vector3 w = transformPoint(reaching.joints[shoulder + 2], avatarJointRest(shoulder + 2));
        EXPECT_NEAR(detail::length(detail::sub(w, s)), upper + lower - 0.006f, 1e-5f);
    }

    // Invalid controls, or standing, leave the vehicle-seat arms alone.
    DriverControlsPose invalid = far;
    // Only the flag changes; the grips stay two metres away, so arms that still followed them
    // would differ visibly from the plain seated pose.
    invalid.valid = false;
    const PosedSkeleton plain = pose(state, true);
    const PosedSkeleton ignored = pose(state, true, 0, &invalid);
    const PosedSkeleton standing = pose(state);
    const PosedSkeleton standingWithControls = pose(state, false, 0, &far);
    EXPECT_EQ(std::memcmp(&plain, &ignored, sizeof(PosedSkeleton)), 0);
    EXPECT_EQ(std::memcmp(&standing, &standingWithControls, sizeof(PosedSkeleton)), 0);
}

}  // namespace
}  // namespace korvale
