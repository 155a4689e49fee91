#include <algorithm>
#include <numbers>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/pickup_placement.h"
#include "world/resource_history.h"
#include "world/world.h"

// Ready-made vehicles are ordinary builds appended part by part in a fixed order; the
// order fixes their part ids, which saves and peers see.

namespace korvale {

namespace {

// Prefab part finishes draw from their own range of identities, apart from pickups.
constexpr uint64_t prefabFinishBase = 0x760000000ULL;

float vehicleCondition(float condition)
{
    return std::clamp(condition, 1.0f, 100.0f);
}

// A new build with the given pose, for the builders that reserved room for it.
int32_t appendPrefabAssembly(World& world, float yaw, const Vec3& position, bool parked)
{
    Assembly assembly;
    assembly.id = world.nextAssemblyId++;
    assembly.position = position;
    assembly.yaw = yaw;
    assembly.parkingBrake.applied = parked;
    world.assemblies.push_back(assembly);
    return assembly.id;
}

}  // namespace

int32_t World::addPrefabPart(int32_t assemblyId, int32_t kind, int32_t parentPartId, float condition, float yaw,
                             const Vec3& position, const Vec3& size)
{
    Part part;
    part.id = nextPartId++;
    part.kind = kind;
    part.assemblyId = assemblyId;
    part.parentPartId = parentPartId;
    part.condition = condition;
    part.yaw = yaw;
    part.position = position;
    part.attachPoint = position;
    part.size = size;
    if (itemKindHasFinish(itemKindForPart(kind))) {
        const uint64_t identity = static_cast<uint64_t>(static_cast<int64_t>(part.id)) + prefabFinishBase;
        part.finish = weatheredFinish(pickupFinishSeed(seed, identity), 0.7f);
    }
    parts.push_back(part);
    notePartListChanged(*this);
    return part.id;
}

int32_t World::spawnUtilityTrailer(float yaw, float condition, const Vec3& position)
{
    const float c = vehicleCondition(condition);
    const int32_t build = appendPrefabAssembly(*this, yaw, position, false);
    const Vec3 wheel{0.32f, 1.0f, 1.0f};
    const int32_t bed = addPrefabPart(build, kindValue(PartKind::TrailerBed), 0, c, 0.0f, {0.0, 0.92f, 0.0}, {});
    addPrefabPart(build, kindValue(PartKind::TrailerTailgate), bed, c, 0.0f, {0.0, 0.98f, 2.0}, {});
    const int32_t axle = addPrefabPart(build, 5, bed, c, 0.0f, {0.0, 0.53f, 0.55f}, {});
    addPrefabPart(build, 12, axle, c, 0.0f, {-1.2f, 0.53f, 0.55f}, wheel);
    addPrefabPart(build, 12, axle, c, 0.0f, {1.2f, 0.53f, 0.55f}, wheel);
    addPrefabPart(build, 6, bed, c, 0.0f, {0.0, 0.57f, -2.4f}, {});
    addPrefabPart(build, kindValue(PartKind::BallHitch), bed, c, std::numbers::pi_v<float>, {0.0, 0.57f, 2.25f}, {});
    return build;
}

}  // namespace korvale
