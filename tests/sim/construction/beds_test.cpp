/*
 * Checks the life of a bed: whether it can be used, claiming it as a respawn point, lying down,
 * sleeping until morning and respawning beside it. Lying down records the sleeping bed and the
 * posture in the world, and the sleep calls then work from that record, so they need it to have
 * succeeded first. A refusal is reported through a false result and a sentence, and the refusal
 * tests compare whole worlds to show that nothing else changed. Bed 0 is the camp bedroll; other
 * beds are placed parts found by id.
 */
#include "sim/construction/beds.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part_kind.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/garden_worlds.h"
#include "world/camp_furniture.h"
#include "world/world.h"

namespace korvale {
namespace {

// Writing through the result changes the world itself. The bed must still be in the world, because
// the lookup is dereferenced directly.
Part& bedOf(World& world)
{
    return *world.findPart(bedrig::bed);
}

// Where a bed's sleeper lies, for placing things around it.
Vec3 restPoint(const World& world, int32_t bedId)
{
    RestingPose pose;
    std::string message;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed lookup is
    // recorded here and the default pose's point is returned.
    EXPECT_TRUE(world.bedRestingPlace(bedId, pose, message)) << message;
    return pose.point;
}

// One unusable bed: a change to a fresh world, the id to ask for, and the exact sentence expected
// from both claiming and sleeping.
struct RefusalCase {
    const char* name;
    int32_t bedId;
    std::function<void(World&)> arrange;
    const char* sentence;
};

TEST(BedsTest, EachRefusalWritesItsSentenceAndChangesNothing)
{
    const std::vector<RefusalCase> cases{
        {"negative id", -1, [](World&) {}, "That bed is no longer placed."},
        {"no such part", 42, [](World&) {}, "That bed is no longer placed."},
        {"not a bed", 2,
         [](World& w) {
             // Part 2 exists here, so the refusal comes from its kind and not from a missing id.
             addLoosePart(w, 2, kindValue(PartKind::WeatheredPlank), bedOf(w).position + Vec3{0.0, 0.0, 3.0});
         },
         "That bed is no longer placed."},
        {"camp bedroll without a camp", 0, [](World&) {}, "That bed is no longer placed."},
        {"camp bedroll taken", 0,
         [](World& w) {
             // With the camp enabled but its furniture pickup removed, bed 0 gets a different
             // sentence from the one for a world that has no camp.
             w.campEnabled = true;
             ASSERT_TRUE(w.markResourceRemoved(campFurnitureResourceId));
         },
         "Select a placed cot or bedroll."},
        {"tilted to 0.9", bedrig::bed, [](World& w) { bedOf(w).pitch = std::acos(0.9f); },
         "The bedroll needs a level resting surface."},
        {"floating", bedrig::bed, [](World& w) { bedOf(w).position.y += 1.0; },
         "Place the bedroll on a supporting floor or ground."},
        {"shelf just above", bedrig::bed,
         [](World& w) {
             // The shelf is 0.05 thick, so its underside hangs 0.275 above the sleeper's resting
             // point.
             const Vec3 point = restPoint(w, bedrig::bed);
             addLoosePart(w, 2, kindValue(PartKind::WeatheredPlank), point + Vec3{0.0, 0.3, 0.0}, {1.0, 0.05, 2.4});
         },
         "Make room above and around the bedroll."},
        {"sunk into the ground", bedrig::bed,
         [](World& w) {
             Part& bed = bedOf(w);
             const double ground = w.groundHeight(bed.position.x, bed.position.z);
             // Puts the roll's underside 0.2 below the ground, 0.0625 being half its thickness.
             // The plank added next is 0.1 thick and centred at ground - 0.25, so its top is also
             // at ground - 0.2. The bed therefore counts as supported, and the ground itself
             // becomes the reason for refusal.
             bed.position.y = ground - 0.2 + 0.0625;
             addLoosePart(w, 2, kindValue(PartKind::WeatheredPlank), {bed.position.x, ground - 0.25, bed.position.z},
                          {1.0, 0.1, 2.4});
         },
         "The resting area intersects the ground."},
        {"too far", bedrig::bed, [](World& w) { w.playerPosition.x += 8.0; }, "Move closer to the bed."},
        {"seated", bedrig::bed, [](World& w) { w.inPassengerSeat = true; }, "Approach the bed on foot."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world = bedWorld(kindValue(PartKind::Bedroll));
        c.arrange(world);
        // The snapshot is taken after the arrangement, so the later comparison covers just what
        // the two refused calls did.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.claimBed(c.bedId, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_FALSE(world.canSleepInBed(c.bedId, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(BedsTest, TiltFixtureReallyTurnsTheUpAxisToPointNine)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    // Turning by acos(0.9) leaves the up axis with a y component of cos(acos(0.9)) = 0.9, the tilt
    // that the refusal table relies on.
    bedOf(world).pitch = std::acos(0.9f);
    EXPECT_NEAR(world.partVectorToWorld(bedOf(world), {0.0, 1.0, 0.0}).y, 0.9, 1e-6);
}

TEST(BedsTest, ClaimSetsTheRespawnPointOnTopOfTheBed)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    std::string message;
    ASSERT_TRUE(world.claimBed(bedrig::bed, message)) << message;
    const Part& bed = bedOf(world);
    EXPECT_TRUE(world.bedSet);
    EXPECT_EQ(world.claimedBed, bedrig::bed);
    EXPECT_DOUBLE_EQ(world.bedPosition.x, bed.position.x);
    // The respawn point is half the roll's thickness above its centre, plus a gap of 0.012 over
    // the surface.
    EXPECT_NEAR(world.bedPosition.y, bed.position.y + 0.0625 + 0.012, 1e-6);
    // Claiming does not lay the player down; -1 means no bed is being slept in.
    EXPECT_EQ(world.sleepingBed, -1);
}

TEST(BedsTest, ThreeOfFiveSupportedSamplesCarryACot)
{
    struct Case {
        const char* name;
        double floorDepth;   // along the cot, from its foot end
        double floorCentre;  // along the cot
        bool accepted;
    };
    // Middle plus both samples at -0.72, or those two alone.
    for (const Case& c : {Case{"middle and two feet", 0.9, -0.35, true}, Case{"two feet", 0.3, -0.72, false}}) {
        SCOPED_TRACE(c.name);
        World world = bedWorld(kindValue(PartKind::CampCot));
        Part& cot = bedOf(world);
        // Lifts the cot off the ground, so the plank added below is what can carry it.
        cot.position.y += 1.0;
        const double underside = cot.position.y - 0.25;
        // The plank is 0.1 thick and centred 0.05 under the cot's underside, so its top touches
        // the cot. Lengthwise the first case covers -0.35 ± 0.45, from -0.80 to 0.10, which takes
        // in the middle and the -0.72 samples. The second covers -0.87 to -0.57 and misses the
        // middle, leaving two samples of five.
        addLoosePart(world, 2, kindValue(PartKind::WeatheredPlank),
                     {cot.position.x, underside - 0.05, cot.position.z + c.floorCentre}, {1.2, 0.1, c.floorDepth});
        RestingPose pose;
        std::string message;
        EXPECT_EQ(world.bedRestingPlace(bedrig::bed, pose, message), c.accepted);
        EXPECT_EQ(message, c.accepted ? "" : "Place the bedroll on a supporting floor or ground.");
    }
}

TEST(BedsTest, SleepingOnAMovingBusNeedsItToStop)
{
    for (const double speed : {0.5, 0.2}) {
        SCOPED_TRACE(speed);
        World world = bedWorld(kindValue(PartKind::CampCot));
        Part& cot = bedOf(world);
        Assembly bus;
        bus.id = 1;
        // The bus origin sits at the cot's underside. Giving the cot a local height of 0.25 below
        // therefore keeps it at the same place in the world once its position is read relative to
        // the bus.
        bus.position = {cot.position.x, cot.position.y - 0.25, cot.position.z};
        bus.velocity = {speed, 0.0, 0.0};
        world.assemblies.push_back(bus);
        world.nextAssemblyId = 2;
        cot.assemblyId = 1;
        cot.position = {0.0, 0.25, 0.0};
        const World before = world;
        std::string message;
        const bool slept = world.canSleepInBed(bedrig::bed, message);
        // The value 0.3 merely separates the two speeds tried here: 0.5 is refused and 0.2 is
        // accepted.
        if (speed > 0.3) {
            EXPECT_FALSE(slept);
            EXPECT_EQ(message, "Stop the vehicle before sleeping.");
            EXPECT_TRUE(world == before);
        } else {
            ASSERT_TRUE(slept) << message;
            EXPECT_EQ(world.sleepingBed, bedrig::bed);
            EXPECT_EQ(world.character.posture, Posture::LyingOnBack);
            EXPECT_EQ(world.platformOwner, 1);
            // In the bus frame the cot's centre is at 0.25 and its top at 0.5; the sleeper lies
            // 0.012 above that. The player's world height is the same 0.512 added to the bus
            // height.
            EXPECT_NEAR(world.platformLocalPosition.y, 0.5 + 0.012, 1e-5);
            EXPECT_NEAR(world.playerPosition.y, bus.position.y + 0.512, 1e-6);
        }
    }
}

TEST(BedsTest, SecondsUntilMorningFollowTheDayLength)
{
    struct Case {
        float timeOfDay;
        float dayMinutes;
        float seconds;
    };
    // A 48-minute day has 2880 seconds, so one hour takes 120. At exactly 7:00 the wait is a whole
    // day, not zero. The day length is limited: 5 minutes gives 25 seconds an hour, as a 10-minute
    // day would, and 120 minutes gives 240, as a 96-minute day would. From 19:00 the wait crosses
    // midnight, 12 hours or 1440 seconds.
    for (const Case& c : {Case{6.0f, 48.0f, 120.0f}, Case{7.0f, 48.0f, 2880.0f}, Case{6.0f, 5.0f, 25.0f},
                          Case{6.0f, 120.0f, 240.0f}, Case{19.0f, 48.0f, 1440.0f}}) {
        World world;
        world.timeOfDay = c.timeOfDay;
        world.dayMinutes = c.dayMinutes;
        EXPECT_FLOAT_EQ(world.secondsUntilMorning(), c.seconds) << c.timeOfDay << " " << c.dayMinutes;
    }
}

TEST(BedsTest, AdvanceClockIgnoresUnusableTimesAndWrapsTheDay)
{
    World world;
    world.timeOfDay = 23.0f;
    const World before = world;
    // Zero, negative, NaN and infinite steps must leave the whole world untouched; one NaN added
    // to the clock would spoil every later sum.
    for (const float t : {0.0f, -5.0f, NAN, INFINITY}) {
        world.advanceClock(t);
    }
    EXPECT_TRUE(world == before);
    world.advanceClock(240.0f);  // two hours of a 48-minute day
    // 23 + 2 = 25 wraps to 1.
    EXPECT_FLOAT_EQ(world.timeOfDay, 1.0f);
    EXPECT_FLOAT_EQ(world.elapsedSeconds, 240.0f);
    // The day count is a running fraction of days elapsed, here about 0.083; passing midnight does
    // not bump it to a whole number.
    EXPECT_FLOAT_EQ(world.dayCount, 240.0f / 2880.0f);
}

TEST(BedsTest, SleepRunsToSevenOClock)
{
    struct Case {
        float start;
        float seconds;
    };
    for (const Case& c : {Case{6.0f, 120.0f}, Case{7.0f, 2880.0f}}) {
        SCOPED_TRACE(c.start);
        World world = bedWorld(kindValue(PartKind::Bedroll));
        world.timeOfDay = c.start;
        world.heatStress = 40.0f;
        std::string message;
        // Despite its name, this call also puts the player to bed when it succeeds. Sleeping until
        // morning depends on the bed it records.
        ASSERT_TRUE(world.canSleepInBed(bedrig::bed, message)) << message;
        ASSERT_TRUE(world.sleepUntilMorning(message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(world.timeOfDay, 7.0f);
        EXPECT_EQ(world.elapsedSeconds, c.seconds);
        EXPECT_NEAR(world.dayCount, c.seconds / 2880.0f, 1e-5);
        EXPECT_EQ(world.heatStress, 0.0f);
        EXPECT_EQ(world.sleepingBed, -1);
        EXPECT_EQ(world.character.posture, Posture::Standing);
        EXPECT_LT(world.hunger, 100.0f);  // vitals ran with the clock
    }
}

TEST(BedsTest, SleepWithoutABedDoesNothing)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    const World before = world;
    std::string message = "stale";
    EXPECT_FALSE(world.sleepUntilMorning(message));
    // The old text is cleared even though the call does nothing else.
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world == before);
}

TEST(BedsTest, CriticalVitalsInterruptSleepButKeepTheTimePassed)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    world.timeOfDay = 22.0f;
    world.hunger = 0.0f;
    world.thirst = 0.0f;
    // Health this low runs out long before the nine hours to morning are over.
    world.health = 0.2f;
    std::string message;
    ASSERT_TRUE(world.canSleepInBed(bedrig::bed, message)) << message;
    EXPECT_FALSE(world.sleepUntilMorning(message));
    EXPECT_EQ(message, "Sleep was interrupted by critical hunger or thirst.");
    EXPECT_GT(world.elapsedSeconds, 0.0f);
    // A time still above 22 also shows that sleep broke off before midnight, since the clock would
    // have wrapped to a small number after it.
    EXPECT_GT(world.timeOfDay, 22.0f);
    EXPECT_LE(world.health, 0.0f);
    EXPECT_EQ(world.sleepingBed, -1);
}

TEST(BedsTest, ContinueSleepWakesThePlayerWhenTheBedGoes)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    std::string message;
    // Nobody is lying down yet, so there is no sleep to continue.
    EXPECT_FALSE(world.continueSleep(message));
    ASSERT_TRUE(world.canSleepInBed(bedrig::bed, message)) << message;
    EXPECT_TRUE(world.continueSleep(message));
    EXPECT_EQ(world.sleepingBed, bedrig::bed);
    // Removing the parts during sleep makes the next check fail, which must clear the sleeping bed
    // and stand the player up again.
    world.parts.clear();
    EXPECT_FALSE(world.continueSleep(message));
    EXPECT_EQ(message, "That bed is no longer placed.");
    EXPECT_EQ(world.sleepingBed, -1);
    EXPECT_EQ(world.character.posture, Posture::Standing);
}

TEST(BedsTest, RespawnBesideACotAgainstAWallTakesTheOtherSide)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    std::string message;
    ASSERT_TRUE(world.claimBed(bedrig::bed, message)) << message;
    const Vec3 point = world.bedPosition;
    // A shelf over the bed keeps the player off it; a wall fills the -x side.
    addLoosePart(world, 2, kindValue(PartKind::WeatheredPlank), point + Vec3{0.0, 0.7, 0.0}, {1.0, 0.05, 2.4});
    // The wall is 0.3 wide and centred at -0.85, so it spans -1.0 to -0.7 and blocks the standing
    // place on that side. The expected place is its mirror image at +0.85.
    addLoosePart(world, 3, kindValue(PartKind::WeatheredPlank), point + Vec3{-0.85, 1.0, 0.0}, {0.3, 2.5, 2.4});
    // Moves the player away from the bed, so the position checked below has to come from the
    // respawn.
    world.playerPosition = {0.0, 0.0, 0.0};
    world.health = 0.0f;
    ASSERT_TRUE(world.respawnAtBed());
    EXPECT_NEAR(world.playerPosition.x, point.x + 0.85, 1e-9);
    EXPECT_NEAR(world.playerPosition.z, point.z, 1e-9);
    EXPECT_EQ(world.playerYaw, 0.0f);
    EXPECT_EQ(world.platformOwner, -1);
}

TEST(BedsTest, RespawnDropsAClaimWhoseBedIsGone)
{
    World world = bedWorld(kindValue(PartKind::Bedroll));
    EXPECT_FALSE(world.respawnAtBed());  // nothing claimed
    std::string message;
    ASSERT_TRUE(world.claimBed(bedrig::bed, message)) << message;
    world.parts.clear();
    EXPECT_FALSE(world.respawnAtBed());
    EXPECT_FALSE(world.bedSet);
    // Zero is also the camp bedroll's id, so the claimed id means nothing by itself; the bedSet
    // flag tells whether a claim exists.
    EXPECT_EQ(world.claimedBed, 0);
}

TEST(BedsTest, TheCampBedrollIsBedZeroUntilItsPickupIsTaken)
{
    World world = bareCampWorld();
    world.playerPosition = world.campPosition + Vec3{1.5, 0.0, 0.0};
    std::string message;
    ASSERT_TRUE(world.claimBed(0, message)) << message;
    EXPECT_TRUE(world.bedSet);
    EXPECT_EQ(world.claimedBed, 0);
    EXPECT_NEAR(world.bedPosition.y, world.campPosition.y + 0.462, 1e-9);
    ASSERT_TRUE(world.markResourceRemoved(campFurnitureResourceId));
    // This snapshot still holds the earlier claim on bed 0. The refused second claim must leave
    // that claim as it was.
    const World before = world;
    EXPECT_FALSE(world.claimBed(0, message));
    EXPECT_EQ(message, "Select a placed cot or bedroll.");
    EXPECT_TRUE(world == before);
}

}  // namespace
}  // namespace korvale
