/*
 * Picks landmark pickups out of a list by their id, and builds a world holding a single plank.
 */
#include "tests/support/pickup_worlds.h"

namespace korvale {

std::vector<uint64_t> landmarkPickupIndices(const std::vector<WorldItem>& items)
{
    std::vector<uint64_t> out;
    for (const WorldItem& item : items) {
        // Clearing the low 12 bits leaves the base to compare: base + 5 matches and gives index 5.
        if ((item.id & ~uint64_t{0xfff}) == landmarkPickupBase) {
            out.push_back(item.id & 0xfff);
        }
    }
    return out;
}

World partAtWorld(const Vec3& point, int32_t assemblyId)
{
    World world;
    if (assemblyId > 0) {
        Assembly build;
        build.id = assemblyId;
        world.assemblies.push_back(build);
        // Keeps the next build from reusing the caller's id.
        world.nextAssemblyId = assemblyId + 1;
    }
    Part part;
    part.id = 1;
    part.kind = kindValue(PartKind::WeatheredPlank);
    part.position = point;
    part.assemblyId = assemblyId;
    world.parts.push_back(part);
    world.nextPartId = 2;
    return world;
}

}  // namespace korvale
