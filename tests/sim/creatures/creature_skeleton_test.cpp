/*
 * Checks how a wildlife animal's state, speed and timers become a pose, how that pose becomes
 * joint frames, and how the animal is turned into collision volumes placed in the world. Expected
 * values are worked out by hand from the rest measurements, so a change to the rest skeleton has
 * to be repeated here. Joint frames are in unscaled body units around the animal's own origin,
 * while the volumes are scaled by 0.72 and moved to its position.
 */
#include "sim/creatures/creature_skeleton.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

// Position, heading and gait phase keep their defaults unless a test overwrites them, so the body
// faces -z.
WildlifeAnimal coyote(int32_t state, float speed)
{
    WildlifeAnimal animal;
    animal.id = 1;
    animal.kind = coyoteKind;
    animal.state = state;
    animal.speed = speed;
    animal.stateTimer = 1.0f;
    return animal;
}

TEST(CreaturePose, GaitBlendsBySpeed)
{
    struct Case {
        const char* name;
        float speed;
        std::array<double, 4> fractions;
    };
    // Each fraction is a leg's offset within the stride, with legs 0 and 1 at the front. The walk
    // spreads the four legs a quarter stride apart; the trot pairs leg 0 with leg 3 and leg 1 with
    // leg 2, half a stride from each other.
    const Case cases[] = {
        {"walk", 1.0f, {0.0, 0.5, 0.75, 0.25}},
        {"trot", 1.8f, {0.0, 0.5, 0.5, 0.0}},
        {"gallop", 4.0f, {0.0, 0.08, 0.48, 0.56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreaturePose pose;
        applyCreatureStatePose(pose, coyote(5, c.speed));
        for (int leg = 0; leg < 4; ++leg) {
            EXPECT_NEAR(pose.legFractions[leg], c.fractions[leg], 1e-12) << leg;
        }
        EXPECT_LT(pose.bodyOffset.y, 0.0);  // a moving body sinks into its stride
    }
}

TEST(CreaturePose, StandingStillIsTheRestPose)
{
    for (int32_t kind : {0, 1}) {
        WildlifeAnimal animal = coyote(0, 0.0f);
        animal.kind = kind;
        // A phase in mid-stride must leave no trace in the pose when the speed is zero.
        animal.gaitPhase = 1.3f;
        CreaturePose pose;
        applyCreatureStatePose(pose, animal);
        EXPECT_EQ(pose.bodyOffset.y, 0.0);
        EXPECT_EQ(pose.headPitch, -0.11);
        for (int leg = 0; leg < 4; ++leg) {
            EXPECT_NEAR(pose.hipAngles[leg], 0.0, 1e-9) << leg;
            EXPECT_NEAR(pose.kneeAngles[leg], 0.0, 1e-9) << leg;
        }
    }
}

TEST(CreaturePose, OutOfReachFootKeepsABentKnee)
{
    // A target 2 m under the front right hip: the leg reaches R + S - 0.0001 toward it.
    const detail::CreatureLegRest rest = detail::creatureLegRest(0);
    const double thigh = length(rest.knee);
    const double shin = length(rest.foot);
    double hip = 0.0;
    double knee = 0.0;
    detail::solveCreatureLeg(0, Vec3{0.108, -1.4, rest.hip.z}, Vec3{}, 0.0, hip, knee);
    const double reach = thigh + shin - 0.0001;
    // Law of cosines for the angle at the hip between the thigh and the line to the foot. Stopping
    // 0.0001 short of full length keeps this angle small but above zero.
    const double bend = std::acos((thigh * thigh + reach * reach - shin * shin) / (2.0 * thigh * reach));
    // The solved hip angle is relative to the rest pose, so the rest thigh's own lean from
    // straight down is added to get its absolute direction.
    const double thighAngle = hip + std::atan2(-rest.knee.z, -rest.knee.y);
    EXPECT_GT(bend, 0.0);
    EXPECT_NEAR(thighAngle, -bend, 1e-12);  // straight down, bent forward for a front leg
}

TEST(CreaturePose, DeadCoyoteFallsFromItsLastMotion)
{
    WildlifeAnimal living = coyote(5, 1.2f);
    living.stateTimer = 4.0f;
    living.gaitPhase = 2.0f;
    CreaturePose before;
    applyCreatureStatePose(before, living);

    WildlifeAnimal dead = living;
    dead.state = 13;
    dead.speed = 0.0f;
    dead.stateTimer = 0.0f;
    dead.health = 0.0f;
    dead.stateAtDeath = 5;
    dead.speedAtDeath = 1.2f;
    dead.stateTimerAtDeath = 4.0f;
    CreaturePose fallen;
    applyCreatureStatePose(fallen, dead);
    // The live speed and timer are already zero here, so the poses can match only if the values
    // saved at death are used. The gait phase is carried over by the copy.
    EXPECT_TRUE(fallen == before);

    // The fall is complete by 0.6 s, and a corpse five minutes old must lie exactly the same. The
    // pose object is reused, so offsets must not add up between calls.
    for (float age : {0.6f, 300.0f}) {
        dead.corpseAge = age;
        applyCreatureStatePose(fallen, dead);
        EXPECT_EQ(fallen.bodyRoll, 1.35);
        EXPECT_EQ(fallen.hipAngles, (std::array<double, 4>{-0.6, -0.6, 0.55, 0.55}));
        EXPECT_EQ(fallen.kneeAngles, (std::array<double, 4>{1.1, 1.1, -0.75, -0.75}));
        EXPECT_EQ(fallen.legFractions, before.legFractions);
        EXPECT_EQ(fallen.headOffset, Vec3{});
    }
}

TEST(CreatureSkeleton, JointsFollowTheRestSkeleton)
{
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, coyote(0, 0.0f));
    expectNear(frames[0].origin, Vec3{}, 1e-12);
    expectNear(frames[1].origin, Vec3{0.0, 0.79, -0.49}, 1e-12);
    expectNear(frames[4].origin, Vec3{0.0, 0.6, 0.43}, 1e-12);
    // At rest the knees sit where the rest table puts them.
    expectNear(frames[6].origin, Vec3{0.108, 0.345, -0.241}, 1e-9);
    expectNear(frames[12].origin, Vec3{-0.108, 0.355, 0.198}, 1e-9);
    // The head pitches its nose (-z) down by 0.11 rad at rest.
    EXPECT_NEAR(frames[1].zAxis.y, std::sin(0.11), 1e-12);
}

TEST(PosedCreatureMesh, CoyotesHaveTenVolumesInOrder)
{
    WildlifeAnimal rabbit = coyote(0, 0.0f);
    rabbit.kind = 0;
    EXPECT_TRUE(posedCreatureMesh(rabbit).empty());

    WildlifeAnimal animal = coyote(0, 0.0f);
    animal.position = {100.0, 5.0, -20.0};
    const std::vector<Collider> volumes = posedCreatureMesh(animal);
    ASSERT_EQ(volumes.size(), 10u);
    // The owner id carries the body region: one for the trunk, one for the head, then one per leg,
    // shared by its thigh and shin.
    const int32_t regions[] = {0, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i].ownerId, regions[i]) << i;
        EXPECT_EQ(volumes[i].partId, 0) << i;
    }
    expectNear(volumes[0].box.centre, Vec3{100.0, 5.0 + 0.635 * 0.72, -20.0 - 0.03 * 0.72}, 1e-12);
    expectNear(volumes[0].box.halfExtents, Vec3{0.18 * 0.72, 0.215 * 0.72, 0.47 * 0.72}, 1e-12);
    // Front thigh: from hip to knee, radius 0.0432, 0.35 r past each end.
    const double thigh = std::hypot(0.265, 0.024) * 0.72;
    expectNear(volumes[2].box.centre, Vec3{100.0 + 0.108 * 0.72, 5.0 + 0.72 * (0.61 + 0.345) / 2.0,
                                           -20.0 + 0.72 * (-0.265 - 0.241) / 2.0}, 1e-9);
    // The scaled thigh is about 0.1916 m long, so half of it plus 0.35 x 0.0432 gives a half
    // height of about 0.111 m.
    expectNear(volumes[2].box.halfExtents, Vec3{0.0432, thigh / 2.0 + 0.35 * 0.0432, 0.0432}, 1e-9);
    expectNear(volumes[3].box.halfExtents, Vec3{0.0288, std::hypot(0.309, 0.076) * 0.72 / 2.0 + 0.01008, 0.0288},
               1e-9);

    // A quarter turn carries the head from -z of the body to -x.
    animal.heading = static_cast<float>(std::acos(0.0));
    const std::vector<Collider> turned = posedCreatureMesh(animal);
    EXPECT_LT(turned[1].box.centre.x, 100.0 - 0.4);
    // The heading is a float, so the quarter turn is not exact and the tolerance is looser than
    // above.
    EXPECT_NEAR(turned[1].box.centre.z, -20.0, 1e-6);
}

}  // namespace
}  // namespace korvale
