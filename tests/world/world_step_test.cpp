#include "world/world_step.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/characters/combat_effect.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/sky_light.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/garden_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/step_worlds.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float unusableTimes[] = {0.0f, -0.1f, std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

TEST(AdvanceTime, DayLengthFollowsTheSetting)
{
    struct Case { float dayMinutes; float dayHours; };  // the hours 60 s add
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
    effect.kind = 2;
    effect.impacts.resize(1);
    world.combatEffects.push_back(effect);
    world.advanceTime(60.0f);  // half an hour
    EXPECT_NEAR(world.timeOfDay, 0.25f, 1e-5);
    // A minute outlives any effect.
    EXPECT_TRUE(world.combatEffects.empty());
}

TEST(AdvanceTime, UnusableTimeChangesNothing)
{
    for (const float dt : unusableTimes) {
        World world;
        world.combatEffects.push_back(CombatEffect{});
        const World before = world;
        world.advanceTime(dt);
        EXPECT_EQ(world, before) << dt;
    }
}

TEST(RespawnPlayer, WithoutABedGoesToTheCampOnBareTerrain)
{
    World world = deadAwayFromCampWorld();
    const World before = world;
    const Vec3 camp = world.campPosition;
    world.respawnPlayer();
    EXPECT_EQ(world.playerPosition.x, camp.x);
    EXPECT_EQ(world.playerPosition.z, camp.z + 8.0);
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
    ASSERT_TRUE(expected.respawnAtBed());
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

}  // namespace
}  // namespace korvale
