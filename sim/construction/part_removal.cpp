/*
 * Decides whether a part may be taken out, moves its dependants onto other supports, and deletes
 * its record. World::canRemovePart only reads, and World::removePart repeats none of its tests, so
 * the check has to come first. World::removePart rewires what depends on the part but leaves its
 * record in the list; eraseRecoveredPart runs it between the storage, cargo and connection
 * clean-up and then drops the record. Dependants are found by following parent ids upwards, so all
 * pose changes are made before any of those ids are rewritten.
 */
#include "sim/construction/part_removal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/construction/carried_items.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/construction/reframing.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

// World directions of these three axes are enough to rebuild yaw, pitch and roll for a radio that
// loses its support.
constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

// Whether something hanging from parentId (with its own pivot flag) reaches the bearing
// through a link on the bearing's rotating face. The walk is bounded by the part count
// so that a damaged parent chain cannot loop.
bool turnsWithBearing(const World& world, int32_t bearingId, int32_t parentId, bool pivot)
{
    // The flag belongs to the link just below currentId, so on reaching the bearing it describes
    // the link attached to the bearing itself. With part 9 on part 7 on bearing 5, the answer for
    // 9 is part 7's flag, not its own. An id of 0 or less ends the chain.
    int32_t currentId = parentId;
    bool flag = pivot;
    for (std::size_t steps = 0; steps <= world.parts.size() && currentId > 0; ++steps) {
        if (currentId == bearingId) {
            return flag;
        }
        const Part* current = world.findPart(currentId);
        if (current == nullptr) {
            return false;
        }
        flag = current->onRotatingFace;
        currentId = current->parentPartId;
    }
    return false;
}

}  // namespace

// Only the build record goes; parts that still carry this id are not touched, and an unknown id
// changes nothing.
void eraseAssembly(World& world, int32_t assemblyId)
{
    std::erase_if(world.assemblies, [assemblyId](const Assembly& assembly) { return assembly.id == assemblyId; });
}

// The first failing test sets the message, so a caller sees one reason at a time. On success the
// message stays empty.
bool World::canRemovePart(int32_t partId, std::string& message) const
{
    message.clear();
    const Part* part = findPart(partId);
    if (part == nullptr) {
        message = "That part no longer exists.";
        return false;
    }
    // Vehicle 0 stands for the built-in jeep. A part on neither a build nor the jeep has no
    // occupants to wait for.
    const bool occupied = part->assemblyId > 0 ? isVehicleOccupied(part->assemblyId)
                                               : part->onJeep && isVehicleOccupied(0);
    if (occupied) {
        message = "Everyone must leave this vehicle before removing parts.";
        return false;
    }
    const bool hitchHardware = std::any_of(assemblies.begin(), assemblies.end(), [partId](const Assembly& build) {
        return build.hitched && (build.couplerPartId == partId || build.hitchBallPartId == partId);
    });
    if (hitchHardware) {
        message = "Unhitch this connection before removing its hardware.";
        return false;
    }
    if (!checkFurnitureRecovery(partId, message)) {
        return false;
    }
    // Only built-in compartments block removal when filled. Other storages hanging from the part
    // may keep their contents, because removePart passes them on to the part's parent.
    const bool filledCompartment = std::any_of(storages.begin(), storages.end(), [this, partId](const Storage& s) {
        return s.parentPartId == partId && isBuiltInStorage(s) && !s.contents.entries.empty();
    });
    if (filledCompartment) {
        message = "Empty the compartment first.";
        return false;
    }
    return true;
}

// Despite its name, the copy called bearing holds the record of whatever kind of part is leaving.
// Its parent id and face flag are what the dependants inherit at the end.
void World::removePart(int32_t partId)
{
    const Part* found = findPart(partId);
    if (found == nullptr) {
        return;
    }
    const Part bearing = *found;

    // Radios standing on the part stay where they are in the world, on no support.
    for (RadioBeacon& radio : beacons) {
        if (radio.supportPartId != partId) {
            continue;
        }
        // The world pose is worked out while the radio still names its frame. Clearing the support
        // here also keeps this radio out of the bearing step below, which would otherwise turn it
        // a second time.
        const Part proxy = radioBeaconAsPart(radio);
        const Vec3 position = partWorldPosition(proxy);
        const PoseAngles angles = poseAnglesFromAxes(partVectorToWorld(proxy, unitX), partVectorToWorld(proxy, unitY),
                                                     partVectorToWorld(proxy, unitZ));
        radio.position = position;
        radio.yaw = angles.yaw;
        radio.pitch = angles.pitch;
        radio.roll = angles.roll;
        radio.assemblyId = 0;
        radio.supportPartId = 0;
        radio.onJeep = false;
    }

    // A turned bearing's turn is baked into everything on its rotating face, so that
    // nothing moves when the bearing goes. Collect first: baking changes no parent.
    if (bearing.kind == kindValue(PartKind::Bearing) && bearing.turnAngle != 0.0f) {
        std::vector<std::size_t> turnedParts;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const Part& part = parts[i];
            // The whole chain is searched, not just direct children, because a part several links
            // away turns with the bearing too.
            if (part.id != partId && turnsWithBearing(*this, partId, part.parentPartId, part.onRotatingFace)) {
                turnedParts.push_back(i);
            }
        }
        std::vector<std::size_t> turnedStorages;
        for (std::size_t i = 0; i < storages.size(); ++i) {
            const Storage& storage = storages[i];
            if (turnsWithBearing(*this, partId, storage.parentPartId, storage.pivotsWithParent)) {
                turnedStorages.push_back(i);
            }
        }
        std::vector<std::size_t> turnedRadios;
        for (std::size_t i = 0; i < beacons.size(); ++i) {
            const RadioBeacon& radio = beacons[i];
            if (turnsWithBearing(*this, partId, radio.supportPartId, radio.onRotatingFace)) {
                turnedRadios.push_back(i);
            }
        }
        // The lists hold indices, which stay valid because baking changes records in place and
        // adds or removes none.
        for (std::size_t i : turnedParts) {
            bakeBearingTurn(bearing, parts[i]);
        }
        for (std::size_t i : turnedStorages) {
            Storage& storage = storages[i];
            Part proxy = storageAsPart(storage);
            bakeBearingTurn(bearing, proxy);
            // A storage keeps its size and moves by its centre. Corners at 2.0 and 3.0 on one axis
            // give a half size of 0.5, so a baked centre of 4.0 puts them at 3.5 and 4.5.
            const Vec3 half = (storage.maxCorner - storage.minCorner) * 0.5;
            storage.minCorner = proxy.position - half;
            storage.maxCorner = proxy.position + half;
            storage.yaw = proxy.yaw;
            storage.pitch = proxy.pitch;
            storage.roll = proxy.roll;
        }
        for (std::size_t i : turnedRadios) {
            RadioBeacon& radio = beacons[i];
            Part proxy = radioBeaconAsPart(radio);
            bakeBearingTurn(bearing, proxy);
            radio.position = proxy.position;
            radio.yaw = proxy.yaw;
            radio.pitch = proxy.pitch;
            radio.roll = proxy.roll;
            radio.onJeep = proxy.onJeep;
            radio.assemblyId = proxy.assemblyId;
            radio.onRotatingFace = proxy.onRotatingFace;
        }
    }

    // What hung from the part now hangs from its parent, as the part itself did.
    for (Part& part : parts) {
        // The face flag is replaced along with the parent, since the old one described a link to
        // the part that is leaving. This has to follow the baking, whose search needs the old
        // links.
        if (part.parentPartId == partId && part.id != partId) {
            part.parentPartId = bearing.parentPartId;
            part.onRotatingFace = bearing.onRotatingFace;
        }
    }
    for (Storage& storage : storages) {
        if (storage.parentPartId == partId) {
            storage.parentPartId = bearing.parentPartId;
            storage.pivotsWithParent = bearing.onRotatingFace;
        }
    }
}

}  // namespace korvale

namespace korvale {

PartReturn givePartToActingPlayer(World& world, const Part& part)
{
    if (!giveItemToActingPlayer(world, itemFromPart(part))) {
        return PartReturn::NoRoomForPart;
    }
    if (part.kind != kindValue(PartKind::TrailerAxle)) {
        return PartReturn::Given;
    }
    for (std::size_t end = 0; end < 2; ++end) {
        // Bit 0 of the flags marks a wheel on end 0 and bit 1 a wheel on end 1. Flags of 2 skip
        // the first end and return one wheel with axleWheelCondition[1].
        if ((part.flags >> end & 1u) == 0) {
            continue;
        }
        ItemRecord wheel;
        wheel.kind = kindValue(ItemKind::Wheel);
        wheel.count = 1;
        wheel.condition = part.axleWheelCondition[end];
        if (!giveItemToActingPlayer(world, wheel)) {
            return PartReturn::NoRoomForWheels;
        }
    }
    return PartReturn::Given;
}

void eraseRecoveredPart(World& world, int32_t partId)
{
    const Part* found = world.findPart(partId);
    if (found == nullptr) {
        return;
    }
    // Saved now because found points into the parts list and is no longer usable once the record
    // is erased.
    const int32_t assemblyId = found->assemblyId;
    world.removeBuiltInStorages(partId);
    world.practiceTargets.erase(partId);
    world.releaseCargoOnPart(partId);
    world.removePart(partId);
    world.removeConnectionsOfPart(partId);
    std::erase_if(world.parts, [partId](const Part& part) { return part.id == partId; });
    // Children were already handed to the part's own parent, so a leftover reference can come from
    // a part that named itself as parent. It is cleared to 0, meaning no parent.
    for (Part& part : world.parts) {
        if (part.parentPartId == partId) {
            part.parentPartId = 0;
        }
    }
    world.pruneConnections();
    notePartListChanged(world);
    // The build can only count as empty after the part's record is gone, so this follows the
    // erase.
    world.removeAssemblyIfEmpty(assemblyId);
    world.recheckAssemblySupport(assemblyId);
}

}  // namespace korvale
