/*
 * Turns bearings under motor torque, gravity, outside forces and ground contact. For a build,
 * gatherBearingRotors measures the load on each bearing it can spin, BuildForceSum::applyAt adds
 * outside forces to those rotors, and stepBearingRotors integrates speed and angle before pushing
 * buried loads out of the ground. stepFreeMechanisms runs the same sequence for bearings that
 * belong to no build, and also turns the steering bearings, which the rotor code leaves alone. The
 * lasting state is the turn and speed stored on the bearing part.
 */
#include "sim/vehicles/bearing_mechanisms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <set>

#include "sim/characters/player_input.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/part_pose.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

// A bearing's load is everything whose parent chain reaches its rotating face: parts,
// storage regions (through their part-shaped proxies) and loose items riding on such
// parts. Poses come from the bearings' current turns, so a rotor stepped earlier in
// the same substep moves what a later one sees. Ground contact turns the bearing back
// by the angle that lifts a buried corner out, capped per corner so a lever almost
// parallel to the ground cannot spin it wildly.
//
// Mechanisms of no build run on a scratch World holding only the free-standing (or
// only the jeep-mounted) parts as build 1, so the build code serves them unchanged;
// only the bearings' turns and speeds are copied back.

namespace korvale {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
// Keeps the division by inertia defined for a bearing that carries nothing.
constexpr float minimumInertia = 0.001f;
constexpr float maxBearingSpeed = 80.0f;
constexpr float axleWheelDiameter = 1.184f;
constexpr double gravity = 9.81;  // m/s^2
constexpr float idleBrakeShare = 0.18f;
// Equal to buildWakeDistance (256) plus the 8 m base radius in awake_builds.cpp, so a free bearing
// wakes at the same distance as a small build.
constexpr float mechanismReach = 264.0f;  // metres from a player to a free bearing
constexpr int32_t scratchBuild = 1;

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

bool isKind(const Part& part, PartKind kind)
{
    return part.kind == kindValue(kind);
}

// Vectors shorter than 1e-7 give zero instead of a division by almost nothing; an axis that comes
// out zero then yields no torque.
Vec3 normalisedOrZero(const Vec3& v)
{
    const double size = length(v);
    return size > 1e-7 ? v * (1.0 / size) : Vec3{};
}

Vec3 turnedByBuild(const Assembly& build, const Vec3& v)
{
    return rotateYawPitchRoll(build.yaw, build.pitch, build.roll, v);
}

Vec3 buildPointToWorld(const Assembly& build, const Vec3& local)
{
    return build.position + turnedByBuild(build, local);
}

// Brings an angle into -pi..pi: 3.5 becomes 3.5 - 6.283 = -2.783. Stored turns therefore stay
// small and keep their float precision however long a bearing spins.
float wrapAngle(double angle)
{
    return static_cast<float>(std::remainder(angle, twoPi));
}

float squared(float v)
{
    return v * v;
}

// The axis is the bearing's own y direction. Pivot and axis come out in world space and hold only
// until the build or a bearing beneath this one moves.
void bearingFrame(const World& world, const Assembly& build, const Part& bearing, Vec3& pivot, Vec3& axis)
{
    pivot = buildPointToWorld(build, world.partPositionInAssembly(bearing));
    axis = normalisedOrZero(turnedByBuild(build, world.partVectorInAssembly(bearing, unitY)));
}

// Hands every mass the bearing carries to visit(world position, kg): parts, storage
// regions, then loose items on carried parts.
template <typename Visit>
void forEachLoad(const World& world, const Assembly& build, const Part& bearing, Visit visit)
{
    for (const Part& part : world.parts) {
        if (world.ridesOnBearing(part, bearing)) {
            visit(buildPointToWorld(build, world.partPositionInAssembly(part)), partMass(part));
        }
    }
    // The proxy gives the region a parent and a face, so the same riding test serves parts and
    // storages.
    for (const Storage& storage : world.storages) {
        const Part proxy = storageAsPart(storage);
        if (world.ridesOnBearing(proxy, bearing)) {
            visit(buildPointToWorld(build, world.partPositionInAssembly(proxy)), storageMass(storage));
        }
    }
    for (const LooseItem& loose : world.looseItems) {
        // A loose item has no parent chain of its own and is judged by its carrier; one lying on
        // nothing is skipped.
        const Part* carrier = loose.carrierPartId != 0 ? world.findPart(loose.carrierPartId) : nullptr;
        if (carrier != nullptr && world.ridesOnBearing(*carrier, bearing)) {
            const Vec3 local =
                world.partPositionInAssembly(*carrier) + world.partVectorInAssembly(*carrier, loose.carrierOffset);
            visit(buildPointToWorld(build, local), drivetrainItemMass(loose.item));
        }
    }
}

// The undirected box term of a load about the axis: m (|s|^2 / 12 + |d|^2 - (d.a)^2).
float boxTerm(float mass, const Vec3& size, const Vec3& d, const Vec3& axis)
{
    const float along = static_cast<float>(dot(d, axis));
    const float distance = static_cast<float>(dot(d, d));
    return mass * (static_cast<float>(dot(size, size)) / 12.0f + distance - squared(along));
}

bool drivesBuild(const World& world, int32_t buildId)
{
    return world.inDriverSeat && world.seatAssemblyId == buildId;
}

}  // namespace

// Wheels fitted to a trailer axle are flag bits 0 and 1 instead of parts, so their weight is added
// here; nothing else in the part list would account for them.
float partMass(const Part& part)
{
    float mass = drivetrainItemMass(itemFromPart(part));
    if (isKind(part, PartKind::TrailerAxle)) {
        for (uint32_t side = 0; side < 2; ++side) {
            if ((part.flags & (1u << side)) != 0) {
                mass += itemKindInfo(kindValue(ItemKind::Wheel)).weightKg;
            }
        }
    }
    return mass;
}

// Adds a force at a world point to the build's sums and to the rotors whose load includes the
// part. The build always receives the full force; a part unknown to the World affects nothing
// else. With one bearing mounted on another, both rotors receive torque.
void BuildForceSum::applyAt(const Vec3& f, const Vec3& p, int32_t partId)
{
    force = force + f;
    torque = torque + cross(p - centre, f);
    const Part* part = world.findPart(partId);
    if (part == nullptr) {
        return;
    }
    for (BearingRotor& rotor : rotors) {
        const Part* bearing = world.findPart(rotor.bearingId);
        if (bearing != nullptr && world.ridesOnBearing(*part, *bearing)) {
            // Only the share of the moment along the axis can turn the rotor, hence the
            // projection.
            rotor.torque += static_cast<float>(dot(cross(p - rotor.pivot, f), rotor.axis));
        }
    }
}

// Climbs from the part towards the root and answers at the link that meets the bearing. Part and
// bearing must share the same build and jeep mounting, and so must each parent passed on the way;
// a missing parent means false.
bool World::ridesOnBearing(const Part& part, const Part& bearing) const
{
    if (part.assemblyId != bearing.assemblyId || part.onJeep != bearing.onJeep || &part == &bearing
        || (part.id > 0 && part.id == bearing.id)) {
        return false;
    }
    const Part* child = &part;
    // Bounded by the number of parts, so a parent loop ends in false instead of hanging.
    for (std::size_t steps = 0; steps < parts.size() && child->parentPartId > 0; ++steps) {
        const Part* parent = findPart(child->parentPartId);
        if (parent == nullptr || parent->assemblyId != part.assemblyId || parent->onJeep != part.onJeep) {
            return false;
        }
        if (parent->id == bearing.id) {
            // The child here is the piece attached directly to the bearing, and its face decides
            // for everything above it: a beam on the rotating face carries its wheel along, a beam
            // on the fixed face does not.
            return child->onRotatingFace;
        }
        child = parent;
    }
    return false;
}

// Builds fresh rotors with pivot, axis and moment of inertia from the current pose. Steering
// bearings and those without condition left over are skipped, so a broken one neither turns nor
// receives torque. An unknown build gives an empty list.
std::vector<BearingRotor> World::gatherBearingRotors(int32_t buildId) const
{
    std::vector<BearingRotor> rotors;
    const Assembly* build = assemblyById(buildId);
    if (build == nullptr) {
        return rotors;
    }
    for (const Part& bearing : parts) {
        if (bearing.assemblyId != buildId || !isKind(bearing, PartKind::Bearing)
            || bearing.bearingMode == bearingModeSteering || !(bearing.condition > 0.0f)) {
            continue;
        }
        BearingRotor rotor;
        rotor.bearingId = bearing.id;
        bearingFrame(*this, *build, bearing, rotor.pivot, rotor.axis);
        const Vec3& a = rotor.axis;
        float inertia = minimumInertia;
        for (const Part& part : parts) {
            if (!ridesOnBearing(part, bearing)) {
                continue;
            }
            const float m = partMass(part);
            const Vec3 d = buildPointToWorld(*build, partPositionInAssembly(part)) - rotor.pivot;
            Vec3 s = partSize(part);
            // The fitted wheels are wider across than the bare axle, so its box grows to their
            // diameter in y and z.
            if (isKind(part, PartKind::TrailerAxle) && (part.flags & 3u) != 0) {
                s.y = std::max(s.y, static_cast<double>(axleWheelDiameter));
                s.z = std::max(s.z, static_cast<double>(axleWheelDiameter));
            }
            // These cosines tell how the bearing axis lies in the part's own box. With the axis
            // along the part's y, ay is 1 and the others 0, leaving (sx + sz) / 12, the box
            // formula for spinning about y.
            const float ax = static_cast<float>(dot(a, turnedByBuild(*build, partVectorInAssembly(part, unitX))));
            const float ay = static_cast<float>(dot(a, turnedByBuild(*build, partVectorInAssembly(part, unitY))));
            const float az = static_cast<float>(dot(a, turnedByBuild(*build, partVectorInAssembly(part, unitZ))));
            const float sx = static_cast<float>(s.x * s.x);
            const float sy = static_cast<float>(s.y * s.y);
            const float sz = static_cast<float>(s.z * s.z);
            const float along = static_cast<float>(dot(d, a));
            const float distance = static_cast<float>(dot(d, d));
            const float own = ((sy + sz) * squared(ax) + (sx + sz) * squared(ay) + (sx + sy) * squared(az)) / 12.0f;
            // Distance less the square of along is the squared gap between the part's centre and
            // the axis line, the parallel axis term: a part centred on the axis adds only its own
            // spin.
            inertia += m * (own + distance - squared(along));
        }
        for (const Storage& storage : storages) {
            const Part proxy = storageAsPart(storage);
            if (ridesOnBearing(proxy, bearing)) {
                const Vec3 d = buildPointToWorld(*build, partPositionInAssembly(proxy)) - rotor.pivot;
                inertia += boxTerm(storageMass(storage), partSize(proxy), d, a);
            }
        }
        for (const LooseItem& loose : looseItems) {
            const Part* carrier = loose.carrierPartId != 0 ? findPart(loose.carrierPartId) : nullptr;
            if (carrier == nullptr || !ridesOnBearing(*carrier, bearing)) {
                continue;
            }
            const Vec3 local = partPositionInAssembly(*carrier) + partVectorInAssembly(*carrier, loose.carrierOffset);
            const Vec3 d = buildPointToWorld(*build, local) - rotor.pivot;
            inertia += boxTerm(drivetrainItemMass(loose.item), itemSize(loose.item), d, a);
        }
        rotor.inertia = std::max(inertia, minimumInertia);
        rotors.push_back(rotor);
    }
    return rotors;
}

// Expects rotors gathered from the present pose, with outside forces already added to their
// torque. Gravity is added to that same torque, so a list must not be stepped twice. The spinning
// loop finishes for all rotors before ground contact corrects the angles.
void World::stepBearingRotors(int32_t buildId, const DrivetrainModel& model, std::vector<BearingRotor>& rotors,
                              const PlayerInput& input, float h, HeightFunction height, const Vec3& gravityVector)
{
    if (rotors.empty()) {
        return;
    }
    Assembly* build = findAssembly(buildId);
    if (build == nullptr) {
        return;
    }
    const bool running = build->controls.engineState == EngineState::Running;
    // Only the seated driver of this build, with the engine running, gives throttle; a value that
    // is not finite counts as released.
    const float throttle = running && drivesBuild(*this, buildId) && std::isfinite(input.forward)
        ? std::clamp(input.forward, -1.0f, 1.0f)
        : 0.0f;
    const std::set<int32_t> driveSet = mechanicallyConnectedParts(buildId, 0);
    // Exponential decay makes the drag the same over a second however finely it is divided into
    // steps.
    const float damping = std::exp(-0.08f * h);
    const Vec3 up = turnedByBuild(*build, unitY);

    for (BearingRotor& rotor : rotors) {
        Part* bearing = findPart(rotor.bearingId);
        if (bearing == nullptr) {
            continue;
        }
        forEachLoad(*this, *build, *bearing, [&rotor, &gravityVector](const Vec3& p, float m) {
            rotor.torque +=
                static_cast<float>(dot(cross(p - rotor.pivot, gravityVector * static_cast<double>(m)), rotor.axis));
        });

        float motor = 0.0f;
        if (running && bearing->bearingMode == bearingModePowered && driveSet.contains(bearing->id)) {
            float supply = 0.0f;
            for (const Part& engine : parts) {
                if (engine.assemblyId == buildId && isEnginePartKind(engine.kind)
                    && mechanicallyConnectedParts(buildId, engine.id).contains(bearing->id)) {
                    // Engines that reach this bearing add up by condition, and the sum is capped
                    // at 1 below: two at 60 supply 1.2 and count as 1, two at 30 supply 0.6.
                    supply += std::clamp(engine.condition / 100.0f, 0.0f, 1.0f);
                }
            }
            float direction = 1.0f;
            for (const DrivetrainWheel& wheel : model.wheels) {
                if (wheel.spinBearingId == bearing->id) {
                    // Makes positive throttle roll the wheel forward whichever way the bearing is
                    // mounted: if turning about the axis would carry the wheel against its forward
                    // direction, the sign flips.
                    direction = dot(cross(rotor.axis, up), turnedByBuild(*build, wheel.forward)) < 0.0 ? -1.0f : 1.0f;
                    break;
                }
            }
            // A bearing at condition 50 with full supply and a maximum torque of 400 may use 200.
            const float limit = std::clamp(bearing->condition / 100.0f, 0.0f, 1.0f) * std::clamp(supply, 0.0f, 1.0f)
                * bearing->bearingMaxTorque;
            if (throttle != 0.0f) {
                float target = direction * bearing->bearingMaxSpeed * throttle;
                if (bearing->bearingReversed) {
                    target = -target;
                }
                // Torque grows with the gap to the target speed and with inertia, so light and
                // heavy loads approach it at the same rate until the limit bites. Inertia 2,
                // target 10 and speed 4 ask for 8 * 2 * 6 = 96; a limit of 50 cuts that to 50.
                motor = std::clamp(8.0f * rotor.inertia * (target - bearing->bearingSpeed), -limit, limit);
            } else {
                // With the throttle released the motor opposes the present spin, weakly and within
                // 18 percent of the limit: 36 for a limit of 200.
                motor = std::clamp(-0.3f * rotor.inertia * bearing->bearingSpeed, -idleBrakeShare * limit,
                                   idleBrakeShare * limit);
            }
        }

        const float speed = bearing->bearingSpeed + h * (rotor.torque + motor) / rotor.inertia;
        // The motor pushes against the build it is mounted on, so the build takes the opposite
        // turn. Only the motor share goes back, because gravity and applied forces come from
        // outside.
        if (build->simulated && motor != 0.0f) {
            build->angularVelocity = build->angularVelocity
                - buildAngularAcceleration(*build, model, rotor.axis) * static_cast<double>(motor * h);
        }
        bearing->bearingSpeed = std::clamp(speed * damping, -maxBearingSpeed, maxBearingSpeed);
        // Uses the speed just computed, not the old one. Damping and the speed clamp have to come
        // first so that they shape this step's angle too.
        bearing->turnAngle = wrapAngle(static_cast<double>(bearing->turnAngle + bearing->bearingSpeed * h));
    }

    // Lifting one corner can bury another, or move a load on a second bearing, so the corrections
    // are repeated over the updated angles.
    for (int pass = 0; pass < 3; ++pass) {
        for (const BearingRotor& rotor : rotors) {
            for (const Part& part : parts) {
                rotorGroundContact(rotor.bearingId, buildId, height, part);
            }
            for (const Storage& storage : storages) {
                rotorGroundContact(rotor.bearingId, buildId, height, storageAsPart(storage));
            }
        }
    }
}

// Turns one bearing so that the buried corners of one carried part or proxy come up. Parts that do
// not ride on the bearing return early, which lets the caller offer the whole part list.
void World::rotorGroundContact(int32_t bearingId, int32_t buildId, HeightFunction height, const Part& part)
{
    // A wheel's box has corners outside its round tread, and correcting those would fight a wheel
    // that is merely rolling.
    if (isKind(part, PartKind::Wheel) || isKind(part, PartKind::SpokedRoadWheel)) {
        return;
    }
    Part* bearing = findPart(bearingId);
    const Assembly* build = assemblyById(buildId);
    if (bearing == nullptr || build == nullptr || !ridesOnBearing(part, *bearing)) {
        return;
    }
    const Vec3 s = partSize(part);
    for (const double cx : {-0.5, 0.5}) {
        for (const double cy : {-0.5, 0.5}) {
            for (const double cz : {-0.5, 0.5}) {
                // Worked out anew for each corner, because a correction for an earlier corner has
                // already changed the turn.
                const Vec3 corner = buildPointToWorld(
                    *build, partPositionInAssembly(part) + partVectorInAssembly(part, Vec3{cx * s.x, cy * s.y, cz * s.z}));
                const float depth =
                    static_cast<float>(static_cast<double>(groundHeightWith(*this, height, corner.x, corner.z)) - corner.y);
                if (depth <= 0.001f) {
                    continue;
                }
                Vec3 pivot;
                Vec3 axis;
                bearingFrame(*this, *build, *bearing, pivot, axis);
                const Vec3 n = groundNormalWithHeight(*this, height, corner.x, corner.z);
                // How far the corner moves along the ground normal per radian of turn; its sign
                // tells which way lifts it. Levers under 0.025 m are skipped because the bearing
                // can hardly raise such a corner.
                const float lever = static_cast<float>(dot(cross(axis, corner - pivot), n));
                if (std::abs(lever) < 0.025f) {
                    continue;
                }
                // The normal's y converts vertical depth to depth along the normal. On flat ground
                // 0.05 m over a lever of 0.5 m gives 0.1 rad; over 0.25 m it would be 0.2 and is
                // cut to 0.12.
                const float turn = std::clamp(static_cast<float>(n.y) * depth / lever, -0.12f, 0.12f);
                bearing->turnAngle = wrapAngle(static_cast<double>(bearing->turnAngle + turn));
                // Opposite signs mean the spin is driving the corner deeper, so it stops; a spin
                // that already lifts the corner is kept.
                if (lever * bearing->bearingSpeed < 0.0f) {
                    bearing->bearingSpeed = 0.0f;
                }
            }
        }
    }
}

// Steps the bearings that belong to no build, in one pass for free-standing parts and one for
// jeep-mounted parts. A dt that is zero, negative or not finite does nothing.
void World::stepFreeMechanisms(const PlayerInput& input, HeightFunction height, bool jeepAwake, float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    const float clamped = std::min(0.25f, dt);
    // Keeps a substep at about 1/120 s or less: 0.02 s needs 2.4, so it runs 3 of 0.0067 s. A dt
    // of 1 s is cut to 0.25 s and runs 30; the rest of the time is dropped.
    const int substeps = std::max(1, static_cast<int>(std::ceil(120.0f * clamped)));
    const float h = clamped / static_cast<float>(substeps);

    for (const bool jeepPass : {false, true}) {
        bool qualifies = false;
        for (const Part& part : parts) {
            if (part.assemblyId != 0 || part.onJeep != jeepPass || !isKind(part, PartKind::Bearing)) {
                continue;
            }
            // Jeep bearings share the jeep's waking, so the first one found settles the pass.
            if (jeepPass) {
                qualifies = jeepAwake;
                break;
            }
            const Vec3 at = partPositionInAssembly(part);
            const auto near = [&at](const Vec3& player) {
                const float dx = static_cast<float>(at.x - player.x);
                const float dz = static_cast<float>(at.z - player.z);
                return dx * dx + dz * dz <= mechanismReach * mechanismReach;
            };
            // One free bearing in reach qualifies the whole free pass, including distant bearings,
            // since they share one scratch World.
            qualifies = near(playerPosition)
                || (activePlayerPositionsInUse
                    && std::any_of(activePlayerPositions.begin(), activePlayerPositions.end(), near));
            if (qualifies) {
                break;
            }
        }
        if (!qualifies) {
            continue;
        }

        World scratch;
        // Ground lookups are handed the scratch World, so it carries the real seed and generation.
        scratch.seed = seed;
        scratch.generation = generation;
        std::set<int32_t> copied;
        for (const Part& part : parts) {
            if (part.assemblyId == 0 && part.onJeep == jeepPass) {
                Part copy = part;
                // The build code selects parts by build id, so the copies are relabelled and lose
                // their jeep mark. Part ids stay as they were, which keeps parent chains and links
                // intact and allows the copy back.
                copy.assemblyId = scratchBuild;
                copy.onJeep = false;
                scratch.parts.push_back(copy);
                copied.insert(part.id);
            }
        }
        notePartListChanged(scratch);
        for (const Storage& storage : storages) {
            if (storage.assemblyId == 0 && storage.onJeep == jeepPass) {
                Storage copy = storage;
                copy.assemblyId = scratchBuild;
                copy.onJeep = false;
                scratch.storages.push_back(copy);
            }
        }
        // Links, fuel lines and hoses come along only when both ends were copied, so none points
        // at a part absent from the scratch World.
        for (const MechanicalLink& link : mechanicalLinks) {
            if (copied.contains(link.fromPartId) && copied.contains(link.toPartId)) {
                scratch.mechanicalLinks.push_back(link);
            }
        }
        for (const FuelLine& line : fuelLines) {
            if (copied.contains(line.tankPart) && copied.contains(line.enginePart)) {
                scratch.fuelLines.push_back(line);
            }
        }
        for (const FillHose& hose : fillHoses) {
            if (copied.contains(hose.fillerPart) && copied.contains(hose.tankPart)) {
                scratch.fillHoses.push_back(hose);
            }
        }
        Assembly pseudo;
        pseudo.id = scratchBuild;
        // Only the jeep pass takes over a pose and controls. Without the jeep's controls its
        // engine would not count as running and powered bearings would get no motor torque.
        if (jeepPass) {
            pseudo.position = jeepPosition;
            pseudo.yaw = jeepYaw;
            pseudo.pitch = jeepPitch;
            pseudo.roll = jeepRoll;
            pseudo.velocity = jeepVelocity;
            pseudo.angularVelocity = jeepAngularVelocity;
            pseudo.controls = jeepControls;
        }
        scratch.assemblies.push_back(pseudo);
        scratch.nextAssemblyId = scratchBuild + 1;
        // The seat must name the scratch build, or drivesBuild would find no driver and the
        // throttle would stay at 0.
        if (jeepPass && inDriverSeat && seatAssemblyId == 0) {
            scratch.inDriverSeat = true;
            scratch.seatAssemblyId = scratchBuild;
            scratch.seatPartId = 0;
        }

        const PartIndexScope index(scratch);
        const std::set<int32_t> steered = scratch.buildSteeringModel(scratchBuild, 0);
        // An airborne jeep falls together with what it carries, so the loads exert no weight on
        // its bearings.
        const bool airborne = jeepPass && jeepMotionValid && jeepGroundedWheels == 0 && !jeepOnGround;
        const Vec3 apparentGravity = airborne ? Vec3{} : Vec3{0.0, -gravity, 0.0};
        const bool driving = scratch.inDriverSeat;
        const float steer = std::isfinite(input.steer) ? -std::clamp(input.steer, -1.0f, 1.0f) : 0.0f;
        // The share of the remaining angle closed per substep: about 6.4 percent at h = 1/120,
        // with the same overall rate for other step lengths.
        const float approach = 1.0f - std::exp(-8.0f * h);
        for (int substep = 0; substep < substeps; ++substep) {
            for (Part& bearing : scratch.parts) {
                if (!isKind(bearing, PartKind::Bearing) || bearing.bearingMode != bearingModeSteering) {
                    continue;
                }
                // Steering bearings outside the steered set, and all of them without a driver,
                // ease back to zero.
                float target = 0.0f;
                if (driving && steered.contains(bearing.id)) {
                    target = bearing.steerRatio * steer;
                    if (bearing.steerReversed) {
                        target = -target;
                    }
                }
                const float change = approach * (target - bearing.turnAngle);
                bearing.turnAngle += change;
                // Steering sets the angle directly, so the speed is derived from it to keep the
                // two consistent.
                bearing.bearingSpeed = change / h;
            }
            // Model and rotors are rebuilt per substep because the turns have just changed, and
            // fresh rotors also drop the torque of the previous substep.
            const DrivetrainModel model = scratch.buildDrivetrainModel(scratchBuild, true);
            std::vector<BearingRotor> rotors = scratch.gatherBearingRotors(scratchBuild);
            scratch.stepBearingRotors(scratchBuild, model, rotors, input, h, height, apparentGravity);
        }
        // Matches by part id and brings back turn and speed alone; whatever motion the scratch
        // build picked up is discarded with it.
        for (const Part& bearing : scratch.parts) {
            if (!isKind(bearing, PartKind::Bearing)) {
                continue;
            }
            if (Part* real = findPart(bearing.id)) {
                real->turnAngle = bearing.turnAngle;
                real->bearingSpeed = bearing.bearingSpeed;
            }
        }
    }
}

}  // namespace korvale
