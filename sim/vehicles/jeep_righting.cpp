// Checks run in a fixed order and the first failure answers; all trial work happens on
// copies, so a refusal leaves the World untouched. The level footprint is tested on a
// copy without the jeep and its own load, so that nothing the jeep carries blocks it.

#include "sim/vehicles/jeep_righting.h"

#include <algorithm>
#include <string>

#include "sim/construction/part.h"
#include "sim/vehicles/jeep_speed.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/storage.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

void eraseJeepMountedParts(std::vector<Part>& parts)
{
    std::erase_if(parts, [](const Part& part) { return part.onJeep && part.assemblyId == 0; });
}

void eraseJeepMountedStorages(std::vector<Storage>& storages)
{
    std::erase_if(storages, [](const Storage& storage) { return storage.onJeep && storage.assemblyId == 0; });
}

bool World::rightJeep(std::string& message)
{
    message.clear();
    if (!jeepPresent) {
        message = "There is no jeep to right.";
        return false;
    }
    if (isPlayerSeated() || isVehicleOccupied(0)) {
        message = "Everyone must leave the jeep before righting it.";
        return false;
    }
    if (!(length(playerPosition - jeepPosition) <= 6.0)) {
        message = "Stand within 6 m of the jeep.";
        return false;
    }
    if (!isJeepTipped()) {
        message = "The jeep is already upright.";
        return false;
    }
    if (korvale::jeepSpeed(*this) > 1.0f || length(jeepAngularVelocity) > 0.8) {
        message = "Wait for the jeep to settle.";
        return false;
    }
    const double terrain = terrainHeight(seed, generation, jeepPosition.x, jeepPosition.z);
    if (!jeepOnGround && jeepPosition.y > terrain + 2.0) {
        message = "Wait until the jeep is on the ground.";
        return false;
    }
    if (hasTrailerHitchedTo(0)) {
        message = "Unhitch the trailer before righting the jeep.";
        return false;
    }
    World candidate = *this;
    candidate.jeepPitch = 0.0f;
    candidate.jeepRoll = 0.0f;
    candidate.jeepPosition.y = terrain + 0.15;
    if (candidate.touchesStructureWalls(candidate.jeepPosition.x, candidate.jeepPosition.z, 1.2f)) {
        message = "The jeep needs clearance from the building before recovery.";
        return false;
    }
    World clear = candidate;
    clear.jeepPresent = false;
    eraseJeepMountedParts(clear.parts);
    eraseJeepMountedStorages(clear.storages);
    notePartListChanged(clear);
    for (double x : {-1.0, 0.0, 1.0}) {
        for (double z : {-1.5, 0.0, 1.5}) {
            if (clear.isBodyBlocked(candidate.jeepPointToWorld({x, 0.1, z}))) {
                message = "Clear nearby construction before righting the jeep.";
                return false;
            }
        }
    }
    // Everything on the jeep is stored in its frame and so rights with it.
    jeepPosition = candidate.jeepPosition;
    jeepPitch = 0.0f;
    jeepRoll = 0.0f;
    jeepSpeed = 0.0f;
    jeepVelocity = Vec3{};
    jeepAngularVelocity = Vec3{};
    jeepMotionValid = true;
    jeepGroundedWheels = 0;
    jeepOnGround = false;
    return true;
}

}  // namespace korvale
