/*
 * Builds two kinds of bus and a trailer inside a World, and fits a remote fuel filler to a build
 * that has the reference frame. A spawn function creates the assembly, then a root part with
 * parent 0, then children that name their parent by the id an earlier call returned. Part
 * positions are given in the build frame, even for a part whose parent is not the root, while hose
 * points are relative to the frame part. Mechanical links join parts by id, so both ends are
 * appended first. Ids are carried from step to step and parts looked up again when needed, because
 * appending may move the stored parts.
 */
#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_panels.h"
#include "sim/vehicles/hinged_parts.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/pickup_placement.h"
#include "world/resource_history.h"
#include "world/world.h"

// Ready-made vehicles are ordinary builds appended part by part in a fixed order; the
// order fixes their part ids, which saves and peers see. The compact bus and trailer
// are laid out in single precision, the reference bus on its frame's anchors; both
// buses then take the factory gauges, fuel tank and service parts their vehicle
// operations fit to any vehicle.

namespace korvale {

namespace {

// Prefab part finishes draw from their own range of identities, apart from pickups.
constexpr uint64_t prefabFinishBase = 0x760000000ULL;

// Out-of-range input is pulled in rather than refused: 0 becomes 1 and 250 becomes 100.
float vehicleCondition(float condition)
{
    return std::clamp(condition, 1.0f, 100.0f);
}

// A new build with the given pose, for the builders that reserved room for it.
int32_t appendPrefabAssembly(World& world, float yaw, const Vec3& position, bool parked)
{
    Assembly assembly;
    // Taking the id advances the World's counter, and the parts appended afterwards carry this id
    // in assemblyId.
    assembly.id = world.nextAssemblyId++;
    assembly.position = position;
    assembly.yaw = yaw;
    assembly.parkingBrake.applied = parked;
    world.assemblies.push_back(assembly);
    return assembly.id;
}

// As a yaw it turns the left-hand body parts and the rear hitch around; as a roll it turns the
// dome light upside down.
constexpr float halfTurn = std::numbers::pi_v<float>;
constexpr float bearingSteerRatio = 0.48f;

// Where the remote filler's hose runs and the reference bus's fuel line is routed:
// 0.15 m below the top of the frame, in the build frame.
constexpr double referenceHoseHeight = 2.0 * referenceBusFloorTop - 0.15;

void addLink(World& world, int32_t from, int32_t to, int32_t type)
{
    // Neither the ids nor an existing link between the two are checked here, so callers pass ids
    // just returned by addPrefabPart and link each pair once.
    world.mechanicalLinks.push_back(MechanicalLink{from, to, type});
}

// Opens a new bus's entry door fully and at rest; its leaves fold, its pose stays.
void openEntryDoor(World& world, int32_t doorId)
{
    // The id must name a part in the list, since the lookup is dereferenced directly.
    Part& door = *world.findPart(doorId);
    if (door.openFraction() < 1.0f) {
        World::startHingeSwing(door, 1.0f);
        door.flags |= hingeOpenBit(door.kind);
        // Written after startHingeSwing so that this value stands, whatever that call left in the
        // field.
        door.openAnimation = -1.0f;
    }
}

// A compartment with its storage, then its door hung on it.
void addCompartment(World& world, int32_t build, int32_t frame, float c, float yaw, const Vec3& box,
                    const Vec3& door)
{
    // Both positions are in the build frame although the door's parent is the compartment. On the
    // compact bus a left compartment sits at x = -1.02 and its door at x = -1.295, not at an
    // offset of -0.275.
    const int32_t compartment =
        world.addPrefabPart(build, kindValue(PartKind::BusSkirtCompartment), frame, c, yaw, box, {});
    // Runs before the door is appended, so any ids it takes come ahead of the door's.
    world.ensureCompartmentStorage(compartment);
    world.addPrefabPart(build, kindValue(PartKind::BusCompartmentDoor), compartment, c, yaw, door, {});
}

// The last compartment of the build on the door's side of the bus at the door's z; 0
// when there is none.
int32_t compartmentForDoor(const World& world, int32_t build, const Vec3& door)
{
    // The search runs from the newest part back and sees only what is already appended, so a
    // compartment has to come before its door in the anchor list. The z match allows 0.01 m either
    // way, and the sign of x decides the side, with x = 0 counting as the positive side.
    for (auto part = world.parts.rbegin(); part != world.parts.rend(); ++part) {
        if (part->assemblyId == build && part->kind == kindValue(PartKind::BusSkirtCompartment)
            && std::fabs(part->position.z - door.z) <= 0.01 && (part->position.x < 0.0) == (door.x < 0.0)) {
            return part->id;
        }
    }
    return 0;
}

// Anchors of the reference frame that the bus builder fills after its body: running
// gear, cab, engine bay, tank, benches and the filler.
bool fittedAfterBody(int32_t kind)
{
    // The body loop skips these kinds because later steps place them with their own parents, links
    // or sizes. Without the bench case, for example, each bench would be appended by the body loop
    // and again by the bench loop.
    switch (kind) {
    case kindValue(PartKind::TrailerAxle):
    case kindValue(PartKind::DriverSeat):
    case kindValue(PartKind::Bearing):
    case kindValue(PartKind::BallHitch):
    case kindValue(PartKind::FuelTank):
    case kindValue(PartKind::HeavyDutyRadiator):
    case kindValue(PartKind::Battery100Ah):
    case kindValue(PartKind::DieselEngine7600):
    case kindValue(PartKind::BusBench):
    case kindValue(PartKind::RemoteFuelFiller):
        return true;
    default:
        return false;
    }
}

// The index-th anchor of the kind.
const BodyAnchor& anchorOf(const std::vector<BodyAnchor>& anchors, int32_t kind, int index)
{
    for (const BodyAnchor& anchor : anchors) {
        // The index drops only on anchors of the right kind, because && stops before the decrement
        // otherwise. For the second bearing, index 1 falls to 0 at the first bearing and matches
        // at the next one. The result refers into the given list, which must outlive it.
        if (anchor.kind == kind && index-- == 0) {
            return anchor;
        }
    }
    // Where asserts are compiled out, a missing anchor yields the first one in the list, so the
    // list must not be empty.
    assert(false && "the reference bus frame lacks an anchor");
    return anchors.front();
}

}  // namespace

int32_t World::addPrefabPart(int32_t assemblyId, int32_t kind, int32_t parentPartId, float condition, float yaw,
                             const Vec3& position, const Vec3& size)
{
    Part part;
    // Each call uses up one id, so inserting, dropping or reordering a call shifts the ids of the
    // parts that follow.
    part.id = nextPartId++;
    part.kind = kind;
    part.assemblyId = assemblyId;
    part.parentPartId = parentPartId;
    part.condition = condition;
    part.yaw = yaw;
    part.position = position;
    // The attach point starts equal to the position; a caller that needs them apart, as for the
    // dome lights, overwrites it afterwards.
    part.attachPoint = position;
    part.size = size;
    if (itemKindHasFinish(itemKindForPart(kind))) {
        // The finish depends on the World's seed and the part's id, so the same build order in the
        // same World state repeats the same look. Part id 5 gives the identity 0x760000005.
        const uint64_t identity = static_cast<uint64_t>(static_cast<int64_t>(part.id)) + prefabFinishBase;
        part.finish = weatheredFinish(pickupFinishSeed(seed, identity), 0.7f);
    }
    parts.push_back(part);
    // Comes after the append, so the change is noted with the new part already in the list.
    notePartListChanged(*this);
    return part.id;
}

int32_t World::spawnCompactBus(float yaw, float condition, const Vec3& position)
{
    const float c = vehicleCondition(condition);
    const int32_t build = appendPrefabAssembly(*this, yaw, position, true);
    const int32_t frame = addPrefabPart(build, kindValue(PartKind::BusFrame), 0, c, 0.0f, {0.0, 0.55f, 0.0}, {});
    addPrefabPart(build, kindValue(PartKind::BusBonnet), frame, c, 0.0f, {0.0, 1.36f, -4.25f}, {});
    const int32_t windshield =
        addPrefabPart(build, kindValue(PartKind::BusWindshield), frame, c, 0.0f, {0.0, 2.27f, -3.35f}, {});
    // Copied by value, so it stays valid while the loop below appends parts. The roof positions
    // are relative to the frame and need this added to reach the build frame.
    const Vec3 framePosition = findPart(frame)->position;
    for (const Vec3& roof : roofSectionPositions(*findPart(frame))) {
        addPrefabPart(build, kindValue(PartKind::BusRoofSection), frame, c, 0.0f, roof + framePosition, {});
    }
    const int32_t panel = kindValue(PartKind::BusWindowPanel);
    // Both sides share these positions, 0.8 m apart. The left side continues forward with two more
    // panels, where the right side has the entry door.
    const float panelZ[] = {-1.55f, -0.75f, 0.05f, 0.85f};
    const float compartmentZ[] = {-0.85f, 0.65f};
    for (const float z : panelZ) {
        addPrefabPart(build, panel, frame, c, halfTurn, {-1.22f, 2.075f, z}, {});
    }
    addPrefabPart(build, kindValue(PartKind::BusWheelArch), frame, c, halfTurn, {-1.22f, 1.81f, 2.45f}, {});
    addPrefabPart(build, panel, frame, c, halfTurn, {-1.22f, 2.075f, -2.35f}, {});
    // A shorter panel fills the rest of the side: 0.6 m long about z = -3.05, it runs from -2.75
    // forward to -3.35, the windshield's z.
    addPrefabPart(build, panel, frame, c, halfTurn, {-1.22f, 2.075f, -3.05f}, {0.12f, 1.95f, 0.6f});
    for (const float z : compartmentZ) {
        addCompartment(*this, build, frame, c, halfTurn, {-1.02f, 0.76f, z}, {-1.295f, 0.76f, z});
    }
    for (const float z : panelZ) {
        addPrefabPart(build, panel, frame, c, 0.0f, {1.22f, 2.075f, z}, {});
    }
    addPrefabPart(build, kindValue(PartKind::BusWheelArch), frame, c, 0.0f, {1.22f, 1.81f, 2.45f}, {});
    for (const float z : compartmentZ) {
        addCompartment(*this, build, frame, c, 0.0f, {1.02f, 0.76f, z}, {1.295f, 0.76f, z});
    }
    addPrefabPart(build, kindValue(PartKind::BusRearPanel), frame, c, 0.0f, {0.0, 2.2f, 3.72f}, {});
    // The append is evaluated first, and its id is what openEntryDoor receives.
    openEntryDoor(*this, addPrefabPart(build, kindValue(PartKind::BusEntryDoor), frame, c, 0.0f,
                                       {1.25f, 1.76f, -2.5f}, {}));

    const int32_t seat = addPrefabPart(build, kindValue(PartKind::DriverSeat), frame, c, 0.0f,
                                       {-0.65f, 1.52f, -2.57f}, {});
    const int32_t steering = addPrefabPart(build, kindValue(PartKind::SteeringAssembly), frame, c, 0.0f,
                                           {-0.65f, 1.77f, -3.02f}, {});
    const int32_t engine = addPrefabPart(build, kindValue(PartKind::DieselEngine5900), frame, c, 0.0f,
                                         {0.0, 1.16f, -4.15f}, {});
    // The links form two chains: seat to steering assembly to each front bearing, and engine to
    // rear axle.
    addLink(*this, seat, steering, mechanicalDriverLink);
    const Vec3 wheel{0.28f, 1.18f, 1.18f};
    for (const float side : {-1.0f, 1.0f}) {
        const int32_t bearing = addPrefabPart(build, kindValue(PartKind::Bearing), frame, c, 0.0f,
                                              {side, 0.69f, -3.95f}, {});
        // addPrefabPart takes no steer ratio, so it is set on the stored part, looked up after the
        // append.
        findPart(bearing)->steerRatio = bearingSteerRatio;
        addLink(*this, steering, bearing, mechanicalSteeringLink);
        // The wheel's parent is the bearing, not the frame, which ties it to the part that steers.
        // The rear wheels hang on the axle instead.
        addPrefabPart(build, kindValue(PartKind::Wheel), bearing, c, 0.0f, {side * 1.23f, 0.64f, -3.95f}, wheel);
    }
    const int32_t axle = addPrefabPart(build, kindValue(PartKind::TrailerAxle), frame, c, 0.0f,
                                       {0.0, 0.64f, 2.35f}, {});
    addLink(*this, engine, axle, mechanicalDriveLink);
    for (const float side : {-1.0f, 1.0f}) {
        addPrefabPart(build, kindValue(PartKind::Wheel), axle, c, 0.0f, {side * 1.23f, 0.64f, 2.35f}, wheel);
    }
    const int32_t hitch = addPrefabPart(build, kindValue(PartKind::BallHitch), frame, c, halfTurn,
                                        {0.0, 0.57f, 4.05f}, {});
    findPart(hitch)->onRotatingFace = false;
    Part& dome = *findPart(addPrefabPart(build, kindValue(PartKind::DomeLight), frame, c, 0.0f,
                                         {0.0, 3.34f, -0.25f}, {}));
    dome.roll = halfTurn;
    // Moves the attach point 0.03125 m above the light's centre, to its upper side now that it is
    // rolled over. The reference is still good because nothing is appended after the lookup.
    dome.attachPoint = Vec3{0.0, 3.37125f, -0.25f};

    fitDashboardGauges(build, windshield);
    ensureVehicleFuelTank(build, true);
    ensureVehicleServiceParts(build);
    return build;
}

int32_t World::spawnReferenceBus(float yaw, float condition, const Vec3& position)
{
    const float c = vehicleCondition(condition);
    const int32_t build = appendPrefabAssembly(*this, yaw, position, true);
    const Vec3 framePosition{0.0, referenceBusFloorTop, 0.0};
    const int32_t frame =
        addPrefabPart(build, kindValue(PartKind::ReferenceBusFrame), 0, c, 0.0f, framePosition, {});
    // The list is held here by value, so references from anchorOf stay valid while parts are
    // appended.
    const std::vector<BodyAnchor> anchors = vehicleBodyAnchors(*findPart(frame));

    int32_t windshield = 0;
    // The anchors must include an entry door, because openEntryDoor dereferences the part this id
    // names.
    int32_t entryDoor = 0;
    for (const BodyAnchor& anchor : anchors) {
        if (fittedAfterBody(anchor.kind)) {
            continue;
        }
        // Anchor positions are relative to the frame; adding the frame's position brings them into
        // the build frame.
        const Vec3 at = anchor.position + framePosition;
        int32_t parent = frame;
        if (anchor.kind == kindValue(PartKind::BusCompartmentDoor)) {
            const int32_t compartment = compartmentForDoor(*this, build, at);
            // A door with no compartment beside it yet hangs on the frame itself.
            parent = compartment != 0 ? compartment : frame;
        }
        const int32_t id = addPrefabPart(build, anchor.kind, parent, c, anchor.yaw, at, anchor.size);
        if (anchor.kind == kindValue(PartKind::BusSkirtCompartment)) {
            ensureCompartmentStorage(id);
        } else if (anchor.kind == kindValue(PartKind::BusWindshield)) {
            windshield = id;
        } else if (anchor.kind == kindValue(PartKind::BusEntryDoor)) {
            entryDoor = id;
        }
    }
    openEntryDoor(*this, entryDoor);

    // In the build frame, on this frame.
    const auto onAnchor = [&](PartKind kind, int index) {
        return anchorOf(anchors, kindValue(kind), index).position + framePosition;
    };
    const int32_t seat = addPrefabPart(build, kindValue(PartKind::DriverSeat), frame, c, 0.0f,
                                       onAnchor(PartKind::DriverSeat, 0),
                                       anchorOf(anchors, kindValue(PartKind::DriverSeat), 0).size);
    const int32_t steering = addPrefabPart(build, kindValue(PartKind::SteeringAssembly), frame, c, 0.0f,
                                           {-0.633984, 1.939253, -2.915714}, {});
    const int32_t engine = addPrefabPart(build, kindValue(PartKind::DieselEngine7600), frame, c, 0.0f,
                                         onAnchor(PartKind::DieselEngine7600, 0), {});
    addLink(*this, seat, steering, mechanicalDriverLink);
    const Vec3 wheel{0.273101, 1.057835, 1.057835};
    const Vec3 axleAt = onAnchor(PartKind::TrailerAxle, 0);
    const double wheelX = 1.199693;
    // Side 0 puts its wheel at negative x, so the first bearing anchor has to be the left one.
    for (int side = 0; side < 2; ++side) {
        const Vec3 bearingAt = onAnchor(PartKind::Bearing, side);
        const int32_t bearing = addPrefabPart(build, kindValue(PartKind::Bearing), frame, c, 0.0f, bearingAt, {});
        findPart(bearing)->steerRatio = bearingSteerRatio;
        addLink(*this, steering, bearing, mechanicalSteeringLink);
        // The front wheels take their height from the rear axle and only z from the bearing, so
        // all four wheels sit level.
        addPrefabPart(build, kindValue(PartKind::Wheel), bearing, c, 0.0f,
                      {side == 0 ? -wheelX : wheelX, axleAt.y, bearingAt.z}, wheel);
    }
    const int32_t axle = addPrefabPart(build, kindValue(PartKind::TrailerAxle), frame, c, 0.0f, axleAt, {});
    addLink(*this, engine, axle, mechanicalDriveLink);
    for (const double x : {-wheelX, wheelX}) {
        addPrefabPart(build, kindValue(PartKind::Wheel), axle, c, 0.0f, {x, axleAt.y, axleAt.z}, wheel);
    }
    const int32_t hitch = addPrefabPart(build, kindValue(PartKind::BallHitch), frame, c, halfTurn,
                                        onAnchor(PartKind::BallHitch, 0), {});
    findPart(hitch)->onRotatingFace = false;
    Part& dome = *findPart(addPrefabPart(build, kindValue(PartKind::DomeLight), frame, c, 0.0f,
                                         {0.0, 2.994212, 0.167063}, {}));
    dome.roll = halfTurn;
    dome.attachPoint = Vec3{0.0, 3.022226, 0.167063};

    fitDashboardGauges(build, windshield);
    ensureVehicleFuelTank(build, true);
    ensureVehicleServiceParts(build);
    // The generic fittings go where any bus keeps them; this frame has cradles for them.
    const Vec3 batteryAt = onAnchor(PartKind::Battery100Ah, 0);
    const Vec3 radiatorAt = onAnchor(PartKind::HeavyDutyRadiator, 0);
    const Vec3 tankAt = onAnchor(PartKind::FuelTank, 0);
    const Vec3 tankSize = anchorOf(anchors, kindValue(PartKind::FuelTank), 0).size;
    // Runs after the fitting calls above, which supply these parts, and before the filler is
    // fitted, so that its hose is connected to the tank at its final place. Position and attach
    // point move together to stay equal.
    for (Part& part : parts) {
        if (part.assemblyId != build) {
            continue;
        }
        if (part.kind == kindValue(PartKind::Battery100Ah)) {
            part.position = batteryAt;
            part.attachPoint = batteryAt;
        } else if (part.kind == kindValue(PartKind::HeavyDutyRadiator)) {
            part.position = radiatorAt;
            part.attachPoint = radiatorAt;
        } else if (part.kind == kindValue(PartKind::FuelTank)) {
            part.position = tankAt;
            part.attachPoint = tankAt;
            part.size = tankSize;
            // Replaces whatever fill the tank was given when it was fitted.
            part.contents.diesel = 227.1f;
        }
    }
    // Hose points are relative to the frame, whose centre is at referenceBusFloorTop, so this
    // works out as referenceBusFloorTop - 0.15.
    const double routeY = referenceHoseHeight - framePosition.y;
    for (FuelLine& line : fuelLines) {
        const Part* tank = findPart(line.tankPart);
        // Lines whose tank no longer exists or belongs to another build keep their route. This
        // bus's line runs from the rear forward at x = 0.7, level with the frame.
        if (tank != nullptr && tank->assemblyId == build) {
            line.route = {HosePoint{frame, {0.7, routeY, 4.78316}}, HosePoint{frame, {0.7, routeY, 0.0}},
                          HosePoint{frame, {0.7, routeY, -3.85}}};
        }
    }
    // The frame must offer at least 18 bench anchors; bench ids follow the anchors' order.
    for (int i = 0; i < 18; ++i) {
        addPrefabPart(build, kindValue(PartKind::BusBench), frame, c, 0.0f, onAnchor(PartKind::BusBench, i),
                      anchorOf(anchors, kindValue(PartKind::BusBench), i).size);
    }
    // The result is dropped, so the bus is returned even when no filler could be fitted.
    fitRemoteFuelFiller(build);
    return build;
}

// Returns the filler's part id, or 0 with the World unchanged when the frame or tank is lacking or
// the hose is refused. A build that already has a filler gets that one's id back, so repeated
// calls add nothing. On success the whole World is replaced by the trial copy, so pointers and
// references to its parts must not be kept across the call.
int32_t World::fitRemoteFuelFiller(int32_t assemblyId)
{
    const Part* frame = nullptr;
    const Part* tank = nullptr;
    for (const Part& part : parts) {
        if (part.assemblyId != assemblyId) {
            continue;
        }
        if (part.kind == kindValue(PartKind::RemoteFuelFiller)) {
            return part.id;
        }
        // Only the reference frame counts, so a compact bus ends with 0 here.
        if (part.kind == kindValue(PartKind::ReferenceBusFrame)) {
            frame = &part;
        } else if (part.kind == kindValue(PartKind::FuelTank)) {
            tank = &part;
        }
    }
    if (frame == nullptr || tank == nullptr) {
        return 0;
    }
    // Fitted on a copy: a refused hose must leave the World, counters included, as it was.
    const int32_t frameId = frame->id;
    // Ids are valid in the copy as well, whereas frame and tank point into this World's own list.
    const int32_t tankId = tank->id;
    const Vec3 framePosition = frame->position;
    World trial = *this;
    const int32_t filler = trial.addPrefabPart(assemblyId, kindValue(PartKind::RemoteFuelFiller), frameId, 100.0f,
                                               -halfTurn / 2.0f, {1.34, 1.1, 4.55}, {});
    // The hose rises to its running height at x = 1.26, then goes inward to x = 0.7, the line the
    // fuel line follows. Subtracting the frame's position makes both points relative to the frame.
    const std::vector<HosePoint> supports{
        HosePoint{frameId, Vec3{1.26, referenceHoseHeight, 4.55} - framePosition},
        HosePoint{frameId, Vec3{0.7, referenceHoseHeight, 4.55} - framePosition}};
    std::string ignored;
    // A refusal discards the copy along with the id the filler took: if the next part id was 40,
    // it is still 40 here.
    if (!trial.connectFillHose(filler, tankId, ignored, supports)) {
        return 0;
    }
    *this = std::move(trial);
    return filler;
}

int32_t World::spawnUtilityTrailer(float yaw, float condition, const Vec3& position)
{
    const float c = vehicleCondition(condition);
    // Unlike the buses, the trailer starts with its parking brake off.
    const int32_t build = appendPrefabAssembly(*this, yaw, position, false);
    const Vec3 wheel{0.32f, 1.0f, 1.0f};
    const int32_t bed = addPrefabPart(build, kindValue(PartKind::TrailerBed), 0, c, 0.0f, {0.0, 0.92f, 0.0}, {});
    addPrefabPart(build, kindValue(PartKind::TrailerTailgate), bed, c, 0.0f, {0.0, 0.98f, 2.0}, {});
    // The kinds written as plain numbers here and below must stay in step with the PartKind
    // values; the calls using kindValue follow them automatically.
    const int32_t axle = addPrefabPart(build, 5, bed, c, 0.0f, {0.0, 0.53f, 0.55f}, {});
    // Both wheels are children of the axle and share its height and z, 1.2 m to either side.
    addPrefabPart(build, 12, axle, c, 0.0f, {-1.2f, 0.53f, 0.55f}, wheel);
    addPrefabPart(build, 12, axle, c, 0.0f, {1.2f, 0.53f, 0.55f}, wheel);
    addPrefabPart(build, 6, bed, c, 0.0f, {0.0, 0.57f, -2.4f}, {});
    addPrefabPart(build, kindValue(PartKind::BallHitch), bed, c, std::numbers::pi_v<float>, {0.0, 0.57f, 2.25f}, {});
    return build;
}

}  // namespace korvale
