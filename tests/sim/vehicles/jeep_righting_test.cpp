/*
 * Checks how an overturned jeep is stood upright, and how jeep-mounted parts and storages are
 * dropped from their lists. The refusal table takes a fresh overturned World per case, spoils it,
 * and expects one exact sentence and an unchanged World. The success test then reads the pose,
 * motion and contact fields that rightJeep rewrites, plus a mounted panel that must follow the
 * jeep. The last test works on plain vectors and needs no World.
 */
#include "sim/vehicles/jeep_righting.h"

#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/storage.h"
#include "world/terrain.h"
#include "world/world.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

// Cases named "also" carry two faults, and the sentence they expect shows which check comes first:
// occupants before distance, distance before upright, upright before motion, ground contact before
// a hitch. Swapping two of these checks would give the player a different sentence.
TEST(RightJeep, RefusesInOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(World&);
        const char* sentence;
    };
    const Case cases[] = {
        {"no jeep", [](World& w) { w.jeepPresent = false; }, "There is no jeep to right."},
        {"seated in a build, also too far",
         [](World& w) {
             w.inPassengerSeat = true;
             w.seatAssemblyId = 4;
             w.seatPartId = 9;
             w.playerPosition.x += 10.0;
         },
         "Everyone must leave the jeep before righting it."},
        {"someone in the jeep", [](World& w) { w.seatOccupants.push_back(SeatOccupancy{7, 0, -1, false}); },
         "Everyone must leave the jeep before righting it."},
        {"too far, also upright",
         [](World& w) {
             // The 4 m are added to the fixture's own offset, so the player must already start
             // more than 2 m from the jeep for the sum to pass the 6 m limit.
             w.playerPosition.x += 4.0;
             w.jeepRoll = 0.0f;
         },
         "Stand within 6 m of the jeep."},
        {"upright, also rolling",
         [](World& w) {
             // A roll of 1.0 still counts as upright, so the check has a wide margin and is not a
             // test for zero roll.
             w.jeepRoll = 1.0f;
             w.jeepVelocity = {0.0, 0.0, 5.0};
         },
         "The jeep is already upright."},
        {"rolling at 1.2 m/s", [](World& w) { w.jeepVelocity = {1.2, 0.0, 0.0}; }, "Wait for the jeep to settle."},
        {"stored speed only", [](World& w) { w.jeepSpeed = -1.5f; }, "Wait for the jeep to settle."},
        {"spinning", [](World& w) { w.jeepAngularVelocity = {0.0, 0.9, 0.0}; }, "Wait for the jeep to settle."},
        {"in the air, also hitched",
         [](World& w) {
             w.jeepOnGround = false;
             w.jeepPosition.y += 2.5;
             Assembly trailer;
             trailer.id = 1;
             trailer.hitched = true;
             w.assemblies.push_back(trailer);
         },
         "Wait until the jeep is on the ground."},
        {"hitched trailer",
         [](World& w) {
             Assembly trailer;
             trailer.id = 1;
             trailer.hitched = true;
             trailer.towParentId = 0;
             w.assemblies.push_back(trailer);
         },
         "Unhitch the trailer before righting the jeep."},
        {"beside the fuel station's wall",
         [](World& w) {
             // Moves the jeep but keeps its height above the ground: the old ground height is
             // subtracted while jeepPosition still holds the old spot, and the ground height of
             // the new spot is added next.
             w.jeepPosition = {43.3, w.jeepPosition.y - w.groundHeight(w.jeepPosition.x, w.jeepPosition.z), -69.0};
             w.jeepPosition.y += w.groundHeight(43.3, -69.0);
             // The player moves along and stands 3 m away, so the distance check passes and the
             // building check is reached.
             w.playerPosition = w.jeepPosition + Vec3{0.0, 0.0, 3.0};
         },
         "The jeep needs clearance from the building before recovery."},
        {"a crate in the footprint",
         [](World& w) {
             const Vec3 at = w.jeepPosition + Vec3{0.0, 0.5, 1.5};
             w.parts.push_back(test::partOf(3, kindValue(PartKind::StorageCrate), 0, at));
             w.nextPartId = 4;
         },
         "Clear nearby construction before righting the jeep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = overturnedJeepWorld();
        c.spoil(world);
        // Copied after the spoiling, so the comparison below sees what rightJeep itself changed.
        const World before = world;
        std::string message = "stale";
        EXPECT_FALSE(world.rightJeep(message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(RightJeep, StandsItLevelWithEverythingMountedOnIt)
{
    World world = overturnedJeepWorld();
    world.jeepYaw = 0.6f;
    // Slow enough to count as settled (about 0.36 m/s, against the refused 1.2) but not zero, so
    // that the resets checked below can be seen.
    world.jeepVelocity = {0.3, 0.0, 0.2};
    world.jeepAngularVelocity = {0.1, 0.0, 0.0};
    world.jeepGroundedWheels = 1;
    // A storage box mounted on the jeep sits inside the level footprint but never blocks.
    Storage box;
    box.id = 1;
    box.onJeep = true;
    box.minCorner = {-0.5, 0.05, -0.5};
    box.maxCorner = {0.5, 0.6, 0.5};
    world.storages.push_back(box);
    world.nextStorageId = 2;
    const Vec3 before = world.jeepPosition;
    const Part panel = world.parts.back();

    std::string message = "stale";
    ASSERT_TRUE(world.rightJeep(message));
    EXPECT_EQ(message, "");
    const double terrain = terrainHeight(world.seed, world.generation, before.x, before.z);
    // x and z stay where the jeep lay, while the height is taken anew from the terrain, 0.15 above
    // it.
    test::expectNear(world.jeepPosition, {before.x, terrain + 0.15, before.z}, 1e-6);
    EXPECT_EQ(world.jeepYaw, 0.6f);
    EXPECT_EQ(world.jeepPitch, 0.0f);
    EXPECT_EQ(world.jeepRoll, 0.0f);
    EXPECT_EQ(world.jeepSpeed, 0.0f);
    EXPECT_EQ(world.jeepVelocity, Vec3{});
    EXPECT_EQ(world.jeepAngularVelocity, Vec3{});
    EXPECT_TRUE(world.jeepMotionValid);
    // Contact is cleared although one wheel was set as grounded above, so a righted jeep starts
    // out as not on the ground.
    EXPECT_EQ(world.jeepGroundedWheels, 0u);
    EXPECT_FALSE(world.jeepOnGround);
    EXPECT_FALSE(world.isJeepTipped());
    // The mounted panel keeps its place in the jeep frame, so it stands up with the jeep.
    EXPECT_EQ(world.parts.back(), panel);
    test::expectNear(world.partWorldPosition(world.parts.back()), world.jeepPointToWorld(panel.position), 1e-9);
    EXPECT_GT(world.partWorldPosition(world.parts.back()).y, world.jeepPosition.y + 1.0);
}

TEST(EraseJeepMounted, KeepsTheOthersInOrder)
{
    Part onJeep = test::partOf(1, kindValue(PartKind::WeatheredPlank), 0, {});
    onJeep.onJeep = true;
    Part onBuild = test::partOf(2, kindValue(PartKind::WeatheredPlank), 3, {});
    onBuild.onJeep = true;  // a build's part counts as the build's
    const Part loose = test::partOf(3, kindValue(PartKind::WeatheredPlank), 0, {});
    // Jeep parts at the front and between two kept parts show that the survivors close up without
    // changing places.
    std::vector<Part> parts{onJeep, onBuild, onJeep, loose};
    eraseJeepMountedParts(parts);
    EXPECT_EQ(parts, (std::vector<Part>{onBuild, loose}));

    Storage mounted;
    mounted.id = 1;
    mounted.onJeep = true;
    Storage ground;
    ground.id = 2;
    std::vector<Storage> storages{mounted, ground};
    eraseJeepMountedStorages(storages);
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(storages[0].id, 2);
}

}  // namespace
}  // namespace korvale
