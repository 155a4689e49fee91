/*
 * Tests what the use key does, by calling App::interact on one arranged target at a time: a loose
 * item, a pallet, a fuel filler, furniture, or the seat the player is in. Each scene is a World
 * handed to offlineApp, with the view turned to the target where one is needed. The outcome is
 * read from the notice, the open screen and the World. Build mode is switched on and off with the
 * same aim to show which targets it passes over.
 */
#include <gtest/gtest.h>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/loose_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;
using test::itemOf;

constexpr int32_t plankItem = 1;
constexpr int32_t stone = 44;

App& offlineApp(World world)
{
    App& app = cameratest::offlineApp(std::move(world));
    // A scene can end on another screen, as the crate does with the inventory, so each one is put
    // back to Playing.
    app.setScreen(App::Screen::Playing);
    return app;
}

// A part of the kind 2 m ahead of the player on open ground, looked at; its id.
int32_t partAhead(App& app, PartKind kind)
{
    const int32_t id = app.world.nextPartId++;
    app.world.parts.push_back(
        test::partOf(id, kindValue(kind), 0, app.world.playerPosition + Vec3{0.0, targetHeight, -2.0}));
    // The part went straight into the list, so the change has to be noted before the aim and the
    // key look for it.
    notePartListChanged(app.world);
    lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
    return id;
}

TEST(Interact, ALooseItemUnderTheReticleEndsTheChain)
{
    World world = aimtest::openGroundAt(cameratest::openX, cameratest::openZ);
    const Vec3 feet = world.playerPosition;
    world.looseItems.push_back(restingItem(world, 900, plankItem, feet.x, feet.z - 1.2));
    App& app = offlineApp(world);
    lookAt(app, app.world.looseItems.back().position);
    // Proves that the item really is under the reticle, so the refusal below comes from the lack
    // of room and not from a missed aim.
    ASSERT_GE(app.aimedPickup(app.world.worldItemsNear(12.0f, app.world.playerPosition)), 0);

    // No room: the item stays and nothing behind it is used.
    World full = app.world;
    // Filling starts at slot 4, the slot that receives the plank further down. Together with the
    // full pack this leaves it no place.
    for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
        full.hotbar[slot] = itemOf(stone, 16);
    }
    fillPack(full);
    app.world = full;
    app.interact();
    EXPECT_EQ(app.notice, "No room. Rearrange inventory or clear a held slot.");
    EXPECT_EQ(app.world.looseItems.size(), 1u);

    app.world = world;
    app.notice.clear();
    // The restored World was copied before the first aim, so the view has to be turned to the item
    // again.
    lookAt(app, app.world.looseItems.back().position);
    app.interact();
    EXPECT_EQ(app.notice, "Weathered plank collected.");
    // Either form of removal will do: the entry is gone from the list, or it is still there but
    // marked as removed.
    EXPECT_TRUE(app.world.looseItems.empty() || app.world.isResourceRemoved(app.world.looseItems.back().id));
    EXPECT_EQ(app.world.hotbar[4].kind, plankItem);
}

TEST(Interact, BuildModeSkipsPlacedToolsPalletsAndFillers)
{
    App& app = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    const int32_t pallet = partAhead(app, PartKind::WoodenPallet);
    // Aim and pallet stay the same for both presses, so build mode alone decides whether it is
    // picked up.
    app.buildMode = true;
    app.interact();
    EXPECT_NE(app.world.findPart(pallet), nullptr);
    app.buildMode = false;
    app.interact();
    EXPECT_EQ(app.world.findPart(pallet), nullptr) << app.notice;

    App& filling = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    partAhead(filling, PartKind::RemoteFuelFiller);
    filling.heldAssembly = 0;
    filling.interact();
    EXPECT_EQ(filling.notice, "Select a carried liquid container to fill or siphon.");
    // With a container in the hotbar the same press explains the mouse controls and no longer asks
    // for one.
    filling.world.hotbar[4] = itemOf(kindValue(ItemKind::JerryCan));  // a jerry can
    filling.interact();
    EXPECT_EQ(filling.notice, "Hold LMB to fill; Shift + LMB to siphon.");
    filling.buildMode = true;
    // Cleared so that an empty notice afterwards means the filler was passed over.
    filling.notice.clear();
    filling.interact();
    EXPECT_EQ(filling.notice, "");
    filling.buildMode = false;
}

TEST(Interact, FurnitureOpensItsStorageOrSaysWhatItIs)
{
    App& app = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    const int32_t crate = partAhead(app, PartKind::StorageCrate);
    app.interact();
    EXPECT_EQ(app.screen, App::Screen::Inventory) << app.notice;
    const Storage* storage = app.world.findStorageOfPart(crate);
    ASSERT_NE(storage, nullptr);
    // openStorageId holds the storage's own id, not the crate's part id, so the storage is looked
    // up by its part first.
    EXPECT_EQ(app.openStorageId, storage->id);

    // A bedroll in the air is refused with the World's sentence; on the ground it is claimed.
    App& bed = offlineApp(aimtest::openGroundAt(cameratest::openX, cameratest::openZ));
    // partAhead sets the part at targetHeight above the player's feet, which leaves the bedroll
    // without support.
    const int32_t bedroll = partAhead(bed, PartKind::Bedroll);
    bed.interact();
    EXPECT_EQ(bed.notice, "Place the bedroll on a supporting floor or ground.");
    EXPECT_EQ(bed.world.claimedBed, 0);
    Part& lying = *bed.world.findPart(bedroll);
    const Vec3 feet = bed.world.playerPosition;
    // The ground is sampled at the very x and z where the bedroll is put, 1.5 m ahead, so it lies
    // 5 cm above it on uneven ground too.
    lying.position = Vec3{feet.x, bed.world.groundHeight(feet.x, feet.z - 1.5) + 0.05, feet.z - 1.5};
    notePartListChanged(bed.world);
    lookAt(bed, lying.position);
    bed.interact();
    EXPECT_EQ(bed.notice, "Spawn set to this bedroll.");
    EXPECT_EQ(bed.world.claimedBed, bedroll);
}

TEST(Interact, SeatedTheUseKeyLeavesTheSeat)
{
    World world = parkedJeepWorld();
    seatJeepDriver(world);
    // No aim is set: a seated player leaves the seat without having to look at anything.
    App& app = offlineApp(world);
    app.interact();
    EXPECT_EQ(app.notice, "Left seat.");
    EXPECT_FALSE(app.world.isPlayerSeated());
}

}  // namespace
}  // namespace korvale
