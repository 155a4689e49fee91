/*
 * Checks what happens when a part leaves a world: the refusals with their sentences, the handing
 * on of whatever hangs on the part, and the clean-up of its build. canRemovePart gives the answer
 * and the message, while removePart passes children, storages and radios on but leaves the part's
 * own record in the list. The caller then erases that record and calls notePartListChanged.
 * recoverPart strings these steps together on a copied world and commits the copy last. The pose
 * helpers compare where things stand in world space, whatever their records say.
 */
#include "sim/construction/part_removal.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/carried_items.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/building_worlds.h"
#include "tests/support/furniture_worlds.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/records.h"
#include "tests/support/removal_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;
using test::itemOf;

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

// A position plus the three part axes turned into world space. Comparing the axes as well catches
// a changed orientation that an equal position would hide.
struct WorldPose {
    Vec3 position, x, y, z;
};

// Storages and radios reach this through storageAsPart and radioBeaconAsPart, so one comparison
// serves all three record types.
WorldPose worldPoseOf(const World& world, const Part& part)
{
    return {world.partWorldPosition(part), world.partVectorToWorld(part, unitX), world.partVectorToWorld(part, unitY),
            world.partVectorToWorld(part, unitZ)};
}

// The tolerance is needed because a pose rebuilt from a new parent and a baked-in turn need not
// match to the last bit.
void expectSamePose(const WorldPose& a, const WorldPose& b)
{
    expectNear(a.position, b.position, 1e-5);
    expectNear(a.x, b.x, 1e-5);
    expectNear(a.y, b.y, 1e-5);
    expectNear(a.z, b.z, 1e-5);
}

// Recovering a part as the server's recover command and the client's recover action
// combine the check, the hand-back and the preparation (light fixtures aside).
bool recoverPart(World& world, int32_t partId, std::string& message)
{
    // All work happens on a copy. When a wheel does not fit, the axle is already in the trial's
    // pack, and returning drops both together.
    World trial = world;
    if (!trial.canRemovePart(partId, message)) {
        return false;
    }
    // This is a copy of the record, because assemblyId is still read after the part has been
    // erased from the list.
    const Part part = *trial.findPart(partId);
    if (!giveCarriedItem(trial.pack, trial.hotbar, itemFromPart(part))) {
        message = "No room for the recovered part.";
        return false;
    }
    if (part.kind == kindValue(PartKind::TrailerAxle)) {
        for (std::size_t side = 0; side < 2; ++side) {
            // Shift binds tighter than &, so this reads (flags >> side) & 1. Flags of 2 skip side
            // 0 and hand back only the wheel of side 1.
            if ((part.flags >> side & 1u) == 0) {
                continue;
            }
            ItemRecord wheel = itemOf(kindValue(ItemKind::Wheel));
            // The wheel goes back as worn as it was on the axle, read with the same side index as
            // its flag bit.
            wheel.condition = part.axleWheelCondition[side];
            if (!giveCarriedItem(trial.pack, trial.hotbar, wheel)) {
                message = "Make room for the axle and both fitted wheels.";
                return false;
            }
        }
    }
    trial.removeBuiltInStorages(partId);
    // The part must still be in the list here: removePart changes nothing for an id it cannot
    // find, so erasing first would leave children pointing at a missing parent.
    trial.removePart(partId);
    trial.removeConnectionsOfPart(partId);
    trial.releaseCargoOnPart(partId);
    std::erase_if(trial.parts, [partId](const Part& p) { return p.id == partId; });
    notePartListChanged(trial);
    // This has to follow the erase, since a build that still owns a part is kept. When the last
    // part goes, the build is erased here and the support check below receives an id that no
    // longer exists.
    trial.removeAssemblyIfEmpty(part.assemblyId);
    trial.recheckAssemblySupport(part.assemblyId);
    world = std::move(trial);
    return true;
}

int32_t carriedCount(const World& world, int32_t kind)
{
    return world.countCarried(kind);
}

TEST(CanRemovePart, RefusesInCheckOrder)
{
    struct Case {
        const char* name;
        void (*setUp)(World&);
        int32_t partId;
        const char* sentence;
    };
    // Each case breaks one rule and every later one, so only check order picks the sentence.
    const Case cases[] = {
        {"missing part", [](World&) {}, 42, "That part no longer exists."},
        {"occupied build",
         [](World& w) {
             w.seatOccupants.push_back(SeatOccupancy{7, 1, furnished::compartment, true, 80.0f, 0});
             w.assemblies.front().hitched = true;
             w.assemblies.front().couplerPartId = furnished::compartment;
         },
         furnished::compartment, "Everyone must leave this vehicle before removing parts."},
        {"hitched coupler",
         [](World& w) {
             w.assemblies.front().hitched = true;
             w.assemblies.front().couplerPartId = furnished::compartment;
         },
         furnished::compartment, "Unhitch this connection before removing its hardware."},
        {"hitch ball",
         [](World& w) {
             w.assemblies.front().hitched = true;
             w.assemblies.front().hitchBallPartId = furnished::crate;
         },
         furnished::crate, "Unhitch this connection before removing its hardware."},
        {"filled furniture", [](World&) {}, furnished::crate, "Empty the compartment before recovering this item."},
        {"filled compartment", [](World&) {}, furnished::compartment, "Empty the compartment first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = furnishedWorld();
        // Every part in one build so that the seat and hitch rules apply.
        Assembly build;
        // The build has to exist before setUp runs, because the set-ups write to
        // assemblies.front().
        build.id = world.nextAssemblyId++;
        world.assemblies.push_back(build);
        for (Part& part : world.parts) {
            part.assemblyId = build.id;
        }
        for (Storage& storage : world.storages) {
            // A parent id of 0 means the storage hangs on no part, so it stays out of the build.
            if (storage.parentPartId != 0) {
                storage.assemblyId = build.id;
            }
        }
        // The storages of these two parts use the part id plus 100 as their own id. Both are
        // filled in every case, so the emptiness rule is broken throughout and shows only when no
        // earlier rule refuses.
        for (int32_t id : {100 + furnished::compartment, 100 + furnished::crate}) {
            for (Storage& storage : world.storages) {
                if (storage.id == id) {
                    ASSERT_TRUE(storage.contents.addItems(itemOf(kindValue(ItemKind::Bearing))));
                }
            }
        }
        c.setUp(world);
        // The leftover text shows that a refusal replaces the message.
        std::string message = "stale";
        EXPECT_FALSE(world.canRemovePart(c.partId, message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(CanRemovePart, AllowsFreePartsAndEmptyCompartments)
{
    World world = furnishedWorld();
    std::string message = "stale";
    EXPECT_TRUE(world.canRemovePart(furnished::compartment, message));
    // Success clears the old text as well.
    EXPECT_EQ(message, "");
    EXPECT_TRUE(world.canRemovePart(furnished::plank, message));
    // An unhitched build keeps its coupler field; only a live hitch holds the part.
    world.assemblies.push_back(Assembly{});
    world.assemblies.back().id = world.nextAssemblyId++;
    world.assemblies.back().couplerPartId = furnished::plank;
    EXPECT_TRUE(world.canRemovePart(furnished::plank, message));
}

TEST(CanRemovePart, JeepPartsNeedAnEmptyJeep)
{
    World world = jeepRollBarWorld();
    std::string message;
    EXPECT_TRUE(world.canRemovePart(rollbarrig::bumper, message)) << message;
    world.seatOccupants.push_back(SeatOccupancy{7, 0, 0, true, 80.0f, 0});
    EXPECT_FALSE(world.canRemovePart(rollbarrig::bumper, message));
    EXPECT_EQ(message, "Everyone must leave this vehicle before removing parts.");
    // A loose part belongs to no vehicle.
    EXPECT_TRUE(world.canRemovePart(rollbarrig::looseBlock, message)) << message;
}

// The bearing stands turned by 0.3 when it goes. Its angle is lost with it, so whatever turned
// with it must take the turn into its own record to keep its place in the world.
TEST(RemovePart, TurnedBearingBakesItsTurnIntoWhatTurnsWithIt)
{
    World world = bearingRemovalWorld(0.3f);
    const World before = world;
    const auto partPose = [](const World& w, int32_t id) { return worldPoseOf(w, *w.findPart(id)); };
    const auto storagePose = [](const World& w) {
        return worldPoseOf(w, storageAsPart(w.storages.front()));
    };
    const auto radioPose = [](const World& w, std::size_t i) {
        return worldPoseOf(w, radioBeaconAsPart(w.beacons[i]));
    };

    world.removePart(bearingrig::bearing);
    // removePart leaves the record in the list, so the erase and the notice follow here, as in
    // recoverPart. The poses below are then worked out without the bearing.
    std::erase_if(world.parts, [](const Part& p) { return p.id == bearingrig::bearing; });
    notePartListChanged(world);

    for (int32_t id : {bearingrig::wheel, bearingrig::fixedPlank, bearingrig::topPlank}) {
        SCOPED_TRACE(id);
        expectSamePose(partPose(world, id), partPose(before, id));
    }
    expectSamePose(storagePose(world), storagePose(before));
    expectSamePose(radioPose(world, 0), radioPose(before, 0));
    expectSamePose(radioPose(world, 1), radioPose(before, 1));

    // The wheel carries the turn in its own record now and hangs from the base.
    const Part& wheel = *world.findPart(bearingrig::wheel);
    EXPECT_NE(wheel.position, before.findPart(bearingrig::wheel)->position);
    EXPECT_EQ(wheel.parentPartId, bearingrig::base);
    EXPECT_FALSE(wheel.onRotatingFace);
    // The fixed face never turned: only its parent changes.
    Part fixedPlank = before.parts[3];
    fixedPlank.parentPartId = bearingrig::base;
    EXPECT_EQ(world.parts[2], fixedPlank);
    // The top plank hangs on the wheel, not on the bearing, so it keeps its parent and follows the
    // wheel's new record.
    EXPECT_EQ(world.findPart(bearingrig::topPlank)->parentPartId, bearingrig::wheel);
    EXPECT_EQ(world.storages.front().parentPartId, bearingrig::base);
    EXPECT_FALSE(world.storages.front().pivotsWithParent);
    EXPECT_EQ(world.beacons[0].supportPartId, bearingrig::wheel);
    EXPECT_EQ(world.beacons[0].assemblyId, 1);
}

// The bearing's record is not erased here, which shows that removePart itself frees the radio.
// Support and build ids drop to 0 while pose, channel and id stay.
TEST(RemovePart, RadioOnTheRemovedPartBecomesAFreeRadio)
{
    World world = bearingRemovalWorld(0.3f);
    const World before = world;
    world.removePart(bearingrig::bearing);
    const RadioBeacon& radio = world.beacons[1];
    EXPECT_EQ(radio.supportPartId, 0);
    EXPECT_EQ(radio.assemblyId, 0);
    EXPECT_FALSE(radio.onJeep);
    expectSamePose(worldPoseOf(world, radioBeaconAsPart(radio)),
                   worldPoseOf(before, radioBeaconAsPart(before.beacons[1])));
    EXPECT_EQ(radio.channel, before.beacons[1].channel);
    EXPECT_EQ(radio.id, before.beacons[1].id);
}

// With no turn to bake in, the children differ only in parent id and face flag. The exact
// comparison also shows that the bearing's own record is still in the list after removePart.
TEST(RemovePart, UnturnedBearingOnlyHandsItsChildrenOn)
{
    World world = bearingRemovalWorld(0.0f);
    World expected = world;
    for (Part& part : expected.parts) {
        if (part.parentPartId == bearingrig::bearing) {
            part.parentPartId = bearingrig::base;
            part.onRotatingFace = false;
        }
    }
    expected.storages.front().parentPartId = bearingrig::base;
    expected.storages.front().pivotsWithParent = false;
    world.removePart(bearingrig::bearing);
    // The radio standing on the bearing is re-expressed in world coordinates.
    expected.beacons[1] = world.beacons[1];
    EXPECT_EQ(world, expected);
    // Checked by itself, because the radio copied into expected would match whatever value it
    // held.
    EXPECT_EQ(world.beacons[1].assemblyId, 0);
}

// Besides an absent id, 0 is tried because records use it for no parent. It must not be taken as
// the parent of everything that hangs on nothing.
TEST(RemovePart, UnknownIdChangesNothing)
{
    World world = bearingRemovalWorld(0.3f);
    const World before = world;
    world.removePart(99);
    world.removePart(0);
    EXPECT_EQ(world, before);
}

// Id 2 occurs twice in 4, 2, 7, 2 and both records go, leaving 4 and 7. An absent id leaves the
// list alone.
TEST(EraseAssembly, ErasesEveryRecordWithTheIdKeepingOrder)
{
    World world;
    for (int32_t id : {4, 2, 7, 2}) {
        world.assemblies.push_back(Assembly{});
        world.assemblies.back().id = id;
    }
    eraseAssembly(world, 2);
    ASSERT_EQ(world.assemblies.size(), 2u);
    EXPECT_EQ(world.assemblies[0].id, 4);
    EXPECT_EQ(world.assemblies[1].id, 7);
    eraseAssembly(world, 5);
    EXPECT_EQ(world.assemblies.size(), 2u);
}

TEST(RecoverPart, AxleReturnsItsWheelsOrRefuses)
{
    World world = axleBuildWorld();
    world.pack.entries.clear();
    const Part axle = *world.findPart(1);
    // The smallest free block the axle alone fits into leaves no room for its wheels.
    int32_t bestArea = 1 << 30;
    World tight;
    for (int32_t w = 1; w <= world.pack.width; ++w) {
        for (int32_t h = 1; h <= world.pack.height; ++h) {
            World trial = world;
            test::fillPackLeaving(trial, w, h);
            World probe = trial;
            // Only the probe receives the axle, so tight remains a world in which the recovery is
            // still to be tried. The strict comparison keeps the first block among those of equal
            // area.
            if (w * h < bestArea && giveCarriedItem(probe.pack, probe.hotbar, itemFromPart(axle))) {
                bestArea = w * h;
                tight = trial;
            }
        }
    }
    ASSERT_LT(bestArea, 1 << 30);
    const World before = tight;
    std::string message;
    EXPECT_FALSE(recoverPart(tight, 1, message));
    EXPECT_EQ(message, "Make room for the axle and both fitted wheels.");
    EXPECT_EQ(tight, before);

    World roomy = axleBuildWorld();
    roomy.pack.entries.clear();
    ASSERT_TRUE(recoverPart(roomy, 1, message)) << message;
    EXPECT_EQ(carriedCount(roomy, itemKindForPart(kindValue(PartKind::TrailerAxle))), 1);
    // The wheels may land in the pack or the hotbar and in either order, so both places are
    // gathered and the conditions sorted before comparing.
    std::vector<float> wheelConditions;
    for (const InventoryEntry& entry : roomy.pack.entries) {
        if (entry.item.kind == kindValue(ItemKind::Wheel)) {
            wheelConditions.push_back(entry.item.condition);
        }
    }
    for (const ItemRecord& slot : roomy.hotbar) {
        if (slot.kind == kindValue(ItemKind::Wheel)) {
            wheelConditions.push_back(slot.condition);
        }
    }
    std::sort(wheelConditions.begin(), wheelConditions.end());
    EXPECT_EQ(wheelConditions, (std::vector<float>{60.0f, 80.0f}));
    EXPECT_EQ(roomy.findPart(1), nullptr);
}

TEST(RecoverPart, FormerBuildRechecksSupportAndGoesWhenEmpty)
{
    World world = axleBuildWorld();
    world.pack.entries.clear();
    std::string message;
    ASSERT_FALSE(world.assemblies.front().falling);
    // Taking the grounded plank leaves the axle hanging in the air.
    World fall = world;
    ASSERT_TRUE(recoverPart(fall, 2, message)) << message;
    ASSERT_EQ(fall.assemblies.size(), 1u);
    EXPECT_TRUE(fall.assemblies.front().falling);

    // In this order the grounded plank stays behind, so the build remains supported until its last
    // part goes and the assembly with it.
    ASSERT_TRUE(recoverPart(world, 1, message)) << message;
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_FALSE(world.assemblies.front().falling);
    ASSERT_TRUE(recoverPart(world, 2, message)) << message;
    EXPECT_TRUE(world.assemblies.empty());
    EXPECT_TRUE(world.parts.empty());
}

}  // namespace
}  // namespace korvale
