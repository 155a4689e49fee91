/*
 * Follows a build preview from the aim to its final place. computePlacementTarget turns the aim
 * ray, an explicit click or a running drag into a point; updateBuildPreview fits the held part
 * there, in a free slot when one matches. A left press fixes the start point and scale of a drag,
 * later mouse movement shifts the target, and the release either confirms the spot or pins the
 * dragged preview. All of this state lives in the App's stockDrag, placement and
 * lastPlacementTarget, so the calls have to come in frame order: press, move, update, release.
 * SlotAim covers the slots on the jeep, PlacementDrag the mouse, axle ends and grid.
 */
#include "app/interaction/placement_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/core/app.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "tests/app/interaction/interaction_fixture.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"

namespace korvale {
namespace {

using interactiontest::InteractionWindow;
using test::itemOf;

// An item kind, not a part kind: the slot searches below use part kinds such as 12 and 94.
constexpr int32_t wheelItem = 6;

// The jeep, missing its first wheel, a few metres in front of the player, who holds in
// slot 4 an item that builds exactly that wheel. The renderer is not loaded: the aim
// ray meets no surface, so the slot search alone finds targets.
class SlotAim : public InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->world = emptyHandedWorld();
        World& w = app->world;
        w.jeepPresent = true;
        w.jeepYaw = 0.0f;
        // Bit n of the mask stands for component slot n, so clearing bit 0 leaves slot 0 free
        // while the others stay filled.
        w.jeepComponentMask = maxJeepComponentMask & ~1u;
        const Vec3 eye = app->viewRay().origin;
        w.jeepPosition = Vec3{eye.x + 1.0, eye.y - 1.6, eye.z - 4.0};
        // The slots are asked for on behalf of a part; onJeep is what makes the jeep's own slots
        // come back.
        Part probe;
        probe.onJeep = true;
        for (const FittingSlot& s : w.factoryFittingSlots(probe)) {
            if (s.componentSlot == 0) {
                slot = s;
            }
        }
        ASSERT_EQ(slot.componentSlot, 0);
        ASSERT_FALSE(slot.filled);
        const Vec3 size = partSize(slot.part);
        // The item has to build a part of exactly the slot's size, as a difference of little more
        // than a millimetre already rules a part out. A part measuring (x, y, z) is therefore
        // stored as an item of (z, x, y).
        ItemRecord wheel = itemOf(itemKindForPart(slot.part.kind), 1);
        wheel.sizeX = static_cast<float>(size.z);  // an item's length runs along the part's z
        wheel.sizeY = static_cast<float>(size.x);
        wheel.sizeZ = static_cast<float>(size.y);
        w.hotbar[4] = wheel;
        app->selectedHotbarSlot = 4;
        app->buildMode = true;
    }
    // A search along the aim ray through the slot's centre for a candidate of the kind.
    FittingSlotSearch searchFor(int32_t kind, const Vec3& sizeChange)
    {
        // Aim first, then read the ray: the ray copied into the search has to be the one through
        // the slot.
        aimAt(slot.worldPosition);
        const ViewRay ray = app->viewRay();
        FittingSlotSearch search;
        search.candidate.kind = kind;
        search.candidate.size = partSize(slot.part) + sizeChange;
        search.rayOrigin = ray.origin;
        search.rayDirection = ray.direction;
        return search;
    }
    Part jeepProbe() const
    {
        Part probe;
        probe.onJeep = true;
        return probe;
    }
    FittingSlot slot;
};

TEST_F(SlotAim, AFreeSlotNearTheRayBecomesTheTargetUnlessOffsetsAreSet)
{
    struct Case {
        const char* name;
        std::function<void(App&)> change;
        bool slotTarget;
    };
    const Case cases[] = {
        {"as it is", [](App&) {}, true},
        {"a height offset", [](App& a) { a.heightOffset = 0.5f; }, false},
        {"a distance offset", [](App& a) { a.distanceOffset = -0.5f; }, false},
        {"surface snapping off", [](App& a) { a.surfaceSnap = false; }, false},
        {"outside build mode", [](App& a) { a.buildMode = false; }, false},
        {"an occupied slot", [](App& a) { a.world.jeepComponentMask = maxJeepComponentMask; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the free slot and build mode, which earlier cases may have changed.
        SetUp();
        aimAt(slot.worldPosition + Vec3{0.0, 0.15, 0.0});  // within the wheel's 0.32 m of the ray
        c.change(*app);
        const PlacementTarget target = app->computePlacementTarget(0, 6.0f);
        EXPECT_EQ(app->lastPlacementTarget, target);
        if (c.slotTarget) {
            EXPECT_EQ(target.point, slot.worldPosition);
            EXPECT_TRUE(target.hitSurface);
            EXPECT_TRUE(target.hitJeep);
            EXPECT_EQ(target.partId, 0);
        } else {
            // With no slot and no surface the target falls back to the end of the reach, 6 m along
            // the ray.
            const ViewRay ray = app->viewRay();
            EXPECT_LT(length(target.point - (ray.origin + ray.direction * 6.0)), 1e-9);
            EXPECT_FALSE(target.hitSurface);
        }
    }
}

TEST_F(SlotAim, AnExplicitClickPointReplacesTheAimRayUntilTheDragStateIsReset)
{
    aimAt(slot.worldPosition);
    const PlacementTarget aimed = app->computePlacementTarget(0, 6.0f);
    ASSERT_TRUE(aimed.hitSurface) << "the slot search should find the free wheel slot";

    // The fields are point, normal, part id, hitSurface and hitJeep. The point lies away from the
    // slot, so it cannot be mistaken for a result of the aim.
    const PlacementTarget click{Vec3{1.0, 2.0, 3.0}, Vec3{0.0, 0.0, 1.0}, 0, true, false};
    app->stockDrag.explicitTarget = true;
    app->stockDrag.explicitHit = click;
    EXPECT_EQ(app->computePlacementTarget(0, 6.0f), click);
    EXPECT_EQ(app->lastPlacementTarget, click);
    app->updateBuildPreview();
    EXPECT_EQ(app->placement.aimPoint, click.point);

    app->stockDrag = App::StockDrag{};
    EXPECT_EQ(app->computePlacementTarget(0, 6.0f), aimed);
}

TEST_F(SlotAim, BothWheelKindsShareSlotsOfTheSameSizeToTheMillimetre)
{
    // Kind and size are tested apart. The engine has the wheel's exact size and fails by its kind
    // alone, while the wheels fail only by size: 0.9 mm is within the tolerance, 1.1 mm is not,
    // whether larger or smaller and on whichever of the two axes tried.
    struct Case {
        const char* name;
        int32_t kind;
        Vec3 sizeChange;
        bool taken;
    };
    const Case cases[] = {
        {"a wheel", 12, {}, true},
        {"a road wheel", 94, {}, true},
        {"0.9 mm wider", 94, {0.0009, 0.0, 0.0}, true},
        {"1.1 mm wider", 12, {0.0011, 0.0, 0.0}, false},
        {"1.1 mm longer", 94, {0.0, 0.0, -0.0011}, false},
        {"an engine", 13, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FittingSlotSearch search = searchFor(c.kind, c.sizeChange);
        // True here does not mean that a slot was taken, as the engine gets it too. A find shows
        // in search.best and in a bestScore below 1e9.
        EXPECT_TRUE(app->considerFittingSlots(jeepProbe(), search));
        EXPECT_EQ(search.bestScore < 1e9, c.taken);
        if (c.taken) {
            EXPECT_EQ(search.best.point, slot.worldPosition);
            EXPECT_TRUE(search.best.hitJeep);
        }
    }
}

TEST_F(SlotAim, ASlotBehindAnotherBuildIsHiddenButNotBehindItsOwn)
{
    const Vec3 eye = app->viewRay().origin;
    const int32_t other = addBuildAt(app->world, eye + Vec3{0.0, 0.0, -1.0});
    const int32_t wall = addPartAt(app->world, kindValue(PartKind::WoodenMbk), other, Vec3{});
    const int32_t jeepPanel = addPartAt(app->world, kindValue(PartKind::WoodenMbk), 0, Vec3{0.0, 1.0, 0.0});
    app->world.findPart(jeepPanel)->onJeep = true;
    const double depth = length(slot.worldPosition - eye);
    // The hit is written into the search by hand, because no surface is drawn here. A hit nearer
    // than the slot hides it, unless what was hit belongs to the jeep, as body or as a part
    // mounted on it. The second row puts the wall at the slot's own depth, which does not hide it.
    struct Case {
        const char* name;
        float hitDistance;
        int32_t hitPart;
        bool hitJeep;
        bool taken;
    };
    const Case cases[] = {
        {"another build in front", 1.0f, wall, false, false},
        {"another build just behind", static_cast<float>(depth), wall, false, true},
        {"the jeep's own body in front", 1.0f, 0, true, true},
        {"a part on the jeep in front", 1.0f, jeepPanel, true, true},
        {"the ground in front", 1.0f, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FittingSlotSearch search = searchFor(12, Vec3{});
        search.aimHit = true;
        search.hitDistance = c.hitDistance;
        search.hitPartId = c.hitPart;
        search.hitJeep = c.hitJeep;
        app->considerFittingSlots(jeepProbe(), search);
        EXPECT_EQ(search.bestScore < 1e9, c.taken);
    }
}

TEST_F(SlotAim, APressOnASlottedPreviewAnchorsItAndADragCarriesItAlong)
{
    // The preview part's position is relative to the build or jeep it belongs to, so it is turned
    // into a world point before it is compared.
    const auto previewAt = [this] {
        const Part& p = app->placement.previewPart;
        return app->world.assemblyPointToWorld(p.onJeep, p.assemblyId, p.position);
    };
    aimAt(slot.worldPosition);
    app->updateBuildPreview();
    ASSERT_TRUE(app->placement.slotSnapped);
    ASSERT_TRUE(app->placement.valid);
    EXPECT_EQ(app->placement.jeepSlot, 0);
    EXPECT_LT(length(previewAt() - slot.worldPosition), 1e-4);

    button(MOUSE_BUTTON_LEFT, true);
    app->handlePlacementMouse(Vector2{0.0f, 0.0f});
    endFrame();
    EXPECT_TRUE(app->stockDrag.anchored);
    app->updateBuildPreview();  // still: fitted again from the anchor
    EXPECT_TRUE(app->placement.slotSnapped);
    EXPECT_LT(length(previewAt() - slot.worldPosition), 1e-4);

    app->handlePlacementMouse(Vector2{8.0f, 0.0f});
    app->updateBuildPreview();
    const Vec3 n = app->stockDrag.dragStartTarget.normal;
    // The preview slides along the surface only, so the part of the offset along the normal is
    // taken out. With a normal of (0, 0, 1), an offset of (0.03, 0, 0.01) becomes (0.03, 0, 0).
    const Vec3 shift = app->stockDrag.dragOffset - n * dot(app->stockDrag.dragOffset, n);
    EXPECT_GT(length(shift), 0.01);
    EXPECT_LT(length(previewAt() - (slot.worldPosition + shift)), 1e-4);
    EXPECT_TRUE(app->placement.slotSnapped);
    EXPECT_EQ(app->placement.jeepSlot, 0);

    // Eight pixels are a drag, not a click, so the release places nothing and pins the preview
    // where it was carried.
    button(MOUSE_BUTTON_LEFT, false);
    EXPECT_FALSE(app->consumeClick());
    endFrame();
    EXPECT_TRUE(app->stockDrag.pinned);
    aimAt(slot.worldPosition + Vec3{0.0, 2.0, 0.0});  // a pinned preview ignores the aim
    app->updateBuildPreview();
    EXPECT_LT(length(previewAt() - (slot.worldPosition + shift)), 1e-4);
}

class PlacementDrag : public InteractionWindow {
protected:
    void SetUp() override
    {
        InteractionWindow::SetUp();
        app->world = emptyHandedWorld();
        app->buildMode = true;
        const ViewRay ray = app->viewRay();
        // A press takes its start point and its scale from the last target. None has been computed
        // yet, so one is set 2 m along the ray.
        app->lastPlacementTarget.point = ray.origin + ray.direction * 2.0;
    }
};

TEST_F(PlacementDrag, ThreePixelsStillConfirmFourPinTheDraggedPreview)
{
    struct Case {
        const char* name;
        std::vector<Vector2> moves;
        bool middleHeld;
        bool click;
        bool pinned;
    };
    // What counts is the distance from the press, not the length of the path. The second row
    // travels 2 + 1 + 1 = 4 pixels but ends at (3, 1), about 3.2 pixels away, and is still a
    // click. The third ends 4 pixels away and pins. With the middle button held even a still mouse
    // does not confirm.
    const Case cases[] = {
        {"still", {}, false, true, false},
        {"3 pixels", {{2.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}}, false, true, false},
        {"4 pixels", {{2.0f, 0.0f}, {2.0f, 0.0f}}, false, false, true},
        {"middle button held", {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->stockDrag = App::StockDrag{};
        button(MOUSE_BUTTON_LEFT, true);
        EXPECT_EQ(app->handlePlacementMouse(Vector2{0.0f, 0.0f}).x, 0.0f);
        endFrame();
        EXPECT_TRUE(app->stockDrag.pressPending);
        for (const Vector2 move : c.moves) {
            // The returned movement is what is left for turning the view; while the button is down
            // the drag uses all of it.
            const Vector2 look = app->handlePlacementMouse(move);
            EXPECT_EQ(look.x, 0.0f);
            EXPECT_EQ(look.y, 0.0f);
        }
        button(MOUSE_BUTTON_LEFT, false);
        button(MOUSE_BUTTON_MIDDLE, c.middleHeld);
        EXPECT_EQ(app->consumeClick(), c.click);
        EXPECT_EQ(app->consumeClick(), false);  // once per press
        EXPECT_EQ(app->stockDrag.pinned, c.pinned);
        button(MOUSE_BUTTON_MIDDLE, false);
        endFrame();
        // Without a press the mouse turns the view.
        EXPECT_EQ(app->handlePlacementMouse(Vector2{5.0f, -2.0f}).x, 5.0f);
    }
}

TEST_F(PlacementDrag, ADragMovesTheTargetByTheScaleFixedAtThePress)
{
    // 2 m from the target on a 900 pixel window with a 74 degree view.
    const double metresPerPixel = 2.0 * 2.0 * std::tan(37.0 * 3.14159265358979 / 180.0) / 900.0;
    // The height of the view at the target's distance, shared among the pixel rows: 2 * 2 m *
    // tan(37 degrees) is about 3.01 m, and over 900 rows that gives 0.00335 m.
    EXPECT_NEAR(placementMetresPerPixel(2.0, 74.0f, 900), metresPerPixel, 1e-7);
    EXPECT_NEAR(metresPerPixel, 0.00335, 0.00001);
    // Near targets share a minimum distance, so that a drag close to the eye does not become too
    // fine to move anything.
    EXPECT_NEAR(placementMetresPerPixel(0.3, 74.0f, 900), placementMetresPerPixel(0.8, 74.0f, 900), 1e-9);

    const Vec3 start = app->lastPlacementTarget.point;
    button(MOUSE_BUTTON_LEFT, true);
    app->handlePlacementMouse(Vector2{0.0f, 0.0f});
    endFrame();
    EXPECT_NEAR(app->stockDrag.metresPerPixel, metresPerPixel, 1e-6);
    app->handlePlacementMouse(Vector2{10.0f, 0.0f});
    app->handlePlacementMouse(Vector2{0.0f, -5.0f});
    const PlacementTarget moved = app->computePlacementTarget(0, 6.0f);
    // Movements add up from the press. Screen y grows downwards, so -5 is 5 pixels up: the target
    // moves about 0.033 m right and 0.017 m up.
    const Vec3 expected = start + (app->stockDrag.dragRight * 10.0 + app->stockDrag.dragUp * 5.0) * metresPerPixel;
    EXPECT_LT(length(moved.point - expected), 1e-6);
    // Screen right is level and across the view; up is perpendicular to both.
    const ViewRay ray = app->viewRay();
    EXPECT_NEAR(app->stockDrag.dragRight.y, 0.0, 1e-9);
    EXPECT_NEAR(dot(app->stockDrag.dragRight, ray.direction), 0.0, 1e-6);
    EXPECT_NEAR(dot(app->stockDrag.dragUp, ray.direction), 0.0, 1e-6);
    EXPECT_GT(app->stockDrag.dragUp.y, 0.0);
}

TEST_F(PlacementDrag, TheMiddleButtonTurnsHalfADegreePerPixelAboutTheChosenAxis)
{
    constexpr double fiveDegrees = 10.0 * 0.008726646;
    // Starts each turn from zero and returns yaw, pitch and roll as x, y and z.
    const auto turned = [this](int32_t mode, Vector2 delta) {
        app->placementYaw = 0.0f;
        app->placementPitch = 0.0f;
        app->placementRoll = 0.0f;
        app->rotationAxisMode = mode;
        app->rotatePlacementByMouse(delta);
        return Vec3{app->placementYaw, app->placementPitch, app->placementRoll};
    };
    const Vec3 yaw = turned(0, Vector2{10.0f, 0.0f});
    EXPECT_NEAR(std::fabs(yaw.x), fiveDegrees, 1e-6);
    EXPECT_NEAR(yaw.y, 0.0, 1e-6);
    EXPECT_NEAR(yaw.z, 0.0, 1e-6);
    // The turn follows x minus y: 4 - (-6) = 10 pixels, the same as the plain move to the right.
    EXPECT_EQ(turned(0, Vector2{4.0f, -6.0f}), yaw);  // right and up add
    EXPECT_NEAR(turned(0, Vector2{-10.0f, 0.0f}).x, -yaw.x, 1e-6);
    const Vec3 pitch = turned(1, Vector2{10.0f, 0.0f});  // edge A: world X
    EXPECT_NEAR(std::fabs(pitch.y), fiveDegrees, 1e-6);
    EXPECT_NEAR(pitch.x, 0.0, 1e-6);
    // Right and down cancel out, 0.0004 - 0.0004 = 0, and leave the angles at exactly zero.
    EXPECT_EQ(turned(0, Vector2{0.0004f, 0.0004f}), Vec3{});
}

TEST_F(PlacementDrag, AHeldWheelFindsTheNearestFreeAxleEnd)
{
    const Vec3 eye = app->viewRay().origin;
    const int32_t trailer = addBuildAt(app->world, eye + Vec3{0.0, -1.0, -3.0});
    const int32_t axle = addPartAt(app->world, kindValue(PartKind::TrailerAxle), trailer, Vec3{});
    const double half = 0.5 * partSize(*app->world.findPart(axle)).x;
    const Vec3 centre = app->world.partWorldPosition(*app->world.findPart(axle));
    struct Case {
        const char* name;
        uint32_t fitted;
        int32_t heldKind;
        double towards;  // -1 or +1: the end aimed at
        int32_t side;    // 0 = none
    };
    // Bit 0 of the flags marks the -x end as fitted and bit 1 the +x end, so 2 fills only +x and 3
    // fills both. In the third row the -x end is still free, yet it is not offered when the other
    // end is aimed at.
    const Case cases[] = {
        {"the +x end", 0u, wheelItem, 1.0, 1},
        {"the -x end", 0u, wheelItem, -1.0, -1},
        {"the +x end fitted", 2u, wheelItem, 1.0, 0},
        {"both fitted", 3u, wheelItem, -1.0, 0},
        {"not a wheel in hand", 0u, 1, 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->world.findPart(axle)->flags = c.fitted;
        app->world.hotbar[4] = itemOf(c.heldKind, 1);
        app->selectedHotbarSlot = 4;
        aimAt(centre + Vec3{c.towards * half, 0.0, 0.0});
        const AxleWheelSocket socket = app->aimedAxleWheelSocket();
        EXPECT_EQ(socket.side, c.side);
        EXPECT_EQ(socket.partId, c.side == 0 ? 0 : axle);
    }
}

TEST_F(PlacementDrag, TheGridRoundsTheAimPointWithinItsSurface)
{
    app->gridSnap = true;
    struct Case {
        const char* name;
        bool hitSurface;
        Vec3 normal;
        Vec3 snapped;
    };
    const Vec3 point{1.06, 2.03, -3.3};
    // In the air all three coordinates are rounded. On a surface the one along the normal is kept,
    // so the part stays in contact: the floor keeps y at 2.03 and the wall keeps x at 1.06, where
    // rounding would sink or lift it.
    const Case cases[] = {
        {"in the air", false, {0.0, 1.0, 0.0}, {1.0, 2.0, -3.25}},
        {"on a floor", true, {0.0, 1.0, 0.0}, {1.0, 2.03, -3.25}},
        {"on a wall", true, {1.0, 0.0, 0.0}, {1.06, 2.0, -3.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 snapped = app->snapPlacementPoint(PlacementTarget{point, c.normal, 0, c.hitSurface, false});
        EXPECT_LT(length(snapped - c.snapped), 1e-12);
    }
    app->gridSnap = false;
    EXPECT_EQ(app->snapPlacementPoint(PlacementTarget{point, {0.0, 1.0, 0.0}, 0, true, false}), point);
}

// The build grid's cells are 12.5 cm: in the air every coordinate goes to the nearest
// multiple of 0.125 m, halves away from zero.
TEST_F(PlacementDrag, TheGridCellIsAnEighthOfAMetre)
{
    app->gridSnap = true;
    struct Case {
        Vec3 aimed;
        Vec3 snapped;
    };
    // Divide by 0.125, round, multiply back: 0.19 is 1.52 cells and goes to 2, or 0.25. The third
    // row holds exact halves: 2.5 cells go to 3 and -0.5 to -1. Such values are exact in binary,
    // so the ties are real ones.
    const Case cases[] = {
        {{0.06, 0.07, -0.06}, {0.0, 0.125, 0.0}},
        {{0.19, 0.37, -0.19}, {0.25, 0.375, -0.25}},
        {{0.3125, -0.0625, 1.1875}, {0.375, -0.125, 1.25}},
        {{10.44, 3.56, -7.81}, {10.5, 3.5, -7.75}},
        {{-2.93, 0.0, 2.93}, {-2.875, 0.0, 2.875}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aimed.x << ", " << c.aimed.y << ", " << c.aimed.z);
        // With hitSurface false the normal plays no part, and y is rounded like the other two.
        const Vec3 snapped = app->snapPlacementPoint(PlacementTarget{c.aimed, {0.0, 1.0, 0.0}, 0, false, false});
        EXPECT_LT(length(snapped - c.snapped), 1e-12)
            << snapped.x << ", " << snapped.y << ", " << snapped.z;
    }
    app->gridSnap = false;
}

}  // namespace
}  // namespace korvale
