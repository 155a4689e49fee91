/*
 * Gathers what is drawn around the camera in a frame and turns it into matrices relative to
 * renderOrigin. gatherFrameLists asks the World for nearby records, with the camera in world
 * coordinates, and poses the dashboard controls; buildPartDrawItems then makes a draw item for
 * each part in the World, without a distance cut. Both read the shared renderOrigin and
 * cameraPosition, the latter already in render space, so these two must be set before the lists
 * are built and stay unchanged while they are drawn.
 */
#include "render/renderer/frame_lists.h"

// The lists each frame gathers around the camera, replaced every frame. Control
// panels and levers are cut at 80 m before any matrix work. Moving loose items are
// drawn between their last two fixed physics steps by the unstepped part of the
// step (the World's loose-item clock), so that they glide at any frame rate.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "render/models/dashboard_controls.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_pose.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float lightRadius = 100.0f;
constexpr float controlRadiusSquared = 6400.0f;  // 80 m
constexpr float switchRadius = 100.0f;
constexpr float siteRadius = 650.0f;
// Key, knob and lever angles are radians about one axis of the mount; -0.9 is a turn of about 52
// degrees.
constexpr float keyCranking = -0.9f;
constexpr float keyRunning = -0.5f;
constexpr float knobOn = -0.4f;
constexpr float knobOff = 0.4f;
constexpr float leverSet = 0.65f;
constexpr double looseStepsPerSecond = 60.0;
constexpr float smoothingReachSquared = 4.0f;  // 2 m
constexpr double fullTurn = 6.283185307179586;
constexpr uint64_t droppedTag = 4;

// The subtraction is done in doubles and only the small remainder is narrowed. At 100 km a float
// steps by nearly 8 mm, so narrowing first would make things jitter.
Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

bool withinControlReach(const Vector3& q, const Vector3& camera)
{
    return Vector3DistanceSqr(q, camera) <= controlRadiusSquared;
}

Matrix mountMatrix(const ControlFrame& mount)
{
    return columnMatrix(mount.xAxis, mount.yAxis, mount.zAxis, mount.origin - renderOrigin);
}

// The mount matrix turned about its own axis by angle, its origin moved to the local
// point.
Matrix turnedAt(const Matrix& mount, Vector3 axis, float angle, Vector3 localOrigin)
{
    // The turn applies first and the move second, so a control spins about its own origin instead
    // of swinging round the mount's.
    const Matrix local = composeTransforms(MatrixTranslate(localOrigin.x, localOrigin.y, localOrigin.z),
                                           MatrixRotate(axis, angle));
    return composeTransforms(mount, local);
}

// A vehicle without controls shows the key at rest, the same as an engine that is neither cranking
// nor running.
float keyAngle(const World& world, int32_t vehicle)
{
    const VehicleControls* controls = world.constVehicleControls(vehicle);
    if (controls == nullptr) {
        return 0.0f;
    }
    switch (controls->engineState) {
    case EngineState::Cranking:
        return keyCranking;
    case EngineState::Running:
        return keyRunning;
    default:
        return 0.0f;
    }
}

// Vehicle 0 is the jeep, which has one headlight flag. For others, one floor or bonnet part of the
// assembly with flag bit 0 set is enough, and an assembly with neither reads as off. The search
// walks the World's parts for each panel in reach.
float knobAngle(const World& world, int32_t vehicle)
{
    if (vehicle == 0) {
        return world.jeepHeadlights ? knobOn : knobOff;
    }
    for (const Part& part : world.parts) {
        if (part.assemblyId == vehicle && (part.kind == kindValue(PartKind::RoadsterFloor)
            || part.kind == kindValue(PartKind::BusBonnet))
            && (part.flags & 1u) != 0) {
            return knobOn;
        }
    }
    return knobOff;
}

}  // namespace

void indexLights(const std::vector<LightSource>& lights, std::unordered_map<int32_t, std::size_t>& index)
{
    index.clear();
    for (std::size_t i = 0; i < lights.size(); ++i) {
        if (lights[i].partId != 0) {
            // emplace leaves an existing key alone, which is what lets the first light win;
            // assigning through operator[] would let the last one win.
            index.emplace(lights[i].partId, i);
        }
    }
}

void smoothLooseItems(const World& world, std::vector<WorldItem>& items)
{
    if (!world.looseItemClockRunning) {
        return;
    }
    std::unordered_map<int32_t, const LooseItem*> moving;
    for (const LooseItem& loose : world.looseItems) {
        // Only items with two differing poses to blend are taken: resting ones stay put, and
        // carried ones are left to the listed pose.
        if (loose.hasPreviousPose && !loose.resting && loose.carrierPartId == 0) {
            moving.emplace(loose.id, &loose);
        }
    }
    if (moving.empty()) {
        return;
    }
    // A clock of 0.005 s gives 0.3, three tenths of the way to the newest pose. The clamp stops a
    // late clock from throwing items past that pose.
    const double alpha = std::clamp(world.looseItemClock * looseStepsPerSecond, 0.0, 1.0);
    for (WorldItem& item : items) {
        // A listed id holds its tag in the top four bits and, for dropped items, the loose item's
        // id in the low 32.
        if ((item.id >> 60) != droppedTag) {
            continue;
        }
        const auto found = moving.find(static_cast<int32_t>(item.id & 0xffffffffu));
        if (found == moving.end()) {
            continue;
        }
        const LooseItem& loose = *found->second;
        if (Vector3DistanceSqr(toRender(loose.position), toRender(loose.previousPosition)) > smoothingReachSquared) {
            continue;
        }
        const Vec3 position = loose.previousPosition + (loose.position - loose.previousPosition) * alpha;
        item.x = position.x;
        item.y = position.y;
        item.z = position.z;
        // Angles blend the short way round. From 3.0 to -3.0 the plain difference is -6.0, but the
        // remainder by a full turn is about 0.283, so halfway gives 3.14 instead of a spin back
        // through zero.
        const auto blend = [alpha](double previous, float current) {
            return static_cast<float>(previous
                                      + std::remainder(static_cast<double>(current) - previous, fullTurn) * alpha);
        };
        item.yaw = blend(loose.previousYaw, loose.yaw);
        item.pitch = blend(loose.previousPitch, loose.pitch);
        item.roll = blend(loose.previousRoll, loose.roll);
    }
}

void Renderer::Impl::gatherFrameLists(const World& world, const Vec3& camera)
{
    nearbyLights = world.lightSourcesNear(lightRadius, camera);
    // The index holds positions in nearbyLights, so it has to be rebuilt whenever that list is
    // replaced.
    indexLights(nearbyLights, nearbyLightIndex);

    controlPanels.clear();
    for (const ControlFrame& mount : collectDashboardPanels(world)) {
        if (!withinControlReach(toRender(mount.origin), cameraPosition)) {
            continue;
        }
        const Matrix panel = mountMatrix(mount);
        ControlPanelInstance instance;
        instance.panel = panel;
        instance.key = turnedAt(panel, {0.0f, 0.0f, 1.0f}, keyAngle(world, mount.vehicle), {-0.085f, 0.0f, 0.04f});
        instance.knob = turnedAt(panel, {1.0f, 0.0f, 0.0f}, knobAngle(world, mount.vehicle), {0.0f, 0.0f, 0.033f});
        instance.cable = mount.seat > 0;
        controlPanels.push_back(instance);
    }

    parkingLevers.clear();
    for (const ControlFrame& mount : collectSeatedParkingLevers(world)) {
        if (!withinControlReach(toRender(mount.origin), cameraPosition)) {
            continue;
        }
        const Matrix base = mountMatrix(mount);
        const float angle = world.isParkingBrakeSet(mount.vehicle) ? leverSet : 0.0f;
        parkingLevers.push_back(ParkingLeverInstance{base, turnedAt(base, {1.0f, 0.0f, 0.0f}, angle, {})});
    }

    nearbySwitches = world.lightSwitchesNear(switchRadius, camera);
    nearbySites = world.pointsOfInterestNear(siteRadius, camera);
    nearbyProps = world.propsNear(detailLevel == 0 ? 140.0f : 220.0f, camera);
    nearbyItems = world.worldItemsNear(detailLevel == 0 ? 100.0f : 180.0f, camera);
    // Must follow the fetch above, since it overwrites poses in the fetched copies; the World's
    // own items stay as they are.
    smoothLooseItems(world, nearbyItems);
    nearbyTrees = world.treesNear(detailLevel == 0 ? 150.0f : 220.0f, camera);
}

void Renderer::Impl::buildPartDrawItems(const World& world)
{
    partDrawItems.clear();
    partDrawItems.reserve(world.parts.size());
    // Poses run parallel to world.parts, index for index. Holding the shared pointer keeps them
    // alive through the loop.
    const std::shared_ptr<const std::vector<PartPose>> poses = keptPartPosesInAssemblies(world);
    const PartFrames frames(world);
    // Each holder's frame once: builds in the frames' slot order, then the jeep.
    std::vector<YawPitchRoll> turns(frames.slots());
    for (std::size_t slot = 0; slot < frames.slots(); ++slot) {
        const PartFrames::Pose& pose = frames.pose(slot);
        turns[slot] = yawPitchRollOf(pose.yaw, pose.pitch, pose.roll);
    }

    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        const Part& part = world.parts[i];
        const PartPose& pose = (*poses)[i];
        const Vector3 ext = itemRenderExtents(part);
        const bool held = part.onJeep || part.assemblyId > 0;
        // A held part's pose is in its holder's frame, so renderOrigin is taken off later, with
        // the holder's position; a free part is already in world coordinates.
        const Vec3 origin = held ? pose.origin : pose.origin - renderOrigin;
        const Matrix local = columnMatrix(pose.xAxis * static_cast<double>(ext.x), pose.yAxis * static_cast<double>(ext.y),
                                          pose.zAxis * static_cast<double>(ext.z), origin);
        Matrix transform = local;
        const std::size_t slot = frames.slotOf(part);
        if (slot != PartFrames::none) {
            // Carried in doubles, so that a build far from the origin keeps its parts exact.
            const YawPitchRoll& turn = turns[slot];
            // Subtracting the origin first keeps the sum small: a holder at x 100000 with the
            // render origin at 99990 and a turned offset of 2 gives 12.
            const Vec3 at = frames.pose(slot).origin - renderOrigin + rotateYawPitchRoll(turn, origin);
            transform = columnMatrix(rotateYawPitchRoll(turn, pose.xAxis * static_cast<double>(ext.x)),
                                     rotateYawPitchRoll(turn, pose.yAxis * static_cast<double>(ext.y)),
                                     rotateYawPitchRoll(turn, pose.zAxis * static_cast<double>(ext.z)), at);
        }
        // The translation column is the part's origin, so distance is measured to that point and
        // not to its nearest face.
        const Vector3 at{transform.m12, transform.m13, transform.m14};
        partDrawItems.push_back(PartDrawItem{&part, transform, Vector3DistanceSqr(at, cameraPosition), local});
    }
}

}  // namespace korvale
