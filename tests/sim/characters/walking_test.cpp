/*
 * Checks how a player on foot moves through stepWalking, and how updateStride turns the distance
 * walked into ground speed, a running flag and a stride phase. The tests start from small prepared
 * Worlds, change a few fields, run one or more steps and compare the result with numbers worked
 * out by hand from 11 m/s² of gravity, a 4.8 m/s jump and the speed of each posture. Expected
 * positions beside walls and ledges rest on a body half width of 0.28 m and a gap of 1.5 mm. Steps
 * build on the vertical speed and platform link left by earlier ones, so the order of calls within
 * a test matters.
 */
#include "sim/characters/walking.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sim/characters/player_input.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// The values go in unclamped, so a test can pass 4.0 or NaN and leave the limiting to stepWalking.
PlayerInput moving(float forward, float right, bool run = false)
{
    PlayerInput input;
    input.forward = forward;
    input.right = right;
    input.run = run;
    return input;
}

PlayerInput jumping()
{
    PlayerInput input;
    input.jump = true;
    return input;
}

// Distance in plan: y is left out, so a change of ground height during a walk does not count as
// walked distance.
double horizontal(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

double groundUnder(const World& world)
{
    return world.groundHeight(world.playerPosition.x, world.playerPosition.z);
}

// Rest must be exact: the comparisons are for equality, so even a tiny drift from repeated gravity
// and landing would fail within the ten steps.
TEST(StepWalking, StandsStillOnFlatGround)
{
    World world = standingOnOpenGround();
    const World before = world;
    for (int i = 0; i < 10; ++i) {
        world.stepWalking(PlayerInput{}, 0.1f);
        EXPECT_EQ(world.verticalSpeed, 0.0f);
        EXPECT_EQ(world.playerPosition, before.playerPosition);
    }
    EXPECT_EQ(world.heightAboveGround, 0.0f);
}

TEST(StepWalking, SubstepsOfAFall)
{
    // A free fall of n substeps of h drops 11 h^2 n (n + 1) / 2; dt above 0.25 s counts as 0.25 s.
    struct Case {
        float dt;
        int substeps;
    };
    const Case cases[] = {{1.0f / 60.0f, 1}, {0.1f, 6}, {0.25f, 15}, {1.0f, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        World world = standingOnOpenGround();
        // High enough that the longest case, a drop of about 0.37 m, stays clear of the ground.
        world.playerPosition.y += 20.0;
        const double start = world.playerPosition.y;
        world.stepWalking(PlayerInput{}, c.dt);
        const double h = std::min(c.dt, 0.25f) / c.substeps;
        EXPECT_NEAR(start - world.playerPosition.y, 11.0 * h * h * c.substeps * (c.substeps + 1) / 2.0, 1e-5);
        EXPECT_NEAR(world.verticalSpeed, -11.0 * h * c.substeps, 1e-5);
        EXPECT_NEAR(world.heightAboveGround, world.playerPosition.y - groundUnder(world), 1e-5);
    }
}

// Input is scaled to a length of at most 1 before the posture's speed applies: the diagonal still
// covers 0.3 m in 0.1 s, half forward covers 0.15 m, and 4.0 counts as 1.0. The run flag has no
// effect while crouching, sitting does not move at all, and a NaN input counts as no movement.
TEST(StepWalking, SpeedsAndDirections)
{
    struct Case {
        const char* name;
        PlayerInput input;
        float yaw;
        Posture posture;
        Vec3 direction;
        double speed;
    };
    const Case cases[] = {
        {"forward at yaw 0", moving(1.0f, 0.0f), 0.0f, Posture::Standing, {0.0, 0.0, -1.0}, 3.0},
        {"right at yaw 0", moving(0.0f, 1.0f), 0.0f, Posture::Standing, {1.0, 0.0, 0.0}, 3.0},
        {"back at yaw 0", moving(-1.0f, 0.0f), 0.0f, Posture::Standing, {0.0, 0.0, 1.0}, 3.0},
        {"forward at a quarter turn", moving(1.0f, 0.0f), 1.5707964f, Posture::Standing, {-1.0, 0.0, 0.0}, 3.0},
        {"diagonal", moving(1.0f, 1.0f), 0.0f, Posture::Standing, {std::sqrt(0.5), 0.0, -std::sqrt(0.5)}, 3.0},
        {"half forward", moving(0.5f, 0.0f), 0.0f, Posture::Standing, {0.0, 0.0, -1.0}, 1.5},
        {"beyond full", moving(4.0f, 0.0f), 0.0f, Posture::Standing, {0.0, 0.0, -1.0}, 3.0},
        {"running", moving(1.0f, 0.0f, true), 0.0f, Posture::Standing, {0.0, 0.0, -1.0}, 5.2},
        {"crouching", moving(1.0f, 0.0f, true), 0.0f, Posture::Crouching, {0.0, 0.0, -1.0}, 1.45},
        {"prone", moving(1.0f, 0.0f), 0.0f, Posture::Prone, {0.0, 0.0, -1.0}, 0.5},
        {"sitting", moving(1.0f, 0.0f), 0.0f, Posture::Sitting, {0.0, 0.0, -1.0}, 0.0},
        {"not finite", moving(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f, Posture::Standing,
         {0.0, 0.0, -1.0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = standingOnOpenGround();
        world.playerYaw = c.yaw;
        world.character.posture = c.posture;
        const Vec3 start = world.playerPosition;
        world.stepWalking(c.input, 0.1f);
        const Vec3 end = world.playerPosition;
        EXPECT_NEAR(horizontal(start, end), 0.1 * c.speed, 1e-5);
        // With no movement there is no direction to compare, and the scale below would divide by
        // zero.
        if (c.speed > 0.0) {
            // Dividing by the expected distance gives a unit vector: 0.3 m along -z at 3 m/s
            // becomes (0, 0, -1).
            expectNear(Vec3{end.x - start.x, 0.0, end.z - start.z} * (1.0 / (0.1 * c.speed)), c.direction, 1e-5);
        }
        EXPECT_EQ(end.y, groundUnder(world));  // kept on the ground
    }
}

TEST(StepWalking, StepsUpLowLedgesOnly)
{
    // Walking 0.75 m into a 0.2 m ledge whose face the body meets after 0.5 m ends on
    // its top.
    World world = ledgeWorld(0.2);
    const double top = world.playerPosition.y + 0.2;
    // The body's centre starts 0.78 m before the face, so with a half width of 0.28 m it touches
    // after 0.5 m. The full 0.75 m then ends 0.03 m short of the face, with the centre not yet
    // over the ledge but the feet already on top.
    const double face = world.playerPosition.z + 0.78;
    world.stepWalking(moving(1.0f, 0.0f), 0.25f);
    EXPECT_NEAR(world.playerPosition.y, top + 0.0015, 1e-4);
    EXPECT_NEAR(world.playerPosition.z, face - 0.03, 0.002);  // walked on over the top
    EXPECT_EQ(world.verticalSpeed, 0.0f);

    // A 0.3 m ledge stops the body at its face.
    world = ledgeWorld(0.3);
    const double ground = world.playerPosition.y;
    world.stepWalking(moving(1.0f, 0.0f), 0.25f);
    // The face position comes from the first ledge world, so ledgeWorld must start the player at
    // the same z whatever the ledge height. The strict check below asks for a small gap between
    // body and face.
    EXPECT_NEAR(world.playerPosition.z, face - 0.28, 0.01);
    EXPECT_LT(world.playerPosition.z, face - 0.28);
    EXPECT_NEAR(world.playerPosition.y, ground, 0.02);

    // In the air nothing is stepped up: 5 cm above the ground, against the 0.2 m face.
    world = ledgeWorld(0.2);
    // This leaves 1 cm between body and face. One substep at 3 m/s covers 5 cm, so both the raised
    // and the grounded player reach the face within it.
    world.playerPosition.z = face - 0.29;
    // Copied before the lift, so the two worlds differ in the starting height alone and the last
    // check shows that the same move does step up from the ground.
    World grounded = world;
    world.playerPosition.y += 0.05;
    world.stepWalking(moving(1.0f, 0.0f), 1.0f / 60.0f);
    EXPECT_LT(world.playerPosition.y, top);
    EXPECT_LT(world.playerPosition.z, face - 0.28);
    grounded.stepWalking(moving(1.0f, 0.0f), 1.0f / 60.0f);
    EXPECT_NEAR(grounded.playerPosition.y, top + 0.0015, 1e-4);
}

TEST(StepWalking, JumpsOnceFromStandingOnly)
{
    World world = standingOnOpenGround();
    const double ground = world.playerPosition.y;
    world.stepWalking(jumping(), 1.0f / 60.0f);
    // Gravity already acts in the substep that starts the jump: 4.8 - 11 / 60 = 4.617 m/s, which
    // lifts the feet by 0.077 m in 1/60 s.
    const float afterJump = 4.8f - 11.0f * (1.0f / 60.0f);
    EXPECT_FLOAT_EQ(world.verticalSpeed, afterJump);
    EXPECT_NEAR(world.playerPosition.y - ground, afterJump / 60.0, 1e-6);

    // Still rising, the flag starts no second jump.
    world.stepWalking(jumping(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(world.verticalSpeed, afterJump - 11.0f / 60.0f);

    // Back on the ground after the arc, at rest.
    for (int i = 0; i < 20; ++i) {
        // Two seconds are ample, since the arc lasts about 2 * 4.8 / 11 = 0.87 s.
        world.stepWalking(PlayerInput{}, 0.1f);
    }
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.playerPosition.y, ground);

    world.character.posture = Posture::Crouching;
    world.stepWalking(jumping(), 1.0f / 60.0f);
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.playerPosition.y, ground);
}

TEST(StepWalking, FallsAtMost35MetresPerSecond)
{
    World world = standingOnOpenGround();
    // The limit is reached after 35 / 11 = 3.2 s, and the whole 6 s fall covers about 155 m, so
    // the player is still in the air at the last check.
    world.playerPosition.y += 400.0;
    double previous = world.playerPosition.y;
    for (int i = 0; i < 24; ++i) {  // 6 s
        world.stepWalking(PlayerInput{}, 0.25f);
        EXPECT_GE(world.verticalSpeed, -35.0f);
        EXPECT_LE(previous - world.playerPosition.y, 35.0 * 0.25 + 1e-6);
        previous = world.playerPosition.y;
    }
    EXPECT_EQ(world.verticalSpeed, -35.0f);
}

// Both walks cover up to 1.2 m in 0.4 s and cross the edge. From 0.2 m the feet must be exactly on
// the lower ground with no fall speed left. From 1 m the player must still be falling, as that
// drop alone takes about 0.43 s.
TEST(StepWalking, SnapsDownSmallDropsAndFallsOffHighOnes)
{
    World low = slabEdgeWorld(0.2);
    for (int i = 0; i < 4; ++i) {
        low.stepWalking(moving(1.0f, 0.0f), 0.1f);
    }
    EXPECT_EQ(low.heightAboveGround, 0.0f);
    EXPECT_EQ(low.playerPosition.y, groundUnder(low));
    EXPECT_EQ(low.verticalSpeed, 0.0f);

    World high = slabEdgeWorld(1.0);
    for (int i = 0; i < 4; ++i) {
        high.stepWalking(moving(1.0f, 0.0f), 0.1f);
    }
    EXPECT_GT(high.heightAboveGround, 0.5f);
    EXPECT_LT(high.verticalSpeed, -1.0f);
}

TEST(StepWalking, PushesOutAtMostTwentyCentimetresASubstep)
{
    // A wall overlapping the standing body by 0.5 m along x.
    World world = standingOnOpenGround();
    const Vec3 feet = world.playerPosition;
    // The block is 2 m wide and centred 1 m beyond its near face, which puts that face at feet.x -
    // 0.22. The body reaches to feet.x + 0.28, hence the 0.5 m overlap.
    addBlock(world, feet.x + 0.28 - 0.5 + 1.0, feet.z, feet.y + 3.0, {2.0, 6.0, 8.0});
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    EXPECT_NEAR(world.playerPosition.x, feet.x - 0.2, 1e-9);
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    EXPECT_NEAR(world.playerPosition.x, feet.x - 0.4, 1e-9);
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    // The third substep needs only the last 0.1 m plus the 1.5 mm gap, which leaves the body
    // unblocked.
    EXPECT_NEAR(world.playerPosition.x, feet.x - 0.5015, 1e-6);
    EXPECT_FALSE(world.isBodyBlocked(world.playerPosition));
    EXPECT_EQ(world.playerPosition.z, feet.z);
}

TEST(StepWalking, RidesAndTurnsWithAMovingBuild)
{
    World world = deckWorld();
    // The link to the build is made during a step, so one step must run before the build moves, or
    // there would be nothing to carry the player.
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    ASSERT_EQ(world.platformOwner, 1);
    const Vec3 onDeck = world.playerPosition;
    const Vec3 local = onDeck - world.assemblies.front().position;

    Assembly& build = world.assemblies.front();
    build.position = build.position + Vec3{0.5, 0.0, -0.25};
    build.yaw = 0.3f;
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    // The player's offset turns with the build about the vertical axis. Only local.x enters, so
    // the formula holds for a player who stands at local z 0 on a build that starts at yaw 0.
    const Vec3 expected{build.position.x + std::cos(0.3) * local.x, onDeck.y, build.position.z - std::sin(0.3) * local.x};
    expectNear(world.playerPosition, expected, 1e-4);
    EXPECT_NEAR(world.playerYaw, 0.3f, 1e-6);
    EXPECT_EQ(world.platformOwner, 1);

    // Turning on: the stored yaw follows, so a still build turns the player no further.
    world.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    EXPECT_NEAR(world.playerYaw, 0.3f, 1e-6);
    expectNear(world.playerPosition, expected, 1e-4);

    // The build removed: the link goes, the player is not moved by it.
    world.assemblies.clear();
    world.parts.clear();
    const Vec3 before = world.playerPosition;
    // Called directly rather than through a step, so that falling cannot hide whether the lost
    // build moved the player.
    world.carryPlayerWithPlatform();
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.playerPosition, before);
}

TEST(StepWalking, PlatformLinkEqualsAFreshSearch)
{
    // A step links to the platform with the colliders it gathered last when the feet
    // end where they were gathered; a fresh search from the World it leaves must agree.
    struct Case {
        const char* name;
        World world;
        PlayerInput input;
        float dt;
    };
    World moved = deckWorld();
    // This first step makes the link, so the move below is still waiting to be applied when the
    // case begins.
    moved.stepWalking(PlayerInput{}, 1.0f / 60.0f);
    moved.assemblies.front().position = moved.assemblies.front().position + Vec3{0.5, 0.0, -0.25};
    moved.assemblies.front().yaw = 0.3f;
    const Case cases[] = {
        {"still on a deck", deckWorld(), PlayerInput{}, 1.0f / 60.0f},
        {"walking on a deck", deckWorld(), moving(1.0f, 0.0f), 1.0f / 60.0f},
        {"carried by a moved deck", moved, PlayerInput{}, 1.0f / 60.0f},
        {"several substeps on a deck", deckWorld(), moving(0.0f, 1.0f), 0.1f},
        {"still on open ground", standingOnOpenGround(), PlayerInput{}, 1.0f / 60.0f},
        {"stepping up a ledge", ledgeWorld(0.2), moving(1.0f, 0.0f), 0.1f},
        {"walking off a slab", slabEdgeWorld(1.0), moving(1.0f, 0.0f), 0.25f},
        {"jumping on a deck", deckWorld(), jumping(), 1.0f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = c.world;
        for (int i = 0; i < 3; ++i) {
            world.stepWalking(c.input, c.dt);
            World fresh = world;
            // A wrong owner is planted so that the search has to write its own answer; a search
            // that did nothing would otherwise pass.
            fresh.platformOwner = 77;
            fresh.findPlatformUnderPlayer();
            EXPECT_EQ(fresh, world);
        }
    }
}

// A time that is zero, negative or not finite must leave the whole World as it was. The player
// hangs 1 m up and has a ground speed, so a step or stride update that did run would show.
TEST(StepWalking, NoStepForSeatedPlayersOrBadTimes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float times[] = {0.0f, -0.1f, nan, std::numeric_limits<float>::infinity()};
    World world = deckWorld();
    world.playerPosition.y += 1.0;  // would fall
    world.character.groundSpeed = 1.0f;
    for (const float dt : times) {
        SCOPED_TRACE(dt);
        World copy = world;
        copy.stepWalking(moving(1.0f, 0.0f), dt);
        copy.updateStride(moving(1.0f, 0.0f), dt, world.playerPosition + Vec3{1.0, 0.0, 0.0});
        EXPECT_TRUE(copy == world);
    }
    // The time is valid here, so the seat alone must stop the step.
    world.inPassengerSeat = true;
    World copy = world;
    copy.stepWalking(moving(1.0f, 0.0f), 0.1f);
    EXPECT_TRUE(copy == world);
}

// Ground speed moves from 0 towards the measured speed by 1 - exp(-1.6) = 0.798 in 0.1 s: walking
// 0.3 m gives 2.39 m/s. Running needs the run key, a standing posture and some distance walked.
TEST(UpdateStride, SpeedRunningAndPhase)
{
    struct Case {
        const char* name;
        Posture posture;
        bool run;
        double walked;  // metres in 0.1 s
        float stride;   // metres
        bool running;
    };
    const Case cases[] = {
        {"walking", Posture::Standing, false, 0.3, 2.0f, false},
        {"running", Posture::Standing, true, 0.52, 2.9f, true},
        {"crouching with the run key", Posture::Crouching, true, 0.145, 1.1f, false},
        {"prone", Posture::Prone, false, 0.05, 0.75f, false},
        {"run key standing still", Posture::Standing, true, 0.0, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = standingOnOpenGround();
        world.character.posture = c.posture;
        // Starting just below a full turn makes every case that walks wrap round. Walking adds 2
        // pi * 0.3 / 2.0 = 0.942, so 6.942 becomes 0.659; standing still stays at 6.0.
        world.character.stridePhase = 6.0f;
        const Vec3 previous = world.playerPosition - Vec3{c.walked, 0.0, 0.0};
        world.updateStride(moving(1.0f, 0.0f, c.run), 0.1f, previous);
        const float speed = (1.0f - std::exp(-1.6f)) * static_cast<float>(c.walked / 0.1);
        EXPECT_FLOAT_EQ(world.character.groundSpeed, speed < 0.005f ? 0.0f : speed);
        EXPECT_EQ(world.character.running, c.running);
        const float phase = std::fmod(6.0f + 2.0f * static_cast<float>(c.walked) * 3.1415927f / c.stride, 6.2831855f);
        EXPECT_NEAR(world.character.stridePhase, phase, 1e-5);
    }

    // Seated: nothing walked, whatever the feet did.
    World world = standingOnOpenGround();
    world.character.groundSpeed = 2.0f;
    world.inDriverSeat = true;
    world.updateStride(moving(1.0f, 0.0f, true), 0.1f, world.playerPosition - Vec3{1.0, 0.0, 0.0});
    // The metre between the two positions is ignored, so the old speed just decays: 2.0 * 0.202 =
    // 0.40 m/s.
    EXPECT_FLOAT_EQ(world.character.groundSpeed, 2.0f * std::exp(-1.6f));
    EXPECT_FALSE(world.character.running);
    EXPECT_EQ(world.character.stridePhase, 0.0f);
}

}  // namespace
}  // namespace korvale
