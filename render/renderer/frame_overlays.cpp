/*
 * Draws fire glows, the preview of whatever is being placed with its guide marks, storage outlines
 * and hoses. drawGlows goes through nearbyLights, so gatherFrameLists has to run earlier in the
 * frame, and everything is placed through the shared renderOrigin and cameraPosition.
 * drawPlacementAids reads one PlacementPreview whose flags open its sections separately, so a
 * ghost, slot markers and a snap marker can appear together, while the ghost itself takes a single
 * branch. Sections that change render state put it back before they end, because later drawing
 * relies on the defaults.
 */
#include "render/renderer/frame_overlays.h"

// Drawn inside the main pass's 3D mode after the world. Glows add light (depth writes
// off, additive blending, both restored per model). A ghost that is not solid goes
// through the world shader with "ghostPass" 1 and no depth writes, so it never hides
// what stands behind it. The snap marker and the axis indicator are drawn with the
// depth test off so that they stay visible inside the part being placed.

#include <cmath>
#include <set>
#include <vector>

#include "gfx/color.h"
#include "gfx/draw3d.h"
#include "gfx/math.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "world/item_kind.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

// Alpha 125 of 255 leaves a ghost about half see-through. ghostSolid is opaque white, which as a
// tint leaves the model's own colours unchanged.
constexpr Color ghostAllowed{81, 214, 190, 125};
constexpr Color ghostBlocked{224, 88, 65, 125};
constexpr Color ghostSolid{255, 255, 255, 255};
constexpr Color storageBoxAllowed{85, 227, 194, 255};
constexpr Color storageBoxBlocked{241, 138, 74, 255};
constexpr Color snapAllowed{255, 202, 106, 255};
constexpr Color snapBlocked{240, 110, 83, 255};
constexpr Color axisNegative{74, 149, 200, 255};
constexpr Color axisPositive{242, 165, 60, 255};
constexpr Color sawCutAllowed{255, 210, 90, 255};
constexpr Color sawCutBlocked{236, 93, 69, 255};
constexpr Color storageOutline{157, 187, 165, 115};
constexpr Color tubeColour{34, 37, 33, 255};
constexpr Color jointColour{137, 130, 100, 255};

// These replace the ghost colour's own alpha: a jeep component is drawn as a faint fill with a
// stronger wire frame over it.
constexpr int32_t jeepComponentGhostAlpha = 45;
constexpr int32_t jeepComponentWireAlpha = 170;
constexpr float fittingReachSq = 64.0f;      // 8 m
constexpr double storageOutlineReach = 3.5;  // metres
constexpr float hoseReachSq = 32400.0f;      // 180 m
// One billion still fits a signed 32-bit number, the width in which smoothLooseItems reads a
// dropped item's id.
constexpr uint64_t ghostItemNumber = 1'000'000'000;
constexpr Vector3 unitScale{1.0f, 1.0f, 1.0f};

Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

// Narrows without taking off renderOrigin, so it suits directions and small offsets; world
// positions go through toRender.
Vector3 toFloats(const Vec3& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

Color withAlpha(Color c, int32_t alpha) { return Color{c.r, c.g, c.b, static_cast<unsigned char>(alpha)}; }

// A proxy part standing for a storage region: only its centre, orientation and
// frame matter to the transform.
Part regionProxy(const Vec3& centre, float yaw, float pitch, float roll, bool onJeep, int32_t assemblyId)
{
    Part proxy;
    proxy.id = -1;
    proxy.position = centre;
    proxy.yaw = yaw;
    proxy.pitch = pitch;
    proxy.roll = roll;
    // An assembly takes precedence over the jeep, so the proxy never claims two holders at once.
    proxy.onJeep = assemblyId > 0 ? false : onJeep;
    proxy.assemblyId = assemblyId;
    return proxy;
}

Vec3 midpoint(const Vec3& a, const Vec3& b) { return (a + b) * 0.5; }

// The reversed flag of the bearing's own mode: steering reads steerReversed, powered
// bearingReversed; a free bearing turns no particular way.
bool bearingTurnsBack(const Part& bearing)
{
    switch (bearing.bearingMode) {
    case 1:
        return bearing.steerReversed;
    case 2:
        return bearing.bearingReversed;
    default:
        return false;
    }
}

}  // namespace

// Bits 0, 1 and 2 of a corner's index choose the maximum on x, y and z, so corner 5 is max x, min
// y, max z. The two corners may come in either order: swapping them on an axis only renumbers the
// same eight points.
void drawBoxOutline(const Matrix& transform, Color colour, Vector3 minCorner, Vector3 maxCorner)
{
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const Vector3 local{(i & 1) != 0 ? maxCorner.x : minCorner.x, (i & 2) != 0 ? maxCorner.y : minCorner.y,
                            (i & 4) != 0 ? maxCorner.z : minCorner.z};
        corners[i] = Vector3Transform(local, transform);
    }
    // Edges join corners that differ in one axis bit.
    for (int i = 0; i < 8; ++i) {
        for (const int bit : {1, 2, 4}) {
            // Starting an edge only at the end whose bit is clear draws each of the twelve edges
            // once.
            if ((i & bit) == 0) {
                DrawLine3D(corners[i], corners[i | bit], colour);
            }
        }
    }
}

// Gives a point on a circle of radius 0.24 m: angle 0 lies along u and a quarter turn along v. u
// and v must be perpendicular unit vectors, or the ring becomes an ellipse.
Vector3 ringPoint(float angle, Vector3 centre, Vector3 u, Vector3 v)
{
    return Vector3Add(centre, Vector3Scale(Vector3Add(Vector3Scale(u, std::cos(angle)), Vector3Scale(v, std::sin(angle))),
                                           0.24f));
}

void drawHosePath(const std::vector<Vec3>& path, Vector3 camera)
{
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vector3 from = toRender(path[i - 1]);
        const Vector3 to = toRender(path[i]);
        const bool near =
            Vector3DistanceSqr(from, camera) <= hoseReachSq || Vector3DistanceSqr(to, camera) <= hoseReachSq;
        // A piece under 1 mm has no dependable direction for a cylinder, so it is passed over
        // together with the joint at its end.
        if (!near || Vector3Distance(from, to) < 0.001f) {
            continue;
        }
        DrawCylinderEx(from, to, 0.018f, 0.018f, 6, tubeColour);
        // Joints go on inner points only: a path of four points gives three tubes and two spheres.
        // The spheres are wider than the tube, which hides the gap where two pieces meet at an
        // angle.
        if (i + 1 < path.size()) {
            DrawSphere(to, 0.024f, jointColour);
        }
    }
}

// Marks the host's empty slots that would take the previewed part, and returns whether at least
// one was drawn, which the caller uses to stop after one host per assembly. The candidate copy
// takes over the host's holder, so the snap is tried as if the part already belonged there. The
// kind and distance tests come first and spare the snap search for slots that cannot show.
bool drawFittingSlotMarkers(const FittingMarkerContext& context, const Part& host)
{
    const World& world = *context.world;
    Part candidate = context.preview->part;
    candidate.onJeep = host.onJeep;
    candidate.assemblyId = host.assemblyId;
    bool drew = false;
    for (const FittingSlot& slot : world.factoryFittingSlots(host)) {
        if (slot.filled || slot.part.kind != candidate.kind) {
            continue;
        }
        const Vector3 position = toRender(slot.worldPosition);
        if (Vector3DistanceSqr(position, context.camera) > fittingReachSq) {
            continue;
        }
        const FittingSnap snap = world.snapToFittingSlot(candidate, host, slot.worldPosition);
        if (!snap.found) {
            continue;
        }
        DrawSphereWires(position, 0.04f, 8, 12, context.colour);
        // The line runs from the slot to where the part itself would come to rest.
        DrawLine3D(position, toRender(snap.position), context.colour);
        drew = true;
    }
    return drew;
}

void Renderer::Impl::drawGlows(const World& world)
{
    const Model* glow = &campFireGlowModel.model;
    // Depth writes off and additive blending for each glow, put back after it.
    const auto glowing = [&](const auto& draw) {
        rlDisableDepthMask();
        rlSetBlendMode(BLEND_ADDITIVE);
        draw();
        rlSetBlendMode(BLEND_ALPHA);
        rlEnableDepthMask();
    };
    if (world.campEnabled && world.campfireLit) {
        glowing([&] { drawModelAt(glow, WHITE, 0.0f, campOrigin(world)); });
    }
    for (const LightSource& light : nearbyLights) {
        // Written as a negated comparison so that a NaN intensity is skipped too.
        if (light.lightKind != kindValue(PartKind::StoneFirePit) || !light.on || !(light.intensity > 0.0f)) {
            continue;
        }
        // The glow sits 0.13 m below the light along the fire pit's own y axis, so it stays in
        // place when the pit is tilted.
        const Matrix placed =
            columnMatrix(light.axisX, light.axisY, light.axisZ, light.position - light.axisY * 0.13 - renderOrigin);
        glowing([&] { drawModelEntry(glow, WHITE, unitScale, placed); });
    }
}

void Renderer::Impl::drawPlacementAids(const World& world, const PlacementPreview& preview, bool showAids)
{
    if (!showAids) {
        return;
    }
    // Solid takes precedence over allowed: a solid ghost stays white even where placing is
    // blocked.
    const Color c = preview.solid ? ghostSolid : preview.allowed ? ghostAllowed : ghostBlocked;

    // Ghost.
    if (preview.active) {
        const int ghost = preview.solid ? 0 : 1;
        SetShaderValue(worldShader, worldLocations.ghostPass, &ghost, SHADER_UNIFORM_INT);
        if (!preview.solid) {
            rlDisableDepthMask();
        }
        // The first matching branch draws the ghost, so their order decides. The range test here
        // also guards the index into jeepComponentModels.
        if (preview.jeepSlot >= 0 && preview.jeepSlot < jeepComponentSlotCount) {
            const Matrix transform = jeepComponentTransform(world, preview.jeepSlot);
            const Model* model = &jeepComponentModels[preview.jeepSlot].model;
            drawCachedModel(model, withAlpha(c, jeepComponentGhostAlpha), 0, unitScale, transform, preview.part.finish);
            rlEnableWireMode();
            drawCachedModel(model, withAlpha(c, jeepComponentWireAlpha), 0, unitScale, transform, preview.part.finish);
            // If the wheel's part no longer exists, the test fails and the later branches get
            // their turn instead of a null being dereferenced.
            rlDisableWireMode();
        } else if (preview.wheelPartId >= 1 && world.findPart(preview.wheelPartId) != nullptr) {
            const Part& wheelHolder = *world.findPart(preview.wheelPartId);
            drawModelEntry(&jeepComponentModels[preview.wheelSide >= 0 ? 1 : 0].model, c, unitScale,
                           wheelPartTransform(world, wheelHolder, preview.wheelSide));
        } else if (preview.looseItem) {
            WorldItem item;
            item.id = (droppedItemTag << identityTagShift) | ghostItemNumber;
            item.partKind = partKindForItem(preview.item.kind);
            item.x = preview.part.position.x;
            item.y = preview.part.position.y;
            item.z = preview.part.position.z;
            item.kind = preview.item.kind;
            item.count = preview.item.count;
            item.measurements = {preview.item.sizeX, preview.item.sizeY, preview.item.sizeZ};
            item.condition = preview.item.condition;
            item.yaw = preview.part.yaw;
            item.pitch = preview.part.pitch;
            item.roll = preview.part.roll;
            item.finish = preview.item.finish;
            item.loadedShells = preview.item.loadedShells;
            const Model* model = modelForTarget(item);
            drawModelEntry(model, c, unitScale, worldItemTransform(world, item, model));
        } else if (preview.itemKind == kindValue(ItemKind::CampRadio)) {
            drawModelEntry(&campRadioModel.model, c, unitScale, partRenderTransform(world, preview.part));
        } else if (preview.heldAssembly) {
            for (const Part& part : world.parts) {
                if (part.assemblyId == preview.heldAssemblyId) {
                    drawPart(world, part, c, 1, nullptr);
                }
            }
        } else if (!preview.storageRegion && !preview.sawCut) {
            drawPart(world, preview.part, c, 1, nullptr);
        }
        // Run for solid ghosts as well, where the mask is already on and nothing changes.
        // ghostPass must return to 0, or the world shader would go on treating later models as
        // ghosts.
        rlEnableDepthMask();
        const int mainPass = 0;
        SetShaderValue(worldShader, worldLocations.ghostPass, &mainPass, SHADER_UNIFORM_INT);
    }

    // Storage region being marked out.
    if (preview.storageRegion) {
        // The proxy stands at the centre and the corners are passed as offsets from it: corners at
        // x 1 and 3 give a centre of 2 and offsets of -1 and 1.
        const Vec3 centre = midpoint(preview.storageCornerA, preview.storageCornerB);
        const Part proxy = regionProxy(centre, preview.storageYaw, preview.storagePitch, preview.storageRoll,
                                       preview.storageOnJeep, preview.storageAssemblyId);
        drawBoxOutline(partRenderTransform(world, proxy), preview.allowed ? storageBoxAllowed : storageBoxBlocked,
                       toFloats(preview.storageCornerA - centre), toFloats(preview.storageCornerB - centre));
    }

    // Factory fitting slots.
    if (preview.active && preview.fittingSlots && preview.part.kind != noPartKind) {
        const FittingMarkerContext context{&preview, &world, cameraPosition, c};
        const std::vector<BuiltInVehicle>& catalog = builtInVehicleCatalog();
        // First pass: the part may fit onto a vehicle's root, so parts of a catalog root kind act
        // as hosts.
        std::set<int32_t> hostKinds;
        for (const BuiltInVehicle& vehicle : catalog) {
            if (!vehicle.isBuiltInJeep) {
                hostKinds.insert(vehicle.rootKind);
            }
        }
        for (const Part& part : world.parts) {
            if (hostKinds.count(part.kind) != 0) {
                drawFittingSlotMarkers(context, part);
            }
        }
        // Second pass, for the opposite case: the previewed part is itself a root kind, so parts
        // of assemblies that still lack that kind act as hosts. Loose parts and the jeep, with no
        // assembly id above 0, are left out.
        for (const BuiltInVehicle& vehicle : catalog) {
            if (vehicle.isBuiltInJeep || vehicle.rootKind != preview.part.kind) {
                continue;
            }
            std::set<int32_t> marked;
            for (const Part& host : world.parts) {
                if (host.assemblyId <= 0 || marked.count(host.assemblyId) != 0) {
                    continue;
                }
                bool hasKind = false;
                for (const Part& other : world.parts) {
                    if (other.assemblyId == host.assemblyId && other.kind == preview.part.kind) {
                        hasKind = true;
                        break;
                    }
                }
                // The order matters, since the call draws: it must not run for an assembly that
                // already has the root. Once one host has shown a marker, the rest of its assembly
                // is skipped, and with it the inner scan over the parts.
                if (!hasKind && drawFittingSlotMarkers(context, host)) {
                    marked.insert(host.assemblyId);
                }
            }
        }
        if (world.jeepPresent) {
            // The jeep was left out of the host kinds above, so a blank part flagged onJeep stands
            // in as its host.
            Part jeepHost;
            jeepHost.id = -1;
            jeepHost.onJeep = true;
            drawFittingSlotMarkers(context, jeepHost);
        }
    }

    // Snap marker and axis indicator, seen through the part.
    if (preview.active && preview.snapMarker) {
        // Lines and spheres are queued in a batch and take the depth state in force when it is
        // flushed. Flushing here keeps earlier shapes depth tested; the flush further down draws
        // the marker before the test comes back on.
        rlDrawRenderBatchActive();
        rlDisableDepthTest();
        const Color snap = preview.allowed ? snapAllowed : snapBlocked;
        const Vector3 point = toRender(preview.snapPoint);
        DrawSphereEx(point, 0.022f, 5, 8, snap);
        DrawLine3D(point, toRender(preview.snapDirectionPoint), Fade(snap, 0.7f));

        const int32_t kind = preview.part.kind;
        // The turning axis in the part's own frame. Other kinds get the snap marker alone.
        Vec3 axis;
        bool indicator = true;
        if (kind == kindValue(PartKind::Wheel) || kind == kindValue(PartKind::SpokedRoadWheel)) {
            axis = {1.0, 0.0, 0.0};
        } else if (kind == kindValue(PartKind::DriveShaft)) {
            axis = {0.0, 0.0, 1.0};
        } else if (kind == kindValue(PartKind::Bearing)) {
            axis = {0.0, 1.0, 0.0};
        } else {
            indicator = false;
        }
        if (indicator) {
            const Vector3 centre = toRender(world.partWorldPosition(preview.part));
            const Vector3 a = Vector3Normalize(toFloats(world.partVectorToWorld(preview.part, axis)));
            const Vector3 low = Vector3Subtract(centre, Vector3Scale(a, 0.35f));
            const Vector3 high = Vector3Add(centre, Vector3Scale(a, 0.35f));
            DrawLine3D(low, centre, axisNegative);
            DrawLine3D(centre, high, axisPositive);
            DrawSphereEx(low, 0.025f, 6, 8, axisNegative);
            DrawSphereEx(high, 0.025f, 6, 8, axisPositive);
            // The helper vector must not be parallel to the axis, or the cross product would
            // vanish and could not be normalised. For an upright axis (0, 1, 0) it becomes x,
            // giving u = (0, 0, -1) and v = (1, 0, 0).
            const Vector3 w = std::fabs(a.y) < 0.9f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
            const Vector3 u = Vector3Normalize(Vector3CrossProduct(a, w));
            // v needs no normalising, as u and a are perpendicular unit vectors. This order makes
            // rising angles turn against the right-hand rule about a; swapping the operands would
            // reverse the arrow.
            const Vector3 v = Vector3CrossProduct(u, a);
            const float s = kind == kindValue(PartKind::Bearing) && bearingTurnsBack(preview.part) ? -1.0f : 1.0f;
            // Fifteen chords of 0.12 radians make an arc of 1.8, about 103 degrees, which is where
            // the arrow tip sits. Change the count or the step and the tip has to move with it.
            for (int i = 1; i <= 15; ++i) {
                DrawLine3D(ringPoint(static_cast<float>(i - 1) * 0.12f * s, centre, u, v),
                           ringPoint(static_cast<float>(i) * 0.12f * s, centre, u, v), axisPositive);
            }
            const Vector3 tip = ringPoint(1.8f * s, centre, u, v);
            // The barbs start about 5.5 cm back along the ring, 0.23 radians at radius 0.24, and
            // spread 3.5 cm to either side along the axis. The sign s is applied here too, so the
            // head follows a reversed arc.
            const Vector3 back = ringPoint(1.57f * s, centre, u, v);
            DrawLine3D(tip, Vector3Add(back, Vector3Scale(a, 0.035f)), axisPositive);
            DrawLine3D(tip, Vector3Subtract(back, Vector3Scale(a, 0.035f)), axisPositive);
        }
        rlDrawRenderBatchActive();
        rlEnableDepthTest();
    }

    // Saw cut.
    if (preview.sawCut) {
        const Part* part = world.findPart(preview.sawCutPartId);
        if (part != nullptr) {
            const Vec3 size = partSize(*part);
            // An axis value other than 0 or 1 counts as z, which keeps the array indices in range.
            const int k = preview.sawCutAxis == 0 ? 0 : preview.sawCutAxis == 1 ? 1 : 2;
            // The outline stands 12 mm outside the part, so that its lines do not sink into the
            // surface.
            const float half[3] = {static_cast<float>(size.x) / 2.0f + 0.012f, static_cast<float>(size.y) / 2.0f + 0.012f,
                                   static_cast<float>(size.z) / 2.0f + 0.012f};
            const float along[3] = {static_cast<float>(size.x), static_cast<float>(size.y), static_cast<float>(size.z)};
            // The offset counts from the part's low end, while the outline is centred on the part.
            // For a length of 2 m and an offset of 0.5, the cut lies at -0.5 and the outline spans
            // -0.503 to -0.497.
            const float cut = preview.sawCutOffset - along[k] / 2.0f;
            float low[3] = {-half[0], -half[1], -half[2]};
            float high[3] = {half[0], half[1], half[2]};
            low[k] = cut - 0.003f;
            high[k] = cut + 0.003f;
            drawBoxOutline(partRenderTransform(world, *part), preview.allowed ? sawCutAllowed : sawCutBlocked,
                           Vector3{low[0], low[1], low[2]}, Vector3{high[0], high[1], high[2]});
        }
    }
}

void Renderer::Impl::drawStorageOutlinesAndHoses(const World& world, bool showAids)
{
    if (showAids) {
        // cameraPosition is in render space, so renderOrigin is added back to compare it with
        // world positions.
        const Vec3 camera = Vec3{cameraPosition.x, cameraPosition.y, cameraPosition.z} + renderOrigin;
        for (const Storage& storage : world.storages) {
            if (world.isBuiltInStorage(storage)) {
                continue;
            }
            const Vec3 centre = midpoint(storage.minCorner, storage.maxCorner);
            // The corners are kept in the holder's frame, so the centre is carried to the world
            // for the distance test only. The proxy below takes the untransformed centre, because
            // the holder's pose enters through its onJeep and assemblyId; giving it worldCentre
            // would apply that pose twice.
            const Vec3 worldCentre = world.assemblyPointToWorld(storage.onJeep, storage.assemblyId, centre);
            if (!(length(worldCentre - camera) <= storageOutlineReach)) {
                continue;
            }
            const Part proxy =
                regionProxy(centre, storage.yaw, storage.pitch, storage.roll, storage.onJeep, storage.assemblyId);
            drawBoxOutline(partRenderTransform(world, proxy), storageOutline, toFloats(storage.minCorner - centre),
                           toFloats(storage.maxCorner - centre));
        }
    }

    // Hoses belong to the world, so they are drawn whether or not aids are shown.
    for (const FuelLine& line : world.fuelLines) {
        drawHosePath(world.fuelLinePath(line), cameraPosition);
    }
    for (const FillHose& hose : world.fillHoses) {
        drawHosePath(world.fillHosePath(hose), cameraPosition);
    }
}

}  // namespace korvale
