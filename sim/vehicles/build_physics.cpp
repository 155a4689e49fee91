// One call of World::stepBuildVehicles. A parked build stepped by id only loses its
// throttle demand. Otherwise one part index stays open for the whole call: connections
// are pruned, the selected builds' engines run once with the whole (clamped) dt, and
// every selected build that is not hitched goes through ceil(120 dt) equal substeps.
// A build nobody ever drove but that carries bearings only has them stepped; a
// simulated one runs the vehicle substep: controls, wheel pass, drag, the rotors under
// the build's apparent gravity, integration about the centre of mass, body corners
// against the terrain, wheels and body boxes against the static world colliders
// (gathered once per build and call), the braked hold, wheel spin and the speed.
// After the builds come the mechanisms of no build and the seated player.
//
// The drivetrain model is rebuilt whenever the build may have changed shape: every
// substep while it has a turning bearing, when a steered bearing moved, and once more
// after the rotors turned (M', whose centre of mass and corners place the build).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <set>
#include <vector>

#include "sim/characters/player_input.h"
#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/awake_builds.h"
#include "sim/vehicles/bearing_mechanisms.h"
#include "sim/vehicles/build_physics.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/jeep_physics.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/part_pose.h"
#include "sim/vehicles/wheel_forces.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float gravity = 9.81f;
constexpr double twoPi = 2.0 * std::numbers::pi;
constexpr float stepClamp = 0.25f;
constexpr float substepRate = 120.0f;
constexpr float steeringRate = 8.0f;
constexpr float angularDamping = 0.12f;
constexpr float linearDrag = 0.055f;
constexpr float cornerBand = 0.003f;
constexpr float cornerImpulseCap = 10.0f;  // times the mass, kg m/s per corner and substep
constexpr double cornerFriction = 0.65;
constexpr double maxLift = 2.0;
constexpr float referenceWheelRadius = 0.592f;
constexpr float maxBearingSpeed = 80.0f;
const Vec3 plainGravity{0.0, -9.81, 0.0};

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};

bool isBearing(const Part& part)
{
    return part.kind == kindValue(PartKind::Bearing);
}

Vec3 normalisedOrZero(const Vec3& v)
{
    const double size = length(v);
    return size > 1e-7 ? v * (1.0 / size) : Vec3{};
}

Vec3 limited(const Vec3& v, double limit)
{
    const double size = length(v);
    if (!(size > limit)) {
        return v;
    }
    return size > 1e-7 ? v * (limit / size) : Vec3{};
}

// Rodrigues' rotation of v about the unit axis k by theta radians.
Vec3 rotatedAbout(const Vec3& k, double theta, const Vec3& v)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1.0 - c));
}

float wrapAngle(double angle)
{
    return static_cast<float>(std::remainder(angle, twoPi));
}

bool drives(const World& world, int32_t buildId)
{
    return world.inDriverSeat && world.seatAssemblyId == buildId;
}

bool hasBearingPart(const World& world, int32_t buildId)
{
    return std::any_of(world.parts.begin(), world.parts.end(),
                       [buildId](const Part& part) { return part.assemblyId == buildId && isBearing(part); });
}

// Not driven, engine and horn quiet, nothing to swing: a step by id has nothing to move.
bool isParked(const World& world, const Assembly& build)
{
    return !build.simulated && build.controls.engineState != EngineState::Cranking
        && build.controls.engineState != EngineState::Running && build.controls.rpm == 0.0f
        && build.controls.hornTimer == 0.0f && !hasBearingPart(world, build.id);
}

// What stays fixed for every substep of one build in one call.
struct BuildStep {
    const PlayerInput& input;
    HeightFunction height = nullptr;
    const std::vector<Collider>& colliders;
    float h = 0.0f;
};

// The owner of a body corner: its part, or a storage's part-shaped proxy.
bool cornerOwner(const World& world, int32_t ownerId, Part& owner)
{
    if (ownerId >= 0) {
        const Part* part = world.findPart(ownerId);
        if (part != nullptr) {
            owner = *part;
            return true;
        }
        return false;
    }
    for (const Storage& storage : world.storages) {
        if (storage.id == -ownerId) {
            owner = storageAsPart(storage);
            return true;
        }
    }
    return false;
}

// A rotor carrying a corner's owner, with the owner's lever about its axis.
struct CarryingRotor {
    Part* bearing = nullptr;
    float inertia = 0.001f;
    Vec3 lever;  // axis x (corner - pivot)
};

// Body corners of the rebuilt model against the terrain: impulses with friction, and the
// rotors carrying a corner's owner take their share of the push.
void cornersAgainstTerrain(World& world, Assembly& build, const DrivetrainModel& model, const DrivetrainModel& posed,
                           const std::vector<BearingRotor>& rotors, const Vec3& centre, const BuildStep& step)
{
    const float m = model.mass;
    const double inverseMass = 1.0 / m;
    const YawPitchRoll turn = yawPitchRollOf(build.yaw, build.pitch, build.roll);
    const auto alpha = [&build, &model](const Vec3& torque) { return buildAngularAcceleration(build, model, torque); };
    Vec3 v = build.velocity;
    Vec3 w = build.angularVelocity;
    double deepest = 0.0;
    std::vector<CarryingRotor> carrying;
    for (const ContactPoint& corner : posed.contactPoints) {
        const Vec3 p = build.position + rotateYawPitchRoll(turn, corner.point);
        const float ground = groundHeightWith(world, step.height, p.x, p.z);
        const float pen = static_cast<float>(static_cast<double>(ground) - p.y);
        if (pen < -cornerBand) {
            continue;
        }
        Part owner;
        const bool owned = cornerOwner(world, corner.ownerId, owner);
        const Vec3 n = groundNormalWithHeight(world, step.height, p.x, p.z);
        build.settled = true;

        const Vec3 r = p - centre;
        Vec3 vp = v + cross(w, r);
        const double kb = inverseMass + dot(n, cross(alpha(cross(r, n)), r));
        double k = kb;
        carrying.clear();
        if (owned) {
            for (const BearingRotor& rotor : rotors) {
                Part* bearing = world.findPart(rotor.bearingId);
                if (bearing == nullptr || !world.ridesOnBearing(owner, *bearing)) {
                    continue;
                }
                const Vec3 u = cross(rotor.axis, p - rotor.pivot);
                vp = vp + u * static_cast<double>(bearing->bearingSpeed);
                const double un = dot(u, n);
                k += un * un / rotor.inertia;
                carrying.push_back(CarryingRotor{bearing, rotor.inertia, u});
            }
        }
        const double jv = -dot(vp, n) / k;
        deepest = std::max(deepest, static_cast<double>(pen) * kb / k);
        const double j = jv < 0.0 ? 0.0 : std::min(jv, static_cast<double>(cornerImpulseCap * m));
        const Vec3 v0 = v;
        const Vec3 w0 = w;
        v = v + n * (j / m);
        w = w + alpha(cross(r, n * j));
        for (const CarryingRotor& rotor : carrying) {
            const float turned = rotor.bearing->bearingSpeed
                + static_cast<float>(dot(rotor.lever, n * j) / rotor.inertia);
            rotor.bearing->bearingSpeed = std::clamp(turned, -maxBearingSpeed, maxBearingSpeed);
        }

        const Vec3 vq = v + cross(w, r);
        const Vec3 vt = vq - n * dot(vq, n);
        const double slide = length(vt);
        if (slide > 1e-7) {
            const Vec3 tangent = vt * (1.0 / slide);
            const double kt = inverseMass + dot(tangent, cross(alpha(cross(r, tangent)), r));
            const double jt = std::min(cornerFriction * j, slide / std::max(kt, 1e-8));
            v = v - tangent * (jt / m);
            w = w + alpha(cross(r, tangent * -jt));
        }
        world.recordVehicleImpact(build.id, v - v0, w - w0);
    }
    build.velocity = v;
    build.angularVelocity = w;
    if (deepest > 0.0) {
        build.position.y += std::min(maxLift, 0.65 * deepest);
    }
}

// Wheels and body boxes of the rebuilt model against the static world colliders; true
// when any of them touched one.
bool againstColliders(World& world, Assembly& build, const DrivetrainModel& model, const DrivetrainModel& posed,
                      const Vec3& startPosition, const BuildStep& step)
{
    bool touched = false;
    const YawPitchRoll turn = yawPitchRollOf(build.yaw, build.pitch, build.roll);
    const Vec3 lift = rotateYawPitchRoll(turn, Vec3{0.0, 0.14, 0.0});
    for (const DrivetrainWheel& wheel : posed.wheels) {
        const WheelAxle tyre = wheelAxle(world, build, wheel);
        const Vec3 centre = build.position + rotateYawPitchRoll(turn, wheel.centre) + lift;
        const BoxContact hit =
            cylinderContactAgainstColliders(step.colliders, tyre.halfWidth, 0.91f * wheel.radius, centre, tyre.axle);
        if (hit.hit) {
            applyBuildContactImpulse(world, build.id, model, posed.centreOfMass, 0.04f, hit.point, hit.normal);
            build.position = build.position + hit.normal * std::min(0.08, 0.4 * hit.depth);
            touched = true;
        }
    }

    // The body swept from the start of the substep to where it ended, sliding along
    // what it meets, at most three times.
    Vec3 base = startPosition;
    Vec3 motion = build.position - startPosition;
    for (int pass = 0; pass < 3; ++pass) {
        BoxContact best;
        for (const Collider& body : posed.bodyColliders) {
            OrientedBox box;
            box.centre = base + rotateYawPitchRoll(turn, body.box.centre);
            box.halfExtents = body.box.halfExtents;
            for (std::size_t k = 0; k < 3; ++k) {
                box.axes[k] = rotateYawPitchRoll(turn, body.box.axes[k]);
            }
            const BoxContact contact = boxContactAgainstColliders(box, step.colliders, motion);
            if (contact.hit
                && (!best.hit || contact.fraction < best.fraction
                    || (contact.fraction == best.fraction && contact.depth > best.depth))) {
                best = contact;
            }
        }
        if (!best.hit) {
            build.position = base + motion;
            return touched;
        }
        build.settled = true;
        touched = true;
        applyBuildContactImpulse(world, build.id, model, posed.centreOfMass, 0.03f, best.point, best.normal);
        const double push = std::min(0.08, 0.4 * best.depth) + 0.001;
        Vec3 rest = motion * (1.0 - static_cast<double>(best.fraction));
        const double into = dot(rest, best.normal);
        if (into < 0.0) {
            rest = rest - best.normal * into;
        }
        base = base + motion * static_cast<double>(best.fraction) + best.normal * push;
        motion = rest;
    }
    build.position = base;
    return touched;
}

// Spin of every wheel part that rolled: the mean of its increments (an axle's two
// wheels share one part).
void spinWheels(World& world, const std::vector<WheelSpin>& spins)
{
    std::vector<bool> done(spins.size(), false);
    for (std::size_t i = 0; i < spins.size(); ++i) {
        if (done[i]) {
            continue;
        }
        float sum = 0.0f;
        int count = 0;
        for (std::size_t k = i; k < spins.size(); ++k) {
            if (spins[k].partId == spins[i].partId) {
                sum += spins[k].increment;
                ++count;
                done[k] = true;
            }
        }
        if (Part* part = world.findPart(spins[i].partId)) {
            part->spinAngle = wrapAngle(static_cast<double>(part->spinAngle + sum / static_cast<float>(count)));
        }
    }
}

void vehicleSubstep(World& world, int32_t id, const DrivetrainModel& model, const BuildStep& step)
{
    Assembly& build = *world.findAssembly(id);
    const float h = step.h;
    const float m = model.mass;
    const YawPitchRoll turn = yawPitchRollOf(build.yaw, build.pitch, build.roll);

    // 1-2. Controls and the start pose.
    const bool driven = drives(world, id);
    const bool running = build.controls.engineState == EngineState::Running;
    const float throttle = running && driven && std::isfinite(step.input.forward)
        ? std::clamp(step.input.forward, -1.0f, 1.0f)
        : 0.0f;
    const bool brake = build.parkingBrake.applied || (driven && step.input.jumpHeld);
    const Vec3 startPosition = build.position;
    const float startYaw = build.yaw;
    const float startPitch = build.pitch;
    const float startRoll = build.roll;

    // 3-6. Weight and the wheels.
    const Vec3 centre = build.position + rotateYawPitchRoll(turn, model.centreOfMass);
    std::vector<BearingRotor> rotors = world.gatherBearingRotors(id);
    BuildForceSum forces{world, rotors, centre, Vec3{0.0, static_cast<double>(-gravity * m), 0.0}, Vec3{}};
    build.groundedWheels = 0;
    build.settled = false;
    const bool noCoast = std::fabs(throttle) >= 0.01f || !running || brake;
    const WheelPassResult wheels = applyBuildWheelForces(
        world, WheelPassInput{build, model, step.colliders, step.height, throttle, brake, noCoast, h}, forces);
    build.groundedWheels = wheels.groundedWheels;

    // 7. Drag; a towed load makes it larger.
    const float drag = linearDrag + linearDrag * model.towedMass / std::max(m, 1.0f);
    forces.force = forces.force - build.velocity * static_cast<double>(drag * static_cast<float>(length(build.velocity)));

    // 8. The rotors feel the build's acceleration.
    world.stepBearingRotors(id, model, rotors, step.input, h, step.height, plainGravity - forces.force * (1.0 / m));
    DrivetrainModel rebuilt;
    if (!rotors.empty()) {
        rebuilt = world.buildDrivetrainModel(id, true);
    }
    const DrivetrainModel& posed = rotors.empty() ? model : rebuilt;

    // 9. Integration.
    Vec3 v = build.velocity + forces.force * static_cast<double>(h / m);
    Vec3 w = (build.angularVelocity + buildAngularAcceleration(build, model, forces.torque) * static_cast<double>(h))
        * static_cast<double>(std::exp(-angularDamping * h));
    const Vec3 up = rotateYawPitchRoll(turn, unitY);
    const Vec3 bodyAxis = rotateYawPitchRoll(turn, world.driverForwardInBuild(id));
    w = w
        + uprightAssistTorque(static_cast<int>(build.groundedWheels), wheels.loadSum / (m * gravity), up, bodyAxis, w,
                              wheels.normalSum)
            * static_cast<double>(h);
    v = limited(v, buildMaxLinearSpeed);
    w = limited(w, buildMaxAngularSpeed);
    const Vec3 movedCentre = centre + v * static_cast<double>(h);
    const double spin = length(w);
    if (spin > 1e-7) {
        const Vec3 k = w * (1.0 / spin);
        const double angle = spin * h;
        const Vec3 x = normalisedOrZero(rotatedAbout(k, angle, rotateYawPitchRoll(turn, unitX)));
        const Vec3 y = normalisedOrZero(rotatedAbout(k, angle, up));
        const Vec3 z = normalisedOrZero(cross(x, y));
        build.roll = static_cast<float>(std::asin(std::clamp(x.y, -1.0, 1.0)));
        if (std::fabs(std::cos(build.roll)) > 1e-5f) {
            build.yaw = static_cast<float>(std::atan2(-x.z, x.x));
            build.pitch = static_cast<float>(std::atan2(-z.y, y.y));
        } else {
            build.yaw = static_cast<float>(std::atan2(z.x, z.z));
            build.pitch = 0.0f;
        }
    }
    build.position = movedCentre - rotateYawPitchRoll(build.yaw, build.pitch, build.roll, posed.centreOfMass);
    build.velocity = v;
    build.angularVelocity = w;

    // 10-11. Contacts.
    cornersAgainstTerrain(world, build, model, posed, rotors, movedCentre, step);
    bool colliderMark = wheels.colliderMark;
    if (!step.colliders.empty() && againstColliders(world, build, model, posed, startPosition, step)) {
        colliderMark = true;
    }

    // 12. A braked build standing still on a collider stays exactly put.
    const double normalLength = length(wheels.normalSum);
    if (colliderMark && brake && rotors.empty() && build.groundedWheels >= 2 && normalLength > 1e-7
        && wheels.normalSum.y / normalLength > 0.8 && wheels.loadSum > 0.75f * m * gravity
        && length(build.velocity) < 0.1 && length(build.angularVelocity) < 0.1
        && length(build.position - startPosition) < 0.008) {
        build.position = startPosition;
        build.yaw = startYaw;
        build.pitch = startPitch;
        build.roll = startRoll;
        build.velocity = Vec3{};
        build.angularVelocity = Vec3{};
    }

    // 13-15. Wheel spin, limits, speed and the reference wheel.
    spinWheels(world, wheels.spins);
    build.velocity = limited(build.velocity, buildMaxLinearSpeed);
    build.angularVelocity = limited(build.angularVelocity, buildMaxAngularSpeed);
    const Vec3 forward = rotateYawPitchRoll(build.yaw, build.pitch, build.roll, world.driverForwardInBuild(id));
    build.speed = static_cast<float>(dot(build.velocity, forward));
    build.towedWheelAngle = wrapAngle(static_cast<double>(build.towedWheelAngle + build.speed * h / referenceWheelRadius));
}

// The substeps of one selected build that is not hitched.
void stepBuild(World& world, int32_t id, const PlayerInput& input, HeightFunction height, bool collide, float dtc,
               int substeps)
{
    const Assembly* build = world.assemblyById(id);
    const bool driven = drives(world, id);
    const std::set<int32_t> steered = world.buildSteeringModel(id, driven ? world.seatPartId : 0);
    const float steer = driven && std::isfinite(input.steer) ? -std::clamp(input.steer, -1.0f, 1.0f) : 0.0f;
    bool hasBearing = false;
    bool hasTurningBearing = false;
    for (const Part& part : world.parts) {
        if (part.assemblyId == id && isBearing(part)) {
            hasBearing = true;
            hasTurningBearing = hasTurningBearing || part.bearingMode != bearingModeSteering;
        }
    }
    if (!build->simulated && !hasBearing) {
        return;
    }

    const float travel = static_cast<float>(length(build->velocity)) * dtc;
    float radius = 8.0f + travel;
    for (const Part& part : world.parts) {
        if (part.assemblyId == id) {
            radius = std::max(radius, static_cast<float>(length(part.position))
                                          + static_cast<float>(length(partSize(part))) + travel);
        }
    }
    // Only the vehicle substep meets colliders; a build nobody drove only turns bearings.
    std::vector<Collider> colliders;
    if (collide && build->simulated) {
        colliders = world.staticCollidersNear(radius, build->position);
    }
    const BuildStep step{input, height, colliders, dtc / static_cast<float>(substeps)};
    const float h = step.h;
    const float approach = 1.0f - std::exp(-steeringRate * h);

    DrivetrainModel model;
    bool modelBuilt = false;
    for (int i = 0; i < substeps; ++i) {
        bool moved = false;
        for (Part& part : world.parts) {
            if (part.assemblyId != id || !isBearing(part) || part.bearingMode != bearingModeSteering) {
                continue;
            }
            float target = 0.0f;
            if (steered.contains(part.id) && part.condition > 0.0f) {
                target = part.steerRatio * steer;
                if (part.steerReversed) {
                    target = -target;
                }
            }
            const float change = approach * (target - part.turnAngle);
            part.turnAngle += change;
            part.bearingSpeed = change / h;
            moved = moved || std::fabs(change) > 1e-7f;
        }
        const bool simulated = world.assemblyById(id)->simulated;
        std::vector<BearingRotor> rotors;
        if (!simulated) {
            // Steering bearings are no rotors: without a rotor nothing reads the model.
            rotors = world.gatherBearingRotors(id);
            if (rotors.empty()) {
                continue;
            }
        }
        if (hasTurningBearing || !modelBuilt || moved) {
            model = world.buildDrivetrainModel(id, true);
            modelBuilt = true;
        }
        if (!simulated) {
            world.stepBearingRotors(id, model, rotors, input, h, height, plainGravity);
            continue;
        }
        vehicleSubstep(world, id, model, step);
    }
}

}  // namespace

void applyBuildContactImpulse(World& world, int32_t buildId, const DrivetrainModel& model, const Vec3& centreOfMass,
                              float restitution, const Vec3& point, const Vec3& normal)
{
    Assembly* build = world.findAssembly(buildId);
    if (build == nullptr) {
        return;
    }
    const Vec3 centre = build->position + rotateYawPitchRoll(build->yaw, build->pitch, build->roll, centreOfMass);
    const Vec3 r = point - centre;
    const Vec3 vp = build->velocity + cross(build->angularVelocity, r);
    const double response =
        1.0 / model.mass + dot(normal, cross(buildAngularAcceleration(*build, model, cross(r, normal)), r));
    const double j = -(1.0 + static_cast<double>(restitution)) * dot(vp, normal) / response;
    if (!(j > 0.0)) {
        return;
    }
    const Vec3 dv = normal * (j / model.mass);
    const Vec3 dw = buildAngularAcceleration(*build, model, cross(r, normal * j));
    build->velocity = build->velocity + dv;
    build->angularVelocity = build->angularVelocity + dw;
    world.recordVehicleImpact(buildId, dv, dw);
}

void World::stepBuildVehicles(const PlayerInput& input, HeightFunction height, bool collide, int32_t buildId, float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    if (buildId > 0) {
        Assembly* build = findAssembly(buildId);
        if (build != nullptr && isParked(*this, *build)) {
            build->controls.throttle = 0.0f;
            return;
        }
    }
    const PartIndexScope index(*this);
    AwakeBuildMap awake;
    if (buildId <= 0) {
        awake = buildBoundingRadii(buildWakeDistance);
    }
    pruneConnections();
    const float dtc = std::min(stepClamp, dt);
    const auto selected = [buildId, &awake](int32_t id) {
        return buildId >= 0 ? id == buildId : awake.awakeBuilds.contains(id);
    };

    // Nothing below adds or removes builds, so indices into the list stay valid.
    for (std::size_t i = 0; i < assemblies.size(); ++i) {
        if (selected(assemblies[i].id)) {
            stepEngine(assemblies[i].id, input.forward, dtc);
        }
    }
    const int substeps = std::max(1, static_cast<int>(std::ceil(substepRate * dtc)));
    for (std::size_t i = 0; i < assemblies.size(); ++i) {
        if (selected(assemblies[i].id) && !assemblies[i].hitched) {
            stepBuild(*this, assemblies[i].id, input, height, collide, dtc, substeps);
        }
    }
    if (buildId <= 0) {
        stepFreeMechanisms(input, height, awake.jeepAwake, dtc);
    }
    if (isPlayerSeated() && seatAssemblyId > 0) {
        updateSeatedPlayer();
    }
}

}  // namespace korvale
