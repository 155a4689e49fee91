// The preview is rebuilt from nothing every frame in a fixed order: activation by the
// held item, the target and the along-ray offset, the preview part and its parent,
// then one of the loose item, the part (face snap, fitting slot or drag), the camp
// radio or the storage region, and last, outside build mode, the jeep component and
// trailer-axle wheel fits, which replace whatever the part preview found.

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "app/interaction/placement_target.h"
#include "app/state/placement_state.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/item_size.h"
#include "sim/construction/loose_items.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/storage.h"

namespace korvale {

namespace {

// Both the activation test and the nearest-slot search in updateBuildPreview stop at this bound,
// so an item that can wake the preview outside build mode is also one the search will look for.
constexpr uint32_t fittableJeepSlots = 10;  // the radar screen (10) is never fitted from the hand
// This limit is inclusive, while a horizontal distance of exactly jeepReach already fails.
// jeepFrameReach is compared with a full three-dimensional length, so height counts there.
constexpr double previewReach = 14.0;       // metres from the player, horizontally
constexpr double jeepReach = 7.0;           // metres from the jeep, horizontally
constexpr double jeepFrameReach = 12.0;     // metres from the jeep's origin

// Decides only which sound consumeSelectedSlotItem plays. A kind that is not listed sounds like
// metal.
bool isWoodItemKind(int32_t kind)
{
    return kind == kindValue(ItemKind::WeatheredPlank) || kind == kindValue(ItemKind::DryWood)
           || kind == kindValue(ItemKind::WoodenMbk) || kind == kindValue(ItemKind::PlywoodPanel)
           || kind == kindValue(ItemKind::DeadwoodLog) || kind == kindValue(ItemKind::WorkbenchHardware);
}

}  // namespace

// Clears the tool state on leaving as well as on entering, so no half-finished link, storage
// corner or drag survives the switch. The placement angles and the snap settings are kept. While
// the player is seated nothing changes at all.
void App::toggleBuildMode()
{
    if (world.isPlayerSeated()) {
        return;
    }
    buildMode = !buildMode;
    jeepAttachment = false;
    connectionMode = false;
    linkSource = 0;
    cancelFuelHoseTool();
    storageFirstCorner = false;
    heightOffset = 0.0f;
    distanceOffset = 0.0f;
    stockDrag = StockDrag{};
}

void App::togglePlacementAltMode()
{
    // The drag is dropped with the flip because its anchored cases in updateBuildPreview need
    // surfaceSnap. A drag carried across would change from following its anchor to free placement
    // halfway through.
    surfaceSnap = !surfaceSnap;
    stockDrag = StockDrag{};
}

void App::consumeSelectedSlotItem()
{
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(world.hotbar.size()) - 1);
    ItemRecord& item = world.hotbar[static_cast<std::size_t>(slot)];
    // The sound has to be picked before the record is cleared below, since it depends on the
    // item's kind.
    audio.playEffect(isWoodItemKind(item.kind) ? SoundEffect::Wood : SoundEffect::Metal, 0.75f);
    // The last item resets the whole record, so no kind, condition or contents linger in an empty
    // slot. A stack of 3 just becomes 2.
    if (item.count <= 1) {
        item = ItemRecord{};
    } else {
        --item.count;
    }
}

// Besides filling placement, this writes back to the App: a factory slot overwrites the placement
// angles, and the storage branch keeps its frame and first corner for later frames. The hotbar and
// the World's parts are only read.
void App::updateBuildPreview()
{
    placement = PlacementState{};
    if (world.isPlayerSeated()) {
        return;
    }
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(world.hotbar.size()) - 1);
    const ItemRecord held = world.hotbar[static_cast<std::size_t>(slot)];
    bool jeepComponent = false;
    // The count test keeps an emptied slot from activating the preview. Build mode can still
    // activate it with an empty hand, and the count checks further down then keep it invalid.
    for (uint32_t i = 0; i < fittableJeepSlots && held.count > 0; ++i) {
        jeepComponent = jeepComponent || jeepComponentItemKind(i) == held.kind;
    }
    placement.active = jeepComponent || buildMode;
    if (!placement.active) {
        return;
    }
    placement.itemKind = held.kind;

    const PlacementTarget target = computePlacementTarget(0, freeAimDistance);
    const Vec3 aim = snapPlacementPoint(target);
    const ViewCamera camera = aimCamera();
    const Vec3 eye = camera.position;
    const Vec3 direction = unitOrZero(camera.target - camera.position);
    const double toTarget = length(eye - target.point);
    // The offset moves the target along the ray but holds it between a near limit and 12 m. A
    // surface 3.0 m away with distanceOffset -5 gives -2.0, clamped to 0.02, so the point moves
    // back 2.98 m. The height offset is added afterwards and is not limited by this.
    const double wanted = std::clamp(toTarget + distanceOffset, target.hitSurface ? 0.02 : 0.8, 12.0);
    const Vec3 offset = direction * (wanted - toTarget) + Vec3{0.0, heightOffset, 0.0};
    // Tested on the player's inputs rather than on offset, which can be non-zero from the clamp
    // alone when the target lies outside the range.
    const bool withOffsets = std::fabs(heightOffset) >= 1e-4f || std::fabs(distanceOffset) >= 1e-4f;

    Part part;
    // The id is only borrowed for the preview; nextPartId is not advanced here.
    part.id = world.nextPartId;
    part.kind = partKindForItem(held.kind);
    part.condition = held.condition;
    part.finish = held.finish;
    part.contents = held.contents;
    part.loadedShells = held.loadedShells;
    part.batteryCharge = held.charge;
    if (part.kind == kindValue(PartKind::Bearing)) {
        part.bearingMode = 0;
    }
    const Part* targetPart = target.partId != 0 ? world.findPart(target.partId) : nullptr;
    // A part under the aim passes on its assembly and jeep membership. Without one, a hit on the
    // jeep attaches to it, a hit on any other surface does not, and jeepAttachment decides only
    // when nothing was hit.
    if (targetPart != nullptr) {
        part.assemblyId = targetPart->assemblyId;
        part.onJeep = targetPart->onJeep;
        placement.targetAssembly = targetPart->assemblyId;
        placement.targetPart = target.partId;
    } else if (world.jeepPresent) {
        part.onJeep = target.hitJeep || (!target.hitSurface && jeepAttachment);
    }
    // Once the first corner is set, the region stays in that corner's frame even if the aim
    // wanders onto another assembly.
    if (held.kind == kindValue(ItemKind::SmallChestHardware) && storageFirstCorner) {
        part.onJeep = storageFirstCornerOnJeep;
        part.assemblyId = storageFirstCornerAssembly;
    }
    const bool buildable = part.kind != noPartKind;
    if (buildable) {
        const ItemRecord measured = itemMeasurements(held);
        if (measured.sizeX > 0.0f) {
            // The item's axes are reordered for the part: sizeX 2.0, sizeY 0.1, sizeZ 0.02 becomes
            // x 0.1, y 0.02, z 2.0. That matches width, thickness and length along x, y and z.
            // Without a measured sizeX the part keeps its default size.
            part.size = Vec3{measured.sizeY, measured.sizeZ, measured.sizeX};
        }
    }
    part.yaw = placementYaw;
    part.pitch = placementPitch;
    part.roll = placementRoll;

    if (buildMode && isLooseOnlyItemKind(held.kind)) {
        Part pose;
        pose.yaw = placementYaw;
        pose.pitch = placementPitch;
        pose.roll = placementRoll;
        const std::array<Vec3, 3> axes = world.partAxes(pose);
        const Vec3 extents = itemSize(held);
        const Vec3& n = target.normal;
        // Half the box's extent along the surface normal, so the item rests on the surface at any
        // rotation. An unrotated box 0.2 high on level ground is lifted 0.5 * 0.2 + 0.003 = 0.103.
        const double support = 0.5
                                   * (std::fabs(dot(axes[0], n)) * extents.x + std::fabs(dot(axes[1], n)) * extents.y
                                      + std::fabs(dot(axes[2], n)) * extents.z)
                               + 0.003;
        const Vec3 position = aim + offset + n * support;
        // A loose item belongs to neither jeep nor assembly, so its position stays in world
        // coordinates, unlike the part's position further down.
        part.onJeep = false;
        part.assemblyId = 0;
        part.position = position;
        placement.previewPart = part;
        placement.looseItemPreview = true;
        placement.previewItem = held;
        placement.previewItem.count = 1;
        placement.markerPoint = position;
        placement.aimPoint = aim;
        // For a unit normal, 0.3 allows surfaces tilted up to about 72 degrees from level. A
        // vertical wall has n.y = 0 and is refused.
        placement.valid = held.count > 0 && target.hitSurface && n.y > 0.3
                          && world.looseItems.size() < placementLooseItemLimit;
        return;
    }

    Vec3 point = aim;
    Vec3 normal = target.normal;
    if (targetPart != nullptr) {
        const SnapResult face = world.snapToAttachFace(*targetPart, gridSnap, target.point, target.normal);
        // Recorded even with both snaps off, because a freely placed part still sits on a face
        // that may turn. Only the point and normal depend on the snap settings.
        part.onRotatingFace = face.turnsWithPart;
        if (surfaceSnap || gridSnap) {
            point = face.point;
            normal = face.normal;
        }
    }
    if (buildable) {
        point = world.attachFacePoint(part, attachFaceIndex, target.hitSurface && (surfaceSnap || gridSnap), point,
                                      normal);
    }

    // Fitting slots and the drag (see the table of cases in the drag state's rules).
    const bool moved = dot(stockDrag.dragOffset, stockDrag.dragOffset) > 1e-6;
    // None keeps the free point, Fit searches for a slot at the aimed point, Refit searches again
    // around the drag's stored anchor, and Anchored skips the search and shifts with the aim.
    enum class Fitting { None, Fit, Refit, Anchored };
    Fitting fitting = Fitting::None;
    // The order of these tests matters, as drag states must be settled before the plain Fit case.
    // The moved test uses a squared length, so its threshold is 0.001: a drag of 0.0005 gives
    // 2.5e-7 and refits, while 0.002 gives 4e-6 and stays anchored.
    if (stockDrag.pinned && surfaceSnap && stockDrag.anchored) {
        fitting = Fitting::Anchored;
    } else if (stockDrag.pressPending && surfaceSnap && stockDrag.anchored) {
        fitting = !withOffsets && !moved ? Fitting::Refit : Fitting::Anchored;
    } else if (stockDrag.pinned || (stockDrag.pressPending && moved)) {
        // Catches drags without a usable anchor. If they fell through to Fit, the part could jump
        // into a slot under the aim while being dragged.
        fitting = Fitting::None;
    } else if (surfaceSnap && !withOffsets && (targetPart != nullptr || target.hitJeep)) {
        fitting = Fitting::Fit;
    }

    Vec3 final = point + offset;
    Vec3 slotPoint;
    bool refused = false;
    bool slotUsed = false;
    // Applies a found slot to both the part and placement. The fit's parent replaces the aimed
    // part as targetPart, and its wheel rule overrides the rotating flag taken from the face
    // earlier.
    auto takeFit = [&](const FittingSnap& fit) {
        final = fit.position;
        slotPoint = fit.contactPoint;
        if (fit.factorySlot) {
            // A factory slot dictates the rotation. Writing it to the App's angles as well makes
            // the next frame start from the fitted pose.
            placementYaw = fit.yaw;
            placementPitch = fit.pitch;
            placementRoll = fit.roll;
            part.yaw = fit.yaw;
            part.pitch = fit.pitch;
            part.roll = fit.roll;
        }
        part.onRotatingFace = isWheelPartKind(part.kind) || fit.onRotatingFace;
        placement.targetPart = fit.parentPartId;
        placement.jeepSlot = fit.slotIndex;
        slotUsed = true;
    };
    // Carries nothing but the jeep flag, so the slot search can run against the jeep itself when
    // no part was aimed at.
    Part jeepProbe;
    jeepProbe.onJeep = true;
    if (fitting == Fitting::Fit) {
        const FittingSnap fit =
            world.snapToFittingSlot(part, targetPart != nullptr ? *targetPart : jeepProbe, target.point);
        // A miss here is harmless: final keeps the free point and the part can still be placed
        // there. A miss in the Refit case below refuses the placement instead.
        if (fit.found) {
            takeFit(fit);
        }
    } else if (fitting == Fitting::Refit) {
        const Part* anchor = stockDrag.anchorPart != 0 ? world.findPart(stockDrag.anchorPart) : nullptr;
        if (anchor != nullptr) {
            // The anchor is stored in its part's own frame, so the point is rebuilt each frame and
            // follows the part if it moves or turns.
            const Vec3 at = world.partWorldPosition(*anchor) + world.partVectorToWorld(*anchor, stockDrag.anchorLocalPoint);
            const FittingSnap fit = world.snapToFittingSlot(part, *anchor, at);
            if (fit.found) {
                takeFit(fit);
            } else {
                refused = true;
            }
        } else if (stockDrag.anchorPart == 0 && part.onJeep) {
            // An anchorPart of 0 means the drag was anchored without a part, so its point is read
            // in the assembly frame instead.
            const Vec3 at = world.assemblyPointToWorld(part.onJeep, part.assemblyId, stockDrag.anchorLocalPoint);
            const FittingSnap fit = world.snapToFittingSlot(part, jeepProbe, at);
            if (fit.found) {
                takeFit(fit);
            } else {
                refused = true;
            }
        } else {
            // Reached when the anchor part can no longer be found, or when there was none and the
            // preview is not on the jeep.
            refused = true;
        }
    } else if (fitting == Fitting::Anchored) {
        // Adds how far the aim has moved since the drag began, so the part does not jump to the
        // aimed point. With an anchor at x 5.0, a start at 5.2 and the aim now at 5.5, the contact
        // goes to 5.3 before anchorOffset is taken off.
        final = stockDrag.anchorAimPoint + (target.point - stockDrag.dragStartTarget.point)
                - world.partVectorToWorld(part, stockDrag.anchorOffset);
        if (withOffsets) {
            final = final + offset;
        }
        slotPoint = final;
        placement.jeepSlot = stockDrag.anchorJeepSlot;
        part.onRotatingFace = stockDrag.anchorPivot;
        if (stockDrag.anchorPart != 0) {
            placement.targetPart = stockDrag.anchorPart;
        }
        // Counts as a slot even though no search ran; otherwise the anchored jeepSlot would be
        // reset to -1 below.
        slotUsed = true;
    }

    // final is in world coordinates until here. The part stores its position in its own frame, so
    // onJeep and assemblyId must be settled first.
    part.position = world.worldPointToAssembly(part.onJeep, part.assemblyId, final);
    placement.previewPart = part;
    placement.surfaceSnapUsed = surfaceSnap;
    placement.slotSnapped = slotUsed;
    if (!slotUsed) {
        placement.jeepSlot = -1;
    }

    // From here the jeep checks can only withdraw validity, but the radio, storage and
    // hand-fitting cases below assign it afresh.
    placement.valid = held.count >= 1 && world.parts.size() < placementPartLimit && buildable
                      && horizontalDistance(world.playerPosition, final) <= previewReach && !refused;
    if (placement.jeepSlot >= 0 && horizontalDistance(world.playerPosition, world.jeepPosition) >= jeepReach) {
        placement.valid = false;
    }
    // With assemblyId 0 the position is in the jeep's own frame, so its length is the distance
    // from the jeep's origin.
    if (part.onJeep && part.assemblyId == 0 && length(part.position) > jeepFrameReach) {
        placement.valid = false;
    }

    if (slotUsed) {
        placement.markerPoint = slotPoint;
        placement.aimPoint = slotPoint;
        placement.markerVisible = true;
    } else if (buildable) {
        const AttachFace face = attachFaceAt(part, attachFaceIndex);
        placement.markerPoint = final + world.partVectorToWorld(part, face.centre);
        placement.aimPoint = aim;
        placement.markerVisible = true;
    }

    if (held.kind == kindValue(ItemKind::CampRadio)) {
        // Replaces the part verdict, so a radio is judged by its own limit and the held count, not
        // by whether it is a buildable part.
        placement.valid = world.beacons.size() < placementRadioLimit && held.count > 0;
        placement.markerPoint = final;
        placement.aimPoint = aim;
    }

    if (held.kind == kindValue(ItemKind::SmallChestHardware)) {
        placement.storageRegion = true;
        // The frame follows the aim until the first corner is set, then stays fixed so both
        // corners are measured in the same grid.
        if (!storageFirstCorner) {
            storageFrame = world.gridFrameOnPart(targetPart, part.onJeep, part.assemblyId, target.point, target.normal);
        }
        const Vec3 corner = storageFrame.toLocal(target.point + offset, true);
        // Until the corner is set, it tracks the aim and the region runs from a point to itself.
        // That is why the cell count is only required afterwards.
        if (!storageFirstCorner) {
            storageFirstCornerPoint = corner;
            storageFirstCornerOnJeep = part.onJeep;
            storageFirstCornerAssembly = part.assemblyId;
        }
        const Storage region = world.storageRegionFromCorners(storageFrame, storageFirstCornerPoint, corner);
        placement.storageOnJeep = region.onJeep;
        placement.storageAssembly = region.assemblyId;
        placement.storageCornerA = region.minCorner;
        placement.storageCornerB = region.maxCorner;
        placement.storageYaw = region.yaw;
        placement.storagePitch = region.pitch;
        placement.storageRoll = region.roll;
        placement.valid = held.count > 0
                          && (!storageFirstCorner || storageRegionCells(region.minCorner, region.maxCorner) > 0);
    }

    if (buildMode) {
        return;
    }
    // Outside build mode only a wheel socket or a jeep slot can make the placement valid. An aimed
    // axle socket wins over jeep slots.
    placement.valid = false;
    const AxleWheelSocket socket = aimedAxleWheelSocket();
    if (socket.partId != 0) {
        placement.axleSocketPart = socket.partId;
        placement.axleSocketSide = socket.side;
        placement.valid = true;
        return;
    }
    int32_t chosen = -1;
    double chosenDistance = 1000.0;
    double chosenAlong = 0.0;
    if (world.jeepPresent) {
        const ViewRay ray = viewRay();
        for (uint32_t i = 0; i < fittableJeepSlots; ++i) {
            // Several slots may take the same kind of item, so fitted ones are skipped and the
            // free one nearest the aim ray is chosen.
            if (jeepComponentItemKind(i) != held.kind || world.hasJeepComponent(i)) {
                continue;
            }
            const Vec3 p = world.jeepPointToWorld(jeepComponentOffset(i));
            // Nearest point on the ray, limited to 12 m. A slot 3 m ahead and 0.5 m to the side
            // gives s = 3 and distance 0.5; one behind the player gives s = 0.
            const double s = std::clamp(dot(p - ray.origin, ray.direction), 0.0, 12.0);
            const double distance = length(p - (ray.origin + ray.direction * s));
            if (distance < chosenDistance) {
                chosenDistance = distance;
                chosenAlong = s;
                chosen = static_cast<int32_t>(i);
            }
        }
    }
    if (chosen < 0) {
        // The kind belongs to the jeep but no matching slot is free, or there is no jeep, so the
        // preview is switched off.
        placement.active = false;
        return;
    }
    placement.jeepSlot = chosen;
    // The strict bounds reject slots whose s was clamped, meaning those behind the player or past
    // 12 m.
    placement.valid = chosenAlong > 0.0 && chosenAlong < 12.0 && chosenDistance < 1.35
                      && horizontalDistance(world.playerPosition, world.jeepPosition) < jeepReach;
    // jeepSlot now says where the component goes, so the aimed pose is replaced by a zero pose in
    // the jeep's frame.
    placement.previewPart.onJeep = true;
    placement.previewPart.assemblyId = 0;
    placement.previewPart.position = Vec3{};
    placement.previewPart.yaw = 0.0f;
    placement.previewPart.pitch = 0.0f;
    placement.previewPart.roll = 0.0f;
}

// Copies the state left by the last updateBuildPreview, so that must run first in a frame.
// fittingSlots is the exception, as it also reads the current mode flags.
PlacementPreview App::placementPreview() const
{
    PlacementPreview preview;
    const PlacementState& p = placement;
    preview.active = p.active;
    preview.allowed = p.valid;
    preview.part = p.previewPart;
    // The renderer counts slots 0..10; anything past them means none.
    preview.jeepSlot = p.jeepSlot >= 0 ? p.jeepSlot : 11;
    preview.looseItem = p.looseItemPreview;
    preview.item = p.previewItem;
    preview.itemKind = p.itemKind;
    preview.heldAssembly = p.heldAssemblyPreview;
    preview.heldAssemblyId = p.heldAssemblyId;
    preview.wheelPartId = p.axleSocketPart;
    preview.wheelSide = p.axleSocketSide;
    preview.storageRegion = p.storageRegion;
    preview.storageOnJeep = p.storageOnJeep;
    preview.storageAssemblyId = p.storageAssembly;
    preview.storageCornerA = p.storageCornerA;
    preview.storageCornerB = p.storageCornerB;
    preview.storageYaw = p.storageYaw;
    preview.storagePitch = p.storagePitch;
    preview.storageRoll = p.storageRoll;
    // The slot markers show while the preview may still snap into a factory slot.
    preview.fittingSlots = buildMode && surfaceSnap && heldAssembly == 0 && !p.looseItemPreview && !p.storageRegion;
    preview.snapMarker = p.markerVisible;
    preview.snapPoint = p.markerPoint;
    preview.snapDirectionPoint = p.aimPoint;
    preview.sawCut = p.sawPreview;
    // A rip divides the width (x), a filet the thickness (y), a crosscut the length (z).
    preview.sawCutAxis = std::clamp(p.sawCutKind, 0, 2);
    preview.sawCutOffset = p.sawCutPosition;
    preview.sawCutPartId = p.sawPart;
    return preview;
}

}  // namespace korvale
