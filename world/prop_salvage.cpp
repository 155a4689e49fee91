// Check order of both prop actions: the prop in reach (not from a driver seat), the
// tool the prop kind needs, room for everything it yields, and last whether the World
// can still record the prop as removed; only then does anything change. A placed
// pallet: the part, on foot and in reach, a saw or axe, the part-removal checks, room
// for the planks; then it leaves the way any removed part does, its connections and an
// emptied build with it.

#include "world/prop_salvage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

// Turns loose props and placed pallets into items the player carries. takeProp yields the prop as
// one item and dismantleProp yields materials; both find it through findPropInReach, try the items
// with stowItem on copies of the pack and hotbar, and finish in commitSalvage, which swaps the
// copies in. A refusal at any step therefore leaves the carried items as they were and explains
// itself in message. dismantlePlacedPallet uses the same copies but then takes a part out of the
// build, so its checks all come before its first change.
const char* const noRoomForSalvageSentence = "Make room for all salvage before dismantling.";
const char* const noSawOrAxeSentence = "Carry a usable saw or axe to dismantle the pallet.";

constexpr double eyeHeight = 0.8;      // metres above the feet
constexpr float reachSquared = 16.0f;  // 4 m from the eye to the prop or pallet box
// Wider than the 4 m reach, which is measured to the nearest side of the box and not to the prop's
// centre.
constexpr float propSearchRadius = 6.0f;

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

const char* const fullHistorySentence = "This world cannot record any more salvage.";

// Sizes of 0 leave the item at its kind's default size, as used for barrels and shelving.
ItemRecord salvageItem(int32_t kind, int32_t count, float sizeX, float sizeY, float sizeZ, float condition)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = sizeX;
    item.sizeY = sizeY;
    item.sizeZ = sizeZ;
    item.condition = condition;
    return item;
}

// The prop's own extents turned into item measurements: length along its depth,
// width along its length, thickness along its height.
ItemRecord wholePropItem(int32_t kind, const WorldProp& prop)
{
    // A prop of size 1.2 by 0.15 by 1.0 (x, y, z) becomes an item measuring 1.0 by 1.2 by 0.15.
    // The prop's condition carries over.
    return salvageItem(kind, 1, static_cast<float>(prop.size.z), static_cast<float>(prop.size.x),
                       static_cast<float>(prop.size.y), prop.condition);
}

// Distance from the eye to the box along one axis, 0 while the eye is between the two faces: an
// offset of 3 m against a size of 2 m leaves a gap of 2 m.
float gapAlong(const Vec3& d, const Vec3& axis, double size)
{
    return static_cast<float>(std::max(0.0, std::fabs(dot(d, axis)) - size / 2.0));
}

// The eye lies within 4 m of the box (centre, unit axes, full extents along them);
// written so that anything not finite is out of reach.
bool eyeReachesBox(const Vec3& eye, const Vec3& centre, const Vec3& axisX, const Vec3& axisY, const Vec3& axisZ,
                   const Vec3& size)
{
    const Vec3 d = eye - centre;
    const float gx = gapAlong(d, axisX, size.x);
    const float gy = gapAlong(d, axisY, size.y);
    const float gz = gapAlong(d, axisZ, size.z);
    // Compares squares, so no root is needed: gaps of 2, 0 and 3 m give 13 and are in reach, gaps
    // of 3, 0 and 3 m give 18 and are not.
    return gx * gx + gy * gy + gz * gz <= reachSquared;
}

bool hasUsableItem(const ItemRecord& item, int32_t kind)
{
    // A tool worn down to condition 0 may still be carried but does not count.
    return item.kind == kind && item.count >= 1 && item.condition > 0.0f;
}

// A pallet's boards: four planks as long as 15/16 of its length, an eighth of its depth
// wide and a little under a fifth of its height thick.
ItemRecord palletPlanks(const Vec3& size)
{
    // A pallet of size 1.28 by 0.16 by 0.96 (x, y, z) gives planks 1.2 m long, 0.12 m wide and
    // 0.03125 m thick. They come out at condition 100 whatever state the pallet was in.
    return salvageItem(kindValue(ItemKind::WeatheredPlank), 4, static_cast<float>(size.x * 0.9375),
                       static_cast<float>(size.z * 0.125), static_cast<float>(size.y * 0.1953125), 100.0f);
}

// Writes the working copies back once the prop is recorded as removed; a lamp that
// hung from the prop no longer holds its build up.
bool commitSalvage(World& world, const WorldProp& prop, InventoryGrid& pack, const Hotbar& hotbar,
                   std::string& message)
{
    // The last step that can refuse, so it runs before the pack and hotbar are touched; swapping
    // them in first would hand out items for a prop that is still there.
    if (!world.markResourceRemoved(prop.id)) {
        message = fullHistorySentence;
        return false;
    }
    // Half the diagonal reaches every corner of the prop from its centre: 1.5 m for a size of 2 by
    // 1 by 2. The removal is already recorded when the lamps are checked.
    world.recheckLampSupportsNear(static_cast<float>(0.5 * length(prop.size)), prop.position);
    world.pack = std::move(pack);
    world.hotbar = hotbar;
    message.clear();
    return true;
}

}  // namespace

// Tries the pack, then a matching hotbar stack, then an empty hotbar slot. Callers pass copies, so
// whatever has been stowed can be dropped if a later item does not fit.
bool stowItem(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& item)
{
    if (pack.addItems(item)) {
        return true;
    }
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        ItemRecord& held = hotbar[slot];
        // The whole count has to fit in one slot and is never split. With a stack limit of 20,
        // four planks join a stack of 16 but not one of 17.
        if (held.kind != kindValue(ItemKind::Empty) && canHoldInHotbarSlot(static_cast<int32_t>(slot), item) &&
            itemRecordsEqual(held, item) && held.count <= limit - item.count) {
            held.count += item.count;
            return true;
        }
    }
    // A second pass, so that an empty slot early in the row does not win over a matching stack
    // further along.
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        if (hotbar[slot].kind == kindValue(ItemKind::Empty) && canHoldInHotbarSlot(static_cast<int32_t>(slot), item)) {
            hotbar[slot] = item;
            return true;
        }
    }
    return false;
}

// A tool counts anywhere in the hotbar or pack, not just in hand, and checking it does not wear
// it.
bool World::hasUsableTool(int32_t itemKind) const
{
    for (const ItemRecord& held : hotbar) {
        if (hasUsableItem(held, itemKind)) {
            return true;
        }
    }
    for (const InventoryEntry& entry : pack.entries) {
        if (hasUsableItem(entry.item, itemKind)) {
            return true;
        }
    }
    return false;
}

// Fills prop only on success. A missing id and a prop too far away end in the same message, so
// callers cannot tell them apart.
bool World::findPropInReach(uint64_t propId, WorldProp& prop, std::string& message) const
{
    if (inDriverSeat) {
        message = "Leave the vehicle before salvaging a prop.";
        return false;
    }
    const Vec3 eye{playerPosition.x, playerPosition.y + eyeHeight, playerPosition.z};
    for (const WorldProp& candidate : propsNear(propSearchRadius, playerPosition)) {
        if (candidate.id != propId) {
            continue;
        }
        // The prop's own turned axes are used, so reach follows a tilted or rotated box and not
        // its upright outline.
        if (eyeReachesBox(eye, candidate.position,
                          rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, unitX),
                          rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, unitY),
                          rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, unitZ), candidate.size)) {
            prop = candidate;
            message.clear();
            return true;
        }
    }
    message = "That prop is out of reach or has already been salvaged.";
    return false;
}

bool World::takeProp(uint64_t propId, std::string& message)
{
    WorldProp prop;
    if (!findPropInReach(propId, prop, message)) {
        return false;
    }
    ItemRecord item;
    // Of the kinds that can be taken whole, only the barrel needs a tool. Pallets, shack walls,
    // tables and crates keep the prop's measurements.
    switch (prop.kind) {
    case barrelPropKind:
        if (!hasUsableTool(kindValue(ItemKind::Wrench))) {
            message = "Carry a usable wrench to release the barrel.";
            return false;
        }
        item = salvageItem(kindValue(ItemKind::SteelBarrel), 1, 0.0f, 0.0f, 0.0f, prop.condition);
        break;
    case palletPropKind:
    // A shack wall comes away as an ordinary wooden pallet of the wall's size.
    case shackWallPropKind:
        item = wholePropItem(kindValue(ItemKind::WoodenPallet), prop);
        break;
    case shelvingPropKind:
        item = salvageItem(kindValue(ItemKind::MetalShelving), 1, 0.0f, 0.0f, 0.0f, prop.condition);
        break;
    case tablePropKind:
        item = wholePropItem(kindValue(ItemKind::SalvagedTable), prop);
        break;
    case cratePropKind:
        item = wholePropItem(kindValue(ItemKind::StorageCrate), prop);
        break;
    default:
        message = "Dismantle this prop for usable materials.";
        return false;
    }
    // Stowing is tried on copies, since the item may fit and the removal still be refused in
    // commitSalvage.
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    if (!stowItem(packCopy, hotbarCopy, item)) {
        message = std::string("Make room for the ") + itemKindInfo(item.kind).name + ".";
        return false;
    }
    return commitSalvage(*this, prop, packCopy, hotbarCopy, message);
}

bool World::dismantleProp(uint64_t propId, std::string& message)
{
    WorldProp prop;
    if (!findPropInReach(propId, prop, message)) {
        return false;
    }
    const Vec3& s = prop.size;
    std::vector<ItemRecord> yields;
    // The first switch only refuses, for a missing tool or an unsuitable kind; the second lists
    // the yields. A new kind needs a case in both: one let through here without a case below would
    // fall to the default and yield planks.
    switch (prop.kind) {
    case palletPropKind:
    case shackWallPropKind:
    case shackBracePropKind:
    case tablePropKind:
    case cratePropKind:
        if (!hasUsableTool(kindValue(ItemKind::HandSaw)) && !hasUsableTool(kindValue(ItemKind::ScrapAxe))) {
            message = noSawOrAxeSentence;
            return false;
        }
        break;
    // The register is turned away whatever tools are carried.
    case registerPropKind:
        message = "Search the register with E; its contents stay in its drawer.";
        return false;
    case barrelPropKind:
        if (!hasUsableTool(kindValue(ItemKind::Hammer))) {
            message = "Carry a usable hammer to dismantle the barrel.";
            return false;
        }
        break;
    case shelvingPropKind:
    case shackRoofPropKind:
        if (!hasUsableTool(kindValue(ItemKind::Wrench))) {
            message = "Carry a usable wrench to dismantle shelving.";
            return false;
        }
        break;
    default:
        // Props are of kinds 0..8 only.
        message = "That prop is out of reach or has already been salvaged.";
        return false;
    }
    switch (prop.kind) {
    case barrelPropKind:
        yields.push_back(salvageItem(kindValue(ItemKind::CorrugatedMetalSheet), 2, 0.625f, 0.5f, 0.03125f, 100.0f));
        break;
    case palletPropKind:
    case shackWallPropKind:
        yields.push_back(palletPlanks(s));
        break;
    case shelvingPropKind:
        yields.push_back(salvageItem(kindValue(ItemKind::CorrugatedMetalSheet), 2, 1.75f, 0.5f, 0.03125f, 100.0f));
        // The hardware inherits the shelving's condition, while the sheets are given 100.
        yields.push_back(salvageItem(kindValue(ItemKind::SmallChestHardware), 1, 0.0f, 0.0f, 0.0f, prop.condition));
        break;
    // One plank as long as the brace's longest side, whichever axis that is: a size of 0.1 by 2.4
    // by 0.1 gives 2.4 m.
    case shackBracePropKind:
        yields.push_back(salvageItem(kindValue(ItemKind::WeatheredPlank), 1,
                                     static_cast<float>(std::max({s.x, s.y, s.z})), 0.125f, 0.0625f, 100.0f));
        break;
    case shackRoofPropKind:
        // The same turn of axes as wholePropItem, but with condition 100 and not the prop's own.
        yields.push_back(salvageItem(kindValue(ItemKind::CorrugatedMetalSheet), 1, static_cast<float>(s.z),
                                     static_cast<float>(s.x), static_cast<float>(s.y), 100.0f));
        break;
    default:  // table, crate
        // Planks follow the length of the table or crate up to 4 m: 1.5 m stays 1.5 m, 5 m becomes
        // 4 m.
        yields.push_back(salvageItem(kindValue(ItemKind::WeatheredPlank), 4, static_cast<float>(std::min(4.0, s.x)),
                                     0.25f, 0.0625f, 100.0f));
        break;
    }
    // All yields share one pair of copies, so each has to fit beside those already stowed. If the
    // shelving's sheets fit but its hardware does not, the player receives neither.
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    for (const ItemRecord& item : yields) {
        if (!stowItem(packCopy, hotbarCopy, item)) {
            message = noRoomForSalvageSentence;
            return false;
        }
    }
    return commitSalvage(*this, prop, packCopy, hotbarCopy, message);
}

bool World::dismantlePlacedPallet(int32_t partId, std::string& message)
{
    const Part* found = findPart(partId);
    if (found == nullptr || found->kind != kindValue(PartKind::WoodenPallet)) {
        message = "That pallet no longer exists.";
        return false;
    }
    // A copy, because erasing from parts below would leave found pointing at the wrong place, and
    // the pallet's assemblyId is still needed afterwards.
    const Part pallet = *found;
    const Vec3 eye{playerPosition.x, playerPosition.y + eyeHeight, playerPosition.z};
    // Being seated anywhere refuses here, where the prop actions refuse only the driver seat.
    if (isPlayerSeated()
        || !eyeReachesBox(eye, partWorldPosition(pallet), partVectorToWorld(pallet, unitX),
                          partVectorToWorld(pallet, unitY), partVectorToWorld(pallet, unitZ), partSize(pallet))) {
        message = "Move closer on foot to dismantle the pallet.";
        return false;
    }
    if (!hasUsableTool(kindValue(ItemKind::HandSaw)) && !hasUsableTool(kindValue(ItemKind::ScrapAxe))) {
        message = noSawOrAxeSentence;
        return false;
    }
    // canRemovePart is handed message to explain its own refusal, so nothing is set here.
    if (!canRemovePart(partId, message)) {
        return false;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    if (!stowItem(packCopy, hotbarCopy, palletPlanks(partSize(pallet)))) {
        message = noRoomForSalvageSentence;
        return false;
    }

    // Nothing from here on can refuse, so the planks are handed over together with the removal.
    pack = std::move(packCopy);
    hotbar = hotbarCopy;
    // Goes first, while the pallet is still in the parts list.
    releaseCargoOnPart(partId);
    removePart(partId);
    removeConnectionsOfPart(partId);
    std::erase_if(parts, [partId](const Part& p) { return p.id == partId; });
    notePartListChanged(*this);
    pruneConnections();
    // Radios do not keep a pallet's build: only parts and storage regions count.
    const int32_t buildId = pallet.assemblyId;
    // Has to be worked out after the pallet is erased; before that, the pallet itself would count
    // and its build would always seem in use.
    const bool buildInUse =
        std::any_of(parts.begin(), parts.end(), [buildId](const Part& p) { return p.assemblyId == buildId; })
        || std::any_of(storages.begin(), storages.end(), [buildId](const Storage& s) { return s.assemblyId == buildId; });
    // Only positive build ids are erased. A build whose last part was this pallet goes, unless a
    // storage region still belongs to it.
    if (buildId > 0 && !buildInUse) {
        eraseAssembly(*this, buildId);
    }
    recheckAssemblySupport(buildId);
    message.clear();
    return true;
}

}  // namespace korvale
