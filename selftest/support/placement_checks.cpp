/*
 * Drives the App's placement in three ways: from an explicit ground target, from an aimed eye, and
 * from a preview filled in by hand. Each way ends in confirmPlacement and returns the id that
 * nextPartId held just before it, which the first two also use to look the new part up. The small
 * helpers judge the outcome from the World's parts and hotbar, and the furniture path also lets
 * the world settle and measures the gap to the rendered ground.
 */
#include "selftest/support/placement_checks.h"

#include <cmath>
#include <cstddef>

#include "app/core/app.h"
#include "render/renderer/aim_picking.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr std::size_t stagedSlot = 4;
constexpr float settleStep = 1.0f / 60.0f;
constexpr int32_t settleSteps = 180;

}  // namespace

float furnitureGap(const Vec3& centre, const Vec3& size, float groundHeight)
{
    // Takes size y as the vertical extent, so the result fits an upright part only: centre 10.45,
    // height 0.9 and ground 10.0 give a gap of 0. A negative gap means the base is sunk into the
    // ground.
    return static_cast<float>(centre.y) - 0.5f * static_cast<float>(size.y) - groundHeight;
}

bool furnitureGapAcceptable(float gap)
{
    return gap > -0.04f && gap < 0.06f;
}

bool placedAndConsumed(const World& world, int32_t partId, int32_t slot)
{
    return world.findPart(partId) != nullptr && slot >= 0 && static_cast<std::size_t>(slot) < world.hotbar.size() &&
           world.hotbar[static_cast<std::size_t>(slot)].count == 0;
}

bool partGivesBack(const World& world, int32_t partId, const ItemRecord& item)
{
    const Part* part = world.findPart(partId);
    return part != nullptr && itemRecordsEqual(itemFromPart(*part), item);
}

Vec3 measuredPartSize(const ItemRecord& item)
{
    const ItemRecord measured = itemMeasurements(item);
    // Written as a negated comparison so that a NaN width is turned away along with zero and
    // negative ones.
    if (!(measured.sizeX > 0.0f)) {
        return Vec3{};
    }
    // The axes are rotated, not copied: an item measuring 2.0 by 0.1 by 0.2 in X, Y, Z becomes a
    // part of (0.1, 0.2, 2.0), its X running along the part's z.
    return Vec3{measured.sizeY, measured.sizeZ, measured.sizeX};
}

int32_t checkFurniturePlacement(App& app, FixtureReport& report, int32_t partKind, float x, float z)
{
    const double h = terrainHeight(app.world.seed, app.world.generation, x, z);
    // The ray starts 8 m above the computed terrain height and reaches 12 m, so it still finds
    // rendered ground up to 4 m below that height.
    const AimHit ground = app.renderer.pickAimTarget(app.world, true, nullptr, nullptr, 12.0f, Vec3{x, h + 8.0, z},
                                                     Vec3{0.0, -1.0, 0.0}, -1, nullptr, nullptr);
    require(report, ground.hit, "Furniture placement ray reaches the actual rendered ground");

    app.buildMode = true;
    app.surfaceSnap = false;
    app.gridSnap = false;
    app.heldAssembly = 0;
    app.attachFaceIndex = 0;
    app.sawOffset = 0.0f;
    app.workstationPartId = 0;
    app.placementYaw = 0.0f;
    app.placementPitch = 0.0f;
    app.placementRoll = 0.0f;
    app.heightOffset = 0.0f;
    app.distanceOffset = 0.0f;
    ItemRecord item;
    item.kind = itemKindForPart(partKind);
    item.count = 1;
    item.condition = 100.0f;
    // Nothing here selects this slot, while the consumption check reads selectedHotbarSlot, so the
    // caller needs slot 4 selected already.
    app.world.hotbar[stagedSlot] = item;

    resetPlacementDrag(app);
    app.stockDrag.explicitTarget = true;
    app.stockDrag.explicitHit = PlacementTarget{ground.point, ground.normal, 0, true, false};
    app.updateBuildPreview();
    require(report, app.placement.valid, "Normal build preview accepts the furniture ground placement");

    // Read before confirming, since the lookup relies on the new part taking this id.
    const int32_t placed = app.world.nextPartId;
    app.confirmPlacement();
    require(report, placedAndConsumed(app.world, placed, app.selectedHotbarSlot),
            "Normal confirmation places and consumes the furniture item");

    app.buildMode = false;
    resetPlacementDrag(app);
    app.placement = PlacementState{};
    // 180 steps of 1/60 s give three simulated seconds to settle before the gap is measured.
    for (int32_t i = 0; i < settleSteps; ++i) {
        app.world.stepLooseItems(settleStep);
    }

    // The confirmation check above proved the part exists, and loose items never remove parts.
    const Part& part = *app.world.findPart(placed);
    const Vec3 centre = app.world.partWorldPosition(part);
    // Sampled under the part's own centre, which need not lie exactly at the requested x and z.
    const float g = app.renderer.renderedTerrainHeight(app.world.seed, app.world.generation, centre.x, centre.z);
    const float gap = furnitureGap(centre, partSize(part), g);
    report.report << "Furniture ground contact material=" << partKind << " render_gap_m=" << gap << "\n";
    require(report, furnitureGapAcceptable(gap),
            "Placed furniture remains within six centimetres of its rendered ground support");
    return placed;
}

int32_t checkGroundPlacement(App& app, FixtureReport& report, const ItemRecord& item, double x)
{
    const double g = terrainHeight(app.world.seed, app.world.generation, x, 1.35);
    // 255 when no slot holds it: selectHotbarSlot wraps it to slot 3.
    int32_t slot = 255;
    // The first equal record wins, so of two identical items the one in the lower slot is placed.
    for (const int32_t candidate : {4, 5, 6}) {
        if (itemRecordsEqual(app.world.hotbar[static_cast<std::size_t>(candidate)], item)) {
            slot = candidate;
            break;
        }
    }
    app.selectHotbarSlot(slot);
    app.surfaceSnap = false;
    // The eye stands 1.7 m above the target's ground height and 1.8 m away along z, which makes it
    // look down at about 43 degrees.
    previewFromEye(app, Vec3{x, g + 1.7, 3.15}, Vec3{x, g, 1.35});
    require(report, app.placement.valid, "Normal ground preview accepts the selected bench or chair");

    const int32_t placed = app.world.nextPartId;
    app.confirmPlacement();
    require(report, partGivesBack(app.world, placed, item), "Actual outside placement retains the selected bench or chair");
    return placed;
}

int32_t checkMeasuredPlacement(App& app, FixtureReport& report, int32_t parentPart, float yaw, float pitch,
                               float roll, const ItemRecord& item, const Vec3& position)
{
    app.selectHotbarSlot(static_cast<int32_t>(stagedSlot));
    ItemRecord one = item;
    // A count of one lets a single placement empty the slot, which the check below expects.
    one.count = 1;
    app.world.hotbar[stagedSlot] = one;

    // The preview is filled in directly and not computed from an aim, so the given position,
    // angles and parent reach confirmPlacement as they stand.
    app.placement = PlacementState{};
    app.placement.active = true;
    app.placement.valid = true;
    Part& part = app.placement.previewPart;
    part.kind = partKindForItem(item.kind);
    part.position = position;
    part.onJeep = false;
    part.yaw = yaw;
    part.pitch = pitch;
    part.roll = roll;
    part.size = measuredPartSize(item);
    app.placement.targetPart = parentPart;

    const std::size_t partsBefore = app.world.parts.size();
    const int32_t placed = app.world.nextPartId;
    app.confirmPlacement();
    require(report, app.world.parts.size() == partsBefore + 1 && app.world.hotbar[stagedSlot].count == 0,
            "App placement creates one measured building part and consumes one stock item");
    return placed;
}

}  // namespace korvale
