/*
 * Checks how a player record moves into the World and back, and how a seated character is put on
 * its feet. applyTo writes the World-linked fields of a record over those of the World, and
 * captureFrom reads the same fields back, leaving the server-only ones alone. The two must cover
 * the same fields, or values of one character would stay behind when another is applied to the
 * same World. The unseating cases start from records captured out of prepared bus worlds.
 */
#include "net/server/player_state.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/records.h"
#include "tests/support/seat_worlds.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale::net {
namespace {

using korvale::test::itemOf;

constexpr int32_t plank = 1;
constexpr int32_t wrench = 4;
constexpr int32_t cannedFood = 52;

// Two characters that differ in every World-linked field, with server-only fields set
// so that a swap touching them would show.
PlayerState firstCharacter()
{
    PlayerState r;
    r.characterId = 3;
    r.name = "Ann";
    r.identityToken = std::string(64, 'a');
    r.position = {10.5, 2.25, -7.0};
    r.bedPosition = {1.0, 0.5, 2.0};
    r.yaw = 1.25f;
    r.pitch = -0.3f;
    r.jumpHeight = 0.4f;
    r.verticalVelocity = -2.5f;
    r.banned = true;
    r.bedSet = true;
    r.claimedBed = 12;
    r.sleepingBed = 12;
    r.wakeGrace = 0.75f;
    r.platform = 4;
    r.platformOffset = {0.5, 1.0, -0.25};
    r.platformYaw = 0.6f;
    r.body.clothing[0] = 29;
    r.body.clothingCondition[0] = 61.0f;
    r.body.running = true;
    r.hotbar[0] = itemOf(wrench);
    r.hotbar[5] = itemOf(cannedFood, 2);
    // The result is checked so that a stack that did not fit fails here. It has to be EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(r.pack.addItems(itemOf(plank, 7)));
    EXPECT_TRUE(r.pack.addItems(itemOf(cannedFood, 3)));
    r.hunger = 55.0f;
    r.thirst = 44.0f;
    r.bodyTemperature = 38.5f;
    r.heatStress = 12.0f;
    r.health = 81.0f;
    r.inputMoveX = 0.5f;
    r.inputFlags = {true, false, true};
    r.inputAge = 0.2f;
    r.carriedLampSlot = 5;
    r.fuelSelection.portPart = 9;
    r.fuelSelection.routePoints.push_back(HosePoint{9, {0.1, 0.2, 0.3}});
    return r;
}

// Leaves the bed, heat stress and verticalVelocity at their defaults where the first character
// sets them, so an apply that skipped a field would leave the first one's value behind.
PlayerState secondCharacter()
{
    PlayerState r;
    r.characterId = 8;
    r.name = "Bo";
    r.identityToken = std::string(64, 'b');
    r.position = {-3.0, 0.75, 4.0};
    r.yaw = -2.0f;
    r.driver = true;
    r.seatVehicle = 2;
    r.seatPart = 5;
    r.seatSlot = 1;
    r.platform = 2;
    r.body.posture = Posture::Sitting;
    r.hotbar[1] = itemOf(wrench);
    EXPECT_TRUE(r.pack.addItems(itemOf(plank, 2)));
    r.hunger = 12.0f;
    r.health = 33.0f;
    return r;
}

TEST(PlayerState, ApplyAndCaptureRoundTripForTwoCharacters)
{
    const Roster roster{{3, firstCharacter()}, {8, secondCharacter()}};
    // One World serves both passes without a reset. On the second pass each record therefore lands
    // on values left by the other character, not on defaults.
    World world;
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [id, record] : roster) {
            SCOPED_TRACE(id);
            record.applyTo(world);
            // Starting from a copy makes the server-only fields equal beforehand, so the
            // comparison fails both when capture misses a World field and when it overwrites a
            // server-only one.
            PlayerState captured = record;
            captured.captureFrom(world);
            EXPECT_TRUE(captured == record);

            // Capturing into a default record takes exactly the World-linked fields.
            PlayerState fresh;
            fresh.captureFrom(world);
            EXPECT_EQ(fresh.position, record.position);
            EXPECT_EQ(fresh.pack, record.pack);
            EXPECT_EQ(fresh.hotbar, record.hotbar);
            EXPECT_EQ(fresh.body, record.body);
            EXPECT_EQ(fresh.name, "");
            EXPECT_EQ(fresh.carriedLampSlot, -1);
            EXPECT_EQ(fresh.inputFlags, (std::array<bool, 3>{}));
            EXPECT_TRUE(fresh.fuelSelection == FuelConnectionSelection{});

            // Applying what was just captured changes nothing in the World.
            const World before = world;
            captured.applyTo(world);
            EXPECT_TRUE(world == before);
        }
    }
}

TEST(PlayerState, ApplyLeavesTheRestOfTheWorldAndMapsTheJumpFields)
{
    World world = seatsWorld();
    const PlayerState record = firstCharacter();
    const World before = world;
    record.applyTo(world);
    // These two fields have other names in the World: jumpHeight becomes heightAboveGround and
    // verticalVelocity becomes verticalSpeed. The floats are only copied, so exact comparison
    // holds.
    EXPECT_EQ(world.heightAboveGround, 0.4f);
    EXPECT_EQ(world.verticalSpeed, -2.5f);

    // Putting the old acting player back restores the World whole.
    PlayerState old;
    // Reads from the untouched copy, since world already holds the first character. A field that
    // applyTo writes but captureFrom does not read would keep the wrong value and fail the
    // comparison.
    old.captureFrom(before);
    old.applyTo(world);
    EXPECT_TRUE(world == before);
}

TEST(PlayerState, DefaultRecordGivesAFreshCharacter)
{
    World world;
    // Each value set here differs from the default, which shows that applying a default record
    // overwrites old state instead of skipping unset fields.
    world.hunger = 3.0f;
    world.inDriverSeat = true;
    world.platformOwner = 2;
    world.bedSet = true;
    PlayerState().applyTo(world);
    EXPECT_EQ(world.hunger, 100.0f);
    EXPECT_EQ(world.thirst, 100.0f);
    EXPECT_EQ(world.bodyTemperature, 37.0f);
    EXPECT_EQ(world.heatStress, 0.0f);
    EXPECT_EQ(world.health, 100.0f);
    EXPECT_EQ(world.pack.width, 10);
    EXPECT_EQ(world.pack.height, 6);
    EXPECT_TRUE(world.pack.entries.empty());
    EXPECT_FALSE(world.inDriverSeat || world.inPassengerSeat || world.bedSet);
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.sleepingBed, -1);
    EXPECT_EQ(world.hotbar, Hotbar{});
}

TEST(UnseatCharacter, StandsBesideTheSeatOrOnTheTerrain)
{
    {
        SCOPED_TRACE("room beside the seat");
        World world = busSeatWorld(8.0, false, 0.0);
        PlayerState record;
        record.captureFrom(world);
        // Stops the case here if nobody is seated, because unseating a character on foot changes
        // nothing and would test nothing.
        ASSERT_TRUE(record.passenger);
        unseatCharacter(record, world);
        EXPECT_FALSE(record.driver || record.passenger);
        EXPECT_EQ(record.seatVehicle, 0);
        EXPECT_EQ(record.seatPart, 0);
        EXPECT_EQ(record.platform, busrig::bus);  // on the bus floor ahead of the seat
    }
    {
        SCOPED_TRACE("boxed in 20 m up");
        World world = busSeatWorld(0.8, false, 20.0);
        PlayerState record;
        record.captureFrom(world);
        // Kept before the call, which replaces the position in the record.
        const Vec3 seated = record.position;
        unseatCharacter(record, world);
        EXPECT_FALSE(record.driver || record.passenger);
        EXPECT_EQ(record.seatVehicle, 0);
        EXPECT_EQ(record.seatPart, 0);
        EXPECT_EQ(record.seatSlot, 0);
        EXPECT_EQ(record.platform, -1);
        // With no room to stand, x and z stay those of the seat and only y changes, to the terrain
        // height at that spot.
        EXPECT_EQ(record.position.x, seated.x);
        EXPECT_EQ(record.position.z, seated.z);
        EXPECT_EQ(record.position.y, terrainHeight(world.seed, world.generation, seated.x, seated.z));
    }
    {
        SCOPED_TRACE("on foot");
        World world = seatsWorld();
        const World before = world;
        // This record has a platform but is neither driver nor passenger, so the call must leave
        // both it and the World as they are.
        PlayerState record = firstCharacter();
        const PlayerState kept = record;
        unseatCharacter(record, world);
        EXPECT_TRUE(record == kept);
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale::net
