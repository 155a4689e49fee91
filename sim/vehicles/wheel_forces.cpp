// Each wheel probes the ground a suspension travel below its tyre along the ground
// normal; a world collider under the tyre replaces the ground when it reaches deeper and
// its face is not steep. The spring is tuned so that a build resting on all its wheels
// sinks by the travel, with 0.8 of critical damping. Tyre forces are then limited by a
// friction circle of the wheel's condition and width.
//
// A wheel on a spin bearing transmits no engine force: its contact is kept from sliding
// and the bearing turns with it, so the bearing's motor drives the build through the
// contact. Contact velocities include what the rotors carrying the wheel add.

#include "sim/vehicles/wheel_forces.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/bearing_mechanisms.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/engine_catalogue.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float gravity = 9.81f;
constexpr float travel = 0.14f;
constexpr float defaultHalfWidth = 0.2f;
constexpr float maxDriveSpeed = 50.0f;
constexpr float maxReverseSpeed = 8.0f;
constexpr float rollingResistance = 0.022f;
constexpr float brakeDeceleration = 9.0f;
constexpr float lateralStiffness = 4.0f;
constexpr float loadCapShares = 3.0f;  // largest wheel load in shares of m g / f_w

Vec3 normalisedOrZero(const Vec3& v)
{
    const double size = length(v);
    return size > 1e-7 ? v * (1.0 / size) : Vec3{};
}

bool isTyreKind(int32_t kind)
{
    return kind == kindValue(PartKind::Wheel) || kind == kindValue(PartKind::SpokedRoadWheel);
}

// The velocity the rotors carrying the wheel part add at a world point.
Vec3 rotorVelocity(const World& world, const BuildForceSum& forces, const Part& wheel, const Vec3& point)
{
    Vec3 sum;
    for (const BearingRotor& rotor : forces.rotors) {
        const Part* bearing = world.findPart(rotor.bearingId);
        if (bearing != nullptr && world.ridesOnBearing(wheel, *bearing)) {
            sum = sum + cross(rotor.axis, point - rotor.pivot) * static_cast<double>(bearing->bearingSpeed);
        }
    }
    return sum;
}

}  // namespace

WheelAxle wheelAxle(const World& world, const Assembly& build, const DrivetrainWheel& wheel)
{
    WheelAxle result;
    const YawPitchRoll turn = yawPitchRollOf(build.yaw, build.pitch, build.roll);
    const Part* part = world.findPart(wheel.partId);
    if (part != nullptr && isTyreKind(part->kind)) {
        result.halfWidth = 0.5f * static_cast<float>(partSize(*part).x);
    } else {
        result.halfWidth = defaultHalfWidth;
    }
    if (part != nullptr) {
        result.axle = normalisedOrZero(rotateYawPitchRoll(turn, world.partVectorInAssembly(*part, Vec3{1.0, 0.0, 0.0})));
    } else {
        result.axle = normalisedOrZero(
            cross(rotateYawPitchRoll(turn, wheel.forward), rotateYawPitchRoll(turn, Vec3{0.0, 1.0, 0.0})));
    }
    return result;
}

WheelPassResult applyBuildWheelForces(const World& world, const WheelPassInput& input, BuildForceSum& forces)
{
    WheelPassResult result;
    const Assembly& build = input.build;
    const DrivetrainModel& model = input.model;
    const YawPitchRoll turn = yawPitchRollOf(build.yaw, build.pitch, build.roll);
    const float m = model.mass;
    const float fw = static_cast<float>(std::max<std::size_t>(1, model.wheels.size()));
    const float h = input.h;
    const float t = input.throttle;
    const float spring = gravity * m / (travel * fw);
    const float damping = std::sqrt(spring * m / fw);
    const float loadCap = loadCapShares * gravity * m / fw;
    const float drivenCount = static_cast<float>(model.drivenWheelCount);

    for (const DrivetrainWheel& wheel : model.wheels) {
        // 1-2. Ground probe along the ground normal.
        const Vec3 centre = build.position + rotateYawPitchRoll(turn, wheel.centre);
        Vec3 n = groundNormalWithHeight(world, input.height, centre.x, centre.z);
        const double reach = static_cast<double>(wheel.radius) + 0.14;
        const Vec3 probe = centre - n * reach;
        const float ground = groundHeightWith(world, input.height, probe.x, probe.z);
        double depth = (static_cast<double>(ground) - (centre.y - reach * n.y)) * n.y;
        Vec3 contact{probe.x, static_cast<double>(ground), probe.z};

        // 3-5. The tyre, and a world collider under it.
        const Part* part = world.findPart(wheel.partId);
        const WheelAxle tyre = wheelAxle(world, build, wheel);
        if (!input.colliders.empty()) {
            const BoxContact hit = cylinderContactAgainstColliders(input.colliders, tyre.halfWidth,
                                                                   static_cast<float>(reach), centre, tyre.axle);
            if (hit.hit && hit.normal.y > 0.05 && static_cast<double>(hit.depth) > depth) {
                n = hit.normal;
                contact = hit.point;
                depth = hit.depth;
                result.colliderMark = true;
            }
        }
        if (!(depth > 0.0)) {
            continue;
        }

        // 7-8. Contact velocity and suspension load.
        const Vec3 r = contact - forces.centre;
        const Vec3 vk = build.velocity + cross(build.angularVelocity, r);
        const Vec3 e = part != nullptr ? rotorVelocity(world, forces, *part, contact) : Vec3{};
        const Vec3 vke = vk + e;
        const float vn = static_cast<float>(dot(vke, n));
        const float load =
            std::clamp(spring * static_cast<float>(depth) - 1.6f * damping * vn, 0.0f, loadCap);
        if (!(load > 0.0f)) {
            continue;
        }
        ++result.groundedWheels;
        forces.applyAt(n * static_cast<double>(load), contact, wheel.partId);

        // 10. Tyre axes in the contact plane.
        Vec3 phi = rotateYawPitchRoll(turn, wheel.forward);
        phi = normalisedOrZero(phi - n * dot(phi, n));
        const Vec3 lambda = normalisedOrZero(cross(n, phi));
        const float along = static_cast<float>(dot(vk, phi));

        // 11. Longitudinal force.
        float longitudinal = 0.0f;
        if (wheel.spinBearingId != 0) {
            float compliance = fw / m;
            if (world.findPart(wheel.spinBearingId) != nullptr) {
                for (const BearingRotor& rotor : forces.rotors) {
                    if (rotor.bearingId == wheel.spinBearingId) {
                        const float lever = static_cast<float>(dot(cross(rotor.axis, contact - rotor.pivot), phi));
                        compliance += lever * lever / rotor.inertia;
                    }
                }
            }
            longitudinal = -static_cast<float>(dot(vke, phi)) / (std::max(compliance, 0.001f) * h);
        } else if (!input.brake && wheel.driven && model.drivenWheelCount != 0
                   && ((along < maxDriveSpeed && t > 0.0f) || (along > -maxReverseSpeed && t < 0.0f))) {
            for (const DrivenEngine& engine : model.engines) {
                longitudinal +=
                    engine.health * t * engineWheelForce(engine.kind, t > 0.0f ? along : -along, wheel.radius)
                    / drivenCount;
            }
        }
        const float stop = along * m / (h * fw);
        if (input.brake) {
            const float cap = brakeDeceleration * m / fw;
            longitudinal -= std::clamp(stop, -cap, cap);
        } else {
            const float rolling = rollingResistance * gravity * m / fw;
            longitudinal -= std::clamp(stop, -rolling, rolling);
            if (!input.noCoast && wheel.driven && wheel.spinBearingId == 0 && model.drivenWheelCount != 0) {
                const float engineBraking = m * (0.38f + 0.018f * std::fabs(along)) / drivenCount;
                longitudinal -= std::clamp(stop, -engineBraking, engineBraking);
            }
        }

        // 12-13. Lateral grip, and the slope hold of a braked wheel: the contact force
        // then points straight up.
        float lateral = -lateralStiffness * m * static_cast<float>(dot(vke, lambda)) / fw;
        if (input.brake && n.y > 0.05) {
            const Vec3 hold = Vec3{0.0, static_cast<double>(load) / n.y, 0.0} - n * static_cast<double>(load);
            lateral += static_cast<float>(dot(hold, lambda));
            longitudinal += static_cast<float>(dot(hold, phi));
        }

        // 14. Friction circle.
        const float condition = part != nullptr ? std::clamp(part->condition / 100.0f, 0.0f, 1.0f) : 1.0f;
        const float width = std::clamp(std::sqrt(tyre.halfWidth / travel), 0.8f, 1.2f);
        const float limit = width * (0.4f + 0.65f * condition) * load;
        const float total = std::hypot(lateral, longitudinal);
        if (total > limit) {
            const float scale = limit / total;
            lateral *= scale;
            longitudinal *= scale;
        }
        forces.applyAt(phi * static_cast<double>(longitudinal) + lambda * static_cast<double>(lateral), contact,
                       wheel.partId);

        result.spins.push_back(WheelSpin{wheel.partId, along * h / wheel.radius});
        result.normalSum = result.normalSum + n * static_cast<double>(load);
        result.loadSum += load;
    }
    return result;
}

}  // namespace korvale
