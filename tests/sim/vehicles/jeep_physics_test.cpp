/*
 * Checks the jeep's stepped motion, its contact impulse, its hull boxes and collision queries, and
 * a few small functions that read its state. The stepping tests build a World, change a few of its
 * fields, step it and read the result back from the same World, so no fixture carries state
 * between them. Where the effect of one setting matters, a World is copied, the copies are made to
 * differ in that setting, and both run the same steps. Many of these comparisons are exact rather
 * than within a tolerance, because holding still, determinism and the cached collision list are
 * promised to the bit. The hull tests check a quicker, prepared form against the plain one over a
 * table of awkward colliders.
 */
#include "sim/vehicles/jeep_physics.h"

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/player_input.h"
#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "sim/vehicles/jeep_speed.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/same_bits.h"
#include "world/world.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

constexpr float tick = 1.0f / 60.0f;

// Repeats one unchanging input for a whole number of steps. Impacts and odometer carry over from
// one call to the next, since nothing is reset here.
void run(World& world, const PlayerInput& input, float seconds, float dt = tick)
{
    // Rounds instead of truncating because neither tick nor 1/120 is exact in float: 0.05 s at
    // 1/120 s must give 6 steps, and a quotient just below 6 would otherwise lose one.
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) {
        world.stepJeep(input, dt);
    }
}

// Fields other than these two keep their defaults, so the brake pedal stays as PlayerInput sets
// it. A negative forward drives backwards, as the speed limit test uses it.
PlayerInput throttle(float forward, float steer = 0.0f)
{
    PlayerInput input;
    input.forward = forward;
    input.steer = steer;
    return input;
}

// Compares with exact equality and covers only the motion. Steering, engine state, brake flag,
// impacts and contact flags are left out, so two worlds that differ in the parking brake alone can
// still match, which a comparison of whole worlds would refuse.
bool sameJeepMotion(const World& a, const World& b)
{
    return a.jeepPosition == b.jeepPosition && a.jeepYaw == b.jeepYaw && a.jeepPitch == b.jeepPitch
        && a.jeepRoll == b.jeepRoll && a.jeepVelocity == b.jeepVelocity
        && a.jeepAngularVelocity == b.jeepAngularVelocity && a.jeepOdometer == b.jeepOdometer
        && a.jeepWheelSpin == b.jeepWheelSpin && a.jeepSpeed == b.jeepSpeed;
}

// Goes through sameBits and not ==, under which a NaN never equals itself: some of the queries
// compared here start at a NaN position or move by a NaN.
bool sameContact(const BoxContact& a, const BoxContact& b)
{
    return a.hit == b.hit && sameBits(a.fraction, b.fraction) && sameBits(a.depth, b.depth)
        && sameBits(a.normal, b.normal) && sameBits(a.point, b.point);
}

// Takes the height at the jeep's present x and z, so it must be asked after a run and not before:
// on uneven ground the value changes as the jeep rolls.
double groundUnderJeep(const World& world)
{
    return world.groundHeight(world.jeepPosition.x, world.jeepPosition.z);
}

TEST(StepJeep, SettlesWithItsOriginAtGroundHeight)
{
    World world = parkedJeepWorld();
    world.jeepPosition.y += 0.3;  // dropped onto its wheels
    run(world, PlayerInput{}, 4.0f);
    EXPECT_EQ(world.jeepGroundedWheels, 4u);
    // The flag is false for a jeep standing on its four wheels and true in the tests where its
    // body carries it or meets a wall, so it reports contact of the body, not of the wheels.
    EXPECT_FALSE(world.jeepOnGround);
    // Each wheel's probe lies 0.18 m below the origin: four springs of m g / 0.72
    // carry m g at 0.18 m.
    EXPECT_NEAR(world.jeepPosition.y, groundUnderJeep(world), 0.005);
    EXPECT_LT(length(world.jeepVelocity), 0.05);
    EXPECT_FALSE(world.isJeepTipped());
}

// Drive needs both conditions, so each one is taken away in turn while the throttle stays fully
// open.
TEST(StepJeep, DrivesOnlyWithARunningEngineAndADriver)
{
    struct Case {
        const char* name;
        bool seated;
        bool running;
        bool moves;
    };
    const Case cases[] = {
        {"driver, engine running", true, true, true},
        {"driver, engine off", true, false, false},
        {"nobody aboard", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = parkedJeepWorld();
        if (c.seated) {
            seatJeepDriver(world);
        }
        // Set after seating the driver, so that the state named by the case is the one in force
        // when the run starts.
        world.jeepControls.engineState = c.running ? EngineState::Running : EngineState::Off;
        run(world, throttle(1.0f), 2.0f);
        if (c.moves) {
            EXPECT_GT(world.jeepSpeed, 4.0f);
            EXPECT_GT(world.jeepOdometer, 4.0f);
        } else {
            // Not compared with zero exactly, as the jeep may still creep a little while its
            // springs settle.
            EXPECT_LT(std::fabs(world.jeepSpeed), 0.1f);
        }
    }
}

TEST(StepJeep, SlowRollingIsDampedToRest)
{
    World world = parkedJeepWorld();
    world.jeepSpeed = 0.12f;
    // Goes with writing jeepSpeed by hand: while the flag is false, the next step takes the motion
    // from that scalar speed. Tests that write jeepVelocity leave the flag true or set it, so that
    // the vector counts. Without this line the speed set above would give way to the stored
    // velocity.
    world.jeepMotionValid = false;
    run(world, PlayerInput{}, 1.0f);
    EXPECT_LT(std::fabs(world.jeepSpeed), 0.03f);
}

TEST(StepJeep, SteersTheFrontWheelsAndTurns)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    run(world, throttle(1.0f, 1.0f), 3.0f);
    // A positive steer gives a positive wheel angle but a falling yaw. Forward is -z at yaw 0, and
    // a positive turn about +y swings it towards -x, so a right turn is negative. The upper bound
    // of 0.5 checks that full steer stays within the wheels' lock.
    EXPECT_GT(world.jeepSteer, 0.2f);
    EXPECT_LE(world.jeepSteer, 0.5f);
    EXPECT_LT(world.jeepYaw, -0.2f);  // turned towards its right (+x)
}

TEST(StepJeep, ParkingBrakeHoldsOnASlopeWithNobodyAboard)
{
    World loose = parkedJeepWorldAt(jeeprig::slopeX, jeeprig::slopeZ);
    // Copied before the brake goes on, so the two worlds differ in nothing else.
    World braked = loose;
    braked.jeepParkingBrake.applied = true;
    // The first second lets the springs settle. The start positions are taken only afterwards,
    // otherwise that movement would count against the 0.01 m allowed to the braked jeep.
    run(loose, PlayerInput{}, 1.0f);
    run(braked, PlayerInput{}, 1.0f);
    const Vec3 looseStart = loose.jeepPosition;
    const Vec3 brakedStart = braked.jeepPosition;
    run(loose, PlayerInput{}, 4.0f);
    run(braked, PlayerInput{}, 4.0f);
    // Shows that the slope is steep enough to set a free jeep rolling. Without this the braked
    // jeep's standing still would prove nothing.
    EXPECT_GT(length(loose.jeepPosition - looseStart), 0.2);
    EXPECT_LT(length(braked.jeepPosition - brakedStart), 0.01);
    EXPECT_EQ(braked.jeepGroundedWheels, 4u);
}

// Without wheels the jeep's weight sits on its body corners, whose friction only slows
// a slide: the brake must still hold it, to the bit, wherever it was parked.
TEST(StepJeep, ParkingBrakeHoldsAJeepRestingOnItsBody)
{
    struct Case {
        const char* name;
        World world;
    };
    World slope = parkedJeepWorldAt(jeeprig::slopeX, jeeprig::slopeZ);
    // The low four bits of the mask are the wheels. Clearing them leaves every other component
    // fitted.
    slope.jeepComponentMask = maxJeepComponentMask & ~0xFu;
    const Case cases[] = {
        {"a new world's camp", newCampWorld()},
        {"a ten degree slope", slope},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World loose = c.world;
        // Released explicitly, because a new camp's jeep starts with its parking brake on.
        loose.jeepParkingBrake.applied = false;
        World braked = loose;
        braked.jeepParkingBrake.applied = true;
        // The case from a new camp relies on its jeep having no wheels yet. If that world ever
        // started with some, the test would be about wheel braking instead.
        ASSERT_EQ(braked.jeepComponentMask & 0xFu, 0u);
        run(loose, PlayerInput{}, 2.0f);
        run(braked, PlayerInput{}, 2.0f);
        EXPECT_EQ(braked.jeepGroundedWheels, 0u);
        EXPECT_TRUE(braked.jeepOnGround);
        // Settled onto its lower corners, not held up in the air.
        EXPECT_NEAR(braked.jeepPosition.y, groundUnderJeep(braked) - 0.28, 0.05);
        // Taken after two seconds of settling. The next 30 s are 1800 ticks, and the motion must
        // equal this copy exactly, so even a drift of one rounding step per tick would show.
        const World settled = braked;
        const Vec3 looseStart = loose.jeepPosition;
        run(loose, PlayerInput{}, 30.0f);
        run(braked, PlayerInput{}, 30.0f);
        EXPECT_GT(length(loose.jeepPosition - looseStart), 0.1);  // the brake is what holds it
        EXPECT_TRUE(sameJeepMotion(braked, settled));
        // The comparison above only says that the velocity did not change. This one says that the
        // value it kept is exactly zero.
        EXPECT_EQ(braked.jeepVelocity, Vec3{});
    }
}

TEST(StepJeep, BodyHoldNeedsItsLowerCornersOnTheGround)
{
    // Braked but dropped from 2 m, it falls; braked on its side (two lower corners down),
    // it moves as an unbraked one does.
    World dropped = newCampWorld();
    dropped.jeepPosition.y += 2.0;
    const double startY = dropped.jeepPosition.y;
    // Fifteen ticks. Free fall over 0.25 s is about 0.31 m, so a drop of more than 0.2 m shows
    // that the brake does not hold the jeep in the air.
    run(dropped, PlayerInput{}, 0.25f);
    EXPECT_LT(dropped.jeepPosition.y, startY - 0.2);

    World onSide = overturnedJeepWorld();
    onSide.jeepComponentMask = maxJeepComponentMask & ~0xFu;
    onSide.jeepParkingBrake.applied = true;
    // Both worlds already lack their wheels here, so only the brake flag differs, and
    // sameJeepMotion does not look at that flag.
    World unbraked = onSide;
    unbraked.jeepParkingBrake.applied = false;
    run(onSide, PlayerInput{}, 3.0f);
    run(unbraked, PlayerInput{}, 3.0f);
    EXPECT_TRUE(sameJeepMotion(onSide, unbraked));
}

TEST(StepJeep, BrakePedalStopsADrivenJeep)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    // To come from 15 m/s to under 0.1 m/s in 3 s the brake must average about 5 m/s², far more
    // than the 0.24525 m/s² of rolling resistance.
    world.jeepSpeed = 15.0f;
    world.jeepMotionValid = false;
    PlayerInput brake;
    // The jump key acts as the brake pedal while the player drives.
    brake.jumpHeld = true;
    run(world, brake, 3.0f);
    EXPECT_LT(std::fabs(world.jeepSpeed), 0.1f);
}

TEST(StepJeep, MissingWheelsAddRollingResistance)
{
    // Deceleration over 0.05 s from 10 m/s with nobody aboard: rolling resistance
    // 0.24525 + 0.32 per missing wheel, plus the same air drag.
    auto deceleration = [](uint32_t mask, float condition0) {
        World world = parkedJeepWorld();
        world.jeepComponentMask = mask;
        world.jeepComponentCondition[0] = condition0;
        world.jeepSpeed = 10.0f;
        world.jeepMotionValid = false;
        // One step runs before the measurement starts, so that turning the speed set by hand into
        // motion is not counted as deceleration.
        world.stepJeep(PlayerInput{}, tick);
        const float before = world.jeepSpeed;
        // Six steps of 1/120 s. The speed lost, divided by 0.05 s, is the mean deceleration in
        // m/s².
        run(world, PlayerInput{}, 0.05f, 1.0f / 120.0f);
        return (before - world.jeepSpeed) / 0.05f;
    };
    const float all = deceleration(maxJeepComponentMask, 100.0f);
    // Clears bit 0, the first wheel. The next line keeps that bit set but puts the wheel's
    // condition at 0, and a broken wheel must cost as much as a missing one.
    const float oneMissing = deceleration(maxJeepComponentMask & ~1u, 100.0f);
    const float oneBroken = deceleration(maxJeepComponentMask, 0.0f);
    // Subtracting the intact jeep's figure cancels the air drag and base resistance common to
    // both, leaving the 0.32 of one wheel.
    EXPECT_NEAR(oneMissing - all, 0.32f, 0.05f);
    EXPECT_NEAR(oneBroken - all, 0.32f, 0.05f);
    // The rest above 0.24525 is air drag, so the value must be strictly greater.
    EXPECT_GT(all, 0.24525f);
}

TEST(StepJeep, WithoutWheelsItRestsOnItsBody)
{
    World world = parkedJeepWorld();
    world.jeepComponentMask = maxJeepComponentMask & ~0xFu;
    run(world, PlayerInput{}, 3.0f);
    EXPECT_EQ(world.jeepGroundedWheels, 0u);
    EXPECT_TRUE(world.jeepOnGround);
    // The lower body corners (0.28 m up the jeep frame) rest on the ground.
    EXPECT_NEAR(world.jeepPosition.y, groundUnderJeep(world) - 0.28, 0.05);
    // The jeep's own impacts are kept under key 0. The entry comes from the body striking the
    // ground as it drops without wheels, and it must exist before the next line reads it.
    ASSERT_EQ(world.vehicleImpacts.count(0), 1u);
    EXPECT_GT(world.vehicleImpacts.at(0).peakSpeed, 0.0f);
}

TEST(StepJeep, SpeedLimitsHoldOnlyOnTheGround)
{
    struct Case {
        const char* name;
        float start;
        float forward;
        double lift;  // metres above its resting height
    };
    // Each case starts just inside its limit, 50 m/s forwards and 7 m/s backwards, with the pedal
    // pushing towards it, so that a missing limit has two seconds in which to show.
    const Case cases[] = {
        {"forwards", 49.5f, 1.0f, 0.0},
        {"backwards", -6.9f, -1.0f, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = parkedJeepWorld();
        seatJeepDriver(world);
        world.jeepSpeed = c.start;
        world.jeepMotionValid = false;
        for (int i = 0; i < 120; ++i) {
            world.stepJeep(throttle(c.forward), tick);
            // The limit is promised only while a wheel touches. A tick that ends with all wheels
            // off the ground is therefore not judged.
            if (world.jeepGroundedWheels > 0) {
                EXPECT_LE(world.jeepSpeed, 50.0f);
                EXPECT_GE(world.jeepSpeed, -7.0f);
            }
        }
    }
    // In the air the limiter leaves the speed alone.
    World flying = parkedJeepWorld();
    seatJeepDriver(flying);
    // High enough that one tick cannot bring a wheel down. The starting 55 m/s is above the ground
    // limit of 50, and may lose a little to drag but must not be cut back to it.
    flying.jeepPosition.y += 30.0;
    flying.jeepSpeed = 55.0f;
    flying.jeepMotionValid = false;
    flying.stepJeep(throttle(1.0f), tick);
    EXPECT_EQ(flying.jeepGroundedWheels, 0u);
    EXPECT_GT(flying.jeepSpeed, 54.0f);
}

TEST(StepJeep, SplitsTheClampedStepIntoSubsteps)
{
    World world = parkedJeepWorld();
    world.jeepSpeed = 8.0f;
    world.jeepMotionValid = false;
    // With the engine off, the comparison of whole worlds below is not disturbed by an engine step
    // that sees the unsplit time.
    world.jeepControls.engineState = EngineState::Off;

    World half = world;
    World quarter = world;
    half.stepJeep(PlayerInput{}, 0.5f);
    quarter.stepJeep(PlayerInput{}, 0.25f);
    EXPECT_TRUE(half == quarter);  // clamped to 0.25 s in 30 substeps

    // A tick is two substeps of 1/120 s (the engine step alone sees the tick whole).
    World tickStep = world;
    World twoSubsteps = world;
    World oneSubstep = world;
    tickStep.stepJeep(PlayerInput{}, 1.0f / 60.0f);
    twoSubsteps.stepJeep(PlayerInput{}, 1.0f / 120.0f);
    twoSubsteps.stepJeep(PlayerInput{}, 1.0f / 120.0f);
    oneSubstep.stepJeep(PlayerInput{}, 1.0f / 120.0f);
    // Only the motion is compared, because the engine step ran once with the whole tick in one
    // world and twice with half of it in the other.
    EXPECT_TRUE(sameJeepMotion(tickStep, twoSubsteps));
    // Guards the line above: if the jeep stood still, any number of substeps would look alike.
    EXPECT_FALSE(sameJeepMotion(tickStep, oneSubstep));
}

TEST(StepJeep, OverturnedGetsNoWheelForces)
{
    World world = parkedJeepWorld();
    // cos 1.5 is about 0.07, well below the tipping limit, which lies between 0.362 and 0.454 by
    // the JeepQueries test.
    world.jeepRoll = 1.5f;  // on its side: up.y = cos 1.5
    // Lifted so that the rolled body falls onto the ground instead of starting inside it.
    world.jeepPosition.y += 1.0;
    run(world, PlayerInput{}, 2.0f);
    EXPECT_EQ(world.jeepGroundedWheels, 0u);
    EXPECT_TRUE(world.isJeepTipped());
    EXPECT_TRUE(world.jeepOnGround);
}

TEST(StepJeep, StopsAtAWallAndRecordsTheHits)
{
    World world = jeepBeforeFuelStationWorld(12.0f);
    // Without colliders near the jeep there would be no wall to meet, and the position checks
    // below could pass for the wrong reason.
    ASSERT_FALSE(world.staticCollidersNear(8.0f, world.jeepPosition).empty());
    bool hit = false;
    for (int i = 0; i < 180; ++i) {
        // Cleared before every step, so the peak read below belongs to this step alone.
        world.vehicleImpacts.clear();
        world.stepJeep(PlayerInput{}, tick);
        // The front of the chassis never passes the wall's face at z = -69.83.
        ASSERT_GT(world.jeepPosition.z - 1.9, -69.9);
        // Only a blow above 3 m/s counts as the impact, so light touches against the wall
        // afterwards do not satisfy the test.
        if (!world.vehicleImpacts.empty() && world.vehicleImpacts.at(0).peakSpeed > 3.0f) {
            hit = true;
        }
    }
    EXPECT_TRUE(hit);
    EXPECT_LT(world.jeepSpeed, 1.0f);
    EXPECT_NEAR(world.jeepPosition.x, 43.3, 1.0);
}

TEST(StepJeep, ThirdHullHitDropsTheRestOfTheMotion)
{
    // The chassis front 0.12 m into the shop's front wall (face at z = -69.83) while the
    // jeep slides along it: each of the three hull iterations finds the overlap again,
    // pushes out along the wall's normal and the sideways motion is dropped.
    World world = jeepBeforeFuelStationWorld(0.0f);
    // The chassis front lies 1.9 m ahead of the origin, towards -z, so the origin goes to z =
    // -68.05 and the front to -69.95, which is 0.12 m past the face.
    world.jeepPosition.z = -69.83 + 1.9 - 0.12;
    world.jeepVelocity = {2.0, 0.0, 0.0};
    world.jeepMotionValid = true;
    const Vec3 start = world.jeepPosition;
    // A single substep, so the result shows one round of hull iterations and not the sum of
    // several.
    world.stepJeep(PlayerInput{}, 1.0f / 120.0f);
    // Exact on purpose: the motion left after the third hit is discarded whole, so not even a
    // fraction of the slide may get through.
    EXPECT_EQ(world.jeepPosition.x, start.x);
    // The closed bonnet reaches 0.19 m into the wall: pushes of 0.076, 0.047 and 0.028 m
    // (0.4 of the depth left, plus 1 mm), then no more.
    EXPECT_GT(world.jeepPosition.z - start.z, 0.14);
    // The bounds admit three pushes only. Two would add up to 0.123 m and three to 0.151 m, while
    // a fourth would add 0.4 of the remaining 0.039 m plus 1 mm, reaching about 0.168 m.
    EXPECT_LT(world.jeepPosition.z - start.z, 0.162);
    EXPECT_TRUE(world.jeepOnGround);

    // Clear of the wall the same slide moves it along x.
    World clear = jeepBeforeFuelStationWorld(0.0f);
    clear.jeepVelocity = {2.0, 0.0, 0.0};
    clear.jeepMotionValid = true;
    const Vec3 clearStart = clear.jeepPosition;
    clear.stepJeep(PlayerInput{}, 1.0f / 120.0f);
    // At 2 m/s one substep covers about 0.017 m, so the 0.01 m asked for leaves room for slowing.
    EXPECT_GT(clear.jeepPosition.x, clearStart.x + 0.01);
}

// Starts far outside the limits, with 300 m/s against 150 for a component and 90 rad/s against 30,
// so the very first substep has to clamp.
TEST(StepJeep, StaysWithinTheValidatorsLimits)
{
    World world = parkedJeepWorld();
    world.jeepPosition.y += 40.0;
    world.jeepVelocity = {300.0, -50.0, 20.0};
    world.jeepAngularVelocity = {90.0, 0.0, -40.0};
    for (int i = 0; i < 400; ++i) {
        world.stepJeep(PlayerInput{}, 1.0f / 120.0f);  // one substep each
        for (double c : {world.jeepVelocity.x, world.jeepVelocity.y, world.jeepVelocity.z}) {
            ASSERT_LE(std::fabs(c), 150.0);
        }
        for (double c : {world.jeepAngularVelocity.x, world.jeepAngularVelocity.y, world.jeepAngularVelocity.z}) {
            ASSERT_LE(std::fabs(c), 30.0);
        }
        ASSERT_LE(std::fabs(world.jeepSpeed), 100.0f);
        // Slightly more than pi, to let an angle wrapped to pi itself pass whatever its last float
        // bit.
        ASSERT_LE(std::fabs(world.jeepPitch), 3.142f);
        ASSERT_LE(std::fabs(world.jeepRoll), 3.142f);
        ASSERT_LE(std::fabs(world.jeepWheelSpin), std::numbers::pi_v<float>);
    }
    // The length has a tighter bound than a single component's 150, and it is checked only at the
    // end, after about 3.3 s.
    EXPECT_LE(length(world.jeepVelocity), 100.0);
}

TEST(StepJeep, BadStepOrNoJeepChangesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Covers a zero, a negative and both kinds of non-finite step. A plain test for dt <= 0 would
    // let the last two through, since every ordered comparison with NaN is false.
    for (float dt : {0.0f, -0.1f, nan, inf}) {
        SCOPED_TRACE(dt);
        World world = parkedJeepWorld();
        seatJeepDriver(world);
        world.jeepSpeed = 5.0f;
        // Leaves the jeep with motion still to be worked out, so a step that did any of its work
        // before refusing dt would show up in the comparison of whole worlds.
        world.jeepMotionValid = false;
        const World before = world;
        world.stepJeep(throttle(1.0f), dt);
        EXPECT_TRUE(world == before);
    }
    World noJeep = parkedJeepWorld();
    // The speed and the throttle stay set, so it is the missing jeep alone that must stop the
    // step.
    noJeep.jeepPresent = false;
    noJeep.jeepSpeed = 5.0f;
    const World before = noJeep;
    noJeep.stepJeep(throttle(1.0f), tick);
    EXPECT_TRUE(noJeep == before);
}

TEST(StepJeep, NonFiniteControlsCountAsZero)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    World idle = world;
    // Both controls are bad at once and must give the same motion as a default input. A NaN that
    // got through would fail these comparisons, as it equals nothing.
    world.stepJeep(throttle(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()), tick);
    idle.stepJeep(PlayerInput{}, tick);
    EXPECT_EQ(world.jeepPosition, idle.jeepPosition);
    EXPECT_EQ(world.jeepVelocity, idle.jeepVelocity);
    EXPECT_EQ(world.jeepSteer, idle.jeepSteer);
}

// The two worlds are stepped in turn, and the copy resumes after both have finished. Any state
// kept outside World that influenced the motion would make them part.
TEST(StepJeep, IsDeterministicAlsoFromAMidRunCopy)
{
    World first = jeepBeforeFuelStationWorld(9.0f);
    seatJeepDriver(first);
    World second = first;
    const PlayerInput input = throttle(0.8f, -0.4f);
    World copy;
    for (int i = 0; i < 120; ++i) {
        first.stepJeep(input, tick);
        second.stepJeep(input, tick);
        // Taken after 60 steps, so the 60 steps run on the copy later bring it to the same total
        // of 120.
        if (i == 59) {
            copy = first;
        }
    }
    EXPECT_TRUE(first == second);
    for (int i = 60; i < 120; ++i) {
        copy.stepJeep(input, tick);
    }
    EXPECT_TRUE(copy == first);
}

// The normal points from the obstacle towards the jeep. A jeep moving at -5 along it must leave at
// 0.03 × 5 = 0.15, a change of 5.15, and that change is what the impact record keeps.
TEST(ApplyJeepContactImpulse, BouncesOffTheNormalAndRecordsTheChange)
{
    World world = parkedJeepWorld();
    world.jeepVelocity = {0.0, 0.0, -5.0};
    // Straight ahead of the centre of mass: no turn, the normal speed reversed at 3 %.
    const Vec3 centre = world.jeepPosition + jeepCentreOfMass;
    applyJeepContactImpulse(world, 500.0f, 0.03f, centre + Vec3{0.0, 0.0, -2.0}, {0.0, 0.0, 1.0});
    test::expectNear(world.jeepVelocity, {0.0, 0.0, 0.15}, 1e-5);
    test::expectNear(world.jeepAngularVelocity, Vec3{}, 1e-12);
    ASSERT_EQ(world.vehicleImpacts.count(0), 1u);
    EXPECT_NEAR(world.vehicleImpacts.at(0).peakSpeed, 5.15, 1e-4);

    // Off centre the same contact also turns the jeep.
    World offCentre = parkedJeepWorld();
    offCentre.jeepVelocity = {0.0, 0.0, -5.0};
    const Vec3 r{0.8, 0.0, -2.0};
    applyJeepContactImpulse(offCentre, 500.0f, 0.03f, centre + r, {0.0, 0.0, 1.0});
    // It is the velocity of the contact point, v + w × r, that is reversed at 3 %, not the
    // velocity of the centre of mass. Off centre, part of the 0.15 therefore comes from the turn.
    const Vec3 pointVelocity = offCentre.jeepVelocity + cross(offCentre.jeepAngularVelocity, r);
    EXPECT_NEAR(pointVelocity.z, 0.15, 1e-4);
    EXPECT_LT(offCentre.jeepVelocity.z, -1.0);  // much of the blow goes into the turn
    EXPECT_GT(length(offCentre.jeepAngularVelocity), 0.1);

    // Already separating: nothing changes.
    World leaving = parkedJeepWorld();
    // Moving along the normal means moving away. Whole worlds are compared, so this also requires
    // that no impact is recorded.
    leaving.jeepVelocity = {0.0, 0.0, 5.0};
    const World before = leaving;
    applyJeepContactImpulse(leaving, 500.0f, 0.03f, centre + Vec3{0.0, 0.0, -2.0}, {0.0, 0.0, 1.0});
    EXPECT_TRUE(leaving == before);
}

TEST(JeepHullBoxes, FollowComponentsAndTheBonnet)
{
    World world = parkedJeepWorld();
    world.jeepComponentMask = 0u;
    // Five boxes belong to the body itself and are there with no component fitted. Wheels add
    // none, which is why the full count below is 5 + 1 + 4 + 1 + 3 = 14.
    EXPECT_EQ(jeepHullBoxes(world).size(), 5u);
    world.jeepComponentMask = maxJeepComponentMask;
    const std::vector<HullBox> closed = jeepHullBoxes(world);
    ASSERT_EQ(closed.size(), 14u);  // engine, two seats of two boxes, bonnet, three bars
    // Five body boxes, one for the engine and four for the seats come first, so the bonnet has
    // index 10. Code that reorders the boxes must keep to this or change the index here.
    EXPECT_EQ(closed[10].centre, jeepComponentOffset(7));
    world.jeepBonnetOpen = true;
    const std::vector<HullBox> open = jeepHullBoxes(world);
    EXPECT_EQ(open[10].centre, world.jeepHoodAsPart().position);
    // Opening must really raise the box, by more than 0.3 m, and not just swap one source of its
    // position for another.
    EXPECT_GT(open[10].centre.y, closed[10].centre.y + 0.3);
}

TEST(JeepHullBoxes, RollBarIsTheBoxesOthersCollideWith)
{
    // The hull's roll bar, in the jeep frame, against the colliders others meet at a jeep
    // standing unturned at the origin: the same boxes, and where the bar is built.
    World world = parkedJeepWorld();
    // With parts and storages gone, the gathered colliders are the jeep's own and can be matched
    // with the hull by index.
    world.parts.clear();
    world.storages.clear();
    world.jeepPosition = Vec3{};
    world.jeepYaw = world.jeepPitch = world.jeepRoll = 0.0f;
    // Bit 8 alone fits the roll bar, giving the five body boxes followed by three for the bar, at
    // indices 5 to 7.
    world.jeepComponentMask = 1u << 8;
    const std::vector<HullBox> hull = jeepHullBoxes(world);
    ASSERT_EQ(hull.size(), 8u);
    const std::vector<CollisionBox> colliders = world.gatherColliders(nullptr, false, 0.0f, world.jeepPosition);
    ASSERT_EQ(colliders.size(), 8u);
    const HullBox built[] = {
        {Vec3{-0.86f, 1.62f, 0.7f}, Vec3{0.045f, 0.675f, 0.045f}},
        {Vec3{0.86f, 1.62f, 0.7f}, Vec3{0.045f, 0.675f, 0.045f}},
        {Vec3{0.0f, 2.28f, 0.7f}, Vec3{0.9f, 0.045f, 0.045f}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hull[5 + i].centre, built[i].centre);
        EXPECT_EQ(hull[5 + i].half, built[i].half);
        // The centre passes through the transform to world space, hence the small tolerance. The
        // half extents are not transformed and must match exactly.
        test::expectNear(colliders[5 + i].box.centre, world.jeepPointToWorld(hull[5 + i].centre), 1e-9);
        EXPECT_EQ(colliders[5 + i].box.halfExtents, hull[5 + i].half);
    }
}

TEST(JeepHullContact, ListedFormMatchesTheWholeList)
{
    // Cubes of 0.5 m half side about the hull's reach at the jeep's origin: past each
    // face by a gap (negative: into the hull), and reached only along the motion.
    World world = parkedJeepWorld();
    world.jeepComponentMask = maxJeepComponentMask;
    const std::vector<HullBox> hull = jeepHullBoxes(world);
    // Starts inside out, so the first box sets both corners. The result spans the whole hull in
    // the jeep frame.
    Vec3 low{1e9, 1e9, 1e9};
    Vec3 high{-1e9, -1e9, -1e9};
    for (const HullBox& box : hull) {
        for (int k = 0; k < 3; ++k) {
            (&low.x)[k] = std::min((&low.x)[k], (&box.centre.x)[k] - (&box.half.x)[k]);
            (&high.x)[k] = std::max((&high.x)[k], (&box.centre.x)[k] + (&box.half.x)[k]);
        }
    }
    const Vec3 origin{40.0, 3.0, -20.0};
    // A NaN start makes every comparison against the jeep's position false. The listed form must
    // then still answer as the plain one does.
    const Vec3 nowhere{std::numeric_limits<double>::quiet_NaN(), 3.0, -20.0};
    const auto cube = [](const Vec3& centre) {
        Collider c;
        c.box.centre = centre;
        c.box.halfExtents = {0.5, 0.5, 0.5};
        return c;
    };
    std::vector<Collider> colliders;
    // Facing the box that reaches farthest each way, centred on it along the other axes.
    for (const double gap : {-0.0005, 0.0005, 0.002, -0.3, 6.0}) {
        for (int k = 0; k < 3; ++k) {
            for (const double side : {1.0, -1.0}) {
                // Finds the box whose face lies outermost on this side. Multiplying by side turns
                // the search for the lowest face into one for the highest. A cube set against the
                // middle of the overall bounds could face an empty spot, where the gap would mean
                // nothing.
                const HullBox* far = &hull.front();
                for (const HullBox& b : hull) {
                    const double face = (&b.centre.x)[k] + side * (&b.half.x)[k];
                    if (side * face > side * ((&far->centre.x)[k] + side * (&far->half.x)[k])) {
                        far = &b;
                    }
                }
                // Moves the cube out by both half sizes plus the gap, so at the unturned pose the
                // faces are exactly gap apart. A gap of 0.002 is open at rest but closed by a
                // motion of 0.004 towards it.
                Vec3 at = origin + far->centre;
                (&at.x)[k] += side * ((&far->half.x)[k] + 0.5 + gap);
                colliders.push_back(cube(at));
            }
        }
    }
    // Turned by 0.6 rad, this cube reaches 0.5 × (cos 0.6 + sin 0.6) = 0.695 m along x. Its centre
    // is 0.6 m out, so it crosses the hull's bound by 0.095 m, though its bare half extent of 0.5
    // would suggest a miss.
    Collider turnedBox = cube(origin + Vec3{high.x + 0.6, 0.5, 0.0});
    turnedBox.box.axes = {Vec3{std::cos(0.6), 0.0, -std::sin(0.6)}, Vec3{0.0, 1.0, 0.0},
                          Vec3{std::sin(0.6), 0.0, std::cos(0.6)}};
    colliders.push_back(turnedBox);
    Collider notANumber = cube(origin);
    notANumber.box.centre.y = std::numeric_limits<double>::quiet_NaN();
    colliders.push_back(notANumber);
    Collider endless = cube(origin + Vec3{0.0, 0.5, 50.0});
    endless.box.halfExtents.z = std::numeric_limits<double>::infinity();
    colliders.push_back(endless);
    colliders.push_back(cube(Vec3{9e5, 0.0, -9e5}));
    // Long boxes starting far off along x whose far end reaches the hull, or just not.
    for (const double gap : {-0.0005, 0.0005}) {
        // The centre is 20 m plus the gap beyond the low side and the half length is 20 m, so the
        // near end stops at low.x - gap: 0.5 mm inside for the negative gap, 0.5 mm short for the
        // positive.
        Collider beam = cube(origin + Vec3{low.x - 20.0 - gap, 0.5, 0.0});
        beam.box.halfExtents.x = 20.0;
        colliders.push_back(beam);
    }
    // Once at the hull's edge and once 3 m off, so that values which are not finite are met both
    // near the hull and away from it.
    for (const double away : {0.0, 3.0}) {
        Collider bent = cube(origin + Vec3{high.x + away, 0.5, 0.0});
        bent.box.axes[1].x = std::numeric_limits<double>::quiet_NaN();
        colliders.push_back(bent);
        Collider wide = cube(origin + Vec3{high.x + away, 0.5, 0.0});
        wide.box.halfExtents.y = std::numeric_limits<double>::infinity();
        colliders.push_back(wide);
    }

    struct Pose {
        float yaw, pitch, roll;
    };
    const Pose poses[] = {{0.0f, 0.0f, 0.0f}, {0.7f, 0.1f, -0.05f}, {-2.5f, -0.3f, 1.2f}};
    // No motion, short ones about the size of the small gaps, a long diagonal, and one that is not
    // a number.
    const Vec3 motions[] = {{},
                            {0.05, 0.0, 0.0},
                            {-0.004, 0.0, 0.0},
                            {0.0, -0.004, 0.0},
                            {0.0, 0.0, 0.004},
                            {1.5, -0.8, 2.0},
                            {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0}};
    HullTestList list;
    // Prepared once from the colliders alone. The same list has to serve every start, pose and
    // motion below, so it must hold nothing that depends on the jeep.
    prepareHullTests(colliders, list);
    HullTestList oneList;
    int hits = 0;
    int misses = 0;
    for (const Vec3& start : {origin, nowhere}) {
        for (const Pose& pose : poses) {
            world.jeepYaw = pose.yaw;
            world.jeepPitch = pose.pitch;
            world.jeepRoll = pose.roll;
            for (const Vec3& motion : motions) {
                const BoxContact whole = jeepHullContact(world, hull, colliders, start, motion);
                EXPECT_TRUE(
                    sameContact(jeepHullContact(world, hull, colliders, list, start, motion), whole));
                // The query over the whole list returns a single contact, which can hide a wrong
                // answer about some other collider. Asking about each one alone exposes it.
                for (std::size_t i = 0; i < colliders.size(); ++i) {
                    const std::vector<Collider> one{colliders[i]};
                    // Reuses one list object, so preparing must replace all that the previous
                    // collider left in it.
                    prepareHullTests(one, oneList);
                    const BoxContact alone = jeepHullContact(world, hull, one, start, motion);
                    (alone.hit ? hits : misses) += 1;
                    EXPECT_TRUE(
                        sameContact(jeepHullContact(world, hull, one, oneList, start, motion), alone))
                        << "collider " << i << " start " << start.x << " yaw " << pose.yaw << " motion " << motion.x
                        << "," << motion.y << "," << motion.z;
                }
            }
        }
    }
    // The table holds touching and missing colliders alike.
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);
}

TEST(JeepHullContact, KeptListFollowsEveryChangeOfTheColliders)
{
    // Each step changes the list asked about; the kept list must be what a fresh
    // preparation gives, bit for bit.
    const auto box = [](double x, double y, double z, double half) {
        // The three half extents differ, so a mix-up of axes changes the result.
        Collider c;
        c.box.centre = {x, y, z};
        c.box.halfExtents = {half, half * 2.0, half * 0.5};
        return c;
    };
    std::vector<Collider> colliders{box(1.0, 0.0, 2.0, 0.5), box(-3.0, 1.0, 4.0, 0.25), box(7.0, -2.0, 0.5, 1.0)};
    struct Step {
        const char* name;
        std::function<void(std::vector<Collider>&)> edit;
    };
    // The edits build on one another and their order matters: the NaN goes into c[3], which exists
    // only because a box was added just before.
    const Step steps[] = {
        {"the same again", [](std::vector<Collider>&) {}},
        {"a centre one bit along",
         [](std::vector<Collider>& c) { c[1].box.centre.x = std::nextafter(c[1].box.centre.x, 10.0); }},
        {"a half extent grown", [](std::vector<Collider>& c) { c[2].box.halfExtents.z += 0.5; }},
        {"a box turned",
         [](std::vector<Collider>& c) {
             // An exact-looking turn, as 0.6² + 0.8² = 1 keeps the axes at unit length.
             c[0].box.axes = {Vec3{0.6, 0.0, -0.8}, Vec3{0.0, 1.0, 0.0}, Vec3{0.8, 0.0, 0.6}};
         }},
        {"two swapped", [](std::vector<Collider>& c) { std::swap(c[0], c[2]); }},
        {"one added", [&](std::vector<Collider>& c) { c.push_back(box(40.0, 0.0, -40.0, 2.0)); }},
        {"a centre not a number",
         [](std::vector<Collider>& c) { c[3].box.centre.y = std::numeric_limits<double>::quiet_NaN(); }},
        {"one removed", [](std::vector<Collider>& c) { c.erase(c.begin() + 1); }},
        {"none", [](std::vector<Collider>& c) { c.clear(); }},
        {"one back", [&](std::vector<Collider>& c) { c.push_back(box(1.0, 0.0, 2.0, 0.5)); }},
    };
    // Compares sizes first, so the loop may index both lists. Bits are compared because a list
    // prepared from a NaN centre may hold NaN, which == would call different from itself.
    const auto sameLists = [](const HullTestList& a, const HullTestList& b) {
        if (a.reaches.size() != b.reaches.size() || !sameBits(a.scale, b.scale)) {
            return false;
        }
        for (std::size_t i = 0; i < a.reaches.size(); ++i) {
            if (!sameBits(a.reaches[i].low, b.reaches[i].low) || !sameBits(a.reaches[i].high, b.reaches[i].high)) {
                return false;
            }
        }
        return true;
    };
    HullTestList fresh;
    prepareHullTests(colliders, fresh);
    ASSERT_TRUE(sameLists(keptHullTests(colliders), fresh));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const HullTestList before = fresh;
        // Edits the same vector in place, so the kept list must notice changed contents. The
        // vector's address and often its size stay as they were.
        step.edit(colliders);
        prepareHullTests(colliders, fresh);
        EXPECT_TRUE(sameLists(keptHullTests(colliders), fresh));
        // Every edit except the first must also alter the freshly prepared list. Otherwise a kept
        // list that was never refreshed could pass the check above.
        EXPECT_EQ(sameLists(before, fresh), std::string(step.name) == "the same again");
    }
}

TEST(JeepQueries, StopTippedAndNormal)
{
    World world = parkedJeepWorld();
    world.jeepSpeed = 3.0f;
    world.jeepVelocity = {1.0, 2.0, 3.0};
    world.jeepAngularVelocity = {0.5, 0.0, 0.0};
    world.jeepMotionValid = false;
    world.stopJeepMotion();
    EXPECT_EQ(world.jeepSpeed, 0.0f);
    EXPECT_EQ(world.jeepVelocity, Vec3{});
    EXPECT_EQ(world.jeepAngularVelocity, Vec3{});
    // Set to true by the stop, so the next step starts from the zeroed vectors instead of deriving
    // motion from the speed.
    EXPECT_TRUE(world.jeepMotionValid);
    EXPECT_EQ(jeepSpeed(world), 0.0f);

    world.jeepRoll = 1.1f;  // cos 1.1 = 0.454
    EXPECT_FALSE(world.isJeepTipped());
    world.jeepRoll = 1.2f;  // cos 1.2 = 0.362
    EXPECT_TRUE(world.isJeepTipped());
    // The roll is still past the limit here, so the answer comes from the jeep's absence.
    world.jeepPresent = false;
    EXPECT_FALSE(world.isJeepTipped());

    const Vec3 n = groundNormalAt(world, jeeprig::slopeX, jeeprig::slopeZ);
    EXPECT_NEAR(length(n), 1.0, 1e-12);
    // A ten degree slope has a normal with y = cos 10° = 0.985, just under the bound.
    EXPECT_LT(n.y, 0.99);
    EXPECT_LT(n.z, -0.1);  // rising towards -z
}

TEST(UprightAssistTorque, TurnsBackTowardsTheGround)
{
    // A sum of ground normals, weighted and not of unit length, is what the function receives, so
    // only its direction can be compared with the jeep's up.
    const Vec3 flatSum{0.0, 4000.0, 0.0};
    const Vec3 forward{0.0, 0.0, -1.0};
    const Vec3 leaning{std::sin(0.2), std::cos(0.2), 0.0};  // rolled 0.2 rad towards +x
    struct Case {
        const char* name;
        int grounded;
        float support;
        Vec3 up;
        Vec3 w;
        Vec3 sum;
        double expected;  // along forward
    };
    // A torque along forward, which is -z, is negative when it turns a lean towards +x back. For
    // the spinning case, 80 × -0.02 = -1.6 and the damping adds 12 × 0.1 = 1.2, leaving -0.4. The
    // far lean would give 80 × -0.6 = -48 and is held at -40. The last four cases expect no torque
    // at all: too few wheels, no direction to turn to, ground with a normal y of only 0.32, and a
    // jeep on its roof.
    const Case cases[] = {
        {"level", 4, 1.0f, {0.0, 1.0, 0.0}, {}, flatSum, 0.0},
        {"leaning", 4, 1.0f, leaning, {}, flatSum, -16.0},  // 80 asin(-sin 0.2)
        {"half support", 4, 0.5f, leaning, {}, flatSum, -8.0},
        {"leaning far", 4, 1.0f, {std::sin(0.6), std::cos(0.6), 0.0}, {}, flatSum, -40.0},  // clamped
        {"damped by spin", 4, 1.0f, {std::sin(0.02), std::cos(0.02), 0.0}, {0.0, 0.0, 0.1}, flatSum,
         80.0 * std::asin(-std::sin(0.02)) + 12.0 * 0.1},
        {"one wheel", 1, 1.0f, leaning, {}, flatSum, 0.0},
        {"no normal", 4, 1.0f, leaning, {}, {}, 0.0},
        {"steep ground", 4, 1.0f, leaning, {}, {3000.0, 1000.0, 0.0}, 0.0},
        {"upside down", 4, 1.0f, {0.0, -1.0, 0.0}, {}, flatSum, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 result = uprightAssistTorque(c.grounded, c.support, c.up, forward, c.w, c.sum);
        test::expectNear(result, forward * c.expected, 1e-4);
    }
}

}  // namespace
}  // namespace korvale
