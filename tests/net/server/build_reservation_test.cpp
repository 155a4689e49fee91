/*
 * Follows a build reservation from the grab through its possible ends: expiry, placing, finishing
 * and restoring. Commands go through a CommandRig to the server, and the tests then look at the
 * reservation kept under the player's id and at the live world. The reservation holds a copy of
 * the world from the grab; a restore takes the placement from that copy, while storage contents
 * come from the live world. Some tests move the part directly in the world to stand for carrying
 * it.
 */
#include <string>

#include <gtest/gtest.h>

#include "net/server/command_checks.h"
#include "save/world_validator.h"
#include "sim/construction/part_kind.h"
#include "tests/net/server/command_rig.h"
#include "tests/support/placed_part_worlds.h"
#include "net/server/checkpoint_files.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"

namespace korvale::net {
namespace {

using test::CommandRig;
using test::commandOf;
using korvale::test::itemOf;

constexpr int32_t assemblyTool = 18;

// Whole worlds are compared through their saved form; the failure message is dropped because a
// differing text already fails the test.
std::string saveText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

// A loose plank a metre from Ann, who carries the assembly tool; its id in plank.
World plankWorld(int32_t& plank)
{
    World world = emptyHandedWorld();
    world.hotbar[0] = itemOf(assemblyTool);
    plank = addPartAt(world, kindValue(PartKind::WeatheredPlank), 0, Vec3{1.0, 0.05, 8.0});
    return world;
}

ClientCommand grab(int32_t part)
{
    ClientCommand c = commandOf(CommandType::GrabBuild);
    c.a0 = part;
    return c;
}

ClientCommand place(int32_t part, const Vec3& at)
{
    ClientCommand c = commandOf(CommandType::PlaceHeldAssembly);
    c.a0 = part;
    c.pointA = at;
    return c;
}

TEST(BuildReservation, GrabMoveAndExpiryRestoresThePlacementOfTheGrab)
{
    int32_t plank = 0;
    CommandRig rig(plankWorld(plank));
    // Copied by value, since the part itself is moved further down.
    const Vec3 before = rig.s.world.findPart(plank)->position;
    EXPECT_EQ(rig.send(grab(plank)), "Build reserved: " + std::to_string(plank));
    ASSERT_EQ(rig.s.reservations.count(1), 1u);
    const BuildReservation& held = rig.s.reservations.at(1);
    EXPECT_EQ(held.grabbedPart, plank);
    EXPECT_EQ(held.partIds.count(plank), 1u);
    // Also a copy: expiry erases the reservation and the world stored in it, and the last check
    // still needs that world.
    World atGrab = held.grabCopy;

    // Moving within the hold keeps the build where it now is until the hold ends.
    ClientCommand move = commandOf(CommandType::AttachHeldAssembly);
    move.a0 = plank;
    move.pointA = Vec3{2.0, 0.05, 9.0};
    // A value that a renewal would overwrite, so an unchanged 50 proves that neither the failed
    // attach nor the refused collect restarted the clock.
    rig.s.reservations.at(1).secondsLeft = 50.0f;
    EXPECT_NE(rig.send(move), "");  // no target: attaching fails
    EXPECT_EQ(rig.s.reservations.at(1).secondsLeft, 50.0f);  // a failed command renews nothing

    // Another player cannot edit it, and the holder cannot do anything else.
    std::string message;
    EXPECT_FALSE(canEditPart(rig.s, 2, plank, message));
    EXPECT_EQ(message, "Another player is editing that build.");
    EXPECT_TRUE(canEditPart(rig.s, 1, plank, message));
    EXPECT_EQ(rig.send(commandOf(CommandType::CollectWorldItem)), "Finish or cancel the held assembly before another action.");
    EXPECT_EQ(rig.s.reservations.at(1).secondsLeft, 50.0f);

    // 50 - 49 leaves one second: still held, and nobody has been told anything. The further second
    // below brings it to exactly 0, which already ends the hold.
    rig.server.expireReservations(49.0f);
    EXPECT_EQ(rig.s.reservations.count(1), 1u);
    EXPECT_TRUE(rig.takeFrames(1).empty());
    rig.s.world.findPart(plank)->position = Vec3{5.0, 0.05, 5.0};  // as if it had been carried away
    rig.server.expireReservations(1.0f);
    EXPECT_EQ(rig.s.reservations.count(1), 0u);
    // Only the holder receives the notice; player 2 gets no frame.
    const auto frames = rig.takeFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::pair<char, std::string>{'N', "Build reservation expired; original placement restored."}));
    EXPECT_TRUE(rig.takeFrames(2).empty());
    ASSERT_NE(rig.s.world.findPart(plank), nullptr);
    EXPECT_EQ(rig.s.world.findPart(plank)->position, before);
    EXPECT_EQ(rig.s.world.assemblies.size(), 0u);  // the build the grab made is gone again
    EXPECT_TRUE(rig.s.worldChanged);
    // The restore rolls back everything except this counter, which moved on when the grab made its
    // build. Taking over the live value lets the two save texts match in full.
    atGrab.nextAssemblyId = rig.s.world.nextAssemblyId;  // ids are never handed out twice
    EXPECT_EQ(saveText(rig.s.world), saveText(atGrab));
}

TEST(BuildReservation, InputRenewsAndPlacingEndsTheHold)
{
    int32_t plank = 0;
    CommandRig rig(plankWorld(plank));
    rig.send(grab(plank));
    rig.server.expireReservations(100.0f);
    InputSample still;
    // An input frame, even from a player standing still, sets the clock back to the full
    // reservationSeconds. The hold then outlasts 100 + 119 = 219 seconds in all.
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(still));
    EXPECT_EQ(rig.s.reservations.at(1).secondsLeft, reservationSeconds);
    rig.server.expireReservations(119.0f);
    EXPECT_EQ(rig.s.reservations.count(1), 1u);

    // The id next to the plank is not part of the reservation. The refusal leaves the hold in
    // place, so the correct id still works on the next line; an empty reply means success.
    EXPECT_EQ(rig.send(place(plank + 1, Vec3{2.0, 0.05, 9.0})), "Reserve this assembly before moving it.");
    EXPECT_EQ(rig.send(place(plank, Vec3{2.0, 0.05, 9.0})), "");
    EXPECT_EQ(rig.s.reservations.count(1), 0u);
    std::string message;
    EXPECT_TRUE(validateWorld(rig.s.world, message)) << message;
    // Grabbing again makes a fresh hold with a new copy.
    EXPECT_EQ(rig.send(grab(plank)), "Build reserved: " + std::to_string(plank));
    // The plank was loose at the first grab, so that copy had no assembly. Placing left it in one,
    // and the count of 1 shows the copy was taken anew.
    EXPECT_EQ(rig.s.reservations.at(1).grabCopy.assemblies.size(), 1u);
}

TEST(BuildReservation, CancelRestoresAndFinishKeeps)
{
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        int32_t plank = 0;
        CommandRig rig(plankWorld(plank));
        const Vec3 before = rig.s.world.findPart(plank)->position;
        rig.send(grab(plank));
        // Moved behind the server's back, so the only thing that can bring it back is the copy
        // from the grab.
        rig.s.world.findPart(plank)->position = Vec3{0.5, 0.05, 9.5};
        ClientCommand finish = commandOf(CommandType::FinishHeldAssembly);
        // The flag decides the outcome: true puts the plank back at its old position, false leaves
        // it at (0.5, 0.05, 9.5). Either way the hold ends.
        finish.flag = restore;
        EXPECT_EQ(rig.send(finish), "");
        EXPECT_EQ(rig.s.reservations.count(1), 0u);
        EXPECT_EQ(rig.s.world.findPart(plank)->position == before, restore);
    }
}

TEST(BuildReservation, RestoreKeepsWhatABuiltInContainerHoldsNow)
{
    World world = emptyHandedWorld();
    world.hotbar[0] = itemOf(assemblyTool);
    const int32_t crate =
        addPartAt(world, kindValue(PartKind::StorageCrate), 0, Vec3{1.0, 0.3, 8.0});  // a storage crate
    notePartListChanged(world);
    // The storage has an id of its own, distinct from the crate's part id; 0 would mean none was
    // made.
    const int32_t storage = world.ensureFurnitureStorage(crate);
    ASSERT_NE(storage, 0);
    CommandRig rig(std::move(world));
    EXPECT_EQ(rig.send(grab(crate)), "Build reserved: " + std::to_string(crate));
    ASSERT_EQ(rig.s.reservations.at(1).storageIds.count(storage), 1u);
    // Added to the live world after the grab, so the copy in the reservation knows nothing of the
    // jerky.
    ASSERT_TRUE(rig.s.world.findStorage(storage)->contents.addItems(itemOf(kindValue(ItemKind::Jerky), 2)));
    // Taken by value before the restore, because it lives inside the reservation that the restore
    // works from.
    const Storage before = *rig.s.reservations.at(1).grabCopy.findStorage(storage);
    std::string refused;
    EXPECT_EQ(storageInReach(rig.s, storage, refused), nullptr);  // the holder included
    EXPECT_EQ(refused, "Another player is editing this storage build.");

    // The storage is merged from two sources: its assembly and corner return to those of the grab,
    // its contents stay as they are now. Taking the whole record from the copy would lose the
    // jerky.
    rig.server.restoreReservation(1);
    const Storage* after = rig.s.world.findStorage(storage);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->contents.entries.size(), 1u);  // the jerky put in while held stays
    EXPECT_EQ(after->assemblyId, before.assemblyId);
    EXPECT_EQ(after->minCorner, before.minCorner);
    std::string message;
    EXPECT_TRUE(validateWorld(rig.s.world, message)) << message;
}

TEST(BuildReservation, ACheckpointSavesTheHeldBuildWhereItWasGrabbed)
{
    korvale::test::TempDir dir;
    int32_t plank = 0;
    CommandRig rig(plankWorld(plank));
    rig.s.config.worldDirectory = dir.path;
    const Vec3 before = rig.s.world.findPart(plank)->position;
    rig.send(grab(plank));
    const Vec3 carried{0.5, 0.05, 9.5};
    rig.s.world.findPart(plank)->position = carried;
    std::string message;
    ASSERT_TRUE(rig.server.saveCheckpoint(message)) << message;
    // Saving must not disturb the live game: the plank stays where it is carried and the hold goes
    // on, although the file records the older placement.
    EXPECT_EQ(rig.s.world.findPart(plank)->position, carried);
    EXPECT_EQ(rig.s.reservations.count(1), 1u);

    World saved;
    Roster roster;
    int32_t nextId = 0;
    bool usedPrevious = false;
    ASSERT_TRUE(readCheckpoint(dir.path, saved, roster, nextId, usedPrevious, message)) << message;
    ASSERT_NE(saved.findPart(plank), nullptr);
    EXPECT_EQ(saved.findPart(plank)->position, before);
    // The build made by the grab is left out as well, so a server started from this file finds a
    // loose plank and no trace of the hold.
    EXPECT_TRUE(saved.assemblies.empty());
}

}  // namespace
}  // namespace korvale::net
