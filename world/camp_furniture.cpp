// The furniture is placed once, remembered by a marker in the resource history so that
// a player who carries it away does not get it back. A claimedBed of 0 means no claim
// here. Crate labels follow what a region holds, so a player can find the stock after
// the stocked regions are lined up in one row beside the camp.

#include "world/camp_furniture.h"

#include <array>
#include <cmath>
#include <string>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

// Sets out a cot, two crates and a table from a fixed table of offsets, then names the storage
// regions and lines up the stocked ones west of the camp at x - 9. installCampFurniture adds the
// parts and ties the respawn point to the cot, arrangeCampCrates names and moves regions together
// with whatever carries them, and fixCampCrates brings a region back to a crate that stands in the
// row without it. They work on the World's shared part and storage lists and do nothing when the
// camp is off.
struct Furniture {
    int32_t itemKind = 0;
    Vec3 offset;  // metres from the camp position
    Vec3 size;    // full extents; 0 = the kind's default
};

// Row 0 must stay the cot: installCampFurniture gives index 0 the bed flag and calls
// ensureFurnitureStorage for the later rows.
const std::array<Furniture, 4>& campFurniture()
{
    // Single-precision constants widened, as the camp was first laid out.
    static const std::array<Furniture, 4> table{{
        {82, {0.0, 0.25, 0.0}, {}},  // canvas camp cot
        {85, {-2.6f, 0.38f, -1.7f}, {1.1f, 0.72f, 0.85f}},  // wooden storage crate
        {85, {-2.4f, 0.32f, 0.3f}, {0.85f, 0.58f, 0.74f}},  // wooden storage crate
        {83, {2.45f, 0.4625f, 1.905f}, {2.15f, 0.9625f, 0.9f}},  // salvaged table
    }};
    return table;
}

constexpr uint32_t bedFlag = 1;

bool holdsKind(const Storage& storage, int32_t kind)
{
    for (const InventoryEntry& entry : storage.contents.entries) {
        if (entry.item.kind == kind) {
            return true;
        }
    }
    return false;
}

// The order of the tests decides for mixed contents: a region holding kinds 76 and 30 is named for
// weapons, not clothing.
const char* stockedLabel(const Storage& storage)
{
    if (holdsKind(storage, 87)) {
        return "Cooling, batteries & gauges";
    }
    if (holdsKind(storage, 76)) {
        return "Weapons & ammunition";
    }
    if (holdsKind(storage, 30)) {
        return "Clothing & protection";
    }
    if (holdsKind(storage, 62)) {
        return "Bodywork & bus spares";
    }
    return "Camp supplies";
}

// Absolute tolerance of 1 mm, applied by nearPoint to each axis.
bool near(double a, double b)
{
    return std::fabs(a - b) <= 0.001;
}

bool nearPoint(const Vec3& a, const Vec3& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

bool unrotated(float yaw, float pitch, float roll)
{
    return yaw == 0.0f && pitch == 0.0f && roll == 0.0f;
}

}  // namespace

void World::installCampFurniture()
{
    if (!campEnabled) {
        return;
    }
    const int32_t cotKind = partKindForItem(kindValue(ItemKind::CampCot));
    if (isResourceRemoved(campFurnitureResourceId)) {
        // With the marker set no furniture is placed. What remains is a bed that is set but has no
        // claim: it goes to the first cot carrying the bed flag, or is cleared when there is none.
        if (!bedSet || claimedBed != 0) {
            return;
        }
        for (const Part& part : parts) {
            if (part.kind == cotKind && (part.flags & bedFlag) != 0) {
                claimedBed = part.id;
                bedPosition = partWorldPosition(part);
                return;
            }
        }
        bedSet = false;
        return;
    }
    // Leaving here does not set the marker, so a later call can still place the furniture.
    if (parts.size() > maxParts - 4 || storages.size() > maxStorages - 2
        || removedResources.size() > maxRemovedResources - 1 || nextPartId > maxRecordId - 9
        || nextStorageId > maxRecordId - 9) {
        return;
    }
    const bool claimCot = claimedBed == 0 && bedSet;
    int32_t cotId = 0;
    for (std::size_t i = 0; i < campFurniture().size(); ++i) {
        const Furniture& f = campFurniture()[i];
        Part part;
        part.id = nextPartId++;
        part.kind = partKindForItem(f.itemKind);
        part.position = campPosition + f.offset;
        part.size = f.size;
        if (i == 0) {
            part.flags = bedFlag;
            cotId = part.id;
        }
        // The part must be in the list before ensureFurnitureStorage, which is given only its id.
        parts.push_back(part);
        notePartListChanged(*this);
        if (i > 0) {
            ensureFurnitureStorage(part.id);
        }
    }
    markResourceRemoved(campFurnitureResourceId);
    if (claimCot) {
        claimedBed = cotId;
        // The respawn point is 0.412 m above the camp position, 0.162 m above the cot's centre at
        // 0.25.
        bedPosition = {campPosition.x, campPosition.y + campCotRespawnHeight, campPosition.z};
    }
}

void World::arrangeCampCrates()
{
    if (!campEnabled || contentRevision <= 6) {
        return;
    }
    const int32_t tableKind = partKindForItem(kindValue(ItemKind::SalvagedTable));
    bool firstEmptyNamed = false;
    int32_t stocked = 0;
    for (Storage& storage : storages) {
        if (storage.contents.entries.empty()) {
            const Part* parent = storage.parentPartId != 0 ? findPart(storage.parentPartId) : nullptr;
            if (parent != nullptr && parent->kind == tableKind) {
                storage.name = "Assembly table storage";
            } else {
                // The first empty region that is not under a salvaged table becomes A and all
                // later ones B. Table regions do not use up the A.
                storage.name = firstEmptyNamed ? "Workshop stock B" : "Workshop stock A";
                firstEmptyNamed = true;
            }
            continue;
        }
        storage.name = stockedLabel(storage);
        if (storage.onJeep) {
            continue;  // rides with the jeep; its row place stays free
        }
        const double rowX = campPosition.x - 9.0;
        // Row places are 4 m apart in list order, at z -7, -3, 1 and so on from the camp.
        const double rowZ = campPosition.z - 7.0 + 4.0 * stocked;
        const double height = storage.maxCorner.y - storage.minCorner.y;
        // The region's underside ends 0.18 m above the ground. One 0.88 m high has its centre at
        // 0.44 + 0.18 = 0.62 m, the height fixCampCrates expects of a crate.
        const Vec3 target{rowX, static_cast<double>(groundHeight(rowX, rowZ)) + height / 2.0 + 0.18, rowZ};
        // Measured from the region's world centre, so a region already in its place gets a shift
        // of about zero.
        const Vec3 shift = target - storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5);
        if (storage.assemblyId != 0) {
            if (Assembly* assembly = findAssembly(storage.assemblyId)) {
                // Corners of a region on an assembly are in the build's frame, so only the
                // assembly moves. Shifting the corners as well would move the region twice.
                assembly->position = assembly->position + shift;
            }
        } else {
            storage.minCorner = storage.minCorner + shift;
            storage.maxCorner = storage.maxCorner + shift;
            if (Part* parent = storage.parentPartId != 0 ? findPart(storage.parentPartId) : nullptr) {
                // Without an assembly the region and its parent part are placed separately and
                // need the same shift to stay together.
                parent->position = parent->position + shift;
            }
        }
        ++stocked;
    }
}

// Looks for one exact case: a plain 2 by 1 by 1 m crate at the second row place, z - 7 + 4 = z -
// 3, while its region is still centred at the camp's +6, +0.5, +5. Regions that differ in any
// tested point are left alone.
void World::fixCampCrates()
{
    if (!campEnabled || contentRevision <= 6) {
        return;
    }
    const int32_t crateKind = partKindForItem(kindValue(ItemKind::StorageCrate));
    const double d = campPosition.x - 9.0;
    const double e = campPosition.z - 3.0;
    const double f = groundHeight(d, e);
    const Vec3 oldCentre{campPosition.x + 6.0, campPosition.y + 0.5, campPosition.z + 5.0};
    const Vec3 crateAt{d, f + 0.62, e};
    for (Storage& storage : storages) {
        if (storage.onJeep || storage.assemblyId != 0 || !unrotated(storage.yaw, storage.pitch, storage.roll)
            || !storage.pivotsWithParent || storage.parentPartId == 0) {
            continue;
        }
        const Part* crate = findPart(storage.parentPartId);
        if (crate == nullptr || crate->kind != crateKind || crate->parentPartId != 0 || crate->onJeep
            || crate->assemblyId != 0 || !unrotated(crate->yaw, crate->pitch, crate->roll) || !crate->onRotatingFace
            || !nearPoint(partSize(*crate), Vec3{2.0, 1.0, 1.0})) {
            continue;
        }
        const Vec3 centre = (storage.minCorner + storage.maxCorner) * 0.5;
        // The expected region is the crate less 0.06 m on each side: 2.0 - 0.12 = 1.88 and 1.0 -
        // 0.12 = 0.88.
        if (!nearPoint(storage.maxCorner - storage.minCorner, Vec3{1.88, 0.88, 0.88}) || !nearPoint(centre, oldCentre)
            || !nearPoint(crate->position, crateAt)) {
            continue;
        }
        // Only the region moves, onto the crate's centre. It then no longer matches oldCentre, so
        // a second run changes nothing and migratedOnLoad is set only when a region was moved.
        const Vec3 shift = crate->position - centre;
        storage.minCorner = storage.minCorner + shift;
        storage.maxCorner = storage.maxCorner + shift;
        migratedOnLoad = true;
    }
}

}  // namespace korvale
