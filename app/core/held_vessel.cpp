/*
 * Puts the selected hotbar container into the player's hands and works out what a pour from it
 * would do. updateHeldVesselTarget builds on itself: tilt and pour state are settled first, then
 * the part is built, the target picked, the mouth placed and pourPreview filled, each from the
 * results before it. isHoldingLiquid is the gate for both the pose and the pour state.
 * heldLanternLight stands apart and answers which carried lamp gives light, a default ItemRecord
 * meaning none.
 */
#include "app/core/held_vessel.h"

// The held vessel floats at arm's length a little right of and below the line of sight;
// once a target's opening is within reach its mouth snaps just above that opening, so
// pouring is a matter of tilting. Nothing here changes the World.

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/pouring.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float fillerReach = 3.5f;   // metres from the eyes to a remote filler's opening
constexpr float vesselReach = 2.8f;   // metres from the aim origin to another vessel's opening
constexpr double armsLength = 1.05;   // metres ahead at hold offset 0
constexpr double nearestHold = 0.4;
constexpr double farthestHold = 2.8;

// The pointer aims into world.hotbar rather than at a copy, so it must not be kept across a change
// of World. Null means only that the slot number is out of range; callers still check the count.
const ItemRecord* selectedItem(const App& app)
{
    if (app.selectedHotbarSlot < 0 || app.selectedHotbarSlot >= static_cast<int32_t>(hotbarSlotCount)) {
        return nullptr;
    }
    return &app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)];
}

// Capacity is tested, not contents, so an empty container is held and tilted like a full one.
bool isLiquidContainer(const ItemRecord* item)
{
    return item != nullptr && item->count >= 1 && itemLiquidCapacity(*item) > 0.0f;
}

}  // namespace

bool App::isHoldingLiquid() const
{
    return screen == Screen::Playing && !buildMode && !connectionMode && heldAssembly == 0 && !world.isPlayerSeated() &&
           isLiquidContainer(selectedItem(*this));
}

// Tilt, offset and a running pour survive only while the same slot holds the same kind of item.
// Letting go sets pourSlot to -1, which matches no usable slot, so the next container starts
// level.
void App::resetHeldVesselState()
{
    if (!isHoldingLiquid()) {
        pourSlot = -1;
        vesselTarget.present = false;
    } else {
        const int32_t kind = selectedItem(*this)->kind;
        if (pourSlot == selectedHotbarSlot && pourItemKind == kind) {
            return;
        }
        heldTilt = PoseAngles{};
        holdOffset = 0.0f;
        pourSlot = selectedHotbarSlot;
        pourItemKind = kind;
    }
    pourTimer = 0.0f;
    pourActive = false;
}

void App::updateHeldVesselTarget()
{
    // Runs before the gate below, so that putting the vessel away also clears the target and stops
    // the pour.
    resetHeldVesselState();
    if (!isHoldingLiquid()) {
        return;
    }
    const ItemRecord item = *selectedItem(*this);

    heldVesselPart = Part{};
    heldVesselPart.kind = partKindForItem(item.kind);
    heldVesselPart.condition = item.condition;
    heldVesselPart.contents = item.contents;
    heldVesselPart.finish = item.finish;
    const ItemRecord measured = itemMeasurements(item);
    // An item without measurements keeps the size a default Part has.
    if (std::max({measured.sizeX, measured.sizeY, measured.sizeZ}) > 0.0f) {
        heldVesselPart.size = Vec3{measured.sizeX, measured.sizeY, measured.sizeZ};
    }
    // heldTilt is stored relative to the player's facing; turning it about the vertical by
    // playerYaw makes the vessel swing round with the player.
    const PoseAngles turned =
        rotateAnglesAboutAxis(heldTilt.yaw, heldTilt.pitch, heldTilt.roll, world.playerYaw, Vec3{0.0, 1.0, 0.0});
    heldVesselPart.yaw = turned.yaw;
    heldVesselPart.pitch = turned.pitch;
    heldVesselPart.roll = turned.roll;

    const ViewRay ray = viewRay();
    const Vec3& u = ray.direction;
    // The horizontal right of the view: looking along (0, 0, -1) gives (1, 0, 0). Looking straight
    // up or down leaves no length, and the zero vector then drops the sideways shift instead of
    // dividing by zero.
    Vec3 right{-u.z, 0.0, u.x};
    const double rightLength = length(right);
    right = rightLength > 0.0 ? right * (1.0 / rightLength) : Vec3{};

    vesselTarget = pickReticleTarget();

    // With these limits holdOffset acts from -0.65 to 1.75; beyond that the distance stays at 0.4
    // or 2.8.
    const double ahead = std::clamp(static_cast<double>(holdOffset) + armsLength, nearestHold, farthestHold);
    Vec3 mouth = ray.origin + u * ahead + right * 0.32 + Vec3{0.0, -0.15, 0.0};
    bool inReach = false;
    VesselGeometry opening;
    if (vesselTarget.present) {
        opening = partVesselGeometry(world, vesselTarget.part);
        if (opening.valid) {
            const bool filler = vesselTarget.key.kind == endpointRemoteFiller;
            const Vec3 from = filler ? renderer.characterEyePoint(world, options.headBob) : ray.origin;
            inReach = length(opening.opening - from) <= (filler ? fillerReach : vesselReach);
        }
        if (inReach) {
            mouth = opening.opening + u * static_cast<double>(holdOffset) + Vec3{0.0, 0.24, 0.0};
        }
    }
    // Measured at the origin, the opening is the mouth's offset from the part's position in this
    // pose. If that offset is 0.2 up and the mouth belongs at height 1.4, the part goes to 1.2.
    Part atOrigin = heldVesselPart;
    atOrigin.position = Vec3{};
    heldVesselPart.position = mouth - vesselGeometryAtPose(item, atOrigin).opening;

    pourPreview = PourPreview{};
    if (!vesselTarget.present) {
        return;
    }
    if (vesselTarget.key.kind == endpointRemoteFiller) {
        pourPreview.inReach = inReach;
        pourPreview.held = vesselGeometryAtPose(item, heldVesselPart);
        pourPreview.target = partVesselGeometry(world, vesselTarget.part);
        pourPreview.guidance = inReach ? "Hold LMB to fill; Shift + LMB to siphon" : "Move closer to the filler cap";
        return;
    }
    if (!inReach) {
        pourPreview.guidance = "Move closer to the opening";
        return;
    }
    // Needs the final position set above, because the plan is made for the vessel exactly where it
    // is drawn.
    const PourPlan plan = world.planPourRequest(item, heldVesselPart, vesselTarget.key);
    pourPreview.inReach = true;
    pourPreview.ready = plan.ok;
    pourPreview.held = plan.source;
    pourPreview.target = plan.receiver;
    pourPreview.guidance = plan.message;
}

ItemRecord App::heldLanternLight() const
{
    if (!worldOpen || screen != Screen::Playing || buildMode || connectionMode || heldAssembly != 0) {
        return ItemRecord{};
    }
    const ItemRecord* item = selectedItem(*this);
    const bool seated = world.isPlayerSeated();
    // A vessel takes the hand.
    if (item == nullptr || (!seated && isLiquidContainer(item))) {
        return ItemRecord{};
    }
    // Written as a negation so that a health that is not a number also gives no light.
    if (!(world.health > 0.0f)) {
        return ItemRecord{};
    }
    if (!isCarriedLampLit(*item, world.character, seated)) {
        return ItemRecord{};
    }
    ItemRecord lamp = *item;
    lamp.count = 1;
    return lamp;
}

}  // namespace korvale
