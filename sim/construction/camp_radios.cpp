/*
 * Turns a requested pose into a RadioBeacon in the world's list. placeRadio checks the pose, then
 * does the rest on a copy of the whole World, since giving the support a build can succeed before
 * a later check fails. With a support, the pose is moved into that part's frame before it is
 * recorded. The copy replaces the world only as the last step, so a refusal leaves all but the
 * message unchanged.
 */
#include "sim/construction/camp_radios.h"

#include <cmath>
#include <string>

#include "sim/collision/oriented_box.h"
#include "sim/construction/build_moves.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/radio_beacon.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr Vec3 radioSize{0.55, 0.36, 0.27};
// Half the box height is 0.18, so the box begins 0.01 above the base point.
constexpr double radioBoxLift = 0.19;  // box centre above the base point, along the radio's up axis
constexpr float radioContactMargin = 0.2f;

bool finiteAngles(const Part& pose)
{
    return std::isfinite(pose.yaw) && std::isfinite(pose.pitch) && std::isfinite(pose.roll);
}

// The radio's box in world space for a pose in the frame its own fields name.
OrientedBox radioBox(const World& world, const Part& pose)
{
    static constexpr Vec3 unit[3]{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    OrientedBox box;
    // The lift is turned with the pose, so the box of a tilted radio stays along its own up axis.
    const Vec3 lift = rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, Vec3{0.0, radioBoxLift, 0.0});
    box.centre = world.assemblyPointToWorld(pose.onJeep, pose.assemblyId, pose.position + lift);
    box.halfExtents = radioSize * 0.5;
    for (std::size_t i = 0; i < 3; ++i) {
        box.axes[i] = detail::frameVectorToWorld(world, pose.onJeep, pose.assemblyId,
                                                 rotateYawPitchRoll(pose.yaw, pose.pitch, pose.roll, unit[i]));
    }
    return box;
}

}  // namespace

bool World::placeRadio(int32_t supportPartId, std::string& message, float condition, const Part& pose)
{
    message.clear();
    const Vec3& p = pose.position;
    const bool positionOk = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::fabs(p.x) <= 1e6
        && std::fabs(p.z) <= 1e6 && std::fabs(p.y) <= 1e4;
    if (beacons.size() >= maxRadioBeacons || nextBeaconId < 1 || nextBeaconId > maxRecordId || !positionOk
        || !finiteAngles(pose) || !std::isfinite(condition) || condition < 0.0f || condition > 100.0f) {
        message = "Invalid radio placement or radio limit reached.";
        return false;
    }
    // A pose may name a build or the jeep, not both, and whichever it names must exist.
    if (pose.assemblyId < 0 || (pose.assemblyId > 0 && (assemblyById(pose.assemblyId) == nullptr || pose.onJeep))
        || (pose.onJeep && !jeepPresent)) {
        message = "Radio attachment frame no longer exists.";
        return false;
    }

    World trial = *this;
    Part placed = pose;
    // The caller's parent id is ignored; the field is set again only once a support has passed its
    // checks.
    placed.parentPartId = 0;
    placed.yaw = reducedStoredAngle(placed.yaw);
    placed.pitch = reducedStoredAngle(placed.pitch);
    placed.roll = reducedStoredAngle(placed.roll);
    if (supportPartId == 0) {
        // Without a support a radio can stand on open ground or on the jeep, but not on a build.
        if (placed.assemblyId > 0) {
            message = "Select a support on the radio's assembly.";
            return false;
        }
    } else {
        const Part* support = trial.findPart(supportPartId);
        if (support == nullptr) {
            message = "Radio support no longer exists.";
            return false;
        }
        // Tested before the frame change, while the pose is still in the frame its fields name.
        if (!radioBox(trial, placed).overlaps(trial.partBox(*support), radioContactMargin)) {
            message = "Move the radio into contact with its support.";
            return false;
        }
        // A loose support has no frame to share, so it needs a build first. A result of 0 is a
        // refusal.
        if (!support->onJeep && support->assemblyId <= 0 && trial.grabBuild(supportPartId, message) == 0) {
            return false;
        }
        // Looked up again because grabBuild may have changed the part list and the support's build
        // id.
        support = trial.findPart(supportPartId);
        trial.reparentPart(placed, support->onJeep, support->assemblyId);
        placed.parentPartId = supportPartId;
        trial.unturnPartPose(placed, supportPartId, placed.onRotatingFace);
    }
    // Checked after the frame change, when the position is relative to the jeep even if the
    // request was not.
    if (placed.onJeep && placed.assemblyId == 0
        && (std::fabs(placed.position.x) > jeepMountReach || std::fabs(placed.position.y) > jeepMountReach
            || std::fabs(placed.position.z) > jeepMountReach)) {
        message = "Radio is outside the jeep's mounting bounds.";
        return false;
    }

    RadioBeacon radio;
    radio.id = trial.nextBeaconId++;
    radio.position = placed.position;
    radio.channel = 1;
    radio.transmitting = true;
    radio.condition = condition;
    radio.onJeep = placed.onJeep;
    radio.assemblyId = placed.assemblyId;
    radio.supportPartId = placed.parentPartId;
    radio.yaw = placed.yaw;
    radio.pitch = placed.pitch;
    radio.roll = placed.roll;
    radio.onRotatingFace = placed.onRotatingFace;
    trial.beacons.push_back(radio);
    *this = std::move(trial);
    message.clear();
    return true;
}

}  // namespace korvale
