/*
 * Checks how parts, storages and jeep components are taken back into the player's inventory, and
 * that a refused recovery changes nothing. Each test builds a World, hands it to an offline app,
 * triggers one recovery and then reads both the notice and the resulting World. The refusals
 * compare the entire World with a copy taken beforehand, so an item moved or a part removed
 * halfway would show up as a difference.
 */
#include <gtest/gtest.h>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/records.h"
#include "tests/support/removal_worlds.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using aimtest::openGroundAt;
using aimtest::targetHeight;
using cameratest::lookAt;
using cameratest::offlineApp;
using test::itemOf;

constexpr int32_t stone = 44;
constexpr int32_t chestHardware = 3;
constexpr int32_t wheel = 6;

void fillPack(World& world)
{
    // The loop relies on addItems returning false once another stack of four no longer fits; that
    // refusal is its only way out.
    while (world.pack.addItems(itemOf(chestHardware, 4))) {
    }
}

// Sums both the pack and the hotbar, so a test need not know in which of them a recovered item
// landed.
int32_t carried(const World& world, int32_t kind)
{
    int32_t count = 0;
    for (const InventoryEntry& entry : world.pack.entries) {
        count += entry.item.kind == kind ? entry.item.count : 0;
    }
    for (const ItemRecord& held : world.hotbar) {
        count += held.kind == kind ? held.count : 0;
    }
    return count;
}

TEST(RecoverConstructionPiece, AnAxleComesBackWithBothWheelsOrNothingChanges)
{
    // Room for the axle and one wheel (two free held slots, the pack full).
    World tight = axleBuildWorld();
    tight.hotbar = Hotbar{};
    tight.hotbar[4] = itemOf(stone, 16);
    fillPack(tight);
    App& app = offlineApp(tight);
    app.recoverConstructionPiece(1);
    EXPECT_EQ(app.notice, "Make room for this part and its fitted wheels.");
    // tight still holds the state from before the call, so taking the axle and just one of its
    // wheels would fail here.
    EXPECT_TRUE(app.world == tight);

    World roomy = axleBuildWorld();
    // With the hotbar and pack both emptied, the counts below, two wheels and one axle, can only
    // come from the recovery.
    roomy.hotbar = Hotbar{};
    roomy.pack.entries.clear();
    App& again = offlineApp(roomy);
    again.recoverConstructionPiece(1);
    EXPECT_EQ(again.world.findPart(1), nullptr);
    EXPECT_EQ(carried(again.world, wheel), 2);
    EXPECT_EQ(carried(again.world, itemKindForPart(kindValue(PartKind::TrailerAxle))), 1);
    // rfind with position 0 can match only at the very start, so a result of 0 means the notice
    // begins with this text.
    EXPECT_EQ(again.notice.rfind("Recovered ", 0), 0u) << again.notice;
    EXPECT_NE(again.notice.find(" with its exact dimensions."), std::string::npos);

    // Nothing aimed and no id: the World stays as it is.
    World open = openGroundAt(cameratest::openX, cameratest::openZ);
    App& none = offlineApp(open);
    lookAt(none, none.world.playerPosition + Vec3{0.0, targetHeight, -2.0});
    // Copied after lookAt, so that whatever aiming changes in the World is not counted against the
    // recovery.
    const World looking = none.world;
    none.recoverConstructionPiece(0);
    EXPECT_EQ(none.notice, "Aim at a nearby construction piece.");
    EXPECT_TRUE(none.world == looking);
}

TEST(RecoverAimed, StorageHardwareOnlyFromAnEmptyStorage)
{
    World world = openGroundAt(cameratest::openX, cameratest::openZ);
    const Vec3 centre = world.playerPosition + Vec3{0.0, targetHeight, -1.8};
    Storage& box = test::addRegion(world, 4, centre - Vec3{0.3, 0.3, 0.3}, centre + Vec3{0.3, 0.3, 0.3});
    // A distinctive condition, looked for again on the recovered item at the end of the test.
    box.condition = 70.0f;
    ASSERT_TRUE(box.contents.addItems(itemOf(stone, 3)));
    App& app = offlineApp(world);
    lookAt(app, centre);
    const World full = app.world;
    app.recoverAimed();
    EXPECT_EQ(app.notice, "Empty this storage before recovering its hardware.");
    EXPECT_TRUE(app.world == full);

    // Only the contents change; the aim stays as it was, so the second call meets the same
    // storage.
    app.world.findStorage(4)->contents.entries.clear();
    app.recoverAimed();
    EXPECT_EQ(app.notice, "Empty storage removed; hardware recovered.");
    EXPECT_EQ(app.world.findStorage(4), nullptr);
    EXPECT_EQ(app.world.hotbar[4].kind, chestHardware);
    EXPECT_EQ(app.world.hotbar[4].condition, 70.0f);
}

TEST(RecoverAimed, AWrenchTakesTheAimedJeepComponent)
{
    World world = parkedJeepWorld();
    world.hotbar = Hotbar{};
    world.hotbar[0] = itemOf(kindValue(ItemKind::Wrench));
    // The drawn roll bar's right post, in the jeep's frame.
    const Vec3 post{0.86, 1.5, 0.9};
    App& app = offlineApp(world);
    app.selectedHotbarSlot = 0;
    lookAt(app, app.world.jeepPointToWorld(post));
    lookAt(app, app.world.jeepPointToWorld(post));
    ASSERT_EQ(app.aimedJeepComponent(), 8);
    app.recoverAimed();
    EXPECT_EQ(app.notice, "Rollbar removed. Select it in 5-7 to refit.");
    EXPECT_FALSE(app.world.hasJeepComponent(8));
    // The notice counts slots from one: index 4 is its slot 5.
    EXPECT_EQ(app.world.hotbar[4].kind, jeepComponentItemKind(8));

    // Without room the component stays fitted.
    World packed = world;
    // Starts at 4 so that the wrench in slot 0 stays in hand.
    for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
        packed.hotbar[slot] = itemOf(stone, 16);
    }
    fillPack(packed);
    App& full = offlineApp(packed);
    full.selectedHotbarSlot = 0;
    lookAt(full, full.world.jeepPointToWorld(post));
    const World before = full.world;
    full.recoverAimed();
    EXPECT_EQ(full.notice, "Make room for the component first.");
    EXPECT_TRUE(full.world.hasJeepComponent(8));
    EXPECT_TRUE(full.world == before);
}

}  // namespace
}  // namespace korvale
