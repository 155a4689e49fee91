/*
 * Works out the steering wheel's mount and turn, and from them the points where a driver's two
 * hands hold the rim. steeringColumnPose reads one steering part and its linked bearings and
 * answers in that part's frame. computeDriverControlsPose finds the steering part linked to a
 * seat, carries that answer into the world and then into the seat's frame; the built-in jeep has
 * no such parts and takes its values from the jeep's own state instead. Both paths fill the same
 * locals, so the grip calculation at the end is shared.
 */
#include "render/models/driver_controls_pose.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/seats.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

// The column leans back by 27.33 degrees: the wheel's y axis and the column axis.
constexpr double columnCos = 0.8883580549950925;
// Sine and cosine of the same angle: change both together, or the wheel's axes lose their unit
// length and right angles.
constexpr double columnSin = 0.45915135426712644;

constexpr uint32_t jeepDriverSeatComponent = 5;
constexpr uint32_t jeepSteeringComponent = 9;

// The jeep's hands leave the rim alone beyond 70 degrees of turn; the wheel goes on.
constexpr double maxJeepRimTurn = 1.2217306;

// Hands rest at 150 (left) and 30 (right) degrees round the rim at zero turn.
constexpr double gripBaseAngles[2] = {2.617994, 0.5235988};

bool sameVehicle(const Part& a, const Part& b)
{
    return a.onJeep == b.onJeep && a.assemblyId == b.assemblyId;
}

// A zero vector comes back unchanged, which avoids dividing by zero and spreading NaN into the
// pose.
Vec3 normalizedOrZero(const Vec3& v)
{
    const double len = length(v);
    return len > 0.0 ? v * (1.0 / len) : v;
}

// The seat's place and axes in the world. Taking dot products with the axes undoes the seat's
// rotation, which holds only while the three are unit vectors at right angles.
struct SeatFrame {
    Vec3 position;
    Vec3 axes[3];
    Vec3 direction(const Vec3& v) const { return {dot(v, axes[0]), dot(v, axes[1]), dot(v, axes[2])}; }
    Vec3 point(const Vec3& p) const { return direction(p - position); }
};

}  // namespace

SteeringColumnPose steeringColumnPose(const World& world, const Part& part)
{
    SteeringColumnPose pose;
    if (part.kind != kindValue(PartKind::SteeringAssembly)) {
        return pose;
    }
    pose.valid = true;
    pose.basis = {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, columnCos, -columnSin}, Vec3{0.0, columnSin, columnCos}};

    // Each bearing's angle is divided by its own ratio, so bearings with different ranges weigh
    // the same. With ratio 0.6, a bearing at 0.3 and a reversed one at -0.3 both read 0.5; the
    // average 0.5 turns the wheel by about 0.96 rad.
    double sum = 0.0;
    int count = 0;
    for (const MechanicalLink& link : world.mechanicalLinks) {
        if (link.type != mechanicalSteeringLink || link.fromPartId != part.id) {
            continue;
        }
        const Part* bearing = world.findPart(link.toPartId);
        if (bearing == nullptr || bearing->kind != kindValue(PartKind::Bearing) || bearing->bearingMode != 1
            || !(bearing->condition > 0.0f) || !sameVehicle(*bearing, part)) {
            continue;
        }
        // The validator keeps steerRatio within 0.05..pi/2, so the quotient is finite.
        const double reading = static_cast<double>(bearing->turnAngle) / static_cast<double>(bearing->steerRatio);
        sum += bearing->steerReversed ? -reading : reading;
        ++count;
    }
    // Without a usable bearing the angle keeps its default of 0, and the division by count is
    // never reached.
    if (count > 0) {
        const double average = std::clamp(sum / count, -1.0, 1.0);
        pose.wheelAngle = static_cast<float>(average * static_cast<double>(maxSteeringWheelAngle));
    }

    // The compact layout is recognised by its stored size alone. It returns with the unscaled
    // basis, so the stretching below never touches it.
    const Vec3& stored = part.size;
    if (std::fabs(stored.x - 0.34) <= 0.001 && std::fabs(stored.y - 0.32) <= 0.001
        && std::fabs(stored.z - 0.48) <= 0.001) {
        pose.hubOffset = {0.0, 0.0, 0.025};
        pose.rimRadius = 0.158f;
        return pose;
    }
    const Vec3 size = partSize(part);
    // Stretch factors against a reference size of about 0.499 x 0.446 x 0.447, at which all three
    // are 1 and the hub sits about 0.1 m along z.
    const double cx = size.x / 0.499;
    const double cy = size.y / 0.445676243925;
    const double b = size.z / 0.447113261399;
    pose.hubOffset = {0.0, 0.0, 0.0998652566053 * b};
    pose.basis = {Vec3{cx, 0.0, 0.0}, Vec3{0.0, columnCos * cy, -columnSin * b},
                  Vec3{0.0, columnSin * cy, columnCos * b}};
    // The radius is not stretched with the part. The grips use a normalised direction, so they
    // stay 0.231 m from the hub whatever the basis scale is.
    pose.rimRadius = 0.231f;
    return pose;
}

// Every failure returns the default pose, and valid is set only once all the values are there, so
// a caller never sees a half-filled result.
DriverControlsPose computeDriverControlsPose(const World& world, int32_t assemblyId, int32_t seatPartId,
                                             int32_t slot)
{
    const SeatPose seatPose = world.seatPose(assemblyId, seatPartId, slot);
    if (!seatPose.valid || !seatPose.driver) {
        return {};
    }

    SeatFrame seat;
    Vec3 hub;
    Vec3 wheelX;
    Vec3 wheelY;
    double radius = 0.0;
    float wheelAngle = 0.0f;
    int32_t steeringPartId = 0;
    Vec3 controlsOffset;
    double rimTurn = 0.0;

    // Only a pair of zeros means the built-in seat. A non-zero seat part with assembly 0 takes
    // this branch and is looked up as a part.
    if (assemblyId != 0 || seatPartId != 0) {
        const Part* seatPart = world.findPart(seatPartId);
        if (seatPart == nullptr) {
            return {};
        }
        const Part* steering = nullptr;
        for (const MechanicalLink& link : world.mechanicalLinks) {
            if (link.type != mechanicalDriverLink || link.fromPartId != seatPart->id) {
                continue;
            }
            const Part* target = world.findPart(link.toPartId);
            if (target != nullptr && target->condition > 0.0f
                && target->kind == kindValue(PartKind::SteeringAssembly) && sameVehicle(*target, *seatPart)) {
                // The first usable link in list order wins; broken, missing or foreign targets are
                // passed over, so a later link can still serve.
                steering = target;
                break;
            }
        }
        if (steering == nullptr) {
            return {};
        }
        const SteeringColumnPose column = steeringColumnPose(world, *steering);
        if (!column.valid) {
            return {};
        }
        seat.position = world.partWorldPosition(*seatPart);
        seat.axes[0] = world.partVectorToWorld(*seatPart, Vec3{1.0, 0.0, 0.0});
        seat.axes[1] = world.partVectorToWorld(*seatPart, Vec3{0.0, 1.0, 0.0});
        seat.axes[2] = world.partVectorToWorld(*seatPart, Vec3{0.0, 0.0, 1.0});
        hub = world.partWorldPosition(*steering) + world.partVectorToWorld(*steering, column.hubOffset);
        wheelX = world.partVectorToWorld(*steering, column.basis[0]);
        wheelY = world.partVectorToWorld(*steering, column.basis[1]);
        radius = column.rimRadius;
        wheelAngle = column.wheelAngle;
        steeringPartId = steering->id;
        // The bench slot enters only here: the grips below are measured from the seat part's
        // position and do not shift with it.
        controlsOffset = benchSlotOffset(*seatPart, slot) + seatControlsOffset(*seatPart);
        rimTurn = wheelAngle;
    } else {
        if (!world.hasJeepComponent(jeepSteeringComponent)
            || !(world.jeepComponentCondition[jeepSteeringComponent] > 0.0f)) {
            return {};
        }
        // The wheel reaches full turn at half of the steer value: 0.25 gives -0.5 and about -0.96
        // rad, and anything from 0.5 up stays at -1.92 rad.
        wheelAngle = std::clamp(-2.0f * world.jeepSteer, -1.0f, 1.0f) * maxSteeringWheelAngle;
        const YawPitchRoll turn = yawPitchRollOf(world.jeepYaw, world.jeepPitch, world.jeepRoll);
        seat.position = world.jeepPointToWorld(jeepComponentOffset(jeepDriverSeatComponent));
        seat.axes[0] = rotateYawPitchRoll(turn, Vec3{1.0, 0.0, 0.0});
        seat.axes[1] = rotateYawPitchRoll(turn, Vec3{0.0, 1.0, 0.0});
        seat.axes[2] = rotateYawPitchRoll(turn, Vec3{0.0, 0.0, 1.0});
        hub = world.jeepPointToWorld(jeepComponentOffset(jeepSteeringComponent));
        wheelX = rotateYawPitchRoll(turn, Vec3{1.0, 0.0, 0.0});
        wheelY = rotateYawPitchRoll(turn, Vec3{0.0, columnCos, -columnSin});
        radius = 0.231f;
        controlsOffset = {0.0, 0.02, 0.01};
        // Only the hands are held back; wheelAngle keeps the full turn. At 1.92 rad of wheel the
        // grips stop at 1.22 rad.
        rimTurn = std::clamp(static_cast<double>(wheelAngle), -maxJeepRimTurn, maxJeepRimTurn);
    }

    DriverControlsPose pose;
    // The normal comes from the two wheel axes as they are in the world. On an unevenly stretched
    // part the basis row for the column need not be perpendicular to the wheel's plane, while the
    // cross product is.
    pose.columnAxis = seat.direction(normalizedOrZero(cross(wheelX, wheelY)));
    pose.controlsOffset = controlsOffset;
    for (int hand = 0; hand < 2; ++hand) {
        const double theta = gripBaseAngles[hand] + rimTurn;
        // At zero turn the right hand points along 0.866 wheelX + 0.5 wheelY, and the left mirrors
        // it in x. Scaled axes change the direction's length, hence the normalising before the
        // radius is applied.
        const Vec3 d = normalizedOrZero(std::cos(theta) * wheelX + std::sin(theta) * wheelY);
        pose.gripDirections[hand] = seat.direction(d);
        pose.grips[hand] = seat.point(hub + radius * d);
    }
    pose.valid = true;
    pose.steeringPartId = steeringPartId;
    pose.wheelAngle = wheelAngle;
    return pose;
}

}  // namespace korvale
