#include "sim/mechanics/roadster_assembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/reframing.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/body_panels.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/roadster_panels.h"
#include "world/rotation.h"
#include "world/world.h"

// The roadster is an ordinary build laid out on its floor's fastener points. The spawn
// works on a copy of the World and keeps it only when the mechanical and fuel hose
// validators pass. The load steps match parts against the old factory layout to within
// 0.1 mm, so anything a player has moved or resized is left where it is.

namespace korvale {

namespace {

constexpr float halfTurn = std::numbers::pi_v<float>;
// The floor part stands this high in the car's frame; fastener points are kept relative to it.
constexpr double floorHeight = 0.4;
constexpr double layoutTolerance = 0.0001;
const Vec3 floorDefaultSize{1.393825, 0.65, 3.495675};

// The factory paint of every painted roadster panel.
Finish roadsterFinish()
{
    Finish finish;
    finish.weatherSeed = 19681275u;
    finish.wearA = 0.137941f;
    finish.wearB = 0.06392129f;
    return finish;
}

// A point given in the car's frame, stored relative to the floor; sizes not given take
// the kind's default and anchors not given the bottom centre.
void addPoint(std::vector<BodyAnchor>& points, PartKind kind, const char* name, const Vec3& carPosition,
              const Vec3& size = {})
{
    const int32_t k = kindValue(kind);
    Vec3 fastenedSize = size;
    if (!(fastenedSize.x > 0.0)) {
        Part sized;
        sized.kind = k;
        fastenedSize = k >= 84 && k <= 98 ? roadsterPartDefaultSize(k) : partSize(sized);
    }
    const Vec3 anchor{carPosition.x, carPosition.y - fastenedSize.y / 2.0, carPosition.z};
    const Vec3 shift{0.0, floorHeight, 0.0};
    points.push_back(BodyAnchor{k, carPosition - shift, fastenedSize, anchor - shift, 0.0f, 0.0f, 0.0f, name});
}

bool near(double a, double b)
{
    return std::fabs(a - b) <= layoutTolerance;
}

bool near(const Vec3& a, const Vec3& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

std::array<Vec3, 3> axesOf(const Part& part)
{
    const YawPitchRoll turn = yawPitchRollOf(part.yaw, part.pitch, part.roll);
    return {rotateYawPitchRoll(turn, {1.0, 0.0, 0.0}), rotateYawPitchRoll(turn, {0.0, 1.0, 0.0}),
            rotateYawPitchRoll(turn, {0.0, 0.0, 1.0})};
}

bool sameOrientation(const Part& a, const Part& b)
{
    const std::array<Vec3, 3> axesA = axesOf(a);
    const std::array<Vec3, 3> axesB = axesOf(b);
    return near(axesA[0], axesB[0]) && near(axesA[1], axesB[1]) && near(axesA[2], axesB[2]);
}

// Where an offset from the floor's centre lies in the floor's parent frame.
Vec3 onFloor(const Part& floor, const Vec3& offset)
{
    return floor.position + rotateYawPitchRoll(floor.yaw, floor.pitch, floor.roll, offset);
}

// A roadster floor at its factory size, in the same build (or on the jeep) as part.
bool isFactoryFloorFor(const Part& floor, const Part& part)
{
    return floor.kind == kindValue(PartKind::RoadsterFloor) && floor.onJeep == part.onJeep
        && floor.assemblyId == part.assemblyId && near(partSize(floor), floorDefaultSize);
}

bool isGaugeKind(int32_t kind)
{
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge)
        || (kind >= kindValue(PartKind::Tachometer) && kind <= kindValue(PartKind::Odometer));
}

// The old and the new factory place of a cockpit part, relative to the floor.
struct CockpitPlace {
    int32_t kind;
    Vec3 oldOffset;
    Vec3 oldSize;
    Vec3 newOffset;
    Vec3 newSize;
};

constexpr CockpitPlace cockpitPlaces[] = {
    {14, {-0.31, 0.07, 0.16}, {0.46, 0.58, 0.59}, {-0.31, 0.07, 0.28}, {0.46, 0.58, 0.59}},
    {15, {0.31, 0.07, 0.16}, {0.46, 0.58, 0.59}, {0.31, 0.07, 0.28}, {0.46, 0.58, 0.59}},
    {18, {-0.31, 0.34, -0.285}, {0.34, 0.27, 0.285}, {-0.31, 0.355, -0.07}, {0.34, 0.32, 0.48}},
    {43, {-0.3, 0.33, -0.302}, {0.14, 0.14, 0.045}, {-0.49, 0.4, -0.302}, {0.14, 0.14, 0.045}},
    {73, {-0.1, 0.33, -0.302}, {0.14, 0.14, 0.045}, {-0.1, 0.4, -0.302}, {0.14, 0.14, 0.045}},
    {44, {0.15, 0.33, -0.302}, {0.085, 0.085, 0.045}, {0.15, 0.4, -0.302}, {0.085, 0.085, 0.045}},
};

const CockpitPlace* cockpitPlaceOf(int32_t kind)
{
    for (const CockpitPlace& place : cockpitPlaces) {
        if (place.kind == kind) {
            return &place;
        }
    }
    return nullptr;
}

// The floor a cockpit part is laid out on, or null when the part does not sit on a
// factory floor (directly, or through a factory dashboard for a gauge).
const Part* cockpitFloor(const World& world, const Part& part, const Part& parent)
{
    const Part* floor = &parent;
    if (isGaugeKind(part.kind)) {
        if (parent.kind != kindValue(PartKind::RoadsterDashboard) || parent.parentPartId == 0) {
            return nullptr;
        }
        floor = world.findPart(parent.parentPartId);
    }
    if (floor == nullptr || !isFactoryFloorFor(*floor, part) || !sameOrientation(part, *floor)) {
        return nullptr;
    }
    if (isGaugeKind(part.kind)
        && (!near(parent.position, onFloor(*floor, {0.0, 0.3, -0.42}))
            || !near(partSize(parent), Vec3{1.16, 0.34, 0.2}) || !sameOrientation(parent, *floor))) {
        return nullptr;
    }
    return floor;
}

bool validatesAfterLoadStep(const World& world, std::string& message)
{
    return world.validateMechanical(message) && world.validateFuelHoses(message);
}

// A filler with nothing hung on it: no part, storage or radio has it as support.
bool holdsNothing(const World& world, int32_t partId)
{
    for (const Part& part : world.parts) {
        if (part.parentPartId == partId) {
            return false;
        }
    }
    for (const Storage& storage : world.storages) {
        if (storage.parentPartId == partId) {
            return false;
        }
    }
    for (const RadioBeacon& beacon : world.beacons) {
        if (beacon.supportPartId == partId) {
            return false;
        }
    }
    return true;
}

// The common values of every factory roadster part; its id.
int32_t addRoadsterPart(World& world, int32_t build, int32_t kind, int32_t parent, float condition,
                        const Vec3& position, const Vec3& size)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kind;
    part.position = position;
    part.size = size;
    part.assemblyId = build;
    part.parentPartId = parent;
    part.attachPoint = position;
    part.condition = condition;
    if (kind == kindValue(PartKind::RoadsterSoftTop)) {
        part.flags = 1;  // folded: a folded top is an open car
    }
    if (itemKindHasFinish(itemKindForPart(kind))) {
        part.finish = roadsterFinish();
    }
    world.parts.push_back(part);
    notePartListChanged(world);
    return part.id;
}

int32_t partOfKind(const World& world, int32_t build, PartKind kind)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == build && part.kind == kindValue(kind)) {
            return part.id;
        }
    }
    return 0;
}

void fillWith(Part& part, float FluidMixture::*liquid)
{
    part.contents = FluidMixture{};
    part.contents.*liquid = partLiquidCapacity(part);
    part.contents.stored = true;
}

}  // namespace

std::vector<BodyAnchor> roadsterFastenerPoints()
{
    std::vector<BodyAnchor> p;
    p.reserve(18);
    addPoint(p, PartKind::RoadsterBonnet, "Bonnet hinge / rear flange", {0.0, 0.7, -1.09});
    addPoint(p, PartKind::RoadsterLeftFrontWing, "Front wing inner flange", {-0.567, 0.48, -1.015});
    addPoint(p, PartKind::RoadsterLeftDoor, "Door front hinges", {-0.674, 0.47, 0.045});
    addPoint(p, PartKind::RoadsterLeftRearQuarter, "Rear quarter inner flange", {-0.567, 0.48, 1.085});
    addPoint(p, PartKind::Bearing, "Steering kingpin", {-0.525, 0.3, -1.016}, {0.12, 0.08, 0.12});
    addPoint(p, PartKind::RoadsterRightFrontWing, "Front wing inner flange", {0.567, 0.48, -1.015});
    addPoint(p, PartKind::RoadsterDoor, "Door front hinges", {0.674, 0.47, 0.045});
    addPoint(p, PartKind::RoadsterRightRearQuarter, "Rear quarter inner flange", {0.567, 0.48, 1.085});
    addPoint(p, PartKind::Bearing, "Steering kingpin", {0.525, 0.3, -1.016}, {0.12, 0.08, 0.12});
    addPoint(p, PartKind::RoadsterBootLid, "Boot hinge / forward edge", {0.0, 0.7, 1.1});
    addPoint(p, PartKind::RoadsterTailPanel, "Tail panel flange", {0.0, 0.46, 1.655});
    addPoint(p, PartKind::RoadsterWindshield, "Windscreen scuttle pillars", {0.0, 0.97, -0.47});
    addPoint(p, PartKind::RoadsterDashboard, "Dashboard scuttle rail", {0.0, 0.7, -0.42});
    addPoint(p, PartKind::RoadsterSoftTop, "Folding hood frame / cockpit fasteners", {0.0, 0.98, 0.18});
    addPoint(p, PartKind::RoadsterEngine1275, "A-series engine cradle", {0.0, 0.43, -1.08});
    addPoint(p, PartKind::TrailerAxle, "Rear axle spring saddles", {0.0, 0.2811, 1.016}, {1.18, 0.12, 0.16});
    addPoint(p, PartKind::DriverSeat, "Seat floor runners", {-0.31, 0.47, 0.28}, {0.46, 0.58, 0.59});
    addPoint(p, PartKind::PassengerSeat, "Seat floor runners", {0.31, 0.47, 0.28}, {0.46, 0.58, 0.59});
    return p;
}

int32_t World::spawnRoadster(float yaw, float condition, const Vec3& position)
{
    if (parts.size() >= 2009 || assemblies.size() > 2047 || mechanicalLinks.size() >= 4093
        || fuelLines.size() > 2048 || fillHoses.size() > 2048 || nextPartId < 1 || nextPartId > 999'999'959
        || nextAssemblyId < 1 || nextAssemblyId > maxRecordId || !std::isfinite(position.x)
        || !std::isfinite(position.y) || !std::isfinite(position.z) || !std::isfinite(yaw)
        || !std::isfinite(condition)) {
        return 0;
    }
    World w = *this;
    const float c = std::clamp(condition, 1.0f, 100.0f);

    Assembly assembly;
    assembly.id = w.nextAssemblyId++;
    assembly.position = position;
    assembly.yaw = yaw;
    assembly.parkingBrake.applied = true;
    w.assemblies.push_back(assembly);
    const int32_t build = assembly.id;

    const Vec3 lift{0.0, floorHeight, 0.0};
    const int32_t floorKind = kindValue(PartKind::RoadsterFloor);
    const int32_t floor = addRoadsterPart(w, build, floorKind, 0, c, lift, roadsterPartDefaultSize(floorKind));
    for (const BodyAnchor& point : roadsterFastenerPoints()) {
        const int32_t k = point.kind;
        if (k == kindValue(PartKind::TrailerAxle) || k == kindValue(PartKind::DriverSeat)
            || k == kindValue(PartKind::PassengerSeat) || k == kindValue(PartKind::Bearing)) {
            continue;
        }
        addRoadsterPart(w, build, k, floor, c, point.position + lift, point.size);
    }

    const Vec3 seatSize{0.46, 0.58, 0.59};
    const int32_t seat = addRoadsterPart(w, build, kindValue(PartKind::DriverSeat), floor, c, {-0.31, 0.47, 0.28},
                                         seatSize);
    addRoadsterPart(w, build, kindValue(PartKind::PassengerSeat), floor, c, {0.31, 0.47, 0.28}, seatSize);
    const int32_t steering = addRoadsterPart(w, build, kindValue(PartKind::SteeringAssembly), floor, c,
                                             {-0.31, 0.755, -0.07}, {0.34, 0.32, 0.48});
    w.mechanicalLinks.push_back(MechanicalLink{seat, steering, mechanicalDriverLink});
    const int32_t wheelKind = kindValue(PartKind::SpokedRoadWheel);
    const Vec3 wheelSize = roadsterPartDefaultSize(wheelKind);
    for (const double side : {-1.0, 1.0}) {
        const int32_t bearing = addRoadsterPart(w, build, kindValue(PartKind::Bearing), floor, c,
                                                {0.525 * side, 0.3, -1.016}, {0.12, 0.08, 0.12});
        w.findPart(bearing)->steerRatio = 0.53f;
        w.mechanicalLinks.push_back(MechanicalLink{steering, bearing, mechanicalSteeringLink});
        addRoadsterPart(w, build, wheelKind, bearing, c, {0.58815 * side, 0.2811, -1.016}, wheelSize);
    }
    const int32_t axle = addRoadsterPart(w, build, kindValue(PartKind::TrailerAxle), floor, c, {0.0, 0.2811, 1.016},
                                         {1.18, 0.12, 0.16});
    const int32_t engine = partOfKind(w, build, PartKind::RoadsterEngine1275);
    w.mechanicalLinks.push_back(MechanicalLink{engine, axle, mechanicalDriveLink});
    for (const double side : {-1.0, 1.0}) {
        addRoadsterPart(w, build, wheelKind, axle, c, {0.57465 * side, 0.2811, 1.016}, wheelSize);
    }

    const int32_t radiator = addRoadsterPart(w, build, kindValue(PartKind::CompactRadiator), floor, c,
                                             {0.0, 0.44, -1.49}, {0.4, 0.43, 0.1});
    fillWith(*w.findPart(radiator), &FluidMixture::water);
    addRoadsterPart(w, build, kindValue(PartKind::Battery45Ah), floor, c, {0.23, 0.53, -0.61}, {0.25, 0.22, 0.18});
    const int32_t tank = addRoadsterPart(w, build, kindValue(PartKind::FuelTank), floor, c, {0.0, 0.28, 1.18},
                                         {0.65, 0.18, 0.6222222222});
    fillWith(*w.findPart(tank), &FluidMixture::gasoline);
    const int32_t filler = addRoadsterPart(w, build, kindValue(PartKind::RemoteFuelFiller), floor, c,
                                           {0.0, 0.51, 1.7}, {0.11, 0.11, 0.08});
    w.findPart(filler)->yaw = rotateAnglesAboutAxis(0.0f, 0.0f, 0.0f, halfTurn, {0.0, 1.0, 0.0}).yaw;

    // A refused line or hose is not a refusal by itself: the validators below decide.
    std::string ignored;
    w.connectFuelLine(tank, engine, ignored,
                      {HosePoint{floor, {-0.26, -0.2, 0.72}}, HosePoint{floor, {-0.26, -0.2, -0.72}},
                       HosePoint{floor, {0.15, -0.14, -1.0}}});
    w.connectFillHose(filler, tank, ignored, {});

    const int32_t dashboard = partOfKind(w, build, PartKind::RoadsterDashboard);
    addRoadsterPart(w, build, kindValue(PartKind::Speedometer), dashboard, c, {-0.49, 0.8, -0.302},
                    {0.14, 0.14, 0.045});
    addRoadsterPart(w, build, kindValue(PartKind::Tachometer), dashboard, c, {-0.1, 0.8, -0.302},
                    {0.14, 0.14, 0.045});
    addRoadsterPart(w, build, kindValue(PartKind::FuelGauge), dashboard, c, {0.15, 0.8, -0.302},
                    {0.085, 0.085, 0.045});
    w.findAssembly(build)->controls.oilLevel = 3.7f;

    if (!w.validateMechanical(ignored) || !w.validateFuelHoses(ignored)) {
        return 0;
    }
    *this = std::move(w);
    return build;
}

bool restoreSavedRoadsterTop(World& world, std::string& message)
{
    std::vector<int32_t> bare;
    for (const Part& floor : world.parts) {
        if (floor.kind != kindValue(PartKind::RoadsterFloor)) {
            continue;
        }
        bool hasTop = false;
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::RoadsterSoftTop)
                && (part.parentPartId == floor.id || (floor.assemblyId > 0 && part.assemblyId == floor.assemblyId))) {
                hasTop = true;
                break;
            }
        }
        if (!hasTop) {
            bare.push_back(floor.id);
        }
    }
    if (bare.empty()) {
        message.clear();
        return true;
    }
    const auto count = static_cast<int64_t>(bare.size());
    if (static_cast<int64_t>(world.parts.size()) + count > static_cast<int64_t>(maxParts) || world.nextPartId <= 0
        || static_cast<int64_t>(world.nextPartId) >= 1'000'000'000 - count) {
        message = "Not enough part capacity to add the saved roadster's folding top";
        return false;
    }
    World w = world;
    for (const int32_t floorId : bare) {
        const Part floor = *w.findPart(floorId);
        const Vec3 s = partSize(floor);
        Part top;
        top.id = w.nextPartId++;
        top.kind = kindValue(PartKind::RoadsterSoftTop);
        top.position = onFloor(floor, {0.0, s.y * 0.58 / 0.65, s.z * 0.18 / 3.495675});
        top.yaw = floor.yaw;
        top.pitch = floor.pitch;
        top.roll = floor.roll;
        top.onJeep = floor.onJeep;
        top.assemblyId = floor.assemblyId;
        top.size = {s.x * 1.28 / 1.393825, s.y * 0.66 / 0.65, s.z * 1.2 / 3.495675};
        top.parentPartId = floor.id;
        top.attachPoint = top.position;
        top.flags = 1;  // folded
        top.condition = floor.condition;
        w.parts.push_back(top);
        notePartListChanged(w);
    }
    world = std::move(w);
    message.clear();
    return true;
}

bool refitSavedRoadsterCockpit(World& world, std::string& message)
{
    message.clear();
    World w = world;
    for (Part& part : w.parts) {
        const CockpitPlace* place = cockpitPlaceOf(part.kind);
        const Part* parent = part.parentPartId != 0 ? w.findPart(part.parentPartId) : nullptr;
        if (place == nullptr || parent == nullptr) {
            continue;
        }
        const Part* floor = cockpitFloor(w, part, *parent);
        if (floor == nullptr || !near(part.position, onFloor(*floor, place->oldOffset))
            || !near(partSize(part), place->oldSize)) {
            continue;
        }
        const Vec3 target = onFloor(*floor, place->newOffset);
        part.attachPoint = part.attachPoint + (target - part.position);
        part.position = target;
        part.size = place->newSize;
    }
    if (!validatesAfterLoadStep(w, message)) {
        return false;
    }
    world = std::move(w);
    return true;
}

bool turnSavedRoadsterFiller(World& world, std::string& message)
{
    message.clear();
    World w = world;
    for (Part& filler : w.parts) {
        if (filler.kind != kindValue(PartKind::RemoteFuelFiller) || filler.parentPartId == 0) {
            continue;
        }
        const Part* floor = w.findPart(filler.parentPartId);
        if (floor == nullptr || !isFactoryFloorFor(*floor, filler)
            || !near(partSize(filler), Vec3{0.11, 0.11, 0.08})
            || !near(filler.position, onFloor(*floor, {0.0, 0.11, 1.7})) || !sameOrientation(filler, *floor)
            || !holdsNothing(w, filler.id)) {
            continue;
        }
        const Vec3 up = rotateYawPitchRoll(floor->yaw, floor->pitch, floor->roll, {0.0, 1.0, 0.0});
        const PoseAngles turned = rotateAnglesAboutAxis(filler.yaw, filler.pitch, filler.roll, halfTurn, up);
        filler.yaw = turned.yaw;
        // Adding +0 turns a negative zero into +0 and leaves every other value alone.
        filler.pitch = turned.pitch + 0.0f;
        filler.roll = turned.roll + 0.0f;
    }
    if (!validatesAfterLoadStep(w, message)) {
        return false;
    }
    world = std::move(w);
    return true;
}

}  // namespace korvale
