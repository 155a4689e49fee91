// Picking a placed tool back up. The checks read the World only, in a fixed order:
// a tool or weapon part, within reach of the eye, nothing hanging on it or linked to
// it. The change runs on a copy of the World because the item may still find no room;
// only then does the copy replace the World.

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "sim/characters/aim.h"
#include "sim/characters/combat_state.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pickupReachSquared = 16.0f;  // 4 m from the eye to the part's origin

// The first empty held slot that may take the item, else the pack; false, both
// unchanged, when neither has room.
bool stowPickedUpTool(Hotbar& hotbar, InventoryGrid& pack, const ItemRecord& item)
{
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        if (hotbar[slot].kind == kindValue(ItemKind::Empty) && canHoldInHotbarSlot(static_cast<int32_t>(slot), item)) {
            hotbar[slot] = item;
            return true;
        }
    }
    return pack.addItems(item);
}

}  // namespace

bool World::pickUpPlacedTool(int32_t partId, std::string& message)
{
    message.clear();
    const Part* found = findPart(partId);
    if (found == nullptr || !isToolOrWeaponKind(itemKindForPart(found->kind))) {
        message = "That is not a placed tool.";
        return false;
    }
    const Part tool = *found;
    const Vec3 offset = partWorldPosition(tool) - characterHeadPoint(*this);
    // Written so that a position that is not finite is out of reach too.
    if (!(static_cast<float>(dot(offset, offset)) <= pickupReachSquared)) {
        message = "Move closer to pick up this tool.";
        return false;
    }
    if (std::any_of(parts.begin(), parts.end(), [partId](const Part& p) { return p.parentPartId == partId; })) {
        message = "Remove this tool's attached parts first.";
        return false;
    }
    if (std::any_of(storages.begin(), storages.end(),
                    [partId](const Storage& s) { return s.parentPartId == partId; })) {
        message = "Remove the attached storage first.";
        return false;
    }
    if (std::any_of(beacons.begin(), beacons.end(),
                    [partId](const RadioBeacon& r) { return r.supportPartId == partId; })) {
        message = "Remove the attached radio first.";
        return false;
    }
    if (std::any_of(mechanicalLinks.begin(), mechanicalLinks.end(), [partId](const MechanicalLink& link) {
            return link.fromPartId == partId || link.toPartId == partId;
        })) {
        message = "Disconnect the tool's control links first.";
        return false;
    }

    World trial = *this;
    if (!stowPickedUpTool(trial.hotbar, trial.pack, itemFromPart(tool))) {
        message = "Make room in your inventory or toolbar.";
        return false;
    }
    trial.releaseCargoOnPart(partId);
    std::erase_if(trial.parts, [partId](const Part& p) { return p.id == partId; });
    notePartListChanged(trial);
    // A fuel line or fill hose routed over the tool would be left pointing at nothing,
    // which no save or peer accepts.
    trial.pruneFuelHoses();
    // Radios count here: a build left holding only a radio keeps its record.
    const int32_t buildId = tool.assemblyId;
    const bool buildInUse =
        std::any_of(trial.parts.begin(), trial.parts.end(), [buildId](const Part& p) { return p.assemblyId == buildId; })
        || std::any_of(trial.storages.begin(), trial.storages.end(),
                       [buildId](const Storage& s) { return s.assemblyId == buildId; })
        || std::any_of(trial.beacons.begin(), trial.beacons.end(),
                       [buildId](const RadioBeacon& r) { return r.assemblyId == buildId; });
    if (buildId > 0 && !buildInUse) {
        eraseAssembly(trial, buildId);
    }
    *this = std::move(trial);
    return true;
}

}  // namespace korvale
