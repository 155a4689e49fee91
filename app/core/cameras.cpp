#include "app/core/cameras.h"

// Chase cameras are pulled in front of whatever the renderer's pick finds between
// their pivot and the wanted spot, and never sink under the terrain. The aim camera
// of third person on foot starts at the character's eyes and ends where the view
// camera's centre ray meets something, so what the reticle covers is what the hands
// act on. Everything is worked out anew on every call.

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/app.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/static_boxes.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float reticleReach = 4.5f;       // metres
constexpr float reticleSlack = 0.015f;     // metres a target may lie behind the scene hit
constexpr float reticleItemRadius = 12.0f; // metres around the player
constexpr float aimItemRadius = 16.0f;     // metres around the player
constexpr float aimReachBeyondCamera = 14.0f;
constexpr float propOcclusion = 0.06f;     // metres a surface may lie in front of a prop
const Vec3 worldUp{0.0, 1.0, 0.0};

Vec3 unit(const Vec3& v)
{
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : Vec3{};
}

ViewCamera playCamera(const Vec3& position, const Vec3& target, const Vec3& up)
{
    ViewCamera camera;
    camera.position = position;
    camera.target = target;
    camera.up = up;
    camera.fovy = playFieldOfView;
    camera.projection = 0;
    return camera;
}

// The chase position along the unit ray from pivot toward wanted: in front of the first
// surface (by margin, never nearer the pivot than minimum) and clear of the terrain.
Vec3 chasePosition(Renderer& renderer, const World& world, const Vec3& pivot, const Vec3& wanted, bool includeJeep,
                   int32_t excludeVehicle, float margin, float minimum, float groundClearance)
{
    const Vec3 offset = wanted - pivot;
    const double span = length(offset);
    const Vec3 u = unit(offset);
    Vec3 position = wanted;
    const AimHit hit = renderer.pickAimTarget(world, includeJeep, nullptr, nullptr, static_cast<float>(span), pivot, u,
                                              excludeVehicle, nullptr, nullptr);
    if (hit.hit) {
        position = pivot + u * static_cast<double>(std::max(hit.distance - margin, minimum));
    }
    const float ground = terrainHeight(world.seed, world.generation, position.x, position.z);
    position.y = std::max(position.y, static_cast<double>(ground + groundClearance));
    return position;
}

// The ray (already relative to the prop's centre) against one box of a prop, in the
// prop's frame; the box keeps the prop's axes.
BoxHit propBoxHit(const WorldProp& prop, const StaticBox& box, const Vec3& relativeOrigin, const Vec3& direction,
                  float reach)
{
    const Vec3 localOrigin = detail::unrotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, relativeOrigin);
    const Vec3 localDirection = detail::unrotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, direction);
    return rayIntersectBox(reach, localOrigin - box.center, localDirection, box.size * 0.5);
}

std::vector<StaticBox> propBoxes(const WorldProp& prop)
{
    switch (prop.kind) {
    case shelvingPropKind:
        return campFurnitureCollisionBoxes(66, prop.size.x, prop.size.y, prop.size.z);
    case tablePropKind:
        return campFurnitureCollisionBoxes(65, prop.size.x, prop.size.y, prop.size.z);
    case cratePropKind:
        return campFurnitureCollisionBoxes(67, prop.size.x, prop.size.y, prop.size.z);
    case palletPropKind:
    case shackWallPropKind:
        return palletCollisionBoxes(prop.size.x, prop.size.y, prop.size.z);
    default: {
        StaticBox whole;
        whole.size = prop.size;
        return {whole};
    }
    }
}

}  // namespace

Vec3 lookDirection(float yaw, float pitch)
{
    const double cp = std::cos(pitch);
    return {-std::sin(yaw) * cp, std::sin(pitch), -std::cos(yaw) * cp};
}

ViewCamera App::viewCamera()
{
    const bool seated = world.isPlayerSeated();
    if (seated && world.seatPartId > 0) {
        return vehicleSeatCamera();
    }
    const Vec3 eye = seated ? renderer.seatedEyePoint(world) : renderer.characterEyePoint(world, options.headBob);
    const float yaw = seated ? world.playerYaw + world.jeepYaw : world.playerYaw;
    const Vec3 f = lookDirection(yaw, world.playerPitch);
    if (seated && seatedChaseDistance > 0.0f) {
        const Vec3 pivot = world.jeepPointToWorld(Vec3{0.0, 1.15, 0.0});
        const Vec3 wanted = pivot - f * static_cast<double>(seatedChaseDistance) + Vec3{0.0, 1.1, 0.0};
        // The jeep never blocks its own chase camera; loose parts do.
        const Vec3 position = chasePosition(renderer, world, pivot, wanted, false, -1, 0.25f, 0.4f, 0.3f);
        return playCamera(position, pivot, worldUp);
    }
    if (seated) {
        const Vec3 look = lookDirection(world.playerYaw, world.playerPitch);
        const Vec3 direction = rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, look);
        const Vec3 up = rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, worldUp);
        return playCamera(eye, eye + direction, up);
    }
    if (thirdPersonDistance > 0.0f) {
        const auto posture = static_cast<uint32_t>(world.character.posture);
        const Vec3 pivot = world.playerPosition + Vec3{0.0, 0.72 * eyeHeightForPosture(posture), 0.0};
        const Vec3 wanted = pivot - f * static_cast<double>(thirdPersonDistance) + Vec3{0.0, 0.35, 0.0};
        const Vec3 position = chasePosition(renderer, world, pivot, wanted, true, -1, 0.2f, 0.25f, 0.2f);
        return playCamera(position, pivot, worldUp);
    }
    return playCamera(eye, eye + f, worldUp);
}

ViewCamera App::vehicleSeatCamera()
{
    const Part* seat = world.findPart(world.seatPartId);
    if (seat == nullptr) {
        const Vec3 position = renderer.characterEyePoint(world, options.headBob);
        return playCamera(position, position - Vec3{0.0, 0.0, 1.0}, worldUp);
    }
    const Vec3 eye = renderer.seatedEyePoint(world);
    const Vec3 seatUp = world.partVectorToWorld(*seat, worldUp);
    const Vec3 look = world.partVectorToWorld(*seat, lookDirection(world.playerYaw, world.playerPitch));
    if (seatedChaseDistance <= 0.0f) {
        return playCamera(eye, eye + look, seatUp);
    }

    // The whole vehicle's world box: its build's parts, the jeep's for a seat mounted on
    // it, else the lone seat's.
    const int32_t buildId = seat->assemblyId;
    const int32_t ownVehicle = buildId > 0 ? buildId : (seat->onJeep ? 0 : -1);
    Vec3 low{1e9, 1e9, 1e9};
    Vec3 high{-1e9, -1e9, -1e9};
    for (const Part& part : world.parts) {
        const bool ofVehicle =
            buildId > 0 ? part.assemblyId == buildId : (seat->onJeep ? part.onJeep : part.id == seat->id);
        if (!ofVehicle) {
            continue;
        }
        const Vec3 centre = world.partWorldPosition(part);
        const std::array<Vec3, 3> axes = world.partAxes(part);
        const Vec3 size = partSize(part);
        const double sizes[3] = {size.x, size.y, size.z};
        double half[3] = {0.0, 0.0, 0.0};
        for (int i = 0; i < 3; ++i) {
            half[0] += std::abs(axes[static_cast<std::size_t>(i)].x) * sizes[i];
            half[1] += std::abs(axes[static_cast<std::size_t>(i)].y) * sizes[i];
            half[2] += std::abs(axes[static_cast<std::size_t>(i)].z) * sizes[i];
        }
        low = {std::min(low.x, centre.x - 0.5 * half[0]), std::min(low.y, centre.y - 0.5 * half[1]),
               std::min(low.z, centre.z - 0.5 * half[2])};
        high = {std::max(high.x, centre.x + 0.5 * half[0]), std::max(high.y, centre.y + 0.5 * half[1]),
                std::max(high.z, centre.z + 0.5 * half[2])};
    }
    const Vec3 centre = (low + high) * 0.5;
    const double radius = 0.5 * length(high - low);

    Vec3 heading{look.x, 0.0, look.z};
    if (length(heading) < 0.01) {
        heading = Vec3{0.0, 0.0, -1.0};  // looking straight up or down
    } else {
        heading = unit(heading);
    }
    const double cosPitch = std::cos(world.playerPitch);
    const Vec3 g = unit(Vec3{heading.x * cosPitch, std::sin(world.playerPitch), heading.z * cosPitch});
    const double back = std::max(static_cast<double>(seatedChaseDistance) - 2.4, 0.0) + radius + 0.8;
    const Vec3 wanted = centre - g * back + Vec3{0.0, 1.1, 0.0};
    // A build never blocks its own chase camera.
    const Vec3 position = chasePosition(renderer, world, centre, wanted, true, ownVehicle, 0.25f, 0.4f, 0.3f);
    return playCamera(position, centre, worldUp);
}

ViewCamera App::aimCamera()
{
    if (world.isPlayerSeated() || thirdPersonDistance <= 0.0f) {
        return viewCamera();
    }
    const ViewCamera view = viewCamera();
    const Vec3 u = unit(view.target - view.position);
    const float reach = thirdPersonDistance + aimReachBeyondCamera;
    const AimHit hit =
        renderer.pickAimTarget(world, true, nullptr, nullptr, reach, view.position, u, -1, nullptr, nullptr);
    bool found = hit.hit;
    float nearest = hit.hit ? hit.distance : reach;
    Vec3 point = hit.point;
    for (const WorldItem& item : world.worldItemsNear(aimItemRadius, world.playerPosition)) {
        const AimHit itemHit = renderer.pickWorldItem(world, item, nearest, view.position, u);
        if (itemHit.hit && itemHit.distance < nearest) {
            found = true;
            nearest = itemHit.distance;
            point = itemHit.point;
        }
    }
    const Vec3 target = found ? point : view.position + u * static_cast<double>(reach);
    return playCamera(renderer.characterEyePoint(world, options.headBob), target, worldUp);
}

ViewRay centreRay(const ViewCamera& camera)
{
    return ViewRay{camera.position, unit(camera.target - camera.position)};
}

ViewRay App::viewRay() { return centreRay(aimCamera()); }

VesselTarget App::pickReticleTarget()
{
    if (buildMode || connectionMode || heldAssembly != 0 || world.isPlayerSeated()) {
        return VesselTarget{};
    }
    const ViewRay ray = viewRay();
    // The target when the World's vessel resolver takes the key as a vessel, else none.
    auto resolved = [&](const LiquidEndpoint& key) {
        VesselTarget target;
        target.key = key;
        int32_t id = 0;
        target.present = world.resolveVesselObject(key, target.item, target.part, id);
        return target.present ? target : VesselTarget{};
    };

    VesselTarget result;
    int32_t partId = 0;
    const AimHit hit = renderer.pickAimTarget(world, true, nullptr, &partId, reticleReach, ray.origin, ray.direction,
                                              -1, nullptr, nullptr);
    float best = hit.hit ? hit.distance + reticleSlack : reticleReach;
    if (hit.hit && partId != 0) {
        const Part* part = world.findPart(partId);
        LiquidEndpoint key;
        key.kind = part != nullptr
            && part->kind == kindValue(PartKind::RemoteFuelFiller) ? endpointRemoteFiller : endpointPlacedPart;
        key.id = partId;
        result = resolved(key);
    }
    // A nearer item hides whatever lies behind it, vessel or not.
    for (const WorldItem& item : world.worldItemsNear(reticleItemRadius, world.playerPosition)) {
        const AimHit itemHit = renderer.pickWorldItem(world, item, best, ray.origin, ray.direction);
        if (itemHit.hit && itemHit.distance < best) {
            best = itemHit.distance;
            LiquidEndpoint key;
            key.kind = endpointWorldItem;
            key.worldItemId = item.id;
            result = resolved(key);
        }
    }
    const AimedProp prop = aimedSalvageProp(reticleReach);
    if (prop.found && prop.distance <= best + reticleSlack && prop.kind == barrelPropKind) {
        LiquidEndpoint key;
        key.kind = endpointWorldItem;
        key.worldItemId = prop.id;
        result = resolved(key);
    }
    return result;
}

AimedProp App::aimedSalvageProp(float reach)
{
    AimedProp result;
    const ViewRay ray = viewRay();
    if (!(reach > 0.0f)) {
        return result;
    }
    float best = reach;
    for (const WorldProp& prop : world.propsNear(reach + 2.0f, ray.origin)) {
        // Single precision relative to the ray origin: props lie far from the world's origin.
        const Vec3 relative = ray.origin - prop.position;
        for (const StaticBox& box : propBoxes(prop)) {
            const BoxHit boxHit = propBoxHit(prop, box, relative, ray.direction, best);
            if (boxHit.hit && boxHit.distance < best) {
                best = boxHit.distance;
                result.found = true;
                result.kind = prop.kind;
                result.id = prop.id;
                result.distance = boxHit.distance;
            }
        }
    }
    if (!result.found) {
        return result;
    }
    const AimHit scene = renderer.pickAimTarget(world, true, nullptr, nullptr, reach, ray.origin, ray.direction, -1,
                                                nullptr, nullptr);
    if (scene.hit && scene.distance < result.distance - propOcclusion) {
        return AimedProp{};
    }
    return result;
}

}  // namespace korvale
