/*
 * Takes a bus's front wheel and steering bearing off and puts them back through the App's own
 * recovery, preview, confirm and link calls, checking each stage. The corner has to be recorded
 * while the parts are still mounted, because its copies and world points guide the rebuild. The
 * bearing goes on first, is then wired to the driver seat, and finally carries the wheel. Failed
 * checks are recorded with expect, so later steps still run.
 */
#include "selftest/support/steering_rebuild.h"

#include <utility>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {


bool within(const Vec3& a, const Vec3& b, double tolerance)
{
    return length(a - b) <= tolerance;
}

// The preview stands valid within the tolerance of point.
bool previewAt(App& app, const Vec3& point)
{
    return app.placement.valid && within(app.world.partWorldPosition(app.placement.previewPart), point,
                                         refitPreviewTolerance);
}

}  // namespace

void stageSteeringBench(App& app)
{
    // Held pieces and selections are dropped while the World they came from is still in place; it
    // is replaced as a whole below.
    app.cancelHeldAssembly();
    app.cancelInventorySelection();
    app.moveQuantity = 0;
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    world.hotbar = Hotbar{};
    world.hotbar[0].kind = kindValue(ItemKind::Wrench);
    world.hotbar[0].count = 1;
    world.pack = InventoryGrid{};
    world.timeOfDay = 13.0f;
    app.world = std::move(world);
    // The rebuild checks the selected slot for consumption, so this must be the slot that
    // giveItemToSlotFour fills.
    app.selectedHotbarSlot = 4;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = true;
    app.surfaceSnap = true;
    app.rotationAxisMode = 1;
    app.placement = PlacementState{};
    resetPlacementDrag(app);
}

// Takes the first match in part order. The pointer leads into world.parts, so it must not be kept
// across a change to the parts.
const Part* firstBusPart(const World& world, int32_t busId, int32_t kind)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == busId && part.kind == kind) {
            return &part;
        }
    }
    return nullptr;
}

// Parts are copied by value, so their ids and poses outlast their removal. Whatever isn't found
// keeps its default, and the wheel is sought only once a bearing is found, by its parent id.
SteeringCorner steeringCorner(const World& world, int32_t busId, int32_t frameKind)
{
    SteeringCorner corner;
    corner.busId = busId;
    if (const Part* frame = firstBusPart(world, busId, frameKind)) {
        corner.frame = *frame;
    }
    if (const Part* bearing = firstBusPart(world, busId, kindValue(PartKind::Bearing))) {
        corner.bearing = *bearing;
        corner.bearingPoint = world.partWorldPosition(*bearing);
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::Wheel) && part.parentPartId == bearing->id) {
                corner.wheel = part;
                corner.wheelPoint = world.partWorldPosition(part);
                break;
            }
        }
    }
    return corner;
}

void captureAimOn(App& app, int32_t partId, const Vec3& point, const Vec3& normal)
{
    // The reset comes before the new target is set, so remains of an earlier drag go and the
    // target stays.
    resetPlacementDrag(app);
    app.stockDrag.explicitTarget = true;
    app.stockDrag.explicitHit = PlacementTarget{point, normal, partId, true, false};
}

// Direction counts: a link from 3 to 7 is not found when asked for 7 to 3.
bool holdsRoute(const World& world, int32_t from, int32_t to, int32_t type)
{
    for (const MechanicalLink& link : world.mechanicalLinks) {
        if (link.fromPartId == from && link.toPartId == to && link.type == type) {
            return true;
        }
    }
    return false;
}

int32_t rebuildFrontSteering(App& app, FixtureReport& report, const SteeringCorner& corner)
{
    const std::size_t slot = static_cast<std::size_t>(app.selectedHotbarSlot);
    // The wheel is recovered before the bearing because it is mounted on it.
    app.recoverConstructionPiece(corner.wheel.id);
    app.recoverConstructionPiece(corner.bearing.id);
    expect(report, app.world.findPart(corner.wheel.id) == nullptr && app.world.findPart(corner.bearing.id) == nullptr,
           "Ordinary recovery removes bus wheel and steering bearing");

    expect(report, giveItemToSlotFour(app.world, kindValue(ItemKind::Bearing)),
           "Recovered bearing is available for placement");
    captureAimOn(app, corner.frame.id, corner.bearingPoint, Vec3{0.0, 1.0, 0.0});
    app.updateBuildPreview();
    expect(report, previewAt(app, corner.bearingPoint), "Normal App preview finds the removed bus steering mount");
    app.confirmPlacement();
    // The last part is taken as the one just placed. If nothing was placed it is some other part,
    // which is why kind and parent are both tested.
    const Part bearing = app.world.parts.empty() ? Part{} : app.world.parts.back();
    const bool bearingPlaced = bearing.kind == kindValue(PartKind::Bearing) && bearing.parentPartId == corner.frame.id;
    expect(report, bearingPlaced && app.world.hotbar[slot].count == 0,
           "Confirming fitted bearing consumes its recovered item");
    const int32_t newBearing = bearingPlaced ? bearing.id : 0;

    const Part* seat = firstBusPart(app.world, corner.busId, kindValue(PartKind::DriverSeat));
    // Two calls make one connection, the seat first and the bearing second; clearing linkSource
    // keeps an earlier pick out of it.
    app.linkSource = 0;
    app.linkMode = 0;
    app.connectMechanicalLink(seat != nullptr ? seat->id : 0);
    app.connectMechanicalLink(newBearing);
    // Looked up again because the local bearing is a copy made before the wiring.
    const Part* wired = app.world.findPart(newBearing);
    expect(report, wired != nullptr && wired->bearingMode == 1,
           "Ordinary connection-tool controls wire the new bearing to its seat");

    expect(report, giveItemToSlotFour(app.world, kindValue(ItemKind::Wheel)),
           "Recovered measured bus tire returns to the hotbar");
    // The frame's own -x direction turned into world space, so the hub is aimed at from the
    // outside whatever way the bus faces.
    const Vec3 outward = app.world.partVectorToWorld(corner.frame, Vec3{-1.0, 0.0, 0.0});
    captureAimOn(app, newBearing, corner.wheelPoint, outward);
    app.updateBuildPreview();
    expect(report, previewAt(app, corner.wheelPoint) && app.placement.previewPart.onRotatingFace,
           "Normal App preview finds the knuckle hub and selects its rotating side");
    app.confirmPlacement();
    const Part wheel = app.world.parts.empty() ? Part{} : app.world.parts.back();
    // The test against 0 matters after a failed bearing placement: newBearing is then 0, and a
    // wheel whose parent id is 0 would otherwise match.
    expect(report, wheel.kind == kindValue(PartKind::Wheel) && wheel.parentPartId == newBearing && newBearing != 0 &&
                       wheel.onRotatingFace,
           "Placed front tire belongs to the new steering bearing");
    return newBearing;
}

}  // namespace korvale
