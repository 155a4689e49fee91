/*
 * Adds one offered part record to a World, or refuses it with a message and leaves the World as it
 * was. The offered record is first tested against limits that depend on its kind, with
 * isValidPartState covering the state that does not depend on a support. The part then joins the
 * Jeep or build it names, a new build of its own, or the frame of its support. Ids, new builds and
 * reparenting are worked out on the trial copy, so a late refusal needs no undo.
 */
#include "sim/construction/part_placement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "save/finish_checks.h"
#include "sim/collision/oriented_box.h"
#include "sim/construction/build_moves.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/motion_validation.h"
#include "world/item_kind.h"
#include "world/world.h"

// Placing a part checks the offered record in a fixed order (charge, contents,
// shells, bodywork, food, sheet crop, pose and size, kind and limits, target build,
// ownership and fittings, then the validator's own per-part state) before anything is
// copied; the record then takes its id and frame on a copy of the World, which replaces
// the World only when every later step succeeded. Sizes below 0.01 m and states the
// World validator refuses never enter the World.

namespace korvale {

namespace {

// These lists hold item kinds, not part kinds. Both are plain int32_t, so passing offered.kind to
// isOneOf would compile and match the wrong things.
constexpr int32_t batteryItems[] = {kindValue(ItemKind::Battery45Ah), kindValue(ItemKind::Battery100Ah)};
constexpr int32_t foodAndWaterItems[] = {
    kindValue(ItemKind::WaterBottle),
    kindValue(ItemKind::CannedFood),
    kindValue(ItemKind::Tomato),
    kindValue(ItemKind::Jerky),
};
constexpr int32_t maxLoadedShells = 5;
constexpr float supportContactMargin = 0.2f;
// Limits apply to either side of zero and include the bound itself: x and z may reach 1,000,000 in
// size, y 10,000.
constexpr double maxWorldHorizontal = 1'000'000.0;
constexpr double maxWorldVertical = 10'000.0;

template <std::size_t N>
bool isOneOf(int32_t value, const int32_t (&list)[N])
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool isWithin(float value, float low, float high)
{
    return value >= low && value <= high;  // false for NaN
}

// The fittings a newly placed part may carry; stricter than what a saved part may hold,
// since hinged parts are always placed closed.
bool placementFlagsAllowed(int32_t kind, uint32_t flags)
{
    // The kind may still be any int32 here; the enum has a fixed underlying type, so an unknown
    // value simply reaches the default case.
    switch (static_cast<PartKind>(kind)) {
    case PartKind::DomeLight:
    case PartKind::StoneFirePit:
    case PartKind::HangingCampLamp:
    case PartKind::FluorescentTroffer:
    case PartKind::WallLightSwitch:
        return flags <= 1u;
    case PartKind::TrailerAxle:
        return flags <= 3u;
    case PartKind::RadarScreen:
        // 0 is accepted as well, and placePart stores it as 1.
        return flags <= 99u;
    default:
        return flags == 0u;
    }
}

bool isValidPlacementPose(const Part& part, const Vec3& size)
{
    const Vec3& p = part.position;
    // Finiteness is tested first because a NaN compares false with > and would slip past the
    // limits.
    if (!isFinite(p) || std::fabs(p.x) > maxWorldHorizontal || std::fabs(p.z) > maxWorldHorizontal
        || std::fabs(p.y) > maxWorldVertical) {
        return false;
    }
    if (!std::isfinite(part.yaw) || !std::isfinite(part.pitch) || !std::isfinite(part.roll)) {
        return false;
    }
    // The stored size must also pass the validator: at least 0.01 m each way.
    return isValidPartSize(size) && std::max({size.x, size.y, size.z}) <= maxPartExtent;
}

}  // namespace

// Stops at the first failing check and leaves its text in message; on success message is empty.
bool isValidPartState(const World& world, const Part& part, std::string& message)
{
    message.clear();
    const bool wears = itemKindHasCondition(itemKindForPart(part.kind));
    // A kind that does not wear must hold exactly 100, so a condition of 80 passes only on a kind
    // that wears.
    if (!isWithin(part.condition, 0.0f, 100.0f) || (!wears && part.condition != 100.0f)) {
        message = "Part condition is invalid.";
        return false;
    }
    if (!std::all_of(part.axleWheelCondition.begin(), part.axleWheelCondition.end(),
                     [](float c) { return isWithin(c, 0.0f, 100.0f); })) {
        message = "Axle wheel condition is invalid.";
        return false;
    }
    const std::array<int32_t, 2> stations{part.workstationStorageA, part.workstationStorageB};
    const bool idsInRange = std::all_of(stations.begin(), stations.end(),
                                        [&](int32_t id) { return id >= 0 && id < world.nextStorageId; });
    // 0 stands for no link and passes for any kind. With nextStorageId at 5, ids 0 to 4 are in
    // range; this is a range test, not a lookup.
    const bool linked = part.workstationStorageA != 0 || part.workstationStorageB != 0;
    if (!idsInRange || (linked && !isWorkstationPartKind(part.kind))) {
        message = "Workstation storage identity is invalid.";
        return false;
    }
    const bool troffer = part.kind == kindValue(PartKind::FluorescentTroffer);
    // Each slot of a non-troffer must be exactly -1. A troffer slot may also hold 0 to 100, so
    // -0.5 fails for both.
    if (!std::all_of(part.tubeCondition.begin(), part.tubeCondition.end(),
                     [troffer](float c) { return c == -1.0f || (troffer && isWithin(c, 0.0f, 100.0f)); })) {
        message = "Part tube slots are invalid.";
        return false;
    }
    if (!isValidRotationState(part)) {
        message = "Invalid rotating part state.";
        return false;
    }
    return true;
}

bool World::placePart(int32_t supportPartId, std::string& message, const Part& offered)
{
    // An unknown part kind gives item kind 0 here, so the checks below can run before the kind
    // itself is refused.
    const int32_t itemKind = itemKindForPart(offered.kind);
    if (!isWithin(offered.batteryCharge, 0.0f, 100.0f)
        || (!isOneOf(itemKind, batteryItems) && offered.batteryCharge != 100.0f)) {
        message = "Invalid battery charge.";
        return false;
    }
    if (!isValidMixture(offered.contents, partLiquidCapacity(offered))) {
        message = "Invalid container contents.";
        return false;
    }
    if (offered.loadedShells < 0 || offered.loadedShells > maxLoadedShells
        || (offered.loadedShells != 0 && offered.kind != kindValue(PartKind::PumpShotgun))) {
        message = "Invalid loaded ammunition.";
        return false;
    }
    if (!isValidFinish(offered.finish) || (!itemKindHasFinish(itemKind) && !finishEquals(offered.finish, Finish{}))) {
        message = "Invalid part bodywork.";
        return false;
    }
    if (isOneOf(itemKind, foodAndWaterItems)) {
        message = "Food and water can be dropped or consumed, not built into structures.";
        return false;
    }
    message.clear();
    // A stored size that is not above 0 on all three axes is replaced by the kind's default, so a
    // wooden pallet offered with size 0 is checked, and later stored, as 1.2 x 0.16 x 1.0 m.
    const Vec3 size = partSize(offered);
    if ((itemKind == kindValue(ItemKind::FlatMetalSheet) || itemKind == kindValue(ItemKind::CorrugatedMetalSheet))
        && !isValidSheetCrop(size.x, size.z, offered.finish)) {
        message = "Sheet crop exceeds its original stock bounds.";
        return false;
    }
    if (!isValidPlacementPose(offered, size)) {
        message = "Invalid part dimensions or placement.";
        return false;
    }
    // A negative kind is no material either; the validator would refuse it.
    if (offered.kind < 0 || offered.kind >= partKindCount || parts.size() >= maxParts || nextPartId < 1
        || nextPartId > maxRecordId) {
        message = "Part limit or invalid material.";
        return false;
    }
    if (offered.assemblyId >= 1 && assemblyById(offered.assemblyId) == nullptr) {
        message = "The target assembly is no longer present.";
        return false;
    }
    // Build 0 means no build. A part belongs to a build or to the Jeep, not both, and negative ids
    // are refused here because the lookup above skips them.
    if (offered.assemblyId < 0 || (offered.assemblyId >= 1 && offered.onJeep)
        || !placementFlagsAllowed(offered.kind, offered.flags)) {
        message = "Invalid assembly ownership or wheel fittings.";
        return false;
    }
    if (!isValidPartState(*this, offered, message)) {
        return false;
    }

    World trial = *this;
    Part part = offered;
    // The counter advances on the copy, so a refused placement uses up no id.
    part.id = trial.nextPartId++;
    part.size = size;
    // Any parent link in the offered record is dropped; it is set again below only when a support
    // is given.
    part.parentPartId = 0;
    part.attachPoint = {};
    part.yaw = reducedStoredAngle(part.yaw);
    part.pitch = reducedStoredAngle(part.pitch);
    part.roll = reducedStoredAngle(part.roll);
    if (part.kind == kindValue(PartKind::RadarScreen) && part.flags == 0u) {
        part.flags = 1u;  // channel 1
    }
    if (supportPartId <= 0) {
        // A part that already names a build or the Jeep keeps its offered frame and pose; a part
        // with neither gets a new build created at its position.
        if (!part.onJeep && part.assemblyId == 0) {
            int32_t buildId = 0;
            if (!createAssembly(trial, buildId, message, part.position)) {
                return false;
            }
            trial.reparentPart(part, false, buildId);
            part.attachPoint = {};  // no parent: no contact
        }
    } else {
        const Part* support = trial.findPart(supportPartId);
        if (support == nullptr) {
            message = "The attachment surface is no longer present.";
            return false;
        }
        // Both boxes are taken while the part is still in its offered frame, since reparentPart
        // changes that frame further down.
        const OrientedBox partBoxBefore = trial.partBox(part);
        const OrientedBox supportBox = trial.partBox(*support);
        if (!partBoxBefore.overlaps(supportBox, supportContactMargin)) {
            message = "Move the part into contact with the attachment surface.";
            return false;
        }
        const Vec3 contact = boxContactPoint(partBoxBefore, supportBox);
        // A support in no build and not on the Jeep must first get a build, so that the new part
        // has a frame to join; a result of 0 means that failed and message says why.
        if (support->assemblyId == 0 && !support->onJeep && trial.grabBuild(supportPartId, message) == 0) {
            return false;
        }
        // Looked up again because grabBuild works on the trial World, and the frame has to be read
        // after that change.
        support = trial.findPart(supportPartId);
        const bool frameOnJeep = support->onJeep;
        const int32_t frameAssembly = support->assemblyId;
        trial.reparentPart(part, frameOnJeep, frameAssembly);
        part.parentPartId = supportPartId;
        // The contact was found in world space before reparenting, so it is converted into the
        // support's frame for storage.
        part.attachPoint = trial.worldPointToAssembly(frameOnJeep, frameAssembly, contact);
        trial.unturnPartPose(part, supportPartId, part.onRotatingFace);
    }
    // Tested after reparenting, when the position is in the Jeep's frame, and per axis, so the
    // allowed region is a cube rather than a sphere.
    if (part.onJeep && std::max({std::fabs(part.position.x), std::fabs(part.position.y), std::fabs(part.position.z)})
                           > jeepMountReach) {
        message = "Vehicle attachments must remain within 20 m of the chassis.";
        return false;
    }
    trial.parts.push_back(part);
    notePartListChanged(trial);
    // Settling comes after the part is in the list, so the build is settled with it included.
    // Parts placed on a support skip this step.
    if (supportPartId <= 0 && !part.onJeep) {
        trial.settleAssembly(part.assemblyId);
    }
    *this = std::move(trial);
    message.clear();
    return true;
}

}  // namespace korvale
