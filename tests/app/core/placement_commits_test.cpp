#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/app.h"
#include "app/state/placement_state.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using test::itemOf;

constexpr int32_t plankItem = 1;
constexpr int32_t storageHardwareItem = 3;
constexpr int32_t wheelItem = 6;
constexpr int32_t campRadioItem = 16;
constexpr int32_t cannedFoodItem = 52;

// The empty-handed player without a jeep holding what a case gives in slot 4; previews
// are made by the build preview itself on a pinned target.
class PlacementCommit : public interactiontest::InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->world = emptyHandedWorld();
        app->worldOpen = true;
        app->screen = App::Screen::Playing;
        app->selectedHotbarSlot = 4;
    }
    void hold(int32_t itemKind, int32_t count = 1) { app->world.hotbar[4] = itemOf(itemKind, count); }
    // The preview stays on this target (partId 0: a surface of the world) as a drag leaves it.
    void previewOn(const Vec3& point, const Vec3& normal, int32_t partId = 0, bool surface = true)
    {
        app->stockDrag.pinned = true;
        app->stockDrag.dragStartTarget = PlacementTarget{point, normal, partId, surface, false};
        app->updateBuildPreview();
    }
    Vec3 groundAhead(double metres, double right = 0.0) const
    {
        const Vec3& p = app->world.playerPosition;
        return Vec3{p.x + right, app->world.groundHeight(p.x + right, p.z - metres), p.z - metres};
    }
    std::string commit()
    {
        app->notice.clear();
        app->confirmPlacement();
        return app->notice;
    }
};

TEST_F(PlacementCommit, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(App&)> setUp;
        const char* notice;
    };
    const Case cases[] = {
        {"seated", [](App& a) { a.world.inPassengerSeat = true; }, "Leave your seat before changing the build."},
        {"invalid preview", [](App& a) { a.placement.valid = false; },
         "Aim at the fitting, or adjust the storage corners / placement."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        app->buildMode = true;
        hold(plankItem, 2);
        previewOn(groundAhead(3.0), Vec3{0.0, 1.0, 0.0});
        ASSERT_TRUE(app->placement.valid);
        c.setUp(*app);
        const World before = app->world;
        EXPECT_EQ(commit(), c.notice);
        EXPECT_TRUE(app->world == before);
    }
}

TEST_F(PlacementCommit, PartsAndLooseItemsOffline)
{
    // A plank on open ground stands alone.
    app->buildMode = true;
    hold(plankItem, 2);
    previewOn(groundAhead(3.0), Vec3{0.0, 1.0, 0.0});
    ASSERT_TRUE(app->placement.valid);
    EXPECT_EQ(commit(), "Part placed as a loose build.");
    ASSERT_EQ(app->world.parts.size(), 1u);
    const Part first = app->world.parts.back();
    EXPECT_EQ(app->world.hotbar[4].count, 1);

    // A second against the first joins its build.
    const Vec3 top = app->world.partWorldPosition(first) + Vec3{0.0, first.size.y * 0.5, 0.0};
    previewOn(top, Vec3{0.0, 1.0, 0.0}, first.id);
    ASSERT_TRUE(app->placement.valid);
    EXPECT_EQ(commit(), "Part connected. Its stock dimensions and attachment are saved.");
    ASSERT_EQ(app->world.parts.size(), 2u);
    EXPECT_EQ(app->world.parts.back().assemblyId, first.assemblyId);
    EXPECT_EQ(app->world.hotbar[4], ItemRecord{});

    // A refusal of the World is the notice, the World and the slot unchanged.
    hold(plankItem, 1);
    previewOn(top, Vec3{0.0, 1.0, 0.0}, first.id);
    app->placement.previewPart.position = Vec3{0.0, 40.0, 0.0};  // far out of contact with the support
    const World before = app->world;
    EXPECT_NE(commit(), "");
    EXPECT_TRUE(app->world == before);

    // Food is set down as a loose item; the preview is reset either way.
    hold(cannedFoodItem, 3);
    previewOn(groundAhead(2.0, 2.0), Vec3{0.0, 1.0, 0.0});
    ASSERT_TRUE(app->placement.looseItemPreview);
    EXPECT_EQ(commit(), "Item placed.");
    EXPECT_EQ(app->world.looseItems.size(), 1u);
    EXPECT_EQ(app->world.hotbar[4].count, 2);
    EXPECT_EQ(app->placement, PlacementState{});
}

TEST_F(PlacementCommit, RadiosComponentsAndAxleWheelsOffline)
{
    app->buildMode = true;
    hold(campRadioItem, 1);
    previewOn(groundAhead(2.0), Vec3{0.0, 1.0, 0.0});
    ASSERT_TRUE(app->placement.valid);
    EXPECT_EQ(commit(), "Radio placed on channel 1. E configures its signal.");
    EXPECT_EQ(app->world.beacons.size(), 1u);
    EXPECT_EQ(app->world.hotbar[4], ItemRecord{});

    // The jeep's empty first wheel slot takes a wheel; a filled one silently nothing.
    app->buildMode = false;
    app->world.jeepPresent = true;
    app->world.jeepComponentMask = maxJeepComponentMask & ~1u;
    app->world.jeepPosition = app->world.playerPosition + Vec3{3.0, 0.0, 0.0};
    hold(wheelItem, 2);
    app->placement = PlacementState{};
    app->placement.active = app->placement.valid = true;
    app->placement.jeepSlot = 0;
    EXPECT_EQ(commit(), "Component connected to the jeep");
    EXPECT_TRUE(app->world.hasJeepComponent(0));
    EXPECT_EQ(app->world.hotbar[4].count, 1);
    EXPECT_EQ(commit(), "");
    EXPECT_EQ(app->world.hotbar[4].count, 1);

    // A trailer axle: each side once; a filled side, a missing axle or another item: silence.
    const int32_t trailer = addBuildAt(app->world, groundAhead(3.0));
    const int32_t axle = addPartAt(app->world, kindValue(PartKind::TrailerAxle), trailer, Vec3{});
    app->world.hotbar[4].condition = 60.0f;
    app->placement.jeepSlot = -1;
    app->placement.axleSocketPart = axle;
    app->placement.axleSocketSide = -1;
    EXPECT_EQ(commit(), "Wheel fitted to the trailer axle.");
    EXPECT_EQ(app->world.findPart(axle)->flags, 1u);
    EXPECT_EQ(app->world.findPart(axle)->axleWheelCondition[0], 60.0f);
    EXPECT_EQ(app->world.hotbar[4], ItemRecord{});

    hold(wheelItem, 2);
    const World filled = app->world;
    EXPECT_EQ(commit(), "");
    EXPECT_TRUE(app->world == filled);
    app->placement.axleSocketPart = axle + 100;
    EXPECT_EQ(commit(), "");
    app->placement.axleSocketPart = axle;
    app->placement.axleSocketSide = 1;
    hold(plankItem, 2);
    EXPECT_EQ(commit(), "");
    EXPECT_TRUE(app->world.findPart(axle)->flags == 1u);
    hold(wheelItem, 2);
    EXPECT_EQ(commit(), "Wheel fitted to the trailer axle.");
    EXPECT_EQ(app->world.findPart(axle)->flags, 3u);
}

TEST_F(PlacementCommit, StorageTakesTwoClicksAgainstAPieceOfItsBuild)
{
    // A plank lying on the ground to hold the region.
    hold(plankItem, 1);
    app->buildMode = true;
    previewOn(groundAhead(3.0), Vec3{0.0, 1.0, 0.0});
    ASSERT_EQ(commit(), "Part placed as a loose build.");
    const Part plank = app->world.parts.back();
    const Vec3 plankTop = app->world.partWorldPosition(plank) + Vec3{0.0, plank.size.y * 0.5, 0.0};

    // On open ground the region touches no piece: refused, the first corner kept.
    hold(storageHardwareItem, 1);
    app->world.hotbar[4].condition = 70.0f;
    previewOn(groundAhead(1.5, -2.0), Vec3{0.0, 1.0, 0.0}, 0, false);
    EXPECT_EQ(commit(), "First corner set. Choose the opposite corner, up to 3 m / 24 units per axis.");
    EXPECT_TRUE(app->storageFirstCorner);
    app->stockDrag.dragOffset = Vec3{0.5, 0.5, 0.5};
    app->updateBuildPreview();
    ASSERT_TRUE(app->placement.valid);
    const World before = app->world;
    EXPECT_EQ(commit(), "Fit the storage region against a piece of this assembly first.");
    EXPECT_TRUE(app->storageFirstCorner);
    EXPECT_TRUE(app->world == before);

    // Started on the plank, the region is built in its build and hangs on it.
    app->storageFirstCorner = false;
    app->stockDrag = App::StockDrag{};
    previewOn(plankTop, Vec3{0.0, 1.0, 0.0}, plank.id, false);
    EXPECT_EQ(commit(), "First corner set. Choose the opposite corner, up to 3 m / 24 units per axis.");
    app->stockDrag.dragOffset = Vec3{0.5, 0.5, 0.5};
    app->updateBuildPreview();
    ASSERT_TRUE(app->placement.valid);

    // The World's refusal keeps the first corner and changes nothing.
    const std::size_t storages = app->world.storages.size();
    const World roomy = app->world;
    app->world.storages.resize(2048);
    const World full = app->world;
    EXPECT_EQ(commit(), "This world has reached its container limit.");
    EXPECT_TRUE(app->world == full);
    EXPECT_TRUE(app->storageFirstCorner);
    app->world = roomy;

    EXPECT_EQ(commit(), "Storage fitted. E near its region opens the inventory.");
    ASSERT_EQ(app->world.storages.size(), storages + 1);
    const Storage& made = app->world.storages.back();
    EXPECT_EQ(made.assemblyId, plank.assemblyId);
    EXPECT_EQ(made.parentPartId, plank.id);
    EXPECT_EQ(made.condition, 70.0f);
    EXPECT_FALSE(app->storageFirstCorner);
    EXPECT_EQ(app->world.hotbar[4], ItemRecord{});
}

// The same commits joined to a real server: each goes out as its command and comes back
// in a snapshot.
class OnlinePlacementCommit : public test::OnlineInteraction {
protected:
    void give(int32_t itemKind, int32_t count)
    {
        player().hotbar[4] = itemOf(itemKind, count);
        app->selectedHotbarSlot = 4;
        ASSERT_TRUE(pumpUntil(
            [&] { return app->world.hotbar[4].kind == itemKind && app->world.hotbar[4].count == count; }))
            << app->world.hotbar[4].kind << " x" << app->world.hotbar[4].count << "; " << app->notice << "; "
            << harness.server.takeLog();
    }
    Vec3 groundAhead(double metres)
    {
        const Vec3 p = player().position;
        return Vec3{p.x, serverWorld().groundHeight(p.x, p.z - metres), p.z - metres};
    }
    // A valid part-shaped preview standing alone at the point.
    void preview(int32_t itemKind, const Vec3& at)
    {
        app->placement = PlacementState{};
        app->placement.active = app->placement.valid = true;
        app->placement.itemKind = itemKind;
        app->placement.previewPart.kind = partKindForItem(itemKind);
        app->placement.previewPart.onJeep = false;
        app->placement.previewPart.assemblyId = 0;
        app->placement.previewPart.position = at;
    }
    std::string commit()
    {
        app->notice.clear();
        app->confirmPlacement();
        return app->notice;
    }
};

TEST_F(OnlinePlacementCommit, EachCaseGoesOutAsItsCommand)
{
    // Type 2, a part standing alone.
    give(plankItem, 2);
    preview(plankItem, groundAhead(3.0) + Vec3{0.0, 0.1, 0.0});
    EXPECT_EQ(commit(), "");
    ASSERT_TRUE(pumpUntil([this] { return app->world.parts.size() == 1; })) << app->notice;
    EXPECT_EQ(app->world.hotbar[4].count, 1);
    const Part plank = app->world.parts.back();

    // Type 2 as a loose item: the server sets it down.
    give(cannedFoodItem, 2);
    preview(cannedFoodItem, groundAhead(2.0) + Vec3{0.0, 0.1, 0.0});
    app->placement.looseItemPreview = true;
    commit();
    ASSERT_TRUE(pumpUntil([this] { return app->world.looseItems.size() == 1; })) << app->notice;

    // Type 24, a camp radio.
    give(campRadioItem, 1);
    preview(campRadioItem, groundAhead(2.5));
    commit();
    ASSERT_TRUE(pumpUntil([this] { return app->world.beacons.size() == 1; })) << app->notice;

    // Type 26, a wheel on a trailer axle's left end.
    World& w = serverWorld();
    const int32_t trailer = addBuildAt(w, groundAhead(4.0));
    const int32_t axle = addPartAt(w, kindValue(PartKind::TrailerAxle), trailer, Vec3{});
    notePartListChanged(w);
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(axle) != nullptr; }));
    give(wheelItem, 1);
    app->placement = PlacementState{};
    app->placement.active = app->placement.valid = true;
    app->placement.axleSocketPart = axle;
    app->placement.axleSocketSide = -1;
    commit();
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(axle)->flags == 1u; })) << app->notice;

    // Type 3, the jeep's empty first wheel slot.
    w.jeepPresent = true;
    w.jeepComponentMask = maxJeepComponentMask & ~1u;
    const Vec3 beside = player().position + Vec3{3.0, 0.0, 0.0};
    w.jeepPosition = Vec3{beside.x, w.groundHeight(beside.x, beside.z), beside.z};
    ASSERT_TRUE(pumpUntil([this] { return app->world.jeepPresent; }));
    give(wheelItem, 1);
    app->placement = PlacementState{};
    app->placement.active = app->placement.valid = true;
    app->placement.jeepSlot = 0;
    app->placement.previewPart.onJeep = true;
    commit();
    ASSERT_TRUE(pumpUntil([this] { return app->world.hasJeepComponent(0); })) << app->notice;

    // Type 22 after a first corner that sends nothing; against no piece it is refused here.
    give(storageHardwareItem, 1);
    app->placement = PlacementState{};
    app->placement.active = app->placement.valid = true;
    app->placement.storageRegion = true;
    app->placement.storageAssembly = plank.assemblyId;
    app->placement.targetPart = plank.id;
    app->placement.storageCornerA = plank.position + Vec3{-0.25, 0.0, -0.25};
    app->placement.storageCornerB = plank.position + Vec3{0.25, 0.5, 0.25};
    const std::size_t serverStorages = serverWorld().storages.size();
    EXPECT_EQ(commit(), "Choose the opposite corner of storage.");
    EXPECT_TRUE(app->storageFirstCorner);
    app->placement.storageCornerA = plank.position + Vec3{-0.25, 5.0, -0.25};
    app->placement.storageCornerB = plank.position + Vec3{0.25, 5.5, 0.25};
    EXPECT_EQ(commit(), "Fit the storage region against a piece of this assembly first.");
    EXPECT_TRUE(app->storageFirstCorner);
    pumpUntil([] { return false; }, 20);
    EXPECT_EQ(serverWorld().storages.size(), serverStorages);
    app->placement.storageCornerA = plank.position + Vec3{-0.25, 0.0, -0.25};
    app->placement.storageCornerB = plank.position + Vec3{0.25, 0.5, 0.25};
    commit();
    EXPECT_FALSE(app->storageFirstCorner);
    ASSERT_TRUE(pumpUntil([this] { return app->world.storages.size() == serverWorld().storages.size() &&
                                          !app->world.storages.empty() &&
                                          app->world.storages.back().parentPartId != 0; }))
        << app->notice;
    EXPECT_EQ(app->world.storages.back().parentPartId, plank.id);

    // A refusal by the server comes back as its notice.
    app->notice.clear();
    give(plankItem, 1);
    preview(plankItem, groundAhead(40.0));
    commit();
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice, "Placement is outside your build reach.");
}

}  // namespace
}  // namespace korvale
