/*
 * Calls dropSelectedItem and reads back the loose items, the hotbar slot and the notice to check
 * where an item lands, how many leave the slot and when a drop is refused. The offline tests start
 * from holding, which gives the App a new world and one filled slot. The online test instead fills
 * the slot on the server and waits for the App to see it, since the drop then takes effect in the
 * server's world first and shows in the App's later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/app.h"
#include "sim/construction/reframing.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t wrench = 4;
constexpr int32_t plank = 1;      // stacks of 8
constexpr int32_t jerryCan = 80;  // a liquid vessel

// The loaded App on the open ground, on foot, holding count items of the kind in slot 5
// (slot 1 for a tool).
App& holding(int32_t kind, int32_t count)
{
    // Resets the world, placement, stock drag and notice, but leaves buildMode and heldAssembly as
    // they are, so a test that sets either must put it back.
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = cameratest::openGroundWorld();
    app.selectedHotbarSlot = kind == wrench ? 1 : 5;
    app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)] = test::itemOf(kind, count);
    app.placement = PlacementState{};
    app.stockDrag = App::StockDrag{};
    app.notice.clear();
    return app;
}

TEST(DropItem, AStepAheadOfTheEyesFacingTheLookOrFromTheHand)
{
    App& app = holding(wrench, 1);
    app.world.playerYaw = 0.7f;
    app.world.playerPitch = -0.3f;
    const ViewCamera camera = app.aimCamera();
    const Vec3 ahead = camera.target - camera.position;
    // Dividing by the length makes the drop point 1.3 m along the look, however far away the
    // camera's target lies.
    const Vec3 expected = camera.position + ahead * (1.3 / length(ahead));
    // Set beforehand so that the check after the drop shows the pin being let go.
    app.stockDrag.pinned = true;
    app.dropSelectedItem(false);
    EXPECT_EQ(app.notice, "Dropped Wrench. E picks it up.");
    EXPECT_EQ(app.world.hotbar[1].count, 0);
    ASSERT_EQ(app.world.looseItems.size(), 1u);
    const LooseItem& dropped = app.world.looseItems.front();
    EXPECT_TRUE(cameratest::nearVec(dropped.position, expected, 1e-3));
    EXPECT_FLOAT_EQ(dropped.yaw, 0.7f);
    EXPECT_FALSE(app.stockDrag.pinned);

    // A jerry can leaves from where the hand holds it, tilted as held.
    App& can = holding(jerryCan, 1);
    can.world.playerYaw = -0.4f;
    // Must run after the yaw is set and before the drop, as it works out the held pose that is
    // compared below.
    can.updateHeldVesselTarget();
    const Part held = can.heldVesselPart;
    // Keeps the check meaningful: a pose still sitting at the player's own position would fail
    // here.
    ASSERT_GT(length(held.position - can.world.playerPosition), 0.3);
    can.dropSelectedItem(false);
    EXPECT_EQ(can.notice, "Dropped Jerry can. E picks it up.");
    ASSERT_EQ(can.world.looseItems.size(), 1u);
    EXPECT_TRUE(cameratest::nearVec(can.world.looseItems.front().position, held.position, 1e-3));
    EXPECT_FLOAT_EQ(can.world.looseItems.front().yaw, held.yaw);
}

TEST(DropItem, QDropsOneAndShiftQTheWholeStack)
{
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        App& app = holding(plank, 8);
        app.dropSelectedItem(whole);
        ASSERT_EQ(app.world.looseItems.size(), 1u);
        // A whole stack becomes one loose item with count 8, not eight items; a single drop leaves
        // 7 of the 8 in the slot.
        EXPECT_EQ(app.world.looseItems.front().item.count, whole ? 8 : 1);
        EXPECT_EQ(app.world.hotbar[5].count, whole ? 0 : 7);
    }
}

TEST(DropItem, InBuildModeOnlyOnAValidPreviewAndThereExactly)
{
    App& app = holding(plank, 3);
    app.buildMode = true;
    const World before = app.world;
    // The first storage corner is no place to drop, nor an invalid preview.
    for (const bool region : {true, false}) {
        app.placement.active = true;
        // Each pass has one reason to refuse: first a valid preview that is a storage region, then
        // an invalid preview that is not.
        app.placement.valid = region;
        app.placement.storageRegion = region;
        app.dropSelectedItem(false);
        EXPECT_EQ(app.notice, "Choose a valid part preview before dropping it.");
        EXPECT_TRUE(app.world == before);
    }
    // A plank preview lying turned on the ground 3 m ahead.
    app.placement = PlacementState{};
    app.placement.active = true;
    app.placement.valid = true;
    app.placement.itemKind = plank;
    // Item kinds and part kinds are numbered apart: the plank is item kind 1 but part kind 0.
    app.placement.previewPart.kind = 0;
    app.placement.previewPart.onJeep = false;
    app.placement.previewPart.yaw = 1.1f;
    // 3 m away, well past the 1.3 m of an ordinary drop, so landing here shows that the preview
    // decided the place.
    const Vec3 spot = app.world.playerPosition + Vec3{0.0, 0.3, -3.0};
    app.placement.previewPart.position = spot;
    app.dropSelectedItem(false);
    EXPECT_EQ(app.notice, "Dropped Weathered plank. E picks it up.");
    ASSERT_EQ(app.world.looseItems.size(), 1u);
    EXPECT_TRUE(cameratest::nearVec(app.world.looseItems.front().position, spot, 1e-3));
    EXPECT_FALSE(app.placement.active);
    // holding does not reset this, so build mode must not stay on after the test.
    app.buildMode = false;
}

TEST(DropItem, NothingWhileABuildIsHeldAndAnEmptySlotSaysSo)
{
    App& app = holding(wrench, 1);
    // A non-zero id means a build is in hand; the drop then does nothing and leaves the notice
    // empty, even for a whole stack.
    app.heldAssembly = 3;
    const World before = app.world;
    app.dropSelectedItem(true);
    EXPECT_EQ(app.notice, "");
    EXPECT_TRUE(app.world == before);
    app.heldAssembly = 0;
    app.world.hotbar[1] = ItemRecord{};
    app.dropSelectedItem(false);
    EXPECT_EQ(app.notice, "Selected slot is empty.");
}

class DropOnline : public test::OnlineInteraction {};

TEST_F(DropOnline, TheServerDropsWhatTheCommandNamesAndItsRefusalIsTheNotice)
{
    player().hotbar[5] = test::itemOf(plank, 8);
    // The App acts on its own copy of the hotbar, so the stack must arrive from the server before
    // the drop.
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[5].count == 8; }));
    app->selectedHotbarSlot = 5;
    app->notice.clear();
    World& w = serverWorld();
    const std::size_t before = w.looseItems.size();
    app->dropSelectedItem(true);
    EXPECT_EQ(app->notice, "");
    EXPECT_EQ(app->world.hotbar[5].count, 8);  // until the server's world says otherwise
    ASSERT_TRUE(pumpUntil([&] { return w.looseItems.size() == before + 1; })) << app->notice;
    EXPECT_EQ(w.looseItems.back().item.count, 8);
    EXPECT_EQ(player().hotbar[5].count, 0);

    // At the loose-item limit the server refuses with its sentence.
    player().hotbar[5] = test::itemOf(plank, 2);
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[5].count == 2; }));
    // Fills the list up to the limit with copies of the last item; back() is valid because the
    // drop above has just added one.
    w.looseItems.resize(2048, w.looseItems.back());
    for (std::size_t i = 0; i < w.looseItems.size(); ++i) {
        // The copies share one id, so they are renumbered 1 to 2048 and the next id is set just
        // past them.
        w.looseItems[i].id = static_cast<int32_t>(i + 1);
    }
    w.nextLooseItemId = 2049;
    app->dropSelectedItem(false);
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); })) << app->notice;
    EXPECT_EQ(app->notice, "Loose-item limit reached.");
}

}  // namespace
}  // namespace korvale
