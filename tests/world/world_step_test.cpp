/*
 * Steps small prepared worlds and checks the rules of time, survival, movement and respawning. The
 * tests of advanceTime, updateSurvival and respawnPlayer call one phase alone; those of stepPlayer
 * and stepSinglePlayer check how phases combine, including the clamp to a quarter second, the
 * split into substeps and the handling of bad input. A World holds the state a step works on and
 * can be copied and compared as a whole, so many tests run two copies by different routes and
 * expect them to be equal. Where a result depends on respawning, the expected world is made by
 * calling respawnPlayer on a copy taken before the step.
 */
#include "world/world_step.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/combat_effect.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/sky_light.h"
#include "tests/support/bandit_worlds.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/combat_worlds.h"
#include "tests/support/garden_worlds.h"
#include "tests/support/generated_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/pickup_worlds.h"
#include "tests/support/step_worlds.h"
#include "tests/support/wildlife_worlds.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Shared by the tests that expect a call to do nothing. NaN needs its own entry because it fails
// both dt <= 0 and dt > 0, and infinity because it passes a plain dt > 0 test.
constexpr float unusableTimes[] = {0.0f, -0.1f, std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

TEST(AdvanceTime, DayLengthFollowsTheSetting)
{
    struct Case { float dayMinutes; float dayHours; };  // the hours 60 s add
    // dayMinutes is the real time that 24 game hours take. At 48 minutes, 60 s is 1/48 of a day,
    // or 0.5 h. A setting of 5 is held at 10 minutes, which gives 2.4 h, and 200 is held at 96,
    // which gives 0.25 h.
    const Case cases[] = {
        {48.0f, 0.5f},            // 48 minutes
        {5.0f, 24.0f / 10.0f},    // below 10 minutes: a 600 s day
        {200.0f, 24.0f / 96.0f},  // above 96 minutes: 96
    };
    for (const Case& c : cases) {
        World world;
        world.dayMinutes = c.dayMinutes;
        world.timeOfDay = 9.0f;
        world.dayCount = 2.0f;
        world.elapsedSeconds = 100.0f;
        world.advanceTime(60.0f);
        EXPECT_NEAR(world.timeOfDay, 9.0f + c.dayHours, 1e-5) << c.dayMinutes;
        EXPECT_NEAR(world.dayCount, 2.0f + c.dayHours / 24.0f, 1e-6) << c.dayMinutes;
        // This clock counts real seconds, so it gains 60 whatever the day length.
        EXPECT_FLOAT_EQ(world.elapsedSeconds, 160.0f) << c.dayMinutes;
    }
}

TEST(AdvanceTime, WrapsAtMidnightAndAgesEffects)
{
    World world;
    world.dayMinutes = 48.0f;
    world.timeOfDay = 23.75f;
    CombatEffect effect;
    effect.id = 1;
    effect.kind = static_cast<int32_t>(CombatAction::Shot);
    effect.impacts.resize(1);
    world.combatEffects.push_back(effect);
    world.advanceTime(60.0f);  // half an hour
    // 23.75 + 0.5 is 24.25, which wraps to 0.25.
    EXPECT_NEAR(world.timeOfDay, 0.25f, 1e-5);
    // A minute outlives any effect.
    EXPECT_TRUE(world.combatEffects.empty());
}

TEST(AdvanceTime, UnusableTimeChangesNothing)
{
    for (const float dt : unusableTimes) {
        World world;
        // Gives the clock something to age or drop, so that a step taken by mistake would show in
        // the comparison.
        world.combatEffects.push_back(CombatEffect{});
        const World before = world;
        world.advanceTime(dt);
        EXPECT_EQ(world, before) << dt;
    }
}

// Builds input with just the two axes and run set. The other fields, jump and jumpHeld among them,
// keep their defaults unless a test sets them afterwards.
PlayerInput moving(float forward, float right, bool run)
{
    PlayerInput input;
    input.forward = forward;
    input.right = right;
    input.run = run;
    return input;
}

TEST(UpdateSurvival, HeatStressRateBySeverityExertionSunAndShelter)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.28 is the rate at severity 2, 1.65 the factor for severity 3 and 1.35 the factor for
    // running, which makes about 0.624.
    const float sunRunning = 0.28f * 1.65f * 1.35f;  // per second per unit of sun, severity 3
    struct Case {
        const char* name;
        int severity;
        float timeOfDay;
        bool sheltered;
        PlayerInput input;
        float perSun;   // rate per unit of sun intensity, used in direct sun
        float rate;     // rate out of the sun, per second
    };
    // Exertion needs both run and a non-zero axis, so run held while standing costs no more than
    // walking. The NaN row counts as running because updateSurvival takes the axes as they come;
    // stepPlayer clears an unusable axis before it gets this far.
    const Case cases[] = {
        {"severity 0 running in full sun", 0, 12.0f, false, moving(1.0f, 0.0f, true), 0.0f, 0.0f},
        {"severity 0 in the shade", 0, 0.0f, false, {}, 0.0f, 0.0f},
        {"running forward", 3, 12.0f, false, moving(1.0f, 0.0f, true), sunRunning, 0.0f},
        {"running sideways", 3, 12.0f, false, moving(0.0f, -1.0f, true), sunRunning, 0.0f},
        {"running with a NaN axis", 3, 12.0f, false, moving(nan, 0.0f, true), sunRunning, 0.0f},
        {"run held standing still", 3, 12.0f, false, moving(0.0f, 0.0f, true), 0.28f * 1.65f, 0.0f},
        {"walking", 3, 12.0f, false, moving(1.0f, 0.0f, false), 0.28f * 1.65f, 0.0f},
        {"severity 2", 2, 12.0f, false, moving(1.0f, 0.0f, false), 0.28f, 0.0f},
        {"severity 1", 1, 12.0f, false, moving(1.0f, 0.0f, false), 0.28f * 0.5f, 0.0f},
        {"midnight", 3, 0.0f, false, moving(1.0f, 0.0f, true), 0.0f, -0.45f},
        {"camp shelter at noon", 3, 12.0f, true, moving(1.0f, 0.0f, true), 0.0f, -1.25f},
    };
    const float dt = 0.25f;
    for (const Case& c : cases) {
        World world = noonOnOpenGround();
        world.heatSeverity = c.severity;
        world.timeOfDay = c.timeOfDay;
        if (c.sheltered) {
            // Standing on the camp point is what makes the player sheltered.
            world.campPosition = world.playerPosition;
        }
        ASSERT_EQ(world.isPlayerSheltered(), c.sheltered) << c.name;
        const float sun = world.skyLight().sunlight;
        const bool direct = !c.sheltered && sun > 0.35f;
        // Checks the table's own assumption that noon in the open gives direct sun, above 0.35,
        // and that midnight or shelter does not. If the light changed, the test would stop here
        // instead of reporting a wrong rate.
        ASSERT_EQ(direct, c.timeOfDay == 12.0f && !c.sheltered) << c.name;
        // Severity 0 stops heat stress from moving at all, so it does not even fall in the shade.
        // Otherwise the rate scales with the sun when direct, and is a fixed recovery when not.
        const float rate = c.severity == 0 ? 0.0f : (direct ? sun * c.perSun : c.rate);
        world.updateSurvival(c.input, dt);
        // The stress starts at 50. In shelter, for example, it moves by -1.25 * 0.25 and ends at
        // 49.6875.
        EXPECT_NEAR(world.heatStress, 50.0f + rate * dt, 1e-4) << c.name;
    }
}

TEST(UpdateSurvival, HeatAbove80CostsHealth)
{
    struct Case { const char* name; int severity; float factor; };
    const Case cases[] = {{"severity 3", 3, 1.65f}, {"severity 1", 1, 0.5f}, {"severity 0", 0, 0.0f}};
    const float dt = 0.25f;
    for (const Case& c : cases) {
        World world = noonOnOpenGround();
        world.campPosition = world.playerPosition;  // shelter: stress falls by 1.25 per second
        world.heatSeverity = c.severity;
        world.heatStress = 90.0f;
        world.health = 50.0f;
        world.updateSurvival(PlayerInput{}, dt);
        // The harm is worked out from the stress after this update's fall: 90 - 0.3125 = 89.6875.
        const float stress = c.severity == 0 ? 90.0f : 90.0f - 1.25f * dt;
        EXPECT_NEAR(world.heatStress, stress, 1e-4) << c.name;
        if (c.severity == 0) {
            EXPECT_GE(world.health, 50.0f) << c.name;  // no heat harm; vitals may heal
        } else {
            // Only the part above 80 hurts. At severity 3 that is 1.65 * 0.035 * 9.6875 * 0.25,
            // about 0.14 health.
            EXPECT_NEAR(world.health, 50.0f - c.factor * 0.035f * (stress - 80.0f) * dt, 1e-4) << c.name;
        }
    }
}

TEST(UpdateSurvival, BodyTemperatureFollowsTheAir)
{
    World world = noonOnOpenGround();
    const float air = world.ambientTemperature();
    ASSERT_GT(air, 37.5f);
    world.bodyTemperature = 37.0f;
    world.updateSurvival(PlayerInput{}, 0.25f);
    // The body closes the gap to the air exponentially with a time constant of 180 s, so a quarter
    // second covers about 0.14 % of it.
    EXPECT_NEAR(world.bodyTemperature, 37.0f + (air - 37.0f) * (1.0f - std::exp(-0.25f / 180.0f)), 1e-5);
}

TEST(UpdateSurvival, RespawnsAtHealthZero)
{
    // Already dead: respawned before anything drains.
    World dead = noonOnOpenGround();
    dead.campEnabled = true;
    dead.health = 0.0f;
    dead.updateSurvival(moving(1.0f, 0.0f, true), 0.25f);
    EXPECT_EQ(dead.health, 100.0f);
    // Exactly 100, like the zero heat stress below, shows that nothing drains after the respawn in
    // the same update, although the player is running in the sun.
    EXPECT_EQ(dead.hunger, 100.0f);
    EXPECT_EQ(dead.heatStress, 0.0f);
    EXPECT_EQ(dead.playerPosition.z, dead.campPosition.z + 8.0);

    // Killed by the heat within the update.
    World dying = noonOnOpenGround();
    dying.campEnabled = true;
    dying.heatStress = 100.0f;
    // Small enough for one update to take: 20 points above 80 cost 0.0875 health in a quarter
    // second even at the factor 0.5 of severity 1.
    dying.health = 0.01f;
    dying.updateSurvival(moving(1.0f, 0.0f, true), 0.25f);
    EXPECT_EQ(dying.health, 100.0f);
    EXPECT_EQ(dying.heatStress, 0.0f);
    EXPECT_EQ(dying.playerPosition.z, dying.campPosition.z + 8.0);
}

TEST(UpdateSurvival, UnusableTimeChangesNothing)
{
    for (const float dt : unusableTimes) {
        World world = noonOnOpenGround();
        // A player at zero health would be respawned by a usable step, so this also shows that the
        // time is checked before the death.
        world.health = 0.0f;
        const World before = world;
        world.updateSurvival(moving(1.0f, 0.0f, true), dt);
        EXPECT_EQ(world, before) << dt;
    }
}

TEST(StepPlayer, UnusableTimeChangesNothing)
{
    for (const float dt : unusableTimes) {
        World world = noonOnOpenGround();
        const World before = world;
        world.stepPlayerSimple(moving(1.0f, 0.5f, true), dt);
        EXPECT_EQ(world, before) << dt;
    }
}

TEST(StepPlayer, LongFrameRunsAsAQuarterSecondIn15Substeps)
{
    const PlayerInput input = moving(1.0f, 0.0f, true);
    World second = noonOnOpenGround();
    second.stepPlayerSimple(input, 1.0f);
    // 0.25 s is 15 steps of 1/60 s, and a longer frame is cut to it, so the remaining 0.75 s is
    // dropped and not carried over.
    World quarter = noonOnOpenGround();
    quarter.stepPlayerSimple(input, 0.25f);
    EXPECT_EQ(second, quarter);
    // Makes sure the player did walk; otherwise the equality above would say nothing about
    // movement.
    EXPECT_NE(quarter.playerPosition, noonOnOpenGround().playerPosition);

    // Fifteen single substeps give the same world, to the bit.
    World bySubsteps = noonOnOpenGround();
    for (int i = 0; i < 15; ++i) {
        // Each call gets the same float length that the split of a quarter second produces, and is
        // short enough to run as a single substep.
        bySubsteps.stepPlayerSimple(input, 0.25f / 15.0f);
    }
    EXPECT_EQ(bySubsteps, quarter);
}

TEST(StepPlayer, JumpCountsInTheFirstSubstepOnly)
{
    // Jumping lets go of a ladder; held over a three-substep frame, the climber lets go
    // once, drops for one substep and takes hold again.
    LadderWorld rig = fuelStationLadderWorld();
    World& world = rig.world;
    world.playerPosition = rig.ladder.foot + Vec3{0.0, 1.0, 0.0};
    // Forward is held so that the player climbs and takes hold of the ladder again when the jump
    // no longer counts.
    PlayerInput input = moving(1.0f, 0.0f, false);
    input.jump = true;

    World held = world;
    held.stepPlayerSimple(input, 0.05f);
    // Zero vertical speed means that the climber is back on the ladder, and the height below that
    // a single substep of falling cost less than 0.1 m of the 1 m start.
    EXPECT_EQ(held.verticalSpeed, 0.0f);
    EXPECT_GT(held.playerPosition.y, rig.ladder.foot.y + 0.9);

    // The same jump pressed in every substep keeps the player off the ladder, falling.
    World everySubstep = world;
    for (int i = 0; i < 3; ++i) {
        // Each call has its own first substep, so here the jump counts three times.
        everySubstep.stepPlayerSimple(input, 0.05f / 3.0f);
    }
    EXPECT_LT(everySubstep.verticalSpeed, 0.0f);
}

TEST(StepPlayer, UnusableAxesCountAsZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    World still = noonOnOpenGround();
    still.stepPlayerSimple(moving(0.0f, 0.0f, true), 0.25f);
    struct Case { float forward; float right; };
    // A value outside -1 to 1 is dropped, not clamped: 5 gives no walk at all, and 1.0001 is just
    // past the limit.
    const Case cases[] = {{5.0f, 0.0f}, {-5.0f, 0.0f}, {nan, 0.0f}, {0.0f, nan}, {0.0f, -inf}, {1.0001f, -1.0001f}};
    for (const Case& c : cases) {
        World world = noonOnOpenGround();
        world.stepPlayerSimple(moving(c.forward, c.right, true), 0.25f);
        // Neither the walk nor the exertion of the heat update saw the axis.
        EXPECT_EQ(world, still) << c.forward << " " << c.right;
    }
    World edge = noonOnOpenGround();
    // Exactly -1 and 1 are still usable, so this player both walks and heats up more than the one
    // standing still.
    edge.stepPlayerSimple(moving(-1.0f, 1.0f, true), 0.25f);
    EXPECT_NE(edge.playerPosition, still.playerPosition);
    EXPECT_GT(edge.heatStress, still.heatStress);
}

TEST(StepPlayer, SeatedPlayerStaysOnTheSeat)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    World expected = world;
    // The seat's position is taken before the player is displaced, so it does not depend on the 3
    // m shift below.
    expected.updateSeatedPlayer();
    world.playerPosition = world.playerPosition + Vec3{3.0, 0.0, 0.0};
    // The step must put the player back on the seat and not walk them on the held forward.
    world.stepPlayerSimple(moving(1.0f, 0.0f, true), 0.05f);
    EXPECT_TRUE(world.inDriverSeat);
    EXPECT_EQ(world.playerPosition, expected.playerPosition);
}

TEST(StepPlayer, TimingsGainEachPhase)
{
    World world = noonOnOpenGround();
    // The counters start at different non-zero values so that a step which overwrote them, or
    // added to the wrong one, could be noticed.
    StepTimings timings{1.0, 2.0, 3.0};
    World untimed = world;
    world.stepPlayer(moving(1.0f, 0.0f, true), &timings, 0.25f);
    untimed.stepPlayerSimple(moving(1.0f, 0.0f, true), 0.25f);
    EXPECT_EQ(world, untimed);
    EXPECT_GT(timings.movementMs, 1.0);
    // Equality is allowed because, with no fight going on, the combat phase may take less time
    // than the clock can show.
    EXPECT_GE(timings.combatMs, 2.0);
    EXPECT_GT(timings.survivalMs, 3.0);
    // The starting values add up to 6, and the step may add at most a minute. A raw clock reading
    // added in place of a difference would be likely to exceed that.
    EXPECT_LT(timings.movementMs + timings.combatMs + timings.survivalMs, 6.0 + 60'000.0);
}

TEST(RespawnPlayer, WithoutABedGoesToTheCampOnBareTerrain)
{
    World world = deadAwayFromCampWorld();
    const World before = world;
    const Vec3 camp = world.campPosition;
    world.respawnPlayer();
    EXPECT_EQ(world.playerPosition.x, camp.x);
    EXPECT_EQ(world.playerPosition.z, camp.z + 8.0);
    // The height is sampled at the shifted spot, 8 m from the camp point, where the ground may be
    // higher or lower than at the camp.
    EXPECT_EQ(world.playerPosition.y,
              static_cast<double>(terrainHeight(world.seed, world.generation, camp.x, camp.z + 8.0)));

    EXPECT_EQ(world.health, 100.0f);
    EXPECT_EQ(world.hunger, 100.0f);
    EXPECT_EQ(world.thirst, 100.0f);
    EXPECT_EQ(world.heatStress, 0.0f);
    EXPECT_EQ(world.playerPitch, 0.0f);
    EXPECT_EQ(world.verticalSpeed, 0.0f);
    EXPECT_EQ(world.heightAboveGround, 0.0f);
    EXPECT_EQ(world.character.posture, Posture::Standing);
    EXPECT_EQ(world.character.groundSpeed, 0.0f);
    EXPECT_FALSE(world.character.running);
    EXPECT_EQ(world.character.combat.phase, CombatPhase::Idle);
    // What the player carries and how warm they are stay.
    EXPECT_EQ(world.bodyTemperature, before.bodyTemperature);
    EXPECT_EQ(world.pack, before.pack);
    EXPECT_EQ(world.hotbar, before.hotbar);
}

TEST(RespawnPlayer, CampPointItselfWhenTheSpotBeyondTouchesAWall)
{
    World world = deadBehindFuelStationWorld();
    const Vec3 camp = world.campPosition;
    // These two assertions confirm the scene: within 0.3 m the usual spot touches a wall and the
    // camp point does not. Otherwise the fallback would not be what is tested.
    ASSERT_TRUE(world.touchesStructureWalls(camp.x, camp.z + 8.0, 0.3f));
    ASSERT_FALSE(world.touchesStructureWalls(camp.x, camp.z, 0.3f));
    world.respawnPlayer();
    EXPECT_EQ(world.playerPosition.x, camp.x);
    EXPECT_EQ(world.playerPosition.z, camp.z);
    EXPECT_EQ(world.playerPosition.y, static_cast<double>(terrainHeight(world.seed, world.generation, camp.x, camp.z)));
}

TEST(RespawnPlayer, CampSwitchedOffUsesTheCampPointUnmoved)
{
    World world = deadAwayFromCampWorld();
    // The 8 m shift belongs to an enabled camp; with the camp off the player lands on the bare
    // point.
    world.campEnabled = false;
    const Vec3 camp = world.campPosition;
    world.respawnPlayer();
    EXPECT_EQ(world.playerPosition.x, camp.x);
    EXPECT_EQ(world.playerPosition.z, camp.z);
}

TEST(RespawnPlayer, ClaimedBedWins)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    std::string message;
    ASSERT_TRUE(world.claimBed(bedrig::bed, message)) << message;
    World expected = world;
    // Makes the expected result on a copy, which also confirms that the claimed bed can be used
    // before respawnPlayer is expected to choose it.
    ASSERT_TRUE(expected.respawnAtBed());
    // Moves the player well away from camp and bed, so that a match cannot come from their having
    // stayed where they were.
    world.playerPosition = {world.campPosition.x + 60.0, 0.0, world.campPosition.z};
    world.health = 0.0f;
    world.respawnPlayer();
    EXPECT_EQ(world.playerPosition, expected.playerPosition);
    EXPECT_EQ(world.playerYaw, expected.playerYaw);
    EXPECT_EQ(world.health, 100.0f);
}

TEST(RespawnPlayer, ClearsSeatPlatformAndSleep)
{
    World world = deadAwayFromCampWorld();
    // The seat is filled in by hand with non-zero ids and a slot, so that each field has something
    // to lose. Cleared, the seat fields are 0, while the platform owner and the bed use -1 for
    // none.
    world.inPassengerSeat = true;
    world.seatAssemblyId = 3;
    world.seatPartId = 4;
    world.seatSlot = 1;
    world.platformOwner = 3;
    world.sleepingBed = 2;
    world.respawnPlayer();
    EXPECT_FALSE(world.inPassengerSeat);
    EXPECT_FALSE(world.inDriverSeat);
    EXPECT_EQ(world.seatAssemblyId, 0);
    EXPECT_EQ(world.seatPartId, 0);
    EXPECT_EQ(world.seatSlot, 0);
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.sleepingBed, -1);
}

TEST(RespawnPlayer, LeavesADrivenJeepStopped)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    ASSERT_TRUE(world.inDriverSeat);
    // Speed, velocity and spin are separate fields, so all three have to be stopped or the empty
    // jeep would keep some of its motion.
    world.jeepSpeed = 12.0f;
    world.jeepVelocity = {0.0, 0.0, -12.0};
    world.jeepAngularVelocity = {0.0, 0.4, 0.0};
    world.health = 0.0f;
    world.respawnPlayer();
    EXPECT_FALSE(world.inDriverSeat);
    EXPECT_EQ(world.jeepSpeed, 0.0f);
    EXPECT_EQ(world.jeepVelocity, Vec3{});
    EXPECT_EQ(world.jeepAngularVelocity, Vec3{});

    // A passenger's respawn does not touch the vehicle.
    World passenger = parkedJeepWorld();
    passenger.inPassengerSeat = true;
    passenger.seatPartId = 1;
    passenger.jeepVelocity = {0.0, 0.0, -12.0};
    passenger.respawnPlayer();
    EXPECT_EQ(passenger.jeepVelocity, (Vec3{0.0, 0.0, -12.0}));
}

// One substep long, so a call with it runs its substep phases once and a test can follow them
// frame by frame.
constexpr float frame = 1.0f / 60.0f;

TEST(StepSinglePlayer, UnusableTimeChangesNothing)
{
    World walker = noonOnOpenGround();
    World driver = parkedJeepWorld();
    seatJeepDriver(driver);
    driver.jeepSpeed = 5.0f;
    // The walker and the driver take different paths through the step, and both must refuse the
    // time. The jeep is given a speed so that a step taken by mistake would move it.
    for (const World& start : {walker, driver}) {
        for (const float dt : unusableTimes) {
            World world = start;
            PlayerInput input = moving(1.0f, 0.5f, true);
            input.jump = true;
            input.jumpHeld = true;
            world.stepSinglePlayer(input, true, dt);
            EXPECT_EQ(world, start) << dt;
        }
    }
}

TEST(StepSinglePlayer, LongFrameRunsAsAQuarterSecondIn15Substeps)
{
    World start = parkedJeepWorld();
    start.elapsedSeconds = 0.5f;
    const PlayerInput input = moving(1.0f, 0.0f, false);
    World second = start;
    second.stepSinglePlayer(input, false, 1.0f);
    World quarter = start;
    quarter.stepSinglePlayer(input, false, 0.25f);
    EXPECT_EQ(second, quarter);
    EXPECT_NE(quarter.playerPosition, start.playerPosition);

    // The clock gains the substep 15 times over, which rounds apart from one quarter second.
    float elapsed = 0.5f;
    for (int i = 0; i < 15; ++i) {
        elapsed += 0.25f / 15.0f;
    }
    // Confirms that the repeated float sum really differs from 0.75. Were they equal, the last
    // check could not tell 15 additions from one.
    ASSERT_NE(elapsed, 0.75f);
    EXPECT_EQ(quarter.elapsedSeconds, elapsed);
}

TEST(StepSinglePlayer, WalkingIgnoresUnusableAxes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    World still = noonOnOpenGround();
    still.stepSinglePlayer(moving(0.0f, 0.0f, false), false, 0.25f);
    struct Case { float forward; float right; };
    const Case cases[] = {{5.0f, 0.0f}, {-5.0f, 0.0f}, {nan, 0.0f}, {0.0f, nan}, {1.0001f, -1.0001f}};
    for (const Case& c : cases) {
        World world = noonOnOpenGround();
        world.stepSinglePlayer(moving(c.forward, c.right, false), false, 0.25f);
        // Compares the position and the character, where the StepPlayer test of the same rule
        // compares the whole world.
        EXPECT_EQ(world.playerPosition, still.playerPosition) << c.forward << " " << c.right;
        EXPECT_EQ(world.character, still.character) << c.forward << " " << c.right;
    }
    World edge = noonOnOpenGround();
    edge.stepSinglePlayer(moving(-1.0f, 1.0f, false), false, 0.25f);
    EXPECT_NE(edge.playerPosition, still.playerPosition);
}

TEST(StepSinglePlayer, JumpCountsInTheFirstSubstepOnly)
{
    // As for the server's step: a jump lets go of the ladder, so one held over three
    // substeps drops the climber for one substep and the ladder catches them again.
    LadderWorld rig = fuelStationLadderWorld();
    World& world = rig.world;
    world.playerPosition = rig.ladder.foot + Vec3{0.0, 1.0, 0.0};
    PlayerInput input = moving(1.0f, 0.0f, false);
    input.jump = true;

    World held = world;
    held.stepSinglePlayer(input, false, 0.05f);
    EXPECT_EQ(held.verticalSpeed, 0.0f);
    EXPECT_GT(held.playerPosition.y, rig.ladder.foot.y + 0.9);

    World everySubstep = world;
    for (int i = 0; i < 3; ++i) {
        everySubstep.stepSinglePlayer(input, false, 0.05f / 3.0f);
    }
    EXPECT_LT(everySubstep.verticalSpeed, 0.0f);
}

TEST(StepSinglePlayer, DriverLeavesAJeepWithoutItsDriverSeat)
{
    PlayerInput braking;
    // For a driver the held jump is the brake, which is why the lamp should light.
    braking.jumpHeld = true;
    for (const bool seatFitted : {true, false}) {
        SCOPED_TRACE(seatFitted);
        World world = parkedJeepWorld();
        seatJeepDriver(world);
        if (!seatFitted) {
            // Clears bit 5, the driver seat, and leaves the jeep's other components fitted.
            world.jeepComponentMask &= ~(1u << 5);
        }
        // Without the seat the driver is put out within this same call, before the held brake can
        // light the lamp.
        world.stepSinglePlayer(braking, false, frame);
        EXPECT_EQ(world.inDriverSeat, seatFitted);
        // Only a driver's brake lights the lamp.
        EXPECT_EQ(world.jeepBrakeLamp, seatFitted);
    }
}

TEST(StepSinglePlayer, AKillingCrashDiscardsThatSubstepsWalking)
{
    // Driving into the fuel station at 25 m/s kills a driver of 5 health; in that
    // frame (one substep) the respawned player does not walk on the held forward.
    World world = jeepBeforeFuelStationWorld(25.0f);
    seatJeepDriver(world);
    world.health = 5.0f;
    const PlayerInput input = moving(1.0f, 0.0f, false);
    bool respawned = false;
    for (int i = 0; i < 120 && !respawned; ++i) {
        // Copied before each step, so that when the crash comes this holds the respawn from the
        // state just before it. The loop allows 120 frames, 2 s, for the jeep to reach the wall.
        World respawnedHere = world;
        respawnedHere.respawnPlayer();
        world.stepSinglePlayer(input, false, frame);
        if (!world.inDriverSeat) {
            respawned = true;
            EXPECT_GT(world.health, 99.0f);
            EXPECT_EQ(world.playerPosition.x, respawnedHere.playerPosition.x);
            EXPECT_EQ(world.playerPosition.z, respawnedHere.playerPosition.z);
            // Zero speed shows that the held forward was ignored after the respawn, not merely
            // that the player had little time to move.
            EXPECT_EQ(world.character.groundSpeed, 0.0f);
        }
    }
    ASSERT_TRUE(respawned);
    // The next frame walks.
    const Vec3 standing = world.playerPosition;
    world.stepSinglePlayer(input, false, frame);
    EXPECT_NE(world.playerPosition.z, standing.z);
}

TEST(StepSinglePlayer, TheClockAgesASwingInTheSubstepThatMadeIt)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    const Vec3 eye = eyeOf(world);
    // The dummy stands straight ahead along -z, 1.03 m from the eye.
    const int32_t dummy = addPracticeDummy(world, eye.x, eye.z - 0.9 - 0.13);
    world.playerPitch = -0.3f;
    std::string message;
    ASSERT_TRUE(world.attackWithWeapon(message, false)) << message;
    const float timeBefore = world.timeOfDay;
    int frames = 0;
    // The blow lands some frames after the attack starts, so the loop steps until an effect
    // appears and gives up after a second.
    while (world.combatEffects.empty() && frames < 60) {
        world.stepSinglePlayer(PlayerInput{}, false, frame);
        ++frames;
    }
    ASSERT_EQ(world.combatEffects.size(), 1u);
    // The age equals one whole frame because the swing makes the effect before the clock runs in
    // that substep. With the clock first, it would still be 0 here.
    EXPECT_EQ(world.combatEffects[0].age, frame);
    ASSERT_EQ(world.practiceTargets.count(dummy), 1u);
    EXPECT_EQ(world.practiceTargets.at(dummy).totalHits, 1);
    EXPECT_GT(world.timeOfDay, timeBefore);
}

TEST(StepSinglePlayer, CreaturesStepOncePerCallWithTheClampedFrame)
{
    // Both creature clocks start at 0.5 s: one step of 0.25 s leaves exactly 0.75, where
    // fifteen substeps would round below it and the unclamped second would wrap.
    World world = quietWildlifeWorld();
    world.playerPosition = groundAt(world, wildOpenX, wildOpenZ);
    world.wildlifeClock = 0.5f;
    world.banditClock = 0.5f;
    world.stepSinglePlayer(PlayerInput{}, false, 1.0f);
    // 0.5, 0.25 and their sum are exact in binary, so strict equality can be used here.
    EXPECT_EQ(world.wildlifeClock, 0.75f);
    EXPECT_EQ(world.banditClock, 0.75f);
}

// The player with a loaded shotgun at the open spot, where no more wildlife spawns, and
// a resting coyote the distance off along +x (by default out of hearing of a quiet
// player, within that of a shot).
World shotgunAndCoyoteWorld(double distance = 60.0)
{
    World world = quietWildlifeWorld();
    world.playerPosition = groundAt(world, wildOpenX, wildOpenZ);
    ItemRecord shotgun;
    shotgun.kind = kindValue(ItemKind::PumpShotgun);
    shotgun.count = 1;
    shotgun.loadedShells = 2;
    // The shotgun goes straight into the hotbar and is then selected, so that attackWithWeapon can
    // fire it without a pickup.
    world.hotbar[weaponSlot] = shotgun;
    std::string message;
    world.selectWeapon(weaponSlot, message);
    WildlifeAnimal coyote = animalAt(world, 1, 1, wildOpenX + distance, wildOpenZ);
    coyote.updateAccumulator = 0.1f;  // decides in the coming step
    world.wildlife.push_back(coyote);
    return world;
}

// An effect with a fixed id and one impact. The caller chooses the three values the alarm depends
// on: owner, kind and age.
CombatEffect effectOf(int32_t owner, int32_t kind, float age)
{
    CombatEffect effect;
    effect.id = 1;
    effect.ownerId = owner;
    effect.kind = kind;
    effect.age = age;
    effect.impacts.resize(1);
    return effect;
}

TEST(StepSinglePlayer, GunshotAlarmsWildlifeDuringAShotAndForAQuarterSecond)
{
    constexpr int32_t retreat = 8;
    constexpr int32_t rest = 0;
    struct Case {
        const char* name;
        bool fire;
        std::vector<CombatEffect> effects;  // ages before the frame, which adds 1/60 s
        int32_t state;
    };
    // The player is owner 0; kind 2 is a shot and kind 1 a slash. After the frame 0.2 s becomes
    // about 0.217 s, still under a quarter second, and 0.3 s becomes about 0.317 s, which is past
    // it.
    const Case cases[] = {
        {"quiet", false, {}, rest},
        {"a shot this frame", true, {}, retreat},
        {"own shot 0.2 s old", false, {effectOf(0, 2, 0.2f)}, retreat},
        {"own shot 0.3 s old", false, {effectOf(0, 2, 0.3f)}, rest},
        {"another player's shot", false, {effectOf(3, 2, 0.0f)}, rest},
        {"own slash", false, {effectOf(0, 1, 0.0f)}, rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = shotgunAndCoyoteWorld();
        world.combatEffects = c.effects;
        if (c.fire) {
            std::string message;
            ASSERT_TRUE(world.attackWithWeapon(message, false)) << message;
        }
        world.stepSinglePlayer(PlayerInput{}, false, frame);
        ASSERT_EQ(world.wildlife.size(), 1u);
        EXPECT_EQ(world.wildlife[0].state, c.state);
    }

    // The shot's phase alone counts, whatever the effects.
    World phase = shotgunAndCoyoteWorld();
    std::string message;
    ASSERT_TRUE(phase.attackWithWeapon(message, false)) << message;
    // With the effects gone, only the combat phase can still tell the wildlife about the shot.
    phase.combatEffects.clear();
    phase.stepSinglePlayer(PlayerInput{}, false, frame);
    EXPECT_EQ(phase.wildlife[0].state, retreat);
}

TEST(StepSinglePlayer, FootstepsAreHeardByTheirPace)
{
    // A coyote investigates a noise n from within 45 n + 45 m: 72 m running, 56 m walking.
    constexpr int32_t investigate = 6;
    constexpr int32_t rest = 0;
    struct Case { const char* name; PlayerInput input; int32_t state; };
    const Case cases[] = {
        {"standing", moving(0.0f, 0.0f, false), rest},
        {"run held standing", moving(0.0f, 0.0f, true), rest},
        {"walking", moving(0.0f, 1.0f, false), rest},
        {"running", moving(0.0f, 1.0f, true), investigate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 m lies between the two reaches, so running is heard and walking is not. By the
        // formula above, running is a noise of 0.6 and walking of about 0.25.
        World world = shotgunAndCoyoteWorld(64.0);
        world.stepSinglePlayer(c.input, false, frame);
        EXPECT_EQ(world.wildlife[0].state, c.state);
    }
}

TEST(StepSinglePlayer, BitesComeOffHealthAndKillingOnesRespawn)
{
    // The walled-in coyote warns, winds up and bites the player standing 1 m before it.
    for (const float health : {60.0f, 5.0f}) {
        SCOPED_TRACE(health);
        World world = narrowGapWorld();
        world.playerPosition = groundAt(world, wildOpenX, wildOpenZ - 1.0);
        world.playerYaw = 3.1415927f;  // facing the coyote
        world.health = health;
        bool bitten = false;
        for (int i = 0; i < 60 * 3 && !bitten; ++i) {
            const World before = world;
            world.stepSinglePlayer(PlayerInput{}, false, frame);
            // The change from state 10 to 11 marks the frame in which the bite lands, so the
            // health before and after that one step can be compared.
            if (world.wildlife[0].state == 11 && before.wildlife[0].state == 10) {
                bitten = true;
                if (health > 8.0f) {
                    // The small tolerance leaves room for what the survival update adds or takes
                    // in the same frame.
                    EXPECT_NEAR(world.health, before.health - 8.0f, 0.01f);
                } else {
                    // Respawning the copy from before the step gives the expected place without
                    // repeating the respawn rules here.
                    World respawned = before;
                    respawned.respawnPlayer();
                    EXPECT_EQ(world.health, 100.0f);
                    EXPECT_EQ(world.playerPosition, respawned.playerPosition);
                }
            }
        }
        EXPECT_TRUE(bitten);
    }
}

TEST(StepSinglePlayer, BanditStrikesComeOffHealthAndKillingOnesRespawn)
{
    for (const float health : {60.0f, 8.0f}) {
        SCOPED_TRACE(health);
        World world = fieldBanditWorld();
        Bandit& bandit = world.bandits[0];
        bandit.state = BanditState::Windup;
        // Shorter than the frame of about 0.0167 s, so the windup ends and the strike falls within
        // this single step.
        bandit.actionTimer = 0.01f;
        bandit.targetId = 0;
        world.playerPosition = groundPoint(world, banditFieldX, banditFieldZ - 1.4);
        world.health = health;
        const World before = world;
        world.stepSinglePlayer(PlayerInput{}, false, frame);
        EXPECT_EQ(world.bandits[0].state, BanditState::Recover);
        // The strike costs 10: 60 falls to about 50, while 8 is used up and leads to the respawn.
        if (health > 10.0f) {
            EXPECT_NEAR(world.health, health - 10.0f, 0.01f);
        } else {
            World respawned = before;
            respawned.respawnPlayer();
            EXPECT_EQ(world.health, 100.0f);
            EXPECT_EQ(world.playerPosition, respawned.playerPosition);
        }
    }
}

TEST(StepSinglePlayer, PickupsBecomeLooseItemsOnlyWhenAsked)
{
    World world = generatorWorld(1977, 2, 5);
    world.playerPosition = groundAt(world, landmarkDinerPosition.x, landmarkDinerPosition.z);
    World asked = world;
    world.stepSinglePlayer(PlayerInput{}, false, frame);
    // The second argument asks for pickups. The two worlds are otherwise the same, so the 8 loose
    // items come from that request alone.
    asked.stepSinglePlayer(PlayerInput{}, true, frame);
    EXPECT_TRUE(world.looseItems.empty());
    EXPECT_EQ(asked.looseItems.size(), 8u);
}

TEST(StepSinglePlayer, AMinuteOfPlayAtANewCampRepeatsExactly)
{
    // Walk, run, turn, jump and pick up for 60 s of frames of uneven length, twice.
    const World start = newCampWorld();
    World first = start;
    World second = start;
    // Both copies go through the same loop, so a difference can come only from something outside
    // the World, such as unseeded randomness or leftover state.
    for (World* world : {&first, &second}) {
        float played = 0.0f;
        for (int i = 0; played < 60.0f; ++i) {
            // The sideways lean switches every 90 frames and walking turns to running and back
            // every 240, so the changes fall in many combinations.
            PlayerInput input = moving(1.0f, (i / 90) % 2 == 0 ? 0.0f : -0.5f, (i / 240) % 2 == 1);
            input.jump = i % 200 == 0;
            world->playerYaw += 0.004f;
            // Every seventh frame is 0.05 s, long enough for three substeps. Seven frames take
            // 0.15 s, so the minute is about 2800 frames.
            const float dt = i % 7 == 0 ? 0.05f : frame;
            world->stepSinglePlayer(input, i % 30 == 0, dt);
            played += dt;
        }
    }
    EXPECT_TRUE(first == second);
    // Confirms that the player got somewhere; two worlds that both stood still would be equal too.
    EXPECT_GT(length(first.playerPosition - start.playerPosition), 20.0);
}

}  // namespace
}  // namespace korvale
