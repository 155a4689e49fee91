/*
 * Checks the sizes and state bits a part may carry, and adds and drops build records in the World.
 * New ids come from a counter that only climbs here, so an erased build's id is not handed out
 * again. A build may be created empty, and its record goes once no part or storage names it, so
 * the last member must be removed or reassigned before the cleanup is called.
 */
#include "sim/construction/part.h"

#include <algorithm>
#include <cmath>

#include "world/world.h"

namespace korvale {

namespace {

bool isValidExtent(double extent)
{
    return std::isfinite(extent) && extent >= minPartExtent && extent <= maxPartExtent;
}

}  // namespace

bool isValidPartSize(const Vec3& size)
{
    // The zero test is for all three at once: 0, 1, 1 is refused because 0 lies below
    // minPartExtent.
    if (size.x == 0.0 && size.y == 0.0 && size.z == 0.0) {
        return true;
    }
    return isValidExtent(size.x) && isValidExtent(size.y) && isValidExtent(size.z);
}

bool partFlagsAllowed(int32_t kind, uint32_t flags)
{
    // Comparing with the highest value admits every combination of the low bits: up to 3 means
    // bits 0 and 1.
    switch (static_cast<PartKind>(kind)) {
    case PartKind::TrailerAxle:  // fitted wheel on either end
    case PartKind::BusBonnet:    // headlights, open
        return flags <= 3u;
    case PartKind::DomeLight:
    case PartKind::StoneFirePit:
    case PartKind::HangingCampLamp:
    case PartKind::FluorescentTroffer:
    case PartKind::WallLightSwitch:
    case PartKind::Hood:
    case PartKind::BusEntryDoor:
    case PartKind::TrailerTailgate:
    case PartKind::BusCompartmentDoor:
    case PartKind::CampCot:
    case PartKind::RoadsterFloor:
    case PartKind::RoadsterBonnet:
    case PartKind::RoadsterDoor:
    case PartKind::RoadsterBootLid:
    case PartKind::RoadsterLeftDoor:
    case PartKind::RoadsterSoftTop:
        return flags <= 1u;
    case PartKind::RadarScreen:  // the whole value is the radio channel
        return flags <= 99u;
    default:
        return flags == 0u;
    }
}

bool createAssembly(World& world, int32_t& id, std::string& message, const Vec3& position)
{
    // After id maxRecordId is given out the counter stands one higher, and this check refuses the
    // next build.
    if (world.assemblies.size() >= maxAssemblies || world.nextAssemblyId < 1
        || world.nextAssemblyId > maxRecordId) {
        message = "Assembly limit reached.";
        return false;
    }
    Assembly assembly;
    assembly.id = world.nextAssemblyId++;
    assembly.position = position;
    world.assemblies.push_back(assembly);
    id = assembly.id;
    message.clear();
    return true;
}

void World::removeAssemblyIfEmpty(int32_t assemblyId)
{
    if (assemblyId <= 0) {
        return;
    }
    const bool holdsPart = std::any_of(parts.begin(), parts.end(),
        [assemblyId](const Part& part) { return part.assemblyId == assemblyId; });
    const bool holdsStorage = std::any_of(storages.begin(), storages.end(),
        [assemblyId](const Storage& storage) { return storage.assemblyId == assemblyId; });
    if (holdsPart || holdsStorage) {
        return;
    }
    const auto found = std::find_if(assemblies.begin(), assemblies.end(),
        [assemblyId](const Assembly& assembly) { return assembly.id == assemblyId; });
    if (found != assemblies.end()) {
        assemblies.erase(found);
    }
}

}  // namespace korvale
