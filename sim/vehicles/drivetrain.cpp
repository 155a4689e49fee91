/*
 * Reads a build as a vehicle: its mass, wheels, colliders, contact corners and engines, and which
 * bearings the driver steers. World::buildDrivetrainModel first obtains the drive set and the
 * driver's forward direction, then sorts each part into wheel or body while summing mass. The full
 * form goes on to the centre of mass, then inertia, then engines, in that order, since each stage
 * needs the finished mass or wheel list. World::analyzeDrivetrain combines the model with
 * World::buildSteeringModel into a summary. The ground and angular acceleration functions are
 * separate helpers that keep no state.
 */
#include "sim/vehicles/drivetrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>

#include "sim/construction/part_geometry.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/seat.h"
#include "sim/vehicles/seats.h"
#include "world/rotation.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/part_pose.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/storage.h"
#include "world/world.h"

// A build has no fixed layout, so it is read as a vehicle afresh on every call: a
// wheel part is a wheel only while it hangs on a turning mount (a bearing's rotating
// face somewhere above it, or a trailer axle directly), and it is driven when an
// engine's drive set reaches it or a driving bearing turns it. Parent walks stop at
// another build or jeep flag and after as many steps as the World has parts, so a
// damaged parent chain cannot loop. Here item masses scale by volume for every kind,
// metal sheets included.
//
// The physics rebuilds the full model several times per step, so it is made in one
// pass over the parts and one over storages, riders and loose items; only the full
// form keeps the point masses for the centre of mass and inertia and makes the body
// boxes and corners (a wheel record's part has a box only when it is no wheel, and
// never corners: the wheel pass handles its ground contact).

namespace korvale {

namespace {

constexpr float minimumPointMass = 0.01f;
// Metres. The wheels of a trailer axle are not parts, so there is no part size to derive their
// radius from.
constexpr float axleWheelRadius = 0.592f;

bool isKind(const Part& part, PartKind kind)
{
    return part.kind == kindValue(kind);
}

bool isIntact(const Part& part)
{
    // A NaN condition counts as broken.
    return part.condition > 0.0f;
}

bool isRollingKind(const Part& part)
{
    return isKind(part, PartKind::TrailerAxle) || isKind(part, PartKind::Wheel)
        || isKind(part, PartKind::SpokedRoadWheel);
}

}  // namespace

// The kind's weight is scaled by volume against a standard item of that kind, then fluid is added.
// Three items at twice the standard volume, with 10 kg as the kind's weight, come to 10 * 3 * 2 =
// 60 kg plus fluid.
float drivetrainItemMass(const ItemRecord& item)
{
    const ItemRecord measured = itemMeasurements(item);
    ItemRecord standard;
    standard.kind = item.kind;
    standard.count = 1;
    const ItemRecord base = itemMeasurements(standard);
    const float baseVolume = base.sizeX * base.sizeY * base.sizeZ;
    // A kind whose standard volume is zero keeps its plain weight; dividing would give an infinite
    // or NaN mass.
    const float ratio = baseVolume > 0.0f ? measured.sizeX * measured.sizeY * measured.sizeZ / baseVolume : 1.0f;
    return itemKindInfo(item.kind).weightKg * static_cast<float>(item.count) * ratio + itemFluidMass(item);
}

namespace {

// A point mass kept for the full model's centre of mass and inertia.
struct PointMass {
    float mass = 0.0f;  // kg, at least minimumPointMass
    Vec3 position;      // build frame
};

// Where the load hitched behind a build counts, in its frame.
const Vec3 towedLoadPoint{0.0, 0.4, 0.0};

// The body boxes of one part or storage region of the full model: boxes[first, end) of
// the pass's box list, posed at position with the owner's axes (build frame).
struct BodyBoxes {
    int32_t ownerId = 0;  // part id; minus the storage id
    Vec3 position;
    std::array<Vec3, 3> axes;
    // Indices instead of pointers, because the box list can move in memory while it is still
    // growing.
    std::size_t first = 0;
    std::size_t end = 0;
    bool withCorners = true;  // wheel parts get no corners
};

Vec3 along(const std::array<Vec3, 3>& axes, const Vec3& local)
{
    // Turns an offset in the owner's own axes into one in the build frame; the caller adds the
    // position.
    return axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
}

// A body box of the full model: a collider and, when withCorners, its eight corners,
// x sign outermost, negative first.
void addBox(DrivetrainModel& model, int32_t ownerId, const Vec3& centre, const Vec3& half,
            const std::array<Vec3, 3>& axes, bool withCorners)
{
    Collider collider;
    collider.box.centre = centre;
    collider.box.halfExtents = half;
    collider.box.axes = axes;
    // The owner is not stored in the collider; the corners below are what carry ownerId.
    collider.partId = 0;
    collider.ownerId = -1;
    model.bodyColliders.push_back(collider);
    if (!withCorners) {
        return;
    }
    // The resulting order is (-,-,-), (-,-,+), (-,+,-), (-,+,+), then the same four with x
    // positive.
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            for (const double sz : {-1.0, 1.0}) {
                model.contactPoints.push_back(
                    ContactPoint{ownerId, centre + along(axes, Vec3{sx * half.x, sy * half.y, sz * half.z})});
            }
        }
    }
}

float pointMass(float mass)
{
    // Zero, negative and NaN masses all become 0.01 kg, because the comparison fails for each of
    // them.
    return mass > minimumPointMass ? mass : minimumPointMass;
}

// The parent of part within the same build and jeep flag, or null.
const Part* parentInFrame(const World& world, const Part& part)
{
    if (part.parentPartId <= 0) {
        return nullptr;
    }
    const Part* parent = world.findPart(part.parentPartId);
    if (parent == nullptr || parent->assemblyId != part.assemblyId || parent->onJeep != part.onJeep) {
        return nullptr;
    }
    return parent;
}

// Walking up from part reaches a bearing through a child hung on its rotating face.
bool hangsOnTurningBearing(const World& world, const Part& part)
{
    const Part* child = &part;
    for (std::size_t steps = 0; steps < world.parts.size(); ++steps) {
        const Part* parent = parentInFrame(world, *child);
        if (parent == nullptr) {
            return false;
        }
        // The face flag belongs to the lower part of the pair, so a wheel on a bracket counts when
        // the bracket sits on the rotating face. A bearing met by its fixed face does not end the
        // walk, as one higher up may still turn the wheel.
        if (isKind(*parent, PartKind::Bearing) && child->onRotatingFace) {
            return true;
        }
        child = parent;
    }
    // Reached when the parent chain loops; a chain that ends has already returned above.
    return false;
}

Vec3 normalisedOrZero(const Vec3& v)
{
    const double size = length(v);
    return size > 1e-7 ? v * (1.0 / size) : Vec3{};
}

bool sharesFrame(const Part& a, const Part& b, int32_t buildId)
{
    // Build id 0 is not enough to identify the jeep, so with that id the jeep flag is required as
    // well.
    return a.assemblyId == buildId && b.assemblyId == buildId && a.onJeep == b.onJeep
        && (buildId > 0 || a.onJeep);
}

bool isSteeringBearing(const Part& part)
{
    return isKind(part, PartKind::Bearing) && isIntact(part) && part.bearingMode == bearingModeSteering;
}

}  // namespace

float storageMass(const Storage& storage)
{
    // Kilograms for the empty storage itself, so even one without contents adds weight to the
    // build.
    float mass = 6.0f;
    for (const InventoryEntry& entry : storage.contents.entries) {
        mass += drivetrainItemMass(entry.item);
    }
    return mass;
}

Vec3 World::driverForwardInBuild(int32_t buildId) const
{
    const Part* seat = nullptr;
    // The seat recorded in seatPartId has priority when it is in this build. Otherwise the first
    // driver's seat in part order is used, and without one the build's own -z.
    if (seatAssemblyId == buildId) {
        seat = findPart(seatPartId);
    }
    if (seat == nullptr) {
        for (const Part& part : parts) {
            if (part.assemblyId == buildId && isKind(part, PartKind::DriverSeat)) {
                seat = &part;
                break;
            }
        }
    }
    if (seat == nullptr) {
        return Vec3{0.0, 0.0, -1.0};
    }
    // A seat faces along its local -z, so turning the seat round also reverses which way the
    // wheels count as forward.
    return normalisedOrZero(partVectorInAssembly(*seat, Vec3{0.0, 0.0, -1.0}));
}

// Tries each part of the drive set in turn and answers true at the first that turns this wheel. A
// rolling part drives itself and whatever hangs below it; a bearing drives what hangs on its
// rotating face, unless it is in free mode.
bool World::isWheelDriven(const Part& wheel, const std::set<int32_t>& driveSet) const
{
    if (parts.empty()) {
        return false;
    }
    for (const int32_t id : driveSet) {
        const Part* driver = findPart(id);
        if (driver == nullptr || driver->assemblyId != wheel.assemblyId || driver->onJeep != wheel.onJeep) {
            continue;
        }
        if (isRollingKind(*driver)) {
            if (wheel.id <= 0) {
                continue;
            }
            // Starts at the wheel itself, so a wheel that is in the drive set is found at step 0.
            const Part* node = &wheel;
            for (std::size_t steps = 0; node != nullptr && steps <= parts.size(); ++steps) {
                if (node->id == driver->id) {
                    return true;
                }
                node = parentInFrame(*this, *node);
            }
        } else if (isKind(*driver, PartKind::Bearing) && driver->bearingMode != bearingModeFree) {
            const Part* node = &wheel;
            const std::size_t limit = std::max<std::size_t>(1, parts.size());
            for (std::size_t steps = 0; steps < limit; ++steps) {
                const Part* parent = parentInFrame(*this, *node);
                if (parent == nullptr) {
                    break;
                }
                if (parent->id == driver->id) {
                    if (node->onRotatingFace) {
                        return true;
                    }
                    // The wheel hangs on the fixed side of this bearing, which settles the matter
                    // for this driver alone; the outer loop goes on to the next one.
                    break;
                }
                node = parent;
            }
        }
    }
    return false;
}

DrivetrainModel World::buildDrivetrainModel(int32_t buildId, bool full) const
{
    const PartIndexScope index(*this);
    DrivetrainModel model;
    model.mass = 0.0f;
    std::vector<PointMass> points;
    // Both forms add up the same mass; the full form also remembers where each part of it sits.
    const auto addMass = [&model, &points, full](float mass, const Vec3& at) {
        const float m = pointMass(mass);
        model.mass += m;
        if (full) {
            points.push_back(PointMass{m, at});
        }
    };
    // The 0 names no single engine. The engine pass at the end repeats the call with one engine's
    // id to learn what that engine reaches.
    const std::set<int32_t> driveSet = mechanicallyConnectedParts(buildId, 0);
    const Vec3 driverForward = driverForwardInBuild(buildId);
    const float axleWheelMass = itemKindInfo(kindValue(ItemKind::Wheel)).weightKg;
    // Body boxes are gathered during the pass and turned into colliders and corners at
    // the end, so that the two long lists are allocated once at their final size.
    std::vector<BodyBoxes> bodies;
    std::vector<LocalBox> boxes;

    for (const Part& part : parts) {
        if (part.assemblyId != buildId) {
            continue;
        }
        const Vec3 position = partPositionInAssembly(part);
        const Vec3 size = partSize(part);
        // Done before the wheel test, so wheels, broken parts and body parts all weigh in.
        addMass(drivetrainItemMass(itemFromPart(part)), position);

        Vec3 forward;
        Vec3 axis;
        if (isRollingKind(part)) {
            axis = partVectorInAssembly(part, Vec3{1.0, 0.0, 0.0});
            // The horizontal direction square to the axle: axis (1, 0, 0) gives (0, 0, -1). A
            // wheel mounted the other way round has axis (-1, 0, 0) and gives (0, 0, 1), which the
            // next test flips, so both sides agree on forward. An upright axle leaves the zero
            // vector.
            forward = normalisedOrZero(Vec3{axis.z, 0.0, -axis.x});
            if (dot(forward, driverForward) < 0.0) {
                forward = -forward;
            }
        }
        const bool wheelPart = isKind(part, PartKind::Wheel) || isKind(part, PartKind::SpokedRoadWheel);
        bool becameWheel = false;
        const Part* spin = nullptr;
        if (wheelPart && isIntact(part)) {
            const Part* parent = parentInFrame(*this, part);
            if (hangsOnTurningBearing(*this, part) || (parent != nullptr && isKind(*parent, PartKind::TrailerAxle))) {
                spin = wheelSpinBearing(part);
                // The smaller of the two cross sizes decides: 0.70 by 0.66 m gives a radius of
                // 0.33 m. The floor of 0.1 m keeps a tiny wheel from having almost no radius.
                const float radius = std::max(0.1f, 0.5f * static_cast<float>(std::min(size.y, size.z)));
                model.wheels.push_back(DrivetrainWheel{part.id, position, forward, radius,
                                                       isWheelDriven(part, driveSet), spin ? spin->id : 0});
                becameWheel = true;
            }
        } else if (isKind(part, PartKind::TrailerAxle)) {
            for (uint32_t side = 0; side < 2; ++side) {
                // Bit 0 of the flags stands for the wheel at the -x end and bit 1 for the one at
                // +x. A wheel counts while the axle and that wheel both have condition left.
                if ((part.flags & (1u << side)) == 0 || !isIntact(part) || !(part.axleWheelCondition[side] > 0.0f)) {
                    continue;
                }
                // The wheels sit at the ends of the axle: a 2.4 m axle puts them at -1.2 and +1.2
                // m along its axis.
                const double offset = (side == 0 ? -size.x : size.x) / 2.0;
                spin = wheelSpinBearing(part);
                const Vec3 centre = position + axis * offset;
                model.wheels.push_back(DrivetrainWheel{part.id, centre, forward, axleWheelRadius,
                                                       isWheelDriven(part, driveSet), spin ? spin->id : 0});
                // The axle's own mass was added above; this is the extra weight of a wheel that
                // passed the test.
                addMass(axleWheelMass, centre);
            }
        }
        // becameWheel stays false for a trailer axle, so its beam still gets a body box and
        // corners besides its wheels.
        if (!full || becameWheel) {
            continue;
        }
        const std::array<Vec3, 3> axes{partVectorInAssembly(part, Vec3{1.0, 0.0, 0.0}),
                                       partVectorInAssembly(part, Vec3{0.0, 1.0, 0.0}),
                                       partVectorInAssembly(part, Vec3{0.0, 0.0, 1.0})};
        const std::size_t first = boxes.size();
        if (hasBodyBoxes(part.kind)) {
            const std::vector<LocalBox> own = bodyPartColliderBoxes(part);
            boxes.insert(boxes.end(), own.begin(), own.end());
        } else {
            boxes.push_back(LocalBox{Vec3{}, size});
        }
        // A wheel part that reaches this line is broken or not on a turning mount. It keeps its
        // box as a collider but gets no corners.
        bodies.push_back(BodyBoxes{part.id, position, axes, first, boxes.size(), !wheelPart});
    }
    for (const Storage& storage : storages) {
        if (storage.assemblyId != buildId) {
            continue;
        }
        const Part proxy = storageAsPart(storage);
        const Vec3 centre = partPositionInAssembly(proxy);
        addMass(storageMass(storage), centre);
        if (full) {
            const std::array<Vec3, 3> axes{partVectorInAssembly(proxy, Vec3{1.0, 0.0, 0.0}),
                                           partVectorInAssembly(proxy, Vec3{0.0, 1.0, 0.0}),
                                           partVectorInAssembly(proxy, Vec3{0.0, 0.0, 1.0})};
            // The range claims the box pushed on the next line, so these two statements must stay
            // together and in this order.
            bodies.push_back(BodyBoxes{-storage.id, centre, axes, boxes.size(), boxes.size() + 1, true});
            boxes.push_back(LocalBox{Vec3{}, storage.maxCorner - storage.minCorner});
        }
    }
    if (full) {
        // Three body boxes and one wheel box reserve 4 colliders but 24 corners.
        std::size_t cornerCount = 0;
        for (const BodyBoxes& body : bodies) {
            cornerCount += body.withCorners ? 8 * (body.end - body.first) : 0;
        }
        model.bodyColliders.reserve(boxes.size());
        model.contactPoints.reserve(cornerCount);
        for (const BodyBoxes& body : bodies) {
            for (std::size_t i = body.first; i < body.end; ++i) {
                addBox(model, body.ownerId, body.position + along(body.axes, boxes[i].centre), boxes[i].size * 0.5,
                       body.axes, body.withCorners);
            }
        }
    }
    for (const SeatRider& rider : vehicleRiders(buildId)) {
        addMass(rider.mass, rider.point);
    }
    for (const LooseItem& loose : looseItems) {
        const Part* carrier = loose.carrierPartId != 0 ? findPart(loose.carrierPartId) : nullptr;
        if (carrier != nullptr && carrier->assemblyId == buildId) {
            // The offset is kept in the carrier's frame, so the item turns with the part it rests
            // on.
            addMass(drivetrainItemMass(loose.item),
                    partPositionInAssembly(*carrier) + partVectorInAssembly(*carrier, loose.carrierOffset));
        }
    }
    model.towedMass = cargoMass(buildId);
    // Without this test addMass would raise a zero load to 0.01 kg and put a point mass where
    // nothing is towed.
    if (model.towedMass > 0.0f) {
        addMass(model.towedMass, towedLoadPoint);
    }
    // A build with almost nothing in it still has 1 kg, which keeps the reciprocal below finite.
    model.mass = std::max(model.mass, 1.0f);
    model.drivenWheelCount = static_cast<int32_t>(
        std::count_if(model.wheels.begin(), model.wheels.end(), [](const DrivetrainWheel& w) { return w.driven; }));
    // Centre of mass, inertia, engines, colliders and corners are not filled in for a caller that
    // asked for the short form.
    if (!full) {
        return model;
    }

    Vec3 moment;
    for (const PointMass& point : points) {
        moment = moment + point.position * static_cast<double>(point.mass);
    }
    const float reciprocal = 1.0f / model.mass;
    // The mass-weighted mean position: 100 kg at x = 0 and 50 kg at x = 3 give 150 / 150 = 1 m.
    const Vec3 c = moment * static_cast<double>(reciprocal);
    model.centreOfMass = c;
    // This share of the mass keeps the inertia above zero on each axis even when every point mass
    // lies on one spot.
    const double base = 0.4 * static_cast<double>(model.mass);
    Vec3 inertia{base, base, base};
    for (const PointMass& point : points) {
        // Distances are taken from the centre of mass, so it has to be known first. A 50 kg point
        // 2 m away along x adds 200 to y and z and nothing to x.
        const Vec3 d = point.position - c;
        const double m = point.mass;
        inertia.x += m * (d.y * d.y + d.z * d.z);
        inertia.y += m * (d.x * d.x + d.z * d.z);
        inertia.z += m * (d.x * d.x + d.y * d.y);
    }
    // Turning about x and z is made harder than the point masses alone would give: 400, 600, 600
    // becomes 600, 600, 1200. Only these three axis values are kept, without products of inertia.
    model.inertia = Vec3{inertia.x * 1.5, inertia.y, inertia.z * 2.0};

    for (const Part& part : parts) {
        if (part.assemblyId != buildId || !isEnginePartKind(part.kind) || !isIntact(part)) {
            continue;
        }
        const std::set<int32_t> reach = mechanicallyConnectedParts(buildId, part.id);
        // The wheel list must be complete here. For a trailer axle's wheel the part looked up is
        // the axle itself.
        const bool drivesWheel = std::any_of(model.wheels.begin(), model.wheels.end(), [&](const DrivetrainWheel& w) {
            const Part* wheel = findPart(w.partId);
            return wheel != nullptr && isWheelDriven(*wheel, reach);
        });
        if (drivesWheel) {
            // An engine that turns no wheel is left out of the list. Condition 75 becomes a
            // strength of 0.75.
            model.engines.push_back(DrivenEngine{part.kind, std::clamp(part.condition / 100.0f, 0.0f, 1.0f)});
        }
    }
    return model;
}

float groundHeightWith(const World& world, HeightFunction height, double x, double z)
{
    // A supplied height function replaces the World's own ground height entirely.
    return height != nullptr ? height(world.seed, x, z) : world.groundHeight(x, z);
}

Vec3 groundNormalWithHeight(const World& world, HeightFunction height, double x, double z)
{
    constexpr double d = 0.15;
    // Central differences over 0.3 m. Ground rising 1 m per metre along x gives (-0.3, 0.3, 0),
    // which normalises to about (-0.71, 0.71, 0), leaning away from the rise.
    const Vec3 n{static_cast<double>(groundHeightWith(world, height, x - d, z))
                     - static_cast<double>(groundHeightWith(world, height, x + d, z)),
                 2.0 * d,
                 static_cast<double>(groundHeightWith(world, height, x, z - d))
                     - static_cast<double>(groundHeightWith(world, height, x, z + d))};
    const float size = std::sqrt(static_cast<float>(dot(n, n)));
    // The y component is always 0.3, so it is a NaN height that fails this test and yields the
    // zero vector.
    if (!(size > 1e-7f)) {
        return {};
    }
    return Vec3{n.x / size, n.y / size, n.z / size};
}

// The torque is in world axes but the inertia in the build's, so it is projected onto each build
// axis, divided there and summed back into world axes. The model must be a full one, because the
// short form leaves the inertia uncomputed.
Vec3 buildAngularAcceleration(const Assembly& build, const DrivetrainModel& model, const Vec3& torque)
{
    const Vec3 ex = rotateYawPitchRoll(build.yaw, build.pitch, build.roll, Vec3{1.0, 0.0, 0.0});
    const Vec3 ey = rotateYawPitchRoll(build.yaw, build.pitch, build.roll, Vec3{0.0, 1.0, 0.0});
    const Vec3 ez = rotateYawPitchRoll(build.yaw, build.pitch, build.roll, Vec3{0.0, 0.0, 1.0});
    const double ax = static_cast<double>(static_cast<float>(dot(torque, ex))) / model.inertia.x;
    const double ay = static_cast<double>(static_cast<float>(dot(torque, ey))) / model.inertia.y;
    const double az = static_cast<double>(static_cast<float>(dot(torque, ez))) / model.inertia.z;
    return ex * ax + ey * ay + ez * az;
}

std::set<int32_t> World::buildSteeringModel(int32_t buildId, int32_t seatPartId) const
{
    const PartIndexScope index(*this);
    std::set<int32_t> steered;
    for (const MechanicalLink& link : mechanicalLinks) {
        // Seat 0 accepts driver links from any seat of the build.
        if (link.type != mechanicalDriverLink || (seatPartId != 0 && link.fromPartId != seatPartId)) {
            continue;
        }
        const Part* seat = findPart(link.fromPartId);
        const Part* target = findPart(link.toPartId);
        if (seat == nullptr || target == nullptr || !sharesFrame(*seat, *target, buildId) || !isIntact(*seat)
            || !isIntact(*target)) {
            continue;
        }
        if (isKind(*target, PartKind::Bearing)) {
            // A linked bearing in another mode is not steered itself, but its steering links are
            // still followed below.
            if (target->bearingMode == bearingModeSteering) {
                steered.insert(target->id);
            }
        } else {
            // A control that is not a bearing steers the nearest bearing that turns it. The walk
            // ends at that bearing even when it is not a steering one, so a steering bearing
            // further up is not reached this way.
            const Part* child = target;
            for (std::size_t steps = 0; steps < parts.size(); ++steps) {
                const Part* parent = parentInFrame(*this, *child);
                if (parent == nullptr) {
                    break;
                }
                if (isKind(*parent, PartKind::Bearing) && child->onRotatingFace) {
                    if (isSteeringBearing(*parent)) {
                        steered.insert(parent->id);
                    }
                    break;
                }
                child = parent;
            }
        }
        // The second hop: the driver's target may pass steering on to further bearings. The set
        // holds a bearing once however many links lead to it.
        for (const MechanicalLink& steering : mechanicalLinks) {
            if (steering.type != mechanicalSteeringLink || steering.fromPartId != target->id) {
                continue;
            }
            const Part* bearing = findPart(steering.toPartId);
            if (bearing != nullptr && sharesFrame(*target, *bearing, buildId) && isSteeringBearing(*bearing)) {
                steered.insert(bearing->id);
            }
        }
    }
    return steered;
}

DrivetrainSummary World::analyzeDrivetrain(int32_t buildId) const
{
    DrivetrainSummary summary;
    const Assembly* build = assemblyById(buildId);
    // An unknown build gets the default summary.
    if (build == nullptr) {
        return summary;
    }
    summary.buildId = buildId;
    summary.speed = build->speed;
    summary.simulated = build->simulated;
    const DrivetrainModel model = buildDrivetrainModel(buildId);
    // Counts wheels, not parts: a trailer axle with both wheels adds two.
    summary.wheelCount = static_cast<int32_t>(model.wheels.size());
    summary.drivenWheelCount = model.drivenWheelCount;
    summary.mass = model.mass;
    summary.steeredBearingCount = static_cast<int32_t>(buildSteeringModel(buildId, 0).size());
    for (const Part& part : parts) {
        if (part.assemblyId != buildId) {
            continue;
        }
        summary.driverSeatCount += isKind(part, PartKind::DriverSeat) ? 1 : 0;
        // Seats are counted whatever their condition, engines while intact. An engine that drives
        // no wheel is counted here although the model's engine list omits it.
        summary.engineCount += isEnginePartKind(part.kind) && isIntact(part) ? 1 : 0;
    }
    for (const MechanicalLink& link : mechanicalLinks) {
        if (link.type != mechanicalDriverLink || !isMechanicalConnectionValid(link)) {
            continue;
        }
        const Part* from = findPart(link.fromPartId);
        // The link list covers the whole World, so the link's starting part decides whether it
        // belongs to this build.
        if (from != nullptr && from->assemblyId == buildId) {
            summary.hasDriverLink = true;
            break;
        }
    }
    return summary;
}

}  // namespace korvale
