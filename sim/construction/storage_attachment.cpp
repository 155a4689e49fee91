/*
 * Moves a storage region onto a part, or off one, while keeping it where it stands. The region
 * becomes a temporary Part, is reduced to its pose within its own frame, is carried into the
 * target's frame, and is then read back into a copy of the region. Every refusal is decided before
 * the single write to storages, so a failed call leaves the stored region as it was, with the
 * reason in message.
 */
#include "sim/construction/storage_attachment.h"

#include <cmath>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/reframing.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

// Both limits are inclusive. A coordinate that is not a number fails its comparison, so such a
// corner counts as outside.
bool withinJeepMount(const Vec3& corner)
{
    return std::fabs(corner.x) <= jeepMountReach && std::fabs(corner.y) <= jeepMountReach
        && std::fabs(corner.z) <= jeepMountReach;
}

}  // namespace

bool World::attachStorage(int32_t storageId, int32_t partId, bool pivot, std::string& message)
{
    message.clear();
    std::size_t index = storages.size();
    for (std::size_t i = 0; i < storages.size(); ++i) {
        if (storages[i].id == storageId) {
            index = i;
            break;
        }
    }
    // Id 0 means detach and is not an error; only a nonzero id that finds no part is refused.
    const Part* target = partId != 0 ? findPart(partId) : nullptr;
    if (index == storages.size() || (partId != 0 && target == nullptr)) {
        message = "Storage or its attachment target no longer exists.";
        return false;
    }

    // The region's current pose in its own frame, no longer through the bearings above it.
    Part proxy = storageAsPart(storages[index]);
    // Position and axes are both read before the proxy is altered, because the helpers work from
    // its present pose and parent.
    const Vec3 position = partPositionInAssembly(proxy);
    const PoseAngles angles = poseAnglesFromAxes(partVectorInAssembly(proxy, unitX),
                                                 partVectorInAssembly(proxy, unitY),
                                                 partVectorInAssembly(proxy, unitZ));
    proxy.position = position;
    proxy.yaw = angles.yaw;
    proxy.pitch = angles.pitch;
    proxy.roll = angles.roll;
    proxy.parentPartId = 0;
    if (target != nullptr) {
        reparentPart(proxy, target->onJeep, target->assemblyId);
        proxy.parentPartId = partId;
        proxy.onRotatingFace = pivot;
        unturnPartPose(proxy, partId, pivot);
    }

    Storage region = storages[index];
    // The corners hold the unrotated box about its centre, so only the centre moves and the size
    // is kept: corners at 1 and 3 with a new centre of 5 become 4 and 6.
    const Vec3 half = (region.maxCorner - region.minCorner) * 0.5;
    region.minCorner = proxy.position - half;
    region.maxCorner = proxy.position + half;
    region.yaw = proxy.yaw;
    region.pitch = proxy.pitch;
    region.roll = proxy.roll;
    region.onJeep = proxy.onJeep;
    region.assemblyId = proxy.assemblyId;
    region.parentPartId = partId;
    region.pivotsWithParent = pivot;

    // Container validation refuses these, so the action must not produce them.
    if (region.onJeep && region.assemblyId == 0
        && (!withinJeepMount(region.minCorner) || !withinJeepMount(region.maxCorner))) {
        message = "Vehicle container is outside mounting bounds.";
        return false;
    }
    // Corners are comparable only within one frame, so regions elsewhere are passed over, as is
    // the entry being replaced.
    for (std::size_t i = 0; i < storages.size(); ++i) {
        const Storage& other = storages[i];
        if (i != index && other.onJeep == region.onJeep && other.assemblyId == region.assemblyId
            && storagesOverlap(region, other)) {
            message = "Container storage regions overlap.";
            return false;
        }
    }
    storages[index] = region;
    return true;
}

}  // namespace korvale
