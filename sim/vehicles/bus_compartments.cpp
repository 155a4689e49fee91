#include <cmath>
#include <algorithm>

#include "sim/construction/furniture_storage.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/storage.h"
#include "world/world.h"

// A bus skirt compartment is a box open on its own +x face, closed by a compartment door
// hinged along its upper edge. Its contents live in an ordinary storage whose parent is
// the compartment.

namespace korvale {

namespace {

// The storage region fills this share of the compartment along each of its axes, inside
// its walls: 0.375 x 0.5 x 1.2 m at the default 0.5 x 0.58 x 1.3 m.
constexpr Vec3 compartmentRegionShare{0.75, 0.862069, 0.9230769};

bool isCompartment(const Part& part)
{
    return part.kind == kindValue(PartKind::BusSkirtCompartment);
}

}  // namespace

bool World::isCompartmentOpen(int32_t partId) const
{
    const Part* compartment = findPart(partId);
    if (compartment == nullptr || !isCompartment(*compartment)) {
        return false;
    }
    const Vec3 size = partSize(*compartment);
    const Vec3 centre = partWorldPosition(*compartment);
    const Vec3 axisX = partVectorToWorld(*compartment, {1.0, 0.0, 0.0});
    const Vec3 axisY = partVectorToWorld(*compartment, {0.0, 1.0, 0.0});
    const Vec3 axisZ = partVectorToWorld(*compartment, {0.0, 0.0, 1.0});
    // Just outside the middle of the open face.
    const Vec3 face = centre + axisX * (0.55 * size.x);
    for (const Part& door : parts) {
        if (door.kind != kindValue(PartKind::BusCompartmentDoor) || door.onJeep != compartment->onJeep
            || door.assemblyId != compartment->assemblyId) {
            continue;
        }
        const Vec3 d = partWorldPosition(door) - face;
        const Vec3 doorSize = partSize(door);
        const bool covers = std::fabs(dot(axisX, d)) < std::max(2.0 * doorSize.x, 0.08)
                         && std::fabs(dot(axisY, d)) < 0.2 * doorSize.y
                         && std::fabs(dot(axisZ, d)) < 0.2 * doorSize.z;
        // A door swung up about its upper edge no longer faces the opening.
        if (covers && std::fabs(dot(partVectorToWorld(door, {1.0, 0.0, 0.0}), axisX)) > 0.9) {
            return false;
        }
    }
    return true;
}

bool World::ensureCompartmentStorage(int32_t partId)
{
    if (findStorageOfPart(partId) != nullptr) {
        return true;
    }
    if (storages.size() >= maxStorages || nextStorageId < 1 || nextStorageId > maxRecordId) {
        return false;
    }
    const Part* compartment = findPart(partId);
    if (compartment == nullptr || !isCompartment(*compartment)) {
        return false;
    }
    const Vec3 size = partSize(*compartment);
    const Vec3 half{size.x * compartmentRegionShare.x * 0.5, size.y * compartmentRegionShare.y * 0.5,
                    size.z * compartmentRegionShare.z * 0.5};
    Storage storage = storageInsidePart(*compartment, compartment->position, half);
    storage.id = nextStorageId;
    storage.pivotsWithParent = true;
    const int32_t cells = storageRegionCells(storage.minCorner, storage.maxCorner);
    if (cells <= 0) {
        return false;
    }
    storage.contents = gridShapeForCells(cells);
    for (const Storage& existing : storages) {
        if (existing.onJeep == storage.onJeep && existing.assemblyId == storage.assemblyId
            && storagesOverlap(existing, storage)) {
            return false;
        }
    }
    storages.push_back(std::move(storage));
    ++nextStorageId;
    return true;
}

}  // namespace korvale
