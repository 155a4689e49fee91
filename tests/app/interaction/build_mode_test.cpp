/*
 * Checks how the App turns the held item, the aim and the player's offsets into app->placement,
 * and how that state is handed on for drawing. A case writes App fields directly, calls
 * updateBuildPreview and reads placement back. The fixtures stack: BuildPreview empties the world
 * and selects slot 4, and JeepFitting adds a jeep that lacks one wheel. Targets come from a pinned
 * drag or from turning the view onto a point. The last tests cover using up the stack, the mode
 * toggles and the translation for the renderer.
 */
#include "app/state/placement_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "sim/construction/part_kind.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"
#include "world/jeep_components.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using interactiontest::InteractionWindow;
using test::itemOf;

constexpr int32_t plankItem = 1;
constexpr int32_t storageHardwareItem = 3;
constexpr int32_t wheelItem = 6;
constexpr int32_t campRadioItem = 16;
constexpr int32_t cannedFoodItem = 52;

// The empty-handed player without a jeep, holding what a case gives in slot 4; the
// renderer is not loaded, so the aim ray meets nothing unless a pinned target says so.
class BuildPreview : public InteractionWindow {
protected:
    // The base goes first, since app must be ready before its world is replaced. One test calls
    // this again inside its loop to get a fresh world for each case.
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->world = emptyHandedWorld();
        app->selectedHotbarSlot = 4;
    }
    void hold(int32_t itemKind, int32_t count = 1) { app->world.hotbar[4] = itemOf(itemKind, count); }
    // The preview stays on this target as if a drag had left it there.
    void pinTarget(const Vec3& point, const Vec3& normal)
    {
        // While pinned is set the target comes from dragStartTarget instead of the aim ray, so the
        // two are written together.
        app->stockDrag.pinned = true;
        app->stockDrag.dragStartTarget = PlacementTarget{point, normal, 0, true, false};
    }
};

TEST_F(BuildPreview, SeatedTheStateStaysReset)
{
    app->world.jeepPresent = true;
    app->world.jeepComponentMask = maxJeepComponentMask;
    app->world.inDriverSeat = true;
    app->buildMode = true;
    hold(plankItem, 4);
    // A leftover value: an update that returned early without resetting would leave it and fail
    // the comparison.
    app->placement.valid = true;
    app->updateBuildPreview();
    EXPECT_EQ(app->placement, PlacementState{});
}

TEST_F(BuildPreview, NothingAimedPutsThePreviewAlongTheRayWithinReach)
{
    struct Case {
        const char* name;
        float freeDistance;
        float distanceOffset;
        float heightOffset;
        double along;  // expected metres along the aim ray
    };
    // The distance is freeAimDistance plus distanceOffset, kept within 0.8 to 12 m: 6 + 4 gives
    // 10, 6 + 10 = 16 is cut to 12 and 6 - 10 = -4 is raised to 0.8. The height offset is added
    // straight up afterwards, so the lifted case still measures 6 m along the ray.
    const Case cases[] = {
        {"free distance", 6.0f, 0.0f, 0.0f, 6.0},
        {"pushed away", 6.0f, 4.0f, 0.0f, 10.0},
        {"never beyond 12 m", 6.0f, 10.0f, 0.0f, 12.0},
        {"never nearer than 0.8 m", 6.0f, -10.0f, 0.0f, 0.8},
        {"a free distance beyond reach", 20.0f, 0.0f, 0.0f, 12.0},
        {"lifted", 6.0f, 0.0f, 1.5f, 6.0},
    };
    app->buildMode = true;
    hold(plankItem, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->freeAimDistance = c.freeDistance;
        app->distanceOffset = c.distanceOffset;
        app->heightOffset = c.heightOffset;
        app->updateBuildPreview();
        const ViewRay ray = app->viewRay();
        ASSERT_TRUE(app->placement.active);
        EXPECT_TRUE(app->placement.valid);
        EXPECT_TRUE(app->placement.markerVisible);
        EXPECT_EQ(app->placement.previewPart.kind, partKindForItem(plankItem));
        // Compared after the update, so this also shows that previewing uses the next free id
        // without consuming it.
        EXPECT_EQ(app->placement.previewPart.id, app->world.nextPartId);
        // The marker is the attachment face's point, where the target went.
        const Vec3 expected = ray.origin + ray.direction * c.along + Vec3{0.0, c.heightOffset, 0.0};
        EXPECT_LT(length(app->placement.markerPoint - expected), 1e-4);
    }
}

TEST_F(BuildPreview, ALooseItemRestsOnlyOnFloorsWhileTheWorldHasRoom)
{
    struct Case {
        const char* name;
        Vec3 normal;
        std::size_t looseItems;
        bool valid;
    };
    // The slope's normal has length 1 but a y of just 0.3, about 73 degrees from level, and does
    // not count as a floor. The cap is 2048 loose items, so 2047 leaves room for one more.
    const Case cases[] = {
        {"on a floor", {0.0, 1.0, 0.0}, 0, true},
        {"on a wall", {1.0, 0.0, 0.0}, 0, false},
        {"on a steep slope", {0.0, 0.3, 0.953939}, 0, false},
        {"room for one more", {0.0, 1.0, 0.0}, 2047, true},
        {"the world is full", {0.0, 1.0, 0.0}, 2048, false},
    };
    app->buildMode = true;
    hold(cannedFoodItem, 3);
    const Vec3 at = app->viewRay().origin + Vec3{0.0, -1.5, -2.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->world.looseItems.resize(c.looseItems);
        pinTarget(at, c.normal);
        app->updateBuildPreview();
        EXPECT_TRUE(app->placement.looseItemPreview);
        EXPECT_EQ(app->placement.valid, c.valid);
        EXPECT_EQ(app->placement.previewItem.kind, cannedFoodItem);
        EXPECT_EQ(app->placement.previewItem.count, 1);
        // Lifted off the surface by half its extent along the normal and 3 mm.
        const double lift = dot(app->placement.markerPoint - at, c.normal);
        EXPECT_GT(lift, 0.003);
        EXPECT_LT(lift, 0.3);
        // Equal length and lift mean that the marker moved straight out along the normal and not
        // sideways. The comparison works because each normal has length 1.
        EXPECT_NEAR(length(app->placement.markerPoint - at), lift, 1e-6);
    }
}

TEST_F(BuildPreview, WorldLimitsAndReachDecideValidity)
{
    struct Case {
        const char* name;
        int32_t itemKind;
        std::function<void(App&)> setUp;
        bool valid;
    };
    // Pins an anchored slot preview whose part stands at that horizontal distance.
    const auto standingAt = [](double metres) {
        return [metres](App& app) {
            app.stockDrag.pinned = true;
            app.stockDrag.anchored = true;
            // The 1 m of height shows that reach is measured horizontally: 14 m out and 1 m up is
            // about 14.04 m in a straight line, past the limit, yet that case is valid.
            app.stockDrag.anchorAimPoint = app.world.playerPosition + Vec3{metres, 1.0, 0.0};
        };
    };
    // The pairs sit on either side of a limit: 2047 parts leave room for the one being placed and
    // 2048 do not, and likewise 63 and 64 radios. Radios are counted in beacons.
    const Case cases[] = {
        {"2047 parts", plankItem, [](App& a) { a.world.parts.resize(2047); }, true},
        {"2048 parts", plankItem, [](App& a) { a.world.parts.resize(2048); }, false},
        {"63 radios", campRadioItem, [](App& a) { a.world.beacons.resize(63); }, true},
        {"64 radios", campRadioItem, [](App& a) { a.world.beacons.resize(64); }, false},
        {"14.0 m away", plankItem, standingAt(14.0), true},
        {"just beyond 14 m", plankItem, standingAt(14.001), false},
        {"nothing held", 0, [](App&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed per case: 2048 parts left over from one case would get the plank at 14.0 m
        // refused later.
        SetUp();
        app->buildMode = true;
        if (c.itemKind != kindValue(ItemKind::Empty)) {
            hold(c.itemKind, 2);
        }
        c.setUp(*app);
        app->updateBuildPreview();
        // Active and valid are separate: build mode keeps a preview even with an empty hand, and
        // just its validity changes.
        EXPECT_TRUE(app->placement.active);
        EXPECT_EQ(app->placement.valid, c.valid);
    }
}

TEST_F(BuildPreview, StorageTakesItsFirstCornerThenNeedsARegionWithCells)
{
    app->buildMode = true;
    hold(storageHardwareItem, 1);
    const Vec3 first = app->viewRay().origin + Vec3{0.0, -1.0, -2.0};
    pinTarget(first, Vec3{0.0, 1.0, 0.0});
    app->stockDrag.dragStartTarget.hitSurface = false;
    app->updateBuildPreview();
    EXPECT_TRUE(app->placement.storageRegion);
    EXPECT_TRUE(app->placement.valid);
    // Until a corner is confirmed, the update writes the current point here. Once
    // storageFirstCorner is set it must stop doing so, or the region would follow the aim.
    const Vec3 corner = app->storageFirstCornerPoint;

    app->storageFirstCorner = true;  // what the first confirmation does
    app->updateBuildPreview();
    EXPECT_EQ(app->storageFirstCornerPoint, corner);
    EXPECT_FALSE(app->placement.valid);  // no cells between one corner and itself

    // The pinned target stays put, so this offset is what moves the second corner away from the
    // first.
    app->stockDrag.dragOffset = Vec3{0.5, 0.5, 0.75};
    app->updateBuildPreview();
    EXPECT_EQ(app->storageFirstCornerPoint, corner);
    EXPECT_TRUE(app->placement.valid);
    // Taken as B minus A with its sign, so the ranges also require B to have the larger
    // coordinates. An asked 0.5 m may come out between 0.374 and 0.626 m.
    const Vec3 extent = app->placement.storageCornerB - app->placement.storageCornerA;
    EXPECT_NEAR(extent.x, 0.5, 0.126);
    EXPECT_NEAR(extent.y, 0.5, 0.126);
    EXPECT_NEAR(extent.z, 0.75, 0.126);
}

// The jeep with every component but its first wheel; the player holds a wheel outside
// build mode and looks straight down at the wheel's slot.
class JeepFitting : public BuildPreview {
protected:
    // The jeep is added after the base SetUp, because that replaces the whole world and would wipe
    // these fields.
    void SetUp() override
    {
        BuildPreview::SetUp();
        app->world.jeepPresent = true;
        app->world.jeepYaw = 0.0f;
        // Clears bit 0, which stands for component 0, the wheel slot that placeJeep aims at.
        app->world.jeepComponentMask = maxJeepComponentMask & ~1u;
        hold(wheelItem, 1);
    }
    // The jeep placed so its free wheel slot lies depth metres below the eye and the
    // jeep's origin sidestep metres (horizontally) from the player.
    void placeJeep(double depth, double sidestep)
    {
        const Vec3 eye = app->viewRay().origin;
        const Vec3 slot = jeepComponentOffset(0);
        // Works back from the wanted slot height: the slot stands slot.y above the jeep's origin,
        // so taking off both depth and slot.y puts it at eye.y - depth. The sidestep shifts jeep
        // and slot together, so the view is turned to the slot's world point only afterwards.
        app->world.jeepPosition = Vec3{app->world.playerPosition.x + sidestep, eye.y - depth - slot.y,
                                       app->world.playerPosition.z};
        aimAt(app->world.jeepPointToWorld(slot));
    }
};

TEST_F(JeepFitting, TheSlotNearTheRayIsChosenAndReachDecides)
{
    struct Case {
        const char* name;
        double depth;
        double sidestep;
        bool valid;
    };
    // Depth and sidestep test two separate limits, and each refused case breaks one while the
    // other keeps a passing value: 13 with 2.0, and 3.0 with 7.0. A jeep at 7.0 m is already out.
    const Case cases[] = {
        {"within reach", 3.0, 2.0, true},
        {"11 m along the ray", 11.0, 2.0, true},
        {"13 m along the ray", 13.0, 2.0, false},
        {"jeep 6.9 m away", 3.0, 6.9, true},
        {"jeep 7 m away", 3.0, 7.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placeJeep(c.depth, c.sidestep);
        app->updateBuildPreview();
        EXPECT_TRUE(app->placement.active);
        // The slot is chosen even when out of reach; distance affects just valid.
        EXPECT_EQ(app->placement.jeepSlot, 0);
        EXPECT_EQ(app->placement.valid, c.valid);
        EXPECT_TRUE(app->placement.previewPart.onJeep);
        EXPECT_EQ(app->placement.previewPart.position, Vec3{});
    }
}

TEST_F(JeepFitting, AWheelWithNowhereToGoShowsNoPreview)
{
    placeJeep(3.0, 2.0);
    app->world.jeepComponentMask = maxJeepComponentMask;
    app->updateBuildPreview();
    EXPECT_FALSE(app->placement.active);

    // A trailer axle with both wheels fitted offers no end either.
    const int32_t trailer = addBuildAt(app->world, app->viewRay().origin + Vec3{0.0, -1.0, -2.0});
    const int32_t axle = addPartAt(app->world, kindValue(PartKind::TrailerAxle), trailer, Vec3{});
    aimAt(app->world.partWorldPosition(*app->world.findPart(axle)));
    // Bits 0 and 1 mark the two wheel ends as taken. The view is on the axle itself, so the full
    // ends are what rules it out.
    app->world.findPart(axle)->flags = 3u;
    app->updateBuildPreview();
    EXPECT_FALSE(app->placement.active);
    EXPECT_EQ(app->placement.axleSocketPart, 0);
}

TEST_F(BuildPreview, TheHeldItemGoesOnlyOnceItIsPlaced)
{
    struct Case {
        int32_t kind;
        int32_t count;
        ItemRecord after;
    };
    ItemRecord plankLeft = itemOf(plankItem, 2);
    const Case cases[] = {
        {plankItem, 3, plankLeft},
        {plankItem, 1, ItemRecord{}},
        {wheelItem, 1, ItemRecord{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        hold(c.kind, c.count);
        // Takes one from the stack: 3 planks become 2. The last one must leave a default record,
        // not a plank with count 0.
        app->consumeSelectedSlotItem();
        EXPECT_EQ(app->world.hotbar[4], c.after);
    }
}

TEST_F(BuildPreview, BuildModeTogglesAndClearsItsOffsetsExceptWhileSeated)
{
    app->jeepAttachment = true;
    app->connectionMode = true;
    app->linkSource = 4;
    app->storageFirstCorner = true;
    app->heightOffset = 2.0f;
    app->distanceOffset = -3.0f;
    app->stockDrag.pinned = true;
    // Tried seated first: the toggle must be refused as a whole, so connectionMode survives and
    // buildMode stays off.
    app->world.inDriverSeat = true;
    app->toggleBuildMode();
    EXPECT_FALSE(app->buildMode);
    EXPECT_TRUE(app->connectionMode);

    app->world.inDriverSeat = false;
    app->toggleBuildMode();
    EXPECT_TRUE(app->buildMode);
    EXPECT_FALSE(app->jeepAttachment);
    EXPECT_FALSE(app->connectionMode);
    EXPECT_EQ(app->linkSource, 0);
    EXPECT_FALSE(app->storageFirstCorner);
    EXPECT_EQ(app->heightOffset, 0.0f);
    EXPECT_EQ(app->distanceOffset, 0.0f);
    EXPECT_FALSE(app->stockDrag.pinned);

    app->stockDrag.pinned = true;
    // Changing the snapping also has to let go of the pinned target, which is why pinned is set
    // again first.
    app->togglePlacementAltMode();
    EXPECT_FALSE(app->surfaceSnap);
    EXPECT_FALSE(app->stockDrag.pinned);
}

// The frame draws what the placement state holds, in the renderer's terms.
TEST(PlacementPreviewForTheFrame, CarriesTheStateInTheRenderersTerms)
{
    App app(std::filesystem::temp_directory_path() / "korvale-preview-unused", ".");
    app.screenTable = gameScreens();
    app.buildMode = true;
    app.surfaceSnap = true;
    app.placement.active = true;
    app.placement.valid = true;
    // The placement state writes "no slot" as -1 and the renderer's preview writes it as 11, so
    // the number is translated: -1 becomes 11, while 3 stays 3.
    app.placement.jeepSlot = -1;
    app.placement.markerVisible = true;
    app.placement.markerPoint = Vec3{1.0, 2.0, 3.0};
    app.placement.aimPoint = Vec3{1.0, 2.5, 3.0};
    PlacementPreview preview = app.placementPreview();
    EXPECT_TRUE(preview.active);
    EXPECT_TRUE(preview.allowed);
    EXPECT_FALSE(preview.solid);
    EXPECT_EQ(preview.jeepSlot, 11);  // none
    EXPECT_TRUE(preview.fittingSlots);
    EXPECT_TRUE(preview.snapMarker);
    EXPECT_EQ(preview.snapPoint, app.placement.markerPoint);
    EXPECT_EQ(preview.snapDirectionPoint, app.placement.aimPoint);

    app.placement.jeepSlot = 3;
    app.placement.looseItemPreview = true;
    EXPECT_EQ(app.placementPreview().jeepSlot, 3);
    EXPECT_FALSE(app.placementPreview().fittingSlots);
    app.placement.looseItemPreview = false;
    app.surfaceSnap = false;
    EXPECT_FALSE(app.placementPreview().fittingSlots);

    // The saw's cut kinds: rip across x, filet across y, crosscut across z.
    app.placement.sawPreview = true;
    app.placement.sawPart = 7;
    app.placement.sawCutPosition = 0.375f;
    // Each of the three cut axes.
    for (int32_t axis = 0; axis < 3; ++axis) {
        app.placement.sawCutKind = axis;
        preview = app.placementPreview();
        EXPECT_TRUE(preview.sawCut);
        EXPECT_EQ(preview.sawCutAxis, axis);
        EXPECT_EQ(preview.sawCutOffset, 0.375f);
        EXPECT_EQ(preview.sawCutPartId, 7);
    }
}

}  // namespace
}  // namespace korvale
