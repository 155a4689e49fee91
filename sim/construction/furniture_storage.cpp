#include "sim/construction/furniture_storage.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/inventory_grid.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

// Furniture containers are sized for play, not measured: the planter, collector and
// register get fixed grids that need not fit their small boxes, while shelving and
// crates get the cells of a box 6 cm inside each face of the part.

namespace korvale {

namespace {

// Shelving and crates keep this much of the part around their container on each face.
constexpr double furnitureWallMetres = 0.06;

struct FixedContainer {
    Vec3 offset;       // centre in the part's axes
    Vec3 halfExtents;
    int32_t cells;
};

// The fixed containers of the planter, collector and register; false for other kinds.
bool fixedContainer(int32_t kind, FixedContainer& out)
{
    switch (kind) {
    case kindValue(PartKind::PottedTomatoPlant):  // the plant's water
        out = {Vec3{0.0, -0.1f, 0.0}, Vec3{0.25, 0.0625, 0.25}, 12};
        return true;
    case kindValue(PartKind::DewCollector):  // the bottle rack
        out = {Vec3{0.0, -0.2f, 0.0}, Vec3{0.1875, 0.125, 0.1875}, 12};
        return true;
    case kindValue(PartKind::CashRegister):  // the drawer
        out = {Vec3{0.0, -0.1f, 0.02f}, Vec3{0.25, 0.0625, 0.125}, 6};
        return true;
    default:
        return false;
    }
}

bool hasFurnitureContainer(int32_t kind)
{
    return kind == kindValue(PartKind::PottedTomatoPlant) || kind == kindValue(PartKind::DewCollector)
        || kind == kindValue(PartKind::CashRegister) || kind == kindValue(PartKind::MetalShelving)
        || kind == kindValue(PartKind::StorageCrate);
}

}  // namespace

Storage storageInsidePart(const Part& part, const Vec3& centre, const Vec3& halfExtents)
{
    Storage storage;
    storage.minCorner = centre - halfExtents;
    storage.maxCorner = centre + halfExtents;
    storage.onJeep = part.onJeep;
    storage.assemblyId = part.assemblyId;
    storage.yaw = part.yaw;
    storage.pitch = part.pitch;
    storage.roll = part.roll;
    storage.condition = part.condition;
    storage.parentPartId = part.id;
    return storage;
}

bool isFurniturePartKind(int32_t partKind)
{
    return (partKind >= kindValue(PartKind::PottedTomatoPlant) && partKind <= kindValue(PartKind::CashRegister))
        || (partKind >= kindValue(PartKind::CampCot) && partKind <= kindValue(PartKind::StorageCrate));
}

bool World::storagePartOf(const Storage& storage) const
{
    const Part* part = findPart(storage.parentPartId);
    return part != nullptr && part->kind == kindValue(PartKind::BusSkirtCompartment);
}

bool World::isBuiltInStorage(const Storage& storage) const
{
    // One lookup serves both the compartment test of storagePartOf and the furniture test.
    const Part* parent = findPart(storage.parentPartId);
    if (parent != nullptr
        && (parent->kind == kindValue(PartKind::BusSkirtCompartment) || hasFurnitureContainer(parent->kind))) {
        return true;
    }
    return std::any_of(searchedRegisters.begin(), searchedRegisters.end(),
                       [&storage](const auto& entry) { return entry.second == storage.id; });
}

const Storage* World::findStorageOfPart(int32_t partId) const
{
    for (const Storage& storage : storages) {
        if (storage.parentPartId == partId) {
            return &storage;
        }
    }
    return nullptr;
}

Storage* World::findStorageOfPart(int32_t partId)
{
    return const_cast<Storage*>(std::as_const(*this).findStorageOfPart(partId));
}

int32_t World::ensureFurnitureStorage(int32_t partId)
{
    const Part* part = findPart(partId);
    if (part == nullptr || !hasFurnitureContainer(part->kind)) {
        return 0;
    }
    if (const Storage* existing = findStorageOfPart(partId)) {
        return existing->id;
    }
    if (storages.size() >= maxStorages || nextStorageId < 1 || nextStorageId > maxRecordId) {
        return 0;
    }

    FixedContainer fixed;
    Vec3 offset;
    Vec3 half;
    if (fixedContainer(part->kind, fixed)) {
        offset = fixed.offset;
        half = fixed.halfExtents;
    } else {
        // A part thinner than both walls gets a flat region rather than one whose
        // corners cross over.
        const Vec3 size = partSize(*part);
        half = Vec3{std::max(0.0, size.x * 0.5 - furnitureWallMetres), std::max(0.0, size.y * 0.5 - furnitureWallMetres),
                    std::max(0.0, size.z * 0.5 - furnitureWallMetres)};
    }
    const Vec3 centre = part->position + rotateYawPitchRoll(part->yaw, part->pitch, part->roll, offset);

    Storage storage = storageInsidePart(*part, centre, half);
    storage.id = nextStorageId;
    storage.pivotsWithParent = part->onRotatingFace;
    const int32_t cells = fixedContainer(part->kind, fixed)
        ? fixed.cells
        : std::max(1, storageRegionCells(storage.minCorner, storage.maxCorner));
    storage.contents = gridShapeForCells(cells);

    ++nextStorageId;
    storages.push_back(std::move(storage));
    return storages.back().id;
}

void World::removeBuiltInStorages(int32_t partId)
{
    // No part has an id below 1; free-standing chests (and the searched registers'
    // containers) carry parent 0 and must not go with a bad id.
    if (partId < 1) {
        return;
    }
    std::erase_if(storages, [this, partId](const Storage& storage) {
        return storage.parentPartId == partId && isBuiltInStorage(storage);
    });
    gardens.erase(partId);
}

bool World::checkFurnitureRecovery(int32_t partId, std::string& message) const
{
    message.clear();
    const Part* part = findPart(partId);
    if (part == nullptr || !isFurniturePartKind(part->kind)) {
        return true;
    }
    for (const Storage& storage : storages) {
        if (storage.parentPartId == partId && !storage.contents.entries.empty()) {
            message = "Empty the compartment before recovering this item.";
            return false;
        }
    }
    if (part->kind == kindValue(PartKind::PottedTomatoPlant)) {
        const auto garden = gardens.find(partId);
        if (garden != gardens.end() && (garden->second.growth > 0.0f || garden->second.water > 0.0f)) {
            message = "Use the connection tool to move the planted container and preserve its growth.";
            return false;
        }
    }
    return true;
}

}  // namespace korvale
