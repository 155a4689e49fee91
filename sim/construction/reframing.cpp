#include "sim/construction/reframing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/pose_angles.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

// Re-framing keeps a record where it is in the world while its pose is re-expressed in
// another frame: points go to the world through the old frame and back through the new
// one, orientations travel as three axes and come back as angles. Parts hanging from a
// bearing's rotating face store their pose relative to the unturned bearing, so the
// bearing turns are taken out of (or baked into) the stored pose with Rodrigues'
// rotation, the cosine, sine and axis projection in single precision.

namespace korvale {

// Inverse of the rotation convention; at gimbal lock the yaw carries the whole turn.
PoseAngles poseAnglesFromAxes(const Vec3& x, const Vec3& y, const Vec3& z)
{
    const double roll = std::asin(std::clamp(x.y, -1.0, 1.0));
    PoseAngles angles;
    angles.roll = static_cast<float>(roll);
    if (std::fabs(std::cos(static_cast<float>(roll))) > 1e-5f) {
        angles.yaw = static_cast<float>(std::atan2(-x.z, x.x));
        angles.pitch = static_cast<float>(std::atan2(-z.y, y.y));
    } else {
        angles.yaw = static_cast<float>(std::atan2(z.x, z.z));
        angles.pitch = 0.0f;
    }
    return angles;
}

namespace {

constexpr Vec3 unitY{0.0, 1.0, 0.0};

using Axes = RotationAxes;

// Rodrigues' rotation of v about the unit axis k by theta.
Vec3 rotateAbout(const Vec3& k, float theta, const Vec3& v)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double kv = detail::roundedToFloat(dot(k, v));
    return v * c + cross(k, v) * s + k * (kv * (1.0 - c));
}

// Turns the part's stored pose about the bearing's line by theta; the axes go along.
void turnPose(const Part& bearing, float theta, Part& part, Axes& axes)
{
    const Vec3 k = rotateYawPitchRoll(bearing.yaw, bearing.pitch, bearing.roll, unitY);
    const Vec3 c = bearing.position;
    part.position = c + rotateAbout(k, theta, part.position - c);
    part.attachPoint = c + rotateAbout(k, theta, part.attachPoint - c);
    axes.x = rotateAbout(k, theta, axes.x);
    axes.y = rotateAbout(k, theta, axes.y);
    axes.z = rotateAbout(k, theta, axes.z);
}

void setAngles(Part& part, const PoseAngles& angles)
{
    part.yaw = angles.yaw;
    part.pitch = angles.pitch;
    part.roll = angles.roll;
}

Axes toParentFrame(const World& world, bool onJeep, int32_t assemblyId, const Axes& worldAxes)
{
    return {world.vectorToParentFrame(onJeep, assemblyId, worldAxes.x),
            world.vectorToParentFrame(onJeep, assemblyId, worldAxes.y),
            world.vectorToParentFrame(onJeep, assemblyId, worldAxes.z)};
}

Axes toWorld(const World& world, bool onJeep, int32_t assemblyId, const Axes& local)
{
    return {detail::frameVectorToWorld(world, onJeep, assemblyId, local.x),
            detail::frameVectorToWorld(world, onJeep, assemblyId, local.y),
            detail::frameVectorToWorld(world, onJeep, assemblyId, local.z)};
}

}  // namespace

void bakeBearingTurn(const Part& bearing, Part& part)
{
    Axes axes = rotationAxes(part.yaw, part.pitch, part.roll);
    turnPose(bearing, bearing.turnAngle, part, axes);
    setAngles(part, anglesOfAxes(axes));
}

Vec3 World::vectorToParentFrame(bool onJeep, int32_t assemblyId, const Vec3& vector) const
{
    Axes frame;
    if (const Assembly* build = assemblyById(assemblyId)) {
        frame = rotationAxes(build->yaw, build->pitch, build->roll);
    } else if (onJeep) {
        frame = rotationAxes(jeepYaw, jeepPitch, jeepRoll);
    } else {
        return vector;
    }
    return detail::roundedToFloat(Vec3{dot(vector, frame.x), dot(vector, frame.y), dot(vector, frame.z)});
}

void World::reparentPart(Part& part, bool newOnJeep, int32_t newAssemblyId) const
{
    const Vec3 worldPosition = assemblyPointToWorld(part.onJeep, part.assemblyId, part.position);
    const Vec3 worldAttach = assemblyPointToWorld(part.onJeep, part.assemblyId, part.attachPoint);
    const Axes worldAxes = toWorld(*this, part.onJeep, part.assemblyId, rotationAxes(part.yaw, part.pitch, part.roll));
    setAngles(part, anglesOfAxes(toParentFrame(*this, newOnJeep, newAssemblyId, worldAxes)));
    part.position = worldPointToAssembly(newOnJeep, newAssemblyId, worldPosition);
    part.attachPoint = worldPointToAssembly(newOnJeep, newAssemblyId, worldAttach);
    part.onJeep = newOnJeep;
    part.assemblyId = newAssemblyId;
}

void World::reparentStorage(Storage& storage, bool newOnJeep, int32_t newAssemblyId) const
{
    const Vec3 centre = (storage.minCorner + storage.maxCorner) * 0.5;
    const Vec3 half = (storage.maxCorner - storage.minCorner) * 0.5;
    const Vec3 worldCentre = assemblyPointToWorld(storage.onJeep, storage.assemblyId, centre);
    const Axes worldAxes
        = toWorld(*this, storage.onJeep, storage.assemblyId, rotationAxes(storage.yaw, storage.pitch, storage.roll));
    const PoseAngles angles = anglesOfAxes(toParentFrame(*this, newOnJeep, newAssemblyId, worldAxes));
    storage.yaw = angles.yaw;
    storage.pitch = angles.pitch;
    storage.roll = angles.roll;
    const Vec3 newCentre = worldPointToAssembly(newOnJeep, newAssemblyId, worldCentre);
    storage.minCorner = newCentre - half;
    storage.maxCorner = newCentre + half;
    storage.onJeep = newOnJeep;
    storage.assemblyId = newAssemblyId;
}

void World::reparentRadio(RadioBeacon& radio, bool newOnJeep, int32_t newAssemblyId) const
{
    Part proxy = radioBeaconAsPart(radio);
    reparentPart(proxy, newOnJeep, newAssemblyId);
    radio.position = proxy.position;
    radio.onJeep = proxy.onJeep;
    radio.assemblyId = proxy.assemblyId;
    radio.supportPartId = proxy.parentPartId;
    radio.yaw = proxy.yaw;
    radio.pitch = proxy.pitch;
    radio.roll = proxy.roll;
    radio.onRotatingFace = proxy.onRotatingFace;
}

void World::unturnPartPose(Part& part, int32_t parentId, bool pivot) const
{
    // Bearings that turn the chain, nearest first; copies, as part may live in parts.
    std::vector<Part> turning;
    int32_t currentId = parentId;
    bool flag = pivot;
    for (std::size_t steps = 0; steps < parts.size() && currentId > 0; ++steps) {
        const Part* current = findPart(currentId);
        if (current == nullptr || current->assemblyId != part.assemblyId || current->onJeep != part.onJeep) {
            break;
        }
        if (current->kind == kindValue(PartKind::Bearing) && flag && current->turnAngle != 0.0f) {
            turning.push_back(*current);
        }
        currentId = current->parentPartId;
        flag = current->onRotatingFace;
    }
    Axes axes = rotationAxes(part.yaw, part.pitch, part.roll);
    for (auto it = turning.rbegin(); it != turning.rend(); ++it) {
        turnPose(*it, -it->turnAngle, part, axes);
    }
    setAngles(part, anglesOfAxes(axes));
}

}  // namespace korvale
