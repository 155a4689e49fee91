// Gathering order: parts in list order, free-standing storages in list order, the
// built-in jeep (five body boxes, then its installed components by slot, the bonnet
// as swung), then, on
// request, the world colliders. Callers rely on this order: the first overlapping box
// wins several on-foot tests.

#include "sim/collision/part_colliders.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "sim/collision/colliders.h"
#include "sim/collision/world_colliders.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/part_pose.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/static_boxes.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t palletPartKind = 63;

int32_t ownerOf(bool onJeep, int32_t assemblyId)
{
    if (assemblyId > 0) {
        return assemblyId;
    }
    return onJeep ? 0 : -1;
}

OrientedBox poseBox(const PartPose& pose, const Vec3& localCentre, const Vec3& fullSize)
{
    OrientedBox box;
    box.centre = pose.origin + pose.xAxis * localCentre.x + pose.yAxis * localCentre.y + pose.zAxis * localCentre.z;
    box.halfExtents = fullSize * 0.5;
    box.axes = {pose.xAxis, pose.yAxis, pose.zAxis};
    return box;
}

void appendPartBoxes(const Part& part, const PartPose& pose, float radius, const Vec3& position,
                     std::vector<CollisionBox>& out)
{
    const Vec3 size = partSize(part);
    const float reach = static_cast<float>(length(size * 0.5)) + radius;
    const Vec3 d = pose.origin - position;
    if (!(std::fabs(d.x) < reach && std::fabs(d.z) < reach && std::fabs(d.y) < reach)) {
        return;
    }
    const int32_t owner = ownerOf(part.onJeep, part.assemblyId);
    auto appendStatic = [&](const std::vector<StaticBox>& boxes) {
        for (const StaticBox& local : boxes) {
            out.push_back(CollisionBox{poseBox(pose, local.center, local.size), owner, part.id});
        }
    };
    if (isCampFurniturePartKind(part.kind)) {
        appendStatic(campFurnitureCollisionBoxes(part.kind, size.x, size.y, size.z));
    } else if (part.kind == palletPartKind) {
        appendStatic(palletCollisionBoxes(size.x, size.y, size.z));
    } else if (hasBodyBoxes(part.kind)) {
        const std::shared_ptr<const std::vector<LocalBox>> shape = keptBodyPartColliderBoxes(part);
        for (const LocalBox& local : *shape) {
            out.push_back(CollisionBox{poseBox(pose, local.centre, local.size), owner, part.id});
        }
    } else {
        out.push_back(CollisionBox{poseBox(pose, Vec3{}, size), owner, part.id});
    }
}

// A box of the jeep: centre in the jeep frame, half extents as single-precision values.
struct JeepBox {
    float x, y, z;
    float hx, hy, hz;
};

void appendJeepBoxes(const World& world, std::vector<CollisionBox>& out)
{
    const std::array<Vec3, 3> axes{rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {1.0, 0.0, 0.0}),
                                   rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0.0, 1.0, 0.0}),
                                   rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0.0, 0.0, 1.0})};
    auto append = [&](const Vec3& local, float hx, float hy, float hz) {
        OrientedBox box;
        box.centre = world.jeepPointToWorld(local);
        box.halfExtents = {hx, hy, hz};
        box.axes = axes;
        out.push_back(CollisionBox{box, 0, 0});
    };
    auto appendAt = [&](const Vec3& origin, const JeepBox& b) {
        append(origin + Vec3{b.x, b.y, b.z}, b.hx, b.hy, b.hz);
    };

    static constexpr JeepBox body[] = {
        {0.0f, 0.81f, 0.16f, 0.85f, 0.04f, 1.05f},       // floor
        {0.0f, 1.1f, -0.38f, 0.795f, 0.115f, 0.095f},    // dash
        {0.0f, 0.7f, 0.0f, 0.86f, 0.08f, 1.9f},          // chassis
        {-0.84f, 1.015f, 0.99f, 0.0115f, 0.13f, 0.225f}, // rear side panels
        {0.84f, 1.015f, 0.99f, 0.0115f, 0.13f, 0.225f},
    };
    for (const JeepBox& b : body) {
        appendAt(Vec3{}, b);
    }
    for (uint32_t slot = 0; slot < jeepComponentSlots; ++slot) {
        if (!world.hasJeepComponent(slot)) {
            continue;
        }
        const Vec3 o = jeepComponentOffset(slot);
        if (slot <= 3) {
            appendAt(o, {0.0f, 0.0f, 0.0f, 0.195f, 0.58f, 0.58f});
        } else if (slot == 4) {
            appendAt(o, {0.0f, 0.0f, 0.0f, 0.475f, 0.23f, 0.35f});
        } else if (slot == 5 || slot == 6) {
            appendAt(o, {0.0f, -0.14f, 0.0f, 0.29f, 0.07f, 0.275f});
            appendAt(o, {0.0f, 0.16f, 0.23f, 0.29f, 0.285f, 0.05f});
        } else if (slot == 7) {
            // The bonnet collides where it is swung to.
            const Part bonnet = world.jeepBonnetAsPart();
            OrientedBox box;
            box.centre = world.partWorldPosition(bonnet);
            box.halfExtents = partSize(bonnet) * 0.5;
            box.axes = {world.partVectorToWorld(bonnet, {1.0, 0.0, 0.0}),
                        world.partVectorToWorld(bonnet, {0.0, 1.0, 0.0}),
                        world.partVectorToWorld(bonnet, {0.0, 0.0, 1.0})};
            out.push_back(CollisionBox{box, 0, 0});
        } else if (slot == 8) {
            appendAt(Vec3{}, {-0.86f, 1.62f, 0.7f, 0.045f, 0.675f, 0.045f});
            appendAt(Vec3{}, {0.86f, 1.62f, 0.7f, 0.045f, 0.675f, 0.045f});
            appendAt(Vec3{}, {0.0f, 2.28f, 0.7f, 0.9f, 0.045f, 0.045f});
        }
    }
}

void appendFrameBytesTo(const World& world, std::vector<unsigned char>& out)
{
    for (const Assembly& build : world.assemblies) {
        appendValueBytes(out, build.id);
        appendValueBytes(out, build.position);
        appendValueBytes(out, build.yaw);
        appendValueBytes(out, build.pitch);
        appendValueBytes(out, build.roll);
    }
    appendValueBytes(out, world.jeepPosition);
    appendValueBytes(out, world.jeepYaw);
    appendValueBytes(out, world.jeepPitch);
    appendValueBytes(out, world.jeepRoll);
}

// Everything the world poses take besides the parts: each build's id and pose in list
// order, then the jeep's pose.
std::vector<unsigned char> frameBytes(const World& world)
{
    std::vector<unsigned char> out;
    out.reserve(world.assemblies.size() * (sizeof(int32_t) + sizeof(Vec3) + 3 * sizeof(float)) + sizeof(Vec3) +
                3 * sizeof(float));
    appendFrameBytesTo(world, out);
    return out;
}

struct PoseKeeper {
    PartListBytes parts;
    std::vector<unsigned char> frames;
    std::shared_ptr<const std::vector<PartPose>> inWorld;

    // Forgets what no longer matches world.
    void check(const World& world)
    {
        if (!parts.matches(world.parts)) {
            parts.keep(world.parts);
            inWorld.reset();
        }
        std::vector<unsigned char> now = frameBytes(world);
        if (now != frames) {
            frames = std::move(now);
            inWorld.reset();
        }
    }
};

thread_local PoseKeeper poseKeeper;

}  // namespace

void appendFrameBytes(const World& world, std::vector<unsigned char>& out)
{
    appendFrameBytesTo(world, out);
}

std::shared_ptr<const std::vector<PartPose>> keptPartPoses(const World& world)
{
    poseKeeper.check(world);
    if (!poseKeeper.inWorld) {
        poseKeeper.inWorld = std::make_shared<const std::vector<PartPose>>(world.computePartPoses());
    }
    return poseKeeper.inWorld;
}

std::vector<CollisionBox> World::gatherColliders(const std::vector<PartPose>* poses, bool includeWorld,
                                                 float radius, const Vec3& position) const
{
    std::vector<CollisionBox> out;
    if (!std::isfinite(radius)) {
        out.reserve(parts.size() + storages.size());  // everything is gathered: size the list once
    }
    appendColliders(out, poses, includeWorld, radius, position);
    return out;
}

void World::appendColliders(std::vector<CollisionBox>& out, const std::vector<PartPose>* poses, bool includeWorld,
                            float radius, const Vec3& position) const
{
    assert(poses == nullptr || poses->size() == parts.size());
    std::shared_ptr<const std::vector<PartPose>> kept;
    if (poses == nullptr && !parts.empty()) {
        kept = keptPartPoses(*this);
        poses = kept.get();
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        appendPartBoxes(parts[i], (*poses)[i], radius, position, out);
    }

    // Each storage looks up its parent part; index the parts once for the whole list.
    std::optional<PartIndexScope> partIndex;
    if (!storages.empty() && !parts.empty()) {
        partIndex.emplace(*this);
    }
    for (const Storage& storage : storages) {
        if (isBuiltInStorage(storage)) {
            continue;  // what it is built into collides already
        }
        const Part proxy = storageAsPart(storage);
        OrientedBox box;
        box.centre = partWorldPosition(proxy);
        box.halfExtents = partSize(proxy) * 0.5;
        const float reach = static_cast<float>(length(box.halfExtents)) + radius;
        if (reach > static_cast<float>(length(box.centre - position))) {
            // Turned only once it is known to be near.
            box.axes = {partVectorToWorld(proxy, {1.0, 0.0, 0.0}), partVectorToWorld(proxy, {0.0, 1.0, 0.0}),
                        partVectorToWorld(proxy, {0.0, 0.0, 1.0})};
            out.push_back(CollisionBox{box, ownerOf(proxy.onJeep, proxy.assemblyId), 0});
        }
    }

    if (jeepPresent && length(jeepPosition - position) < 4.0 + static_cast<double>(radius)) {
        appendJeepBoxes(*this, out);
    }

    if (includeWorld) {
        appendWorldCollidersNear(*this, radius, position, out);
    }
}

std::vector<Collider> World::collidersNear(float radius, const Vec3& position) const
{
    return toColliders(gatherColliders(nullptr, true, radius, position));
}

std::vector<Collider> World::allColliders() const
{
    std::vector<Collider> out;
    allCollidersInto(out);
    return out;
}

void World::allCollidersInto(std::vector<Collider>& out) const
{
    // The whole stock's boxes are asked for every substep; gathering them into a list
    // this thread keeps spares the allocator growing and returning a list that large.
    thread_local std::vector<CollisionBox> boxes;
    boxes.clear();
    appendColliders(boxes, nullptr, false, std::numeric_limits<float>::infinity(), Vec3{});
    toCollidersInto(boxes, out);
}

std::vector<Collider> World::collidersNearWithPoses(const std::vector<PartPose>& poses, float radius,
                                                    const Vec3& position) const
{
    if (poses.size() != parts.size()) {
        return collidersNear(radius, position);
    }
    return toColliders(gatherColliders(&poses, true, radius, position));
}

}  // namespace korvale
