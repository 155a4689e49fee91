// Check order of both prop actions: the prop in reach (not from a driver seat), the
// tool the prop kind needs, room for everything it yields, and last whether the World
// can still record the prop as removed; only then does anything change.

#include "world/prop_salvage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t plankItem = 1;
constexpr int32_t sheetItem = 2;
constexpr int32_t chestHardwareItem = 3;
constexpr int32_t wrenchItem = 4;
constexpr int32_t hammerItem = 5;
constexpr int32_t scrapAxeItem = 13;
constexpr int32_t handSawItem = 17;
constexpr int32_t steelBarrelItem = 50;
constexpr int32_t woodenPalletItem = 81;
constexpr int32_t salvagedTableItem = 83;
constexpr int32_t metalShelvingItem = 84;
constexpr int32_t storageCrateItem = 85;

constexpr double eyeHeight = 0.8;      // metres above the feet
constexpr float reachSquared = 16.0f;  // 4 m from the eye to the prop's box
constexpr float propSearchRadius = 6.0f;

const char* const fullHistorySentence = "This world cannot record any more salvage.";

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
    return salvageItem(kind, 1, static_cast<float>(prop.size.z), static_cast<float>(prop.size.x),
                       static_cast<float>(prop.size.y), prop.condition);
}

float gapAlong(const Vec3& d, const Vec3& axis, double size)
{
    return static_cast<float>(std::max(0.0, std::fabs(dot(d, axis)) - size / 2.0));
}

bool hasUsableItem(const ItemRecord& item, int32_t kind)
{
    return item.kind == kind && item.count >= 1 && item.condition > 0.0f;
}

// Writes the working copies back once the prop is recorded as removed; a lamp that
// hung from the prop no longer holds its build up.
bool commitSalvage(World& world, const WorldProp& prop, InventoryGrid& pack, const Hotbar& hotbar,
                   std::string& message)
{
    if (!world.markResourceRemoved(prop.id)) {
        message = fullHistorySentence;
        return false;
    }
    world.recheckLampSupportsNear(static_cast<float>(0.5 * length(prop.size)), prop.position);
    world.pack = std::move(pack);
    world.hotbar = hotbar;
    message.clear();
    return true;
}

}  // namespace

bool stowItem(InventoryGrid& pack, Hotbar& hotbar, const ItemRecord& item)
{
    if (pack.addItems(item)) {
        return true;
    }
    const int32_t limit = itemKindInfo(item.kind).stackLimit;
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        ItemRecord& held = hotbar[slot];
        if (held.kind != 0 && canHoldInHotbarSlot(static_cast<int32_t>(slot), item) && itemRecordsEqual(held, item) &&
            held.count <= limit - item.count) {
            held.count += item.count;
            return true;
        }
    }
    for (std::size_t slot = 0; slot < hotbarSlotCount; ++slot) {
        if (hotbar[slot].kind == 0 && canHoldInHotbarSlot(static_cast<int32_t>(slot), item)) {
            hotbar[slot] = item;
            return true;
        }
    }
    return false;
}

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
        const Vec3 d = eye - candidate.position;
        const float gx = gapAlong(d, rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, {1.0, 0.0, 0.0}),
                                  candidate.size.x);
        const float gy = gapAlong(d, rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, {0.0, 1.0, 0.0}),
                                  candidate.size.y);
        const float gz = gapAlong(d, rotateYawPitchRoll(candidate.yaw, candidate.pitch, candidate.roll, {0.0, 0.0, 1.0}),
                                  candidate.size.z);
        if (gx * gx + gy * gy + gz * gz <= reachSquared) {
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
    switch (prop.kind) {
    case barrelPropKind:
        if (!hasUsableTool(wrenchItem)) {
            message = "Carry a usable wrench to release the barrel.";
            return false;
        }
        item = salvageItem(steelBarrelItem, 1, 0.0f, 0.0f, 0.0f, prop.condition);
        break;
    case palletPropKind:
    case shackWallPropKind:
        item = wholePropItem(woodenPalletItem, prop);
        break;
    case shelvingPropKind:
        item = salvageItem(metalShelvingItem, 1, 0.0f, 0.0f, 0.0f, prop.condition);
        break;
    case tablePropKind:
        item = wholePropItem(salvagedTableItem, prop);
        break;
    case cratePropKind:
        item = wholePropItem(storageCrateItem, prop);
        break;
    default:
        message = "Dismantle this prop for usable materials.";
        return false;
    }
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
    switch (prop.kind) {
    case palletPropKind:
    case shackWallPropKind:
    case shackBracePropKind:
    case tablePropKind:
    case cratePropKind:
        if (!hasUsableTool(handSawItem) && !hasUsableTool(scrapAxeItem)) {
            message = "Carry a usable saw or axe to dismantle the pallet.";
            return false;
        }
        break;
    case registerPropKind:
        message = "Search the register with E; its contents stay in its drawer.";
        return false;
    case barrelPropKind:
        if (!hasUsableTool(hammerItem)) {
            message = "Carry a usable hammer to dismantle the barrel.";
            return false;
        }
        break;
    case shelvingPropKind:
    case shackRoofPropKind:
        if (!hasUsableTool(wrenchItem)) {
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
        yields.push_back(salvageItem(sheetItem, 2, 0.625f, 0.5f, 0.03125f, 100.0f));
        break;
    case palletPropKind:
    case shackWallPropKind:
        yields.push_back(salvageItem(plankItem, 4, static_cast<float>(s.x * 0.9375), static_cast<float>(s.z * 0.125),
                                     static_cast<float>(s.y * 0.1953125), 100.0f));
        break;
    case shelvingPropKind:
        yields.push_back(salvageItem(sheetItem, 2, 1.75f, 0.5f, 0.03125f, 100.0f));
        yields.push_back(salvageItem(chestHardwareItem, 1, 0.0f, 0.0f, 0.0f, prop.condition));
        break;
    case shackBracePropKind:
        yields.push_back(
            salvageItem(plankItem, 1, static_cast<float>(std::max({s.x, s.y, s.z})), 0.125f, 0.0625f, 100.0f));
        break;
    case shackRoofPropKind:
        yields.push_back(salvageItem(sheetItem, 1, static_cast<float>(s.z), static_cast<float>(s.x),
                                     static_cast<float>(s.y), 100.0f));
        break;
    default:  // table, crate
        yields.push_back(salvageItem(plankItem, 4, static_cast<float>(std::min(4.0, s.x)), 0.25f, 0.0625f, 100.0f));
        break;
    }
    InventoryGrid packCopy = pack;
    Hotbar hotbarCopy = hotbar;
    for (const ItemRecord& item : yields) {
        if (!stowItem(packCopy, hotbarCopy, item)) {
            message = "Make room for all salvage before dismantling.";
            return false;
        }
    }
    return commitSalvage(*this, prop, packCopy, hotbarCopy, message);
}

}  // namespace korvale
