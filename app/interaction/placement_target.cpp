/*
 * Turns the player's aim into the point, normal and supporting part that a preview is placed
 * against, and turns mouse travel into a shift or a rotation of that preview. Each computed target
 * is kept in lastPlacementTarget, which the drag start and the middle-button rotation read, so a
 * target must be computed before either is useful. During a press, travel gathers in stockDrag;
 * consumeClick then ends the press as either a click or a pinned drag. A pinned target is rebuilt
 * from its start plus the total offset, so nothing accumulates from frame to frame. The axle
 * socket search is separate and shares just the aim camera and the hotbar selection.
 */
#include "app/interaction/placement_target.h"

// The target follows the aim ray unless an explicit click point replaces it or a press
// or a pin holds it at the drag start; then the drag's world offset moves it (in the
// surface's plane while snapping). The factory-slot search runs only on the ray path:
// a slot wins by its squared distance from the ray plus a small share of its depth,
// and counts only when no surface of another build lies in front of it.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "gfx/collision.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr double gridCell = 0.125;       // metres
constexpr float slotReach = 12.0f;       // metres along the aim ray
// Wider than slotPlayerReach because it is tested against a part of the build, not the slot. A
// slot 13 m away can thus be found through a part 17 m away.
constexpr double slotBuildRadius = 18.0; // metres from the player, horizontally
constexpr double slotPlayerReach = 14.0; // metres from the player, horizontally
constexpr float degreesHalfToRadians = 0.008726646f;  // half a degree per pixel
constexpr float axleEndRadius = 0.65f;   // metres
constexpr float axleReach = 5.0f;        // metres

// The tolerance lets tiny float remainders count as zero. Set offsets turn off the slot search
// and, at a drag start, the test for a new anchor.
bool offsetsSet(const App& app)
{
    return std::fabs(app.heightOffset) >= 1e-4f || std::fabs(app.distanceOffset) >= 1e-4f;
}

// A hit belongs to the tested part's build: the same jeep-mounted flag and build, or,
// for a hit that is no World part, the jeep itself against a jeep-mounted part.
bool sameBuildHit(const World& world, int32_t hitPartId, bool hitJeep, const Part& part)
{
    if (hitPartId > 0) {
        const Part* hit = world.findPart(hitPartId);
        return hit != nullptr && hit->onJeep == part.onJeep && hit->assemblyId == part.assemblyId;
    }
    return hitJeep && part.onJeep && part.assemblyId == 0;
}

// The place an item would take as a part: its kind and, when measured, its extents
// with the item's length along the part's z axis.
Part candidatePart(const ItemRecord& held)
{
    Part part;
    part.kind = partKindForItem(held.kind);
    const ItemRecord measured = itemMeasurements(held);
    if (measured.sizeX > 0.0f) {
        // The axes are reordered here: an item measuring 2 by 0.1 by 0.05 becomes a part of size
        // (0.1, 0.05, 2). This must precede partSize, which reads the part. An unmeasured item
        // keeps the default size for that call.
        part.size = Vec3{measured.sizeY, measured.sizeZ, measured.sizeX};
    }
    part.size = partSize(part);
    return part;
}

}  // namespace

float placementMetresPerPixel(double distance, float fovyDegrees, int32_t screenHeight)
{
    // Dividing by 360 halves the angle and converts it to radians in one step: 60 degrees gives
    // 0.524.
    const double halfAngle = static_cast<double>(fovyDegrees) * std::numbers::pi / 360.0;
    // At 2 m, 60 degrees and 1080 pixels this is 2 x 2 x 0.577 / 1080, about 0.0021 m per pixel.
    // The floor of 1 on the height prevents a division by zero.
    return static_cast<float>(2.0 * std::max(distance, 0.8) * std::tan(halfAngle)
                              / std::max(screenHeight, 1));
}

bool isWheelPartKind(int32_t kind)
{
    return kind == kindValue(PartKind::Wheel) || kind == kindValue(PartKind::SpokedRoadWheel);
}

bool slotKindsMatch(int32_t slotKind, int32_t candidateKind)
{
    return slotKind == candidateKind || (isWheelPartKind(slotKind) && isWheelPartKind(candidateKind));
}

// An excludedAssembly of 0 excludes nothing and is passed to the picker as -1; another value also
// turns off the slot search. freeDistance matters just when the ray hits nothing.
PlacementTarget App::computePlacementTarget(int32_t excludedAssembly, float freeDistance)
{
    PlacementTarget target;
    if (stockDrag.explicitTarget) {
        target = stockDrag.explicitHit;
    } else if (stockDrag.pressPending || stockDrag.pinned) {
        target = stockDrag.dragStartTarget;
        Vec3 offset = stockDrag.dragOffset;
        if (target.hitSurface && (surfaceSnap || gridSnap)) {
            // Removes the part of the offset that would lift the target off its surface. With the
            // normal (0, 1, 0), an offset of (0.3, 0.2, 0) becomes (0.3, 0, 0). The stored
            // dragOffset stays whole.
            offset = offset - target.normal * dot(offset, target.normal);
        }
        target.point = target.point + offset;
    } else {
        const ViewCamera camera = aimCamera();
        const Vec3 origin = camera.position;
        const Vec3 direction = unitOrZero(camera.target - camera.position);
        bool jeepHit = false;
        int32_t partId = 0;
        const AimHit hit = renderer.pickAimTarget(world, true, &jeepHit, &partId, slotReach, origin, direction,
                                                  excludedAssembly == 0 ? -1 : excludedAssembly, nullptr, nullptr);
        const Part* hitPart = hit.hit && partId > 0 ? world.findPart(partId) : nullptr;
        if (hitPart != nullptr) {
            target.point = hit.point;
            target.partId = partId;
            target.hitSurface = true;
            target.hitJeep = jeepHit;
            // The normal comes from the part's nearest box face, not from the ray hit, and
            // rotatePlacementByMouse asks for the same box to find its axes.
            target.normal = world.nearestPartBox(*hitPart, hit.point, hit.normal).normal;
        } else {
            const double s = hit.hit ? hit.distance : std::clamp(freeDistance, 0.8f, slotReach);
            target.point = origin + direction * s;
            target.normal = hit.hit ? hit.normal : Vec3{0.0, 1.0, 0.0};
            target.hitSurface = hit.hit;
            target.hitJeep = jeepHit;
        }

        // The clamp relies on a hotbar with at least one slot, since its upper bound must not fall
        // below 0.
        const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(world.hotbar.size()) - 1);
        const ItemRecord& held = world.hotbar[static_cast<std::size_t>(slot)];
        // Offsets must be zero because a winning slot replaces the whole target, which would throw
        // away the height and distance the player set.
        if (buildMode && excludedAssembly == 0 && surfaceSnap && held.count > 0
            && partKindForItem(held.kind) != noPartKind && !offsetsSet(*this)) {
            FittingSlotSearch search;
            search.candidate = candidatePart(held);
            search.rayOrigin = origin;
            search.rayDirection = direction;
            search.aimHit = hit.hit;
            search.hitDistance = hit.distance;
            search.hitPartId = partId;
            search.hitJeep = jeepHit;
            std::set<int32_t> searched;
            for (std::size_t i = 0; i < world.parts.size(); ++i) {
                const Part part = world.parts[i];
                if (part.assemblyId < 1 || searched.count(part.assemblyId) != 0
                    || horizontalDistance(world.partWorldPosition(part), world.playerPosition) >= slotBuildRadius) {
                    continue;
                }
                // A build is marked as searched once a part of it reports any slots, even if none
                // was accepted. Until then its other parts still get their turn.
                if (considerFittingSlots(part, search)) {
                    searched.insert(part.assemblyId);
                }
            }
            if (world.jeepPresent) {
                // The jeep is passed as a blank part with the jeep flag. It competes on the same
                // score as the builds already searched.
                Part probe;
                probe.onJeep = true;
                considerFittingSlots(probe, search);
            }
            // An accepted slot scores at most about 0.104 (0.1024 plus 12 squared times 0.00001),
            // so a score below 1e9 means that one was found.
            if (search.bestScore < 1e9) {
                target = search.best;
            }
        }
    }
    // Applies to all three paths above, since a held or clicked target can name a part that has
    // since gone. The point and normal stay, but the target no longer counts as lying on a
    // surface.
    if (target.partId != 0 && world.findPart(target.partId) == nullptr) {
        target.partId = 0;
        target.hitSurface = false;
    }
    lastPlacementTarget = target;
    return target;
}

// Tests one part's open slots and keeps the best in search across calls. The arithmetic tests run
// before the renderer pick, which is thus spent on slots that pass the rest. The result says
// whether the part offered slots at all, not whether one was chosen.
bool App::considerFittingSlots(const Part& part, FittingSlotSearch& search)
{
    const std::vector<FittingSlot> slots = world.factoryFittingSlots(part);
    const Vec3 candidateSize = partSize(search.candidate);
    const Vec3& o = search.rayOrigin;
    const Vec3& d = search.rayDirection;
    for (const FittingSlot& slot : slots) {
        if (slot.filled || !slotKindsMatch(slot.part.kind, search.candidate.kind)) {
            continue;
        }
        const Vec3 slotSize = partSize(slot.part);
        // Sizes must agree within 1 mm on each axis. This also holds back a wheel of the other
        // wheel kind whose dimensions differ from the slot's.
        if (std::fabs(slotSize.x - candidateSize.x) > 0.001 || std::fabs(slotSize.y - candidateSize.y) > 0.001
            || std::fabs(slotSize.z - candidateSize.z) > 0.001) {
            continue;
        }
        const Vec3 p = slot.worldPosition;
        // Depth along the ray, as d has unit length. Slots behind the eye give a negative t, and a
        // zero direction gives 0, so both are refused.
        const double t = dot(p - o, d);
        if (!(t > 0.0 && t <= slotReach)) {
            continue;
        }
        // Squared distance from the ray by Pythagoras; the max absorbs rounding below zero. A slot
        // 0.2 m aside at 5 m depth gives 25.04 - 25 = 0.04, inside the 0.0484 (0.22 m) limit.
        // Wheels get 0.1024, or 0.32 m.
        const double rayDistance2 = std::max(0.0, dot(p - o, p - o) - t * t);
        if (rayDistance2 > (isWheelPartKind(slot.part.kind) ? 0.1024 : 0.0484)) {
            continue;
        }
        if (horizontalDistance(p, world.playerPosition) > slotPlayerReach) {
            continue;
        }
        // This compares with what the aim ray itself hit, allowing 3 cm: with a hit at 5 m, a slot
        // at 5.02 m stays and one at 5.04 m goes. A slot beside the ray needs its own sight line,
        // tested next.
        if (search.aimHit && t - 0.03 > search.hitDistance
            && !sameBuildHit(world, search.hitPartId, search.hitJeep, part)) {
            continue;
        }
        // A surface between the eye and the slot hides it unless it is the slot's own build.
        const double span = length(p - o);
        bool blockerJeep = false;
        int32_t blockerPart = 0;
        // The ray stops 2 cm short of the slot, so a surface at the slot itself does not count as
        // hiding it.
        const AimHit blocker =
            renderer.pickAimTarget(world, true, &blockerJeep, &blockerPart, static_cast<float>(std::max(span - 0.02, 0.0)),
                                   o, unitOrZero(p - o), -1, nullptr, nullptr);
        if (blocker.hit && !sameBuildHit(world, blockerPart, blockerJeep, part)) {
            continue;
        }
        // Depth mainly settles near ties: two slots 0.1 m off the ray score 0.01009 at 3 m and
        // 0.01036 at 6 m, so the nearer wins. An exact tie keeps the one found first.
        const double score = rayDistance2 + t * t * 1e-5;
        if (score < search.bestScore) {
            search.bestScore = score;
            search.best.point = p;
            const Vec3 outward = unitOrZero(slot.worldPosition - slot.attachPoint);
            // When the slot sits on its attach point there is no outward direction, so its second
            // axis serves as the normal.
            search.best.normal = length(outward) > 0.0 ? outward : slot.axes[1];
            search.best.partId = slot.supportPartId > 0 ? slot.supportPartId : part.id;
            search.best.hitSurface = true;
            search.best.hitJeep = part.onJeep;
        }
    }
    return !slots.empty();
}

Vec3 App::snapPlacementPoint(const PlacementTarget& target) const
{
    const Part* part = target.partId != 0 ? world.findPart(target.partId) : nullptr;
    if (part != nullptr && (surfaceSnap || gridSnap)) {
        return world.snapToAttachFace(*part, gridSnap, target.point, target.normal).point;
    }
    if (gridSnap) {
        // Coordinates go to the nearest grid line: 1.30 / 0.125 is 10.4, rounded to 10, which
        // gives 1.25.
        const Vec3 rounded{std::round(target.point.x / gridCell) * gridCell,
                           std::round(target.point.y / gridCell) * gridCell,
                           std::round(target.point.z / gridCell) * gridCell};
        if (!target.hitSurface) {
            return rounded;
        }
        // Keeps the rounded point in the surface's plane. On a floor at y 0.07 rounding alone
        // would lift the point to 0.125; dropping the shift along the normal leaves y at 0.07
        // while x and z still snap. This needs a unit normal.
        const Vec3 shift = rounded - target.point;
        return target.point + shift - target.normal * dot(shift, target.normal);
    }
    return target.point;
}

AxleWheelSocket App::aimedAxleWheelSocket()
{
    AxleWheelSocket socket;
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(world.hotbar.size()) - 1);
    if (world.hotbar[static_cast<std::size_t>(slot)].kind != kindValue(ItemKind::Wheel) || world.isPlayerSeated()) {
        return socket;
    }
    const ViewCamera camera = aimCamera();
    const Vec3 origin = camera.position;
    const Vec3 d = unitOrZero(camera.target - camera.position);
    // The ray starts at zero and the axle ends are made relative to the eye below, so the
    // subtraction happens in double and the float conversion loses little far from the world's
    // origin.
    const Ray ray{{0.0f, 0.0f, 0.0f}, {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)}};
    float best = axleReach;
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::TrailerAxle)) {
            continue;
        }
        const Vec3 xAxis = world.partVectorToWorld(part, Vec3{1.0, 0.0, 0.0});
        const double halfWidth = 0.5 * partSize(part).x;
        for (const int32_t side : {-1, 1}) {
            // Bit 1 marks the end at negative x as taken and bit 2 the end at positive x; a taken
            // end is skipped.
            const uint32_t fitted = side < 0 ? 1u : 2u;
            if ((part.flags & fitted) != 0) {
                continue;
            }
            const Vec3 end = world.partWorldPosition(part) + xAxis * (side * halfWidth) - origin;
            const RayCollision hit = GetRayCollisionSphere(
                ray, Vector3{static_cast<float>(end.x), static_cast<float>(end.y), static_cast<float>(end.z)},
                axleEndRadius);
            // best starts at the reach limit and shrinks with each hit, so one comparison enforces
            // both the range and the nearest end. It measures to the sphere's surface, not to the
            // axle end.
            if (hit.hit && hit.distance >= 0.0f && hit.distance < best) {
                best = hit.distance;
                socket.partId = part.id;
                socket.side = side;
            }
        }
    }
    return socket;
}

// Freezes the current target, drag axes and scale for the press. It reads lastPlacementTarget and
// placement, so both must still describe the preview on screen. Once pressPending is set,
// computePlacementTarget stops following the ray unless an explicit target is set.
void App::beginPlacementDrag()
{
    const ViewCamera camera = aimCamera();
    const Vec3 eye = camera.position;
    const Vec3 forward = unitOrZero(camera.target - camera.position);
    const bool withOffsets = offsetsSet(*this);
    Vec3 offset;
    if (withOffsets) {
        const double toTarget = length(eye - lastPlacementTarget.point);
        // With the target 3 m away and an offset of 0.5 the wanted distance is 3.5, so the point
        // moves 0.5 forward. In the air an offset of -5 stops at 0.8, a move of -2.2.
        const double wanted = std::clamp(toTarget + distanceOffset, lastPlacementTarget.hitSurface ? 0.02 : 0.8, 12.0);
        offset = forward * (wanted - toTarget) + Vec3{0.0, heightOffset, 0.0};
    }
    const Part& preview = placement.previewPart;
    const Vec3 previewWorld = world.assemblyPointToWorld(preview.onJeep, preview.assemblyId, preview.position);
    // A new press on a pinned, anchored preview keeps its anchor without repeating the slot test.
    bool anchor = stockDrag.pinned && stockDrag.anchored;
    if (!anchor && buildMode && placement.valid && surfaceSnap && !withOffsets) {
        const Part* onPart =
            lastPlacementTarget.partId != 0 ? world.findPart(lastPlacementTarget.partId) : nullptr;
        if (onPart != nullptr || lastPlacementTarget.hitJeep) {
            Part jeepProbe;
            jeepProbe.onJeep = true;
            const FittingSnap fit =
                world.snapToFittingSlot(preview, onPart != nullptr ? *onPart : jeepProbe, lastPlacementTarget.point);
            // Anchors only a preview that already sits on the slot, within 1 mm horizontally;
            // height is not compared.
            anchor = fit.found && horizontalDistance(fit.position, previewWorld) <= 0.001;
        }
    }
    if (anchor) {
        StockDrag& s = stockDrag;
        s.anchored = true;
        s.anchorPart = placement.targetPart;
        s.anchorJeepSlot = placement.jeepSlot;
        s.anchorPivot = preview.onRotatingFace;
        const Part* anchorPart = s.anchorPart != 0 ? world.findPart(s.anchorPart) : nullptr;
        if (anchorPart != nullptr) {
            const std::array<Vec3, 3> axes = world.partAxes(*anchorPart);
            const Vec3 relative = previewWorld - world.partWorldPosition(*anchorPart);
            // Stored along the anchor part's own axes, so the point can be found again after that
            // part moves or turns. Without such a part the preview's position is kept as it is.
            s.anchorLocalPoint = Vec3{dot(relative, axes[0]), dot(relative, axes[1]), dot(relative, axes[2])};
        } else {
            s.anchorLocalPoint = preview.position;
        }
        const std::array<Vec3, 3> own = world.partAxes(preview);
        const Vec3 fromPreview = placement.aimPoint - previewWorld + offset;
        s.anchorOffset = Vec3{dot(fromPreview, own[0]), dot(fromPreview, own[1]), dot(fromPreview, own[2])};
        s.anchorAimPoint = placement.aimPoint;
    } else {
        stockDrag.anchored = false;
    }
    stockDrag.pressPending = true;
    stockDrag.dragged = false;
    stockDrag.mouseTravel = Vector2{0.0f, 0.0f};
    stockDrag.dragOffset = Vec3{};
    stockDrag.dragStartTarget = lastPlacementTarget;
    // Screen right and up in world space. Looking straight along camera.up makes the cross product
    // zero, and the drag then moves nothing.
    stockDrag.dragRight = unitOrZero(cross(forward, camera.up));
    stockDrag.dragUp = unitOrZero(cross(stockDrag.dragRight, forward));
    stockDrag.metresPerPixel =
        placementMetresPerPixel(length(eye - stockDrag.dragStartTarget.point), camera.fovy, GetScreenHeight());
}

// Returns the mouse movement left for the caller: zero while a press or the middle button uses it,
// otherwise the delta unchanged.
Vector2 App::handlePlacementMouse(Vector2 delta)
{
    if (IsMouseButtonDown(MOUSE_BUTTON_MIDDLE)) {
        rotatePlacementByMouse(delta);
        return Vector2{0.0f, 0.0f};
    }
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        beginPlacementDrag();
    }
    if (!stockDrag.pressPending) {
        return delta;
    }
    stockDrag.mouseTravel.x += delta.x;
    stockDrag.mouseTravel.y += delta.y;
    // Measures the net distance from the press: (3, 2) is 3.6 pixels and still a click, (3, 3) is
    // 4.2 and a drag. Once set, dragged survives moving back to the start.
    if (std::hypot(stockDrag.mouseTravel.x, stockDrag.mouseTravel.y) >= 4.0f) {
        stockDrag.dragged = true;
    }
    if (!stockDrag.dragged) {
        return Vector2{0.0f, 0.0f};
    }
    // Built from the total travel each time, so returning the mouse returns the preview. Mouse y
    // grows downwards, hence the subtraction.
    stockDrag.dragOffset = (stockDrag.dragRight * stockDrag.mouseTravel.x - stockDrag.dragUp * stockDrag.mouseTravel.y)
                           * static_cast<double>(stockDrag.metresPerPixel);
    return Vector2{0.0f, 0.0f};
}

// Ends a pending press, so a second call without a new press returns false. A drag becomes a pin,
// a still press becomes a click, and a held middle button pins and cancels the click.
bool App::consumeClick()
{
    bool click = false;
    if (stockDrag.pressPending) {
        stockDrag.pressPending = false;
        if (stockDrag.dragged) {
            stockDrag.dragged = false;
            stockDrag.pinned = true;
        } else {
            click = true;
        }
    }
    if (IsMouseButtonDown(MOUSE_BUTTON_MIDDLE)) {
        stockDrag.pinned = true;
        click = false;
    }
    return click;
}

void App::rotatePlacementByMouse(Vector2 delta)
{
    if (std::fabs(delta.x) + std::fabs(delta.y) <= 0.001f) {
        return;
    }
    const PlacementTarget& target = lastPlacementTarget;
    SnapFrame frame;
    const Part* part = target.partId != 0 ? world.findPart(target.partId) : nullptr;
    if (part != nullptr) {
        frame = world.nearestPartBox(*part, target.point, target.normal);
    } else if (target.hitSurface) {
        const Vec3 n = unitOrZero(target.normal);
        // A reference nearly parallel to the normal would leave almost nothing once projected into
        // the plane, so steep normals use x instead of y.
        const Vec3 reference = std::fabs(n.y) > 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
        frame.normal = n;
        frame.edgeA = unitOrZero(reference - n * dot(n, reference));
        frame.edgeB = unitOrZero(cross(frame.edgeA, n));
    }
    Vec3 axis = frame.axis(rotationAxisMode);
    if (heldAssembly == 0) {
        Part parent;
        parent.onJeep = placement.previewPart.onJeep;
        parent.assemblyId = placement.previewPart.assemblyId;
        const std::array<Vec3, 3> axes = world.partAxes(parent);
        // A single part's angles are relative to its build, so the world axis is expressed in the
        // build's axes first. A held assembly turns about the world axis directly.
        axis = Vec3{dot(axis, axes[0]), dot(axis, axes[1]), dot(axis, axes[2])};
    }
    // Moving 20 pixels right gives 0.175 radians, or 10 degrees. Right and up add together, while
    // equal movement right and down cancels out.
    const float angle = (delta.x - delta.y) * degreesHalfToRadians;
    const PoseAngles turned = rotateAnglesAboutAxis(placementYaw, placementPitch, placementRoll, angle, axis);
    placementYaw = turned.yaw;
    placementPitch = turned.pitch;
    placementRoll = turned.roll;
}

}  // namespace korvale
