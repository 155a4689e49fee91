#include "save/legacy_items.h"

#include <algorithm>
#include <cstdint>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/world.h"

// Revision-1 recovery offers identical full stacks one after another. A grid that
// refused one stays unchanged, so it refuses every later one of the same loop: those
// grids are skipped rather than asked again, which keeps a large recovery from growing
// with the square of the containers it fills. The result is the same as asking each.

namespace korvale {

namespace {

constexpr uint64_t maxLegacyCollectedMask = 65536;
constexpr float legacySecondsPerDay = 2880.0f;
constexpr uint32_t legacyJeepComponents = 1023;  // slots 0..9; the radar screen came later
constexpr int32_t recoveryRowLength = 8;
constexpr double recoveryContainerSide = 1.5;    // metres

template <class Visit>
void forEachItemRecord(World& world, Visit&& visit)
{
    for (InventoryEntry& entry : world.pack.entries) {
        visit(entry.item);
    }
    for (ItemRecord& held : world.hotbar) {
        visit(held);
    }
    for (Storage& storage : world.storages) {
        for (InventoryEntry& entry : storage.contents.entries) {
            visit(entry.item);
        }
    }
    for (LooseItem& loose : world.looseItems) {
        visit(loose.item);
    }
}

ItemRecord legacyStack(int32_t kind, int32_t count)
{
    ItemRecord stack;
    stack.kind = kind;
    stack.count = count;
    if (kind == kindValue(ItemKind::WeatheredPlank)) {
        stack.sizeX = 1.6f;
        stack.sizeY = 0.32f;
        stack.sizeZ = 0.1f;
    } else {
        stack.sizeX = 1.5f;
        stack.sizeY = 1.1f;
        stack.sizeZ = 0.036f;
    }
    return stack;
}

// Grids that have refused the full stack of the running loop: the pack, then the
// containers before firstOpenContainer.
struct RefusedGrids {
    bool pack = false;
    std::size_t firstOpenContainer = 0;
};

// The next ground container in rows of eight, 2 m apart from (-14, 0, 14); false when
// the World cannot take another.
bool addRecoveryContainer(World& world)
{
    if (world.storages.size() >= maxStorages) {
        return false;
    }
    const int32_t c = static_cast<int32_t>(world.storages.size());
    const float x = static_cast<float>((c % recoveryRowLength) * 2 - 14);
    const float z = static_cast<float>((c / recoveryRowLength) * 2 + 14);
    const Vec3 low{x, 0.0, z};
    const Vec3 high{low.x + recoveryContainerSide, recoveryContainerSide, low.z + recoveryContainerSide};
    std::string ignored;
    return world.addStorage(false, ignored, 0, 0.0f, 0.0f, 0.0f, low, high);
}

bool storeRecoveredStack(World& world, const ItemRecord& stack, bool full, RefusedGrids& refused)
{
    if (!(full && refused.pack)) {
        if (world.pack.addItems(stack)) {
            return true;
        }
        refused.pack = refused.pack || full;
    }
    for (std::size_t i = full ? refused.firstOpenContainer : 0; i < world.storages.size(); ++i) {
        if (world.storages[i].contents.addItems(stack)) {
            return true;
        }
        if (full) {
            refused.firstOpenContainer = i + 1;
        }
    }
    return addRecoveryContainer(world) && world.storages.back().contents.addItems(stack);
}

bool recoverStacks(World& world, int32_t kind, int32_t count)
{
    const int32_t limit = itemKindInfo(kind).stackLimit;
    RefusedGrids refused;
    for (int32_t remaining = count; remaining > 0;) {
        const int32_t n = std::min(limit, remaining);
        if (!storeRecoveredStack(world, legacyStack(kind, n), n == limit, refused)) {
            return false;
        }
        remaining -= n;
    }
    return true;
}

}  // namespace

bool recoverLegacyInventory(World& world, std::string& failure)
{
    // Negative counts read as huge unsigned ones and are refused with them.
    if (static_cast<uint32_t>(world.legacyPlankCount) > static_cast<uint32_t>(maxLegacyCount)
        || static_cast<uint32_t>(world.legacySheetCount) > static_cast<uint32_t>(maxLegacyCount)
        || world.collectedMask >= maxLegacyCollectedMask) {
        failure = "Legacy inventory or salvage identifiers are invalid.";
        return false;
    }
    world.jeepComponentMask = legacyJeepComponents;
    world.dayCount = world.elapsedSeconds / legacySecondsPerDay;
    if (!recoverStacks(world, kindValue(ItemKind::WeatheredPlank), world.legacyPlankCount)
        || !recoverStacks(world, kindValue(ItemKind::CorrugatedMetalSheet), world.legacySheetCount)) {
        failure = "Legacy inventory exceeds supported recovery storage; the original save has been preserved.";
        return false;
    }
    world.legacyPlankCount = 0;
    world.legacySheetCount = 0;
    return true;
}

void migrateChairItems(World& world)
{
    bool partsChanged = false;
    for (Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::PassengerSeat)
            && upgradeLegacyChairItem(itemFromPart(part)).kind == kindValue(ItemKind::DiningChair)) {
            part.kind = kindValue(PartKind::DiningChair);
            partsChanged = true;
        }
    }
    if (partsChanged) {
        notePartListChanged(world);
    }
    forEachItemRecord(world, [](ItemRecord& item) { item = upgradeLegacyChairItem(item); });
}

void migrateSheetMeasurements(World& world)
{
    forEachItemRecord(world, [](ItemRecord& item) {
        if (item.kind == kindValue(ItemKind::CorrugatedMetalSheet) && item.count > 0 && item.sizeX == 0.0f &&
            item.sizeY == 0.0f && item.sizeZ == 0.0f) {
            item.sizeX = 1.0f;
            item.sizeY = 1.0f;
            item.sizeZ = 0.125f;
        }
    });
}

bool migrateLegacyItems(World& world, std::string& failure)
{
    if (world.saveRevision == 1 && !recoverLegacyInventory(world, failure)) {
        return false;
    }
    if (world.saveRevision == 13) {
        migrateChairItems(world);
    }
    if (world.saveRevision <= 16) {
        migrateSheetMeasurements(world);
    }
    return true;
}

}  // namespace korvale
