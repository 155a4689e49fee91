#include "render/models/raider_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/avatar_rig.h"
#include "render/models/character_pose.h"
#include "sim/creatures/bandit.h"

namespace korvale {
namespace {

using detail::transformPoint;

Bandit raider(float speed, float phase = 1.1f, int32_t variant = 0)
{
    Bandit b;
    b.id = 6;
    b.speed = speed;
    b.gaitPhase = phase;
    b.outfitVariant = variant;
    return b;
}

Bandit corpse(float age, uint64_t id = 6, float speedAtDeath = 3.0f, float phase = 1.1f)
{
    Bandit b = raider(0.0f, phase);
    b.id = id;
    b.health = 0.0f;
    b.speedAtDeath = speedAtDeath;
    b.corpseAge = age;
    return b;
}

PosedSkeleton pose(const Bandit& b, float time = 0.4f)
{
    PosedSkeleton s;
    poseRaider(s, b, time);
    return s;
}

bool same(const PosedSkeleton& a, const PosedSkeleton& b) { return std::memcmp(&a, &b, sizeof(PosedSkeleton)) == 0; }

float largestDifference(const PosedSkeleton& a, const PosedSkeleton& b)
{
    float worst = 0.0f;
    for (std::size_t j = 0; j < avatarJointCount; ++j) {
        const float* x = &a.joints[j].m0;
        const float* y = &b.joints[j].m0;
        for (int k = 0; k < 16; ++k) {
            worst = std::fmax(worst, std::fabs(x[k] - y[k]));
        }
    }
    return worst;
}

// The joint's own rotation: the parent's skinning matrix undone leaves the rest-origin
// turn Translate(r) R Translate(-r), whose rotation part is R.
Matrix localTurn(const PosedSkeleton& s, int32_t joint)
{
    const int32_t parent = avatarJointParent(joint);
    const Matrix parentMatrix = parent < 0 ? MatrixIdentity() : s.joints[static_cast<std::size_t>(parent)];
    return MatrixMultiply(s.joints[static_cast<std::size_t>(joint)], MatrixInvert(parentMatrix));
}

// The x angle of a turn about x alone.
float xAngle(const Matrix& m) { return std::atan2(m.m6, m.m5); }

TEST(RaiderPose, StandingRaiderKeepsItsFixedOffsetsAndBreathes)
{
    const PosedSkeleton still = pose(raider(0.0f, 0.0f));
    // No stride at speed 0: the gait phase changes nothing.
    EXPECT_TRUE(same(still, pose(raider(0.0f, 2.7f))));
    EXPECT_NEAR(xAngle(localTurn(still, 6)), 0.37f, 1e-5f);
    EXPECT_NEAR(xAngle(localTurn(still, 10)), 0.37f, 1e-5f);
    // The thighs splay by 0.035 rad each way about z.
    EXPECT_NEAR(localTurn(still, 13).m1, std::sin(-0.035f), 1e-5f);
    EXPECT_NEAR(localTurn(still, 16).m1, std::sin(0.035f), 1e-5f);

    float low = 1.0f, high = -1.0f;
    for (int k = 0; k < 40; ++k) {
        const float time = 0.1f * static_cast<float>(k);
        const float chest = xAngle(localTurn(pose(raider(0.0f), time), 2));
        EXPECT_NEAR(chest, 0.009f * std::sin(1.8f * time), 1e-6f);
        low = std::fmin(low, chest);
        high = std::fmax(high, chest);
        // Another variant breathes out of step.
        EXPECT_NEAR(xAngle(localTurn(pose(raider(0.0f, 1.1f, 2), time), 2)), 0.009f * std::sin(1.8f * time + 2.0f),
                    1e-6f);
    }
    EXPECT_NEAR(low, -0.009f, 3e-4f);
    EXPECT_NEAR(high, 0.009f, 3e-4f);
}

TEST(RaiderPose, RunCycleReachesFullAmplitudeAt46)
{
    const PosedSkeleton full = pose(raider(4.6f));
    EXPECT_TRUE(same(full, pose(raider(9.0f))));
    EXPECT_FALSE(same(full, pose(raider(2.3f))));
    // Left thigh swing 0.66 sin(phase) at full speed.
    EXPECT_NEAR(xAngle(MatrixMultiply(MatrixRotateZ(0.035f), localTurn(full, 13))), 0.66f * std::sin(1.1f), 1e-5f);
}

TEST(RaiderPose, DeadRaiderCollapsesAndLiesStill)
{
    // At the moment of death it is still in its last running pose.
    Bandit running = raider(3.0f);
    EXPECT_TRUE(same(pose(corpse(0.0f)), pose(running)));
    EXPECT_FALSE(same(pose(corpse(0.6f)), pose(corpse(1.0f))));
    // Settled once the bounce ends, and unchanged after.
    const PosedSkeleton settled = pose(corpse(1.35f));
    EXPECT_TRUE(same(settled, pose(corpse(5.0f))));
    EXPECT_TRUE(same(settled, pose(corpse(300.0f))));
    // The final pose depends only on the side, not on how it ran.
    EXPECT_LT(largestDifference(settled, pose(corpse(5.0f, 6, 0.0f, 4.0f))), 1e-5f);
}

TEST(RaiderPose, TheSameRaiderAlwaysFallsToTheSameSide)
{
    for (const uint64_t id : {6ull, 7ull, 1000ull, 1001ull}) {
        SCOPED_TRACE(id);
        const PosedSkeleton lying = pose(corpse(2.0f, id));
        const Vector3 head = transformPoint(lying.joints[4], avatarJointRest(4));
        // An odd identity rolls the body about +z, toward the figure's left (-x); an
        // even one to its right.
        EXPECT_EQ(head.x < -0.1f, (id & 1u) != 0);
        EXPECT_EQ(head.x > 0.1f, (id & 1u) == 0);
        EXPECT_TRUE(same(lying, pose(corpse(2.0f, id + 2))));
        EXPECT_FALSE(same(lying, pose(corpse(2.0f, id + 1))));
    }
}

TEST(RaiderPose, IdleMacheteHangsFromTheRightHand)
{
    const PosedSkeleton still = pose(raider(0.0f));
    const HandWeaponPose machete = raiderMacheteRest(still);
    EXPECT_TRUE(machete.handsClosed);
    EXPECT_FALSE(machete.shellInHand);
    const Matrix identity = MatrixIdentity();
    EXPECT_EQ(std::memcmp(&machete.foreEnd, &identity, sizeof(Matrix)), 0);
    // The blade's origin sits at the fixed rest offset carried by the hand.
    const Vector3 origin{machete.weapon.m12, machete.weapon.m13, machete.weapon.m14};
    const Vector3 expected = transformPoint(still.joints[12], {0.26665708f, 0.5726009f, -0.12570369f});
    EXPECT_NEAR(origin.x, expected.x, 1e-6f);
    EXPECT_NEAR(origin.y, expected.y, 1e-6f);
    EXPECT_NEAR(origin.z, expected.z, 1e-6f);
    // Its x axis is the rest axis turned by the hand.
    PosedSkeleton rest;
    rest.joints.fill(MatrixIdentity());
    const HandWeaponPose atRest = raiderMacheteRest(rest);
    EXPECT_NEAR(atRest.weapon.m0, 0.98784876f, 1e-7f);
    EXPECT_NEAR(atRest.weapon.m6, -0.8671319f, 1e-7f);
    EXPECT_NEAR(atRest.weapon.m9, 0.8630897f, 1e-7f);
}

}  // namespace
}  // namespace korvale
