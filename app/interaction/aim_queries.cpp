/*
 * Finds what the player is pointing at. The queries follow a camera's centre ray and return an id,
 * an index or a code; the value for "nothing" differs between them, because 0 names the jeep in
 * some. Some go by the drawn surface, through pickAimed or aimedJeepComponent; others measure
 * spheres and boxes around candidates with sphereDistance and boxDistance, narrowing a nearest
 * distance as they go. Several then compare the candidate with the drawn scene, allowing some
 * slack because a target may lie slightly inside the surface drawn around it.
 */
#include "app/interaction/aim_queries.h"

#include <cmath>
#include <limits>

#include "app/core/app.h"
#include "gfx/collision.h"
#include "render/models/dashboard_controls.h"
#include "sim/collision/oriented_box.h"
#include "sim/construction/furniture_storage.h"
#include "sim/construction/gardens.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/hinged_parts.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/jeep_components.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"

// Every shape is tested in single precision relative to the ray origin: world
// coordinates are doubles that may lie far from the world origin, so differences are
// taken in doubles first. The drawn scene is queried once per query as the occluder
// instead of testing each candidate against everything.

namespace korvale {

namespace {

// Negative, so that callers can tell a miss from a hit at distance 0; they test distance >= 0
// before comparing it with a limit.
constexpr float miss = -1.0f;
// The slots index the jeep's components: they go to hasJeepComponent and jeepComponentOffset and
// are compared with aimedJeepComponent's answer, so they must follow that numbering.
constexpr uint32_t jeepEngineSlot = 4;
constexpr uint32_t jeepDriverSeatSlot = 5;
constexpr uint32_t jeepPassengerSeatSlot = 6;
constexpr uint32_t jeepHoodSlot = 7;
constexpr uint32_t jeepRadarSlot = 10;
constexpr int32_t tomatoSlots = 6;
constexpr float parkingLeverTurn = 0.65f;  // radians while the brake is set

// Meant for directions and for differences already taken. A float near 100000 m steps by about
// 0.008 m, so narrowing a world position itself would make small targets jump.
Vector3 toFloat(const Vec3& v)
{
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Distance along the ray to the sphere's near side; miss when it lies behind or off
// the ray.
float sphereDistance(const ViewRay& ray, const Vec3& centre, float radius)
{
    const Ray local{Vector3{0.0f, 0.0f, 0.0f}, toFloat(ray.direction)};
    const RayCollision hit = GetRayCollisionSphere(local, toFloat(centre - ray.origin), radius);
    return hit.hit && hit.distance >= 0.0f ? hit.distance : miss;
}

// Dot products with the box's axes turn the ray into the box's own frame, where the box is centred
// on the origin and aligned with the axes. The axes must be perpendicular unit vectors, or the
// result would no longer be in metres along the original ray.
float boxDistance(const ViewRay& ray, const OrientedBox& box, float maxDistance)
{
    const Vec3 offset = ray.origin - box.centre;
    const Vec3 origin{dot(offset, box.axes[0]), dot(offset, box.axes[1]), dot(offset, box.axes[2])};
    const Vec3 direction{dot(ray.direction, box.axes[0]), dot(ray.direction, box.axes[1]),
                         dot(ray.direction, box.axes[2])};
    const BoxHit hit = rayIntersectBox(maxDistance, origin, direction, box.halfExtents);
    return hit.hit ? hit.distance : miss;
}

// The drawn scene's nearest surface along the ray within reach (metres), the vehicle
// excludeVehicle left out (-1 = none): the occluder the queries test against.
AimHit sceneAlong(Renderer& renderer, const World& world, const ViewRay& ray, float reach,
                  int32_t excludeVehicle = -1, int32_t* outPartId = nullptr)
{
    return renderer.pickAimTarget(world, true, nullptr, outPartId, reach, ray.origin, ray.direction, excludeVehicle,
                                  nullptr, nullptr);
}

// How far along the camera's rays a reach of metres from the eye ends: a camera behind
// the eye needs the gap between them added.
float reachPastEye(const Vec3& eye, const ViewCamera& camera, float metres)
{
    // With the camera 4 m behind the eye, a reach of 3.2 becomes 7.2. This is an upper bound: no
    // point within the reach of the eye lies farther along the ray, but some points inside the
    // bound are too far from the eye, so callers measure that distance as well.
    return static_cast<float>(length(eye - camera.position)) + metres;
}

// Takes full edge lengths and halves them; turning the part's unit vectors into the world gives
// the axes, so the box follows the tilt of the vehicle that carries the part.
OrientedBox partBox(const World& world, const Part& part, const Vec3& size)
{
    OrientedBox box;
    box.centre = world.partWorldPosition(part);
    box.halfExtents = size * 0.5;
    box.axes = {world.partVectorToWorld(part, Vec3{1.0, 0.0, 0.0}), world.partVectorToWorld(part, Vec3{0.0, 1.0, 0.0}),
                world.partVectorToWorld(part, Vec3{0.0, 0.0, 1.0})};
    return box;
}

// onJeep is asked first, so assemblyId counts only for parts that are not on the jeep.
int32_t vehicleOf(const Part& part)
{
    return part.onJeep ? 0 : part.assemblyId;
}

// The seated player's vehicle: 0 the jeep, n > 0 a build, -1 on foot.
int32_t seatedVehicle(const World& world)
{
    return world.isPlayerSeated() ? world.seatAssemblyId : -1;
}

}  // namespace

// The cases are tried in the order part switch, building switch, light fixture, and only the
// fields of the chosen case are set. aimedLight sets at most one of the two switch marks, so the
// order never has to settle a conflict there.
LightTarget lightTargetOf(const AimedLight& light)
{
    LightTarget target;
    if (light.switchPartId != 0) {
        target.partId = light.switchPartId;
    } else if (light.buildingSwitch) {
        target.structure = light.wallSwitch.structure;
    } else {
        target.partId = light.light.partId;
        target.structure = light.light.structure;
        target.fixtureIndex = light.light.fixtureIndex;
    }
    return target;
}

// 2 is a switch that is a placed part, 1 a building's wall switch and 0 a light itself; the order
// matches lightTargetOf.
int32_t lightSwitchCode(const AimedLight& light)
{
    if (light.switchPartId != 0) {
        return 2;
    }
    return light.buildingSwitch ? 1 : 0;
}

// Only the nearest drawn surface counts. When it is not a part, the result is an empty AimHit, so
// callers need to test nothing but partId, and a part behind such a surface is not found.
AimHit App::pickAimed(float reach)
{
    const ViewRay ray = centreRay(aimCamera());
    int32_t partId = 0;
    const AimHit hit = sceneAlong(renderer, world, ray, reach, -1, &partId);
    if (!hit.hit || partId == 0) {
        return AimHit{};
    }
    AimHit result = hit;
    result.partId = partId;
    return result;
}

// Returns -1 without a jeep and also when the ray meets no component, so callers can compare the
// answer directly with a slot.
int32_t App::aimedJeepComponent()
{
    if (!world.jeepPresent) {
        return -1;
    }
    const ViewRay ray = centreRay(aimCamera());
    int32_t component = -1;
    renderer.pickAimTarget(world, true, nullptr, nullptr, 5.0f, ray.origin, ray.direction, -1, &component, nullptr);
    return component;
}

// Returns a part's id, 0 for the jeep's hood or -1 for nothing. With requireOwnVehicle a player on
// foot gets -1 at once, and parts of other vehicles are passed over.
int32_t App::aimedHingedPart(bool requireOwnVehicle)
{
    const int32_t seated = seatedVehicle(world);
    if (requireOwnVehicle && seated < 0) {
        return -1;
    }
    const AimHit hit = pickAimed(4.0f);
    if (const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr) {
        if (isHingedPartKind(part->kind) && (!requireOwnVehicle || vehicleOf(*part) == seated)) {
            return part->id;
        }
    }
    // Reached only when no hinged part answered, so such a part wins over the hood. A seated value
    // of 0 means the player sits in the jeep.
    if (world.jeepPresent && (!requireOwnVehicle || seated == 0) &&
        aimedJeepComponent() == static_cast<int32_t>(jeepHoodSlot)) {
        return 0;
    }
    return -1;
}

// Aiming is the last resort: the build the player sits in, or else stands on, answers first with
// its first headlight part in list order. The jeep (0) and no platform (-1) skip that search, as
// does a build without such a part. 0 means none.
int32_t App::headlightPart()
{
    const auto isHeadlight = [](int32_t kind) {
        return kind == kindValue(PartKind::BusBonnet) || kind == kindValue(PartKind::RoadsterFloor);
    };
    const int32_t vehicle = world.isPlayerSeated() ? world.seatAssemblyId : world.platformOwner;
    if (vehicle > 0) {
        for (const Part& part : world.parts) {
            if (part.assemblyId == vehicle && !part.onJeep && isHeadlight(part.kind)) {
                return part.id;
            }
        }
    }
    const AimHit hit = pickAimed(5.0f);
    const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
    return part != nullptr && isHeadlight(part->kind) ? part->id : 0;
}

// Returns a part's id, -1 for the jeep's own radar or 0 for none; -1 stands for the jeep here
// because 0 is taken.
int32_t App::aimedRadarScreen()
{
    if (buildMode || heldAssembly != 0) {
        return 0;
    }
    const AimHit hit = pickAimed(3.2f);
    if (const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr) {
        if (part->kind == kindValue(PartKind::RadarScreen)) {
            return part->id;
        }
    }
    if (!world.jeepPresent || !world.hasJeepComponent(jeepRadarSlot) ||
        aimedJeepComponent() != static_cast<int32_t>(jeepRadarSlot)) {
        return 0;
    }
    const ViewRay ray = centreRay(aimCamera());
    const float sphere = sphereDistance(ray, world.jeepPointToWorld(jeepComponentOffset(jeepRadarSlot)), 0.22f);
    if (sphere < 0.0f || sphere >= 3.2f) {
        return 0;
    }
    const AimHit scene = sceneAlong(renderer, world, ray, 3.2f);
    // The scene includes the jeep around the radar, hence the slack of 0.25 m: a sphere at 2.0 m
    // still counts behind a surface at 1.8 m, but not behind one at 1.7 m.
    return !scene.hit || sphere <= scene.distance + 0.25f ? -1 : 0;
}

// Returns 1 to 3 for a panel's controls from left to right along its x axis, 4 for the parking
// lever and 0 for none. It works only from the driver's seat and not in the chase view, where
// seatedChaseDistance is above 0.
int32_t App::aimedDashboardControl()
{
    if (!world.inDriverSeat || seatedChaseDistance > 0.0f) {
        return 0;
    }
    const ViewRay ray = centreRay(viewCamera());
    const int32_t vehicle = world.seatAssemblyId;
    // A frame whose seat is 0 serves the whole vehicle; any other must belong to the very seat the
    // player is in.
    const auto mine = [&](const ControlFrame& frame) {
        return frame.vehicle == vehicle && (frame.seat == 0 || frame.seat == world.seatPartId);
    };
    // Starts as the reach and shrinks with each accepted control, so the nearest sphere wins and
    // an equal distance keeps the earlier one.
    float nearest = 2.2f;
    int32_t code = 0;
    const auto consider = [&](const Vec3& centre, float radius, int32_t control) {
        const float distance = sphereDistance(ray, centre, radius);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            code = control;
        }
    };
    for (const ControlFrame& panel : collectDashboardPanels(world)) {
        if (!mine(panel)) {
            continue;
        }
        // The centres are lifted 0.035 m off the panel. Standing 0.085 m apart with radii of 0.032
        // m, the spheres leave 0.021 m between them and cannot overlap.
        const Vec3 out = panel.zAxis * 0.035;
        consider(panel.origin - panel.xAxis * 0.085 + out, 0.032f, 1);
        consider(panel.origin + out, 0.032f, 2);
        consider(panel.origin + panel.xAxis * 0.085 + out, 0.032f, 3);
    }
    for (const ControlFrame& lever : collectSeatedParkingLevers(world)) {
        if (!mine(lever)) {
            continue;
        }
        // The lever turns about its pivot's x axis; the grip sits up and back from it.
        const float turn = world.isParkingBrakeSet(lever.vehicle) ? parkingLeverTurn : 0.0f;
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const Vec3 up = lever.yAxis * c + lever.zAxis * s;
        const Vec3 back = lever.zAxis * c - lever.yAxis * s;
        // Released, the grip lies at 0.045 along y and -0.26 along z. Turned by 0.65 it moves to
        // about 0.19 and -0.18, so the target follows the lever when the brake is set.
        consider(lever.origin + up * 0.045 - back * 0.26, 0.065f, 4);
    }
    return code;
}

// Returns an index into candidates, not an item's id, and -1 for none, so the answer holds only
// for the list that was passed in.
int32_t App::aimedPickup(const std::vector<WorldItem>& candidates)
{
    const ViewCamera view = viewCamera();
    const ViewRay ray = centreRay(view);
    const Vec3 eye = renderer.characterEyePoint(world, options.headBob);
    const float reach = reachPastEye(eye, view, 3.2f);
    const AimHit scene = sceneAlong(renderer, world, ray, reach);
    // The drawn scene limits the search, with 0.015 m of slack for an item level with the surface
    // it lies on.
    float nearest = scene.hit ? scene.distance + 0.015f : reach;
    int32_t answer = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const AimHit hit = renderer.pickWorldItem(world, candidates[i], nearest, ray.origin, ray.direction);
        if (!hit.hit || hit.distance >= nearest) {
            continue;
        }
        // Narrowed before reachability is known: a nearer item that cannot be reached still covers
        // those behind it and sets the answer back to -1.
        nearest = hit.distance;
        // Reach is measured from the eye, not the camera, and the line from the eye must be clear,
        // so a camera behind the player cannot reach round an obstacle.
        const bool reachable = length(hit.point - eye) <= 3.2 && world.isLineClear(0, 3.2f, eye, hit.point);
        answer = reachable ? static_cast<int32_t>(i) : -1;
    }
    return answer;
}

// The first beacon in list order whose sphere is met within 3.2 m answers; 0 means none.
int32_t App::aimedRadioBeacon()
{
    const ViewRay ray = centreRay(aimCamera());
    for (const RadioBeacon& radio : world.beacons) {
        // Dressed as a part so that the part transforms place it; the sphere is centred 0.2 m up
        // the beacon's own y axis.
        const Part proxy = radioBeaconAsPart(radio);
        const Vec3 centre = world.partWorldPosition(proxy) + world.partVectorToWorld(proxy, Vec3{0.0, 0.2, 0.0});
        const float distance = sphereDistance(ray, centre, 0.35f);
        if (distance >= 0.0f && distance < 3.2f) {
            return radio.id;
        }
    }
    return 0;
}

AimedTree App::aimedTree()
{
    const ViewRay ray = centreRay(aimCamera());
    AimedTree best;
    float nearest = 3.3f;
    for (const WorldTree& tree : world.treesNear(9.0f, world.playerPosition)) {
        // Skipped before the test, so that a tree already gone does not hide the one behind it.
        if (world.isResourceRemoved(tree.id)) {
            continue;
        }
        OrientedBox box;
        box.halfExtents = Vec3{0.38 * tree.scale, 1.7 * tree.scale, 0.38 * tree.scale};
        // The centre is raised by half the height so that the box stands on tree.y: at scale 2 the
        // half height is 3.4 m and the box reaches from tree.y to 6.8 m above it.
        box.centre = Vec3{tree.x, tree.y + box.halfExtents.y, tree.z};
        const float distance = boxDistance(ray, box, nearest);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            best = AimedTree{true, tree.id, Vec3{tree.x, tree.y, tree.z}, tree.scale};
        }
    }
    return best;
}

// A sphere of 0.8 m centred 0.4 m above the camp's origin stands for the fire, and a seated player
// cannot use it.
bool App::aimedCampfire()
{
    if (world.isPlayerSeated() || !world.campEnabled) {
        return false;
    }
    const ViewRay ray = centreRay(aimCamera());
    const float distance = sphereDistance(ray, campOrigin(world) + Vec3{0.0, 0.4, 0.0}, 0.8f);
    return distance >= 0.0f && distance < 3.2f;
}

// Storages built into something else are passed over; of the rest the nearest box within 3.2 m
// wins, and 0 means none.
int32_t App::aimedStorage()
{
    const ViewRay ray = centreRay(aimCamera());
    int32_t best = 0;
    float nearest = 3.2f;
    for (const Storage& storage : world.storages) {
        if (world.isBuiltInStorage(storage)) {
            continue;
        }
        const float distance = boxDistance(ray, world.storageBox(storage), nearest);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            best = storage.id;
        }
    }
    return best;
}

// Returns 0 for the driver's seat, -1 for the passenger's and -2 for none. The driver's is tested
// first, so it wins when the ray meets both spheres.
int32_t App::aimedJeepSeat()
{
    if (!world.jeepPresent) {
        return -2;
    }
    const ViewRay ray = centreRay(aimCamera());
    const auto aimed = [&](uint32_t slot) {
        if (!world.hasJeepComponent(slot)) {
            return false;
        }
        const float distance = sphereDistance(ray, world.jeepPointToWorld(jeepComponentOffset(slot)), 0.4f);
        return distance >= 0.0f && distance < 3.2f;
    };
    if (aimed(jeepDriverSeatSlot)) {
        return 0;
    }
    return aimed(jeepPassengerSeatSlot) ? -1 : -2;
}

bool App::aimedJeepDriverSeatSpot()
{
    // Only an empty slot asks for a seat: beside a fitted one there is nothing to fit.
    if (!world.jeepPresent || world.hasJeepComponent(jeepDriverSeatSlot)) {
        return false;
    }
    const ViewRay ray = centreRay(aimCamera());
    // The sphere is wider than the 0.4 m used for a fitted seat, which makes the empty place
    // easier to point at.
    const float distance =
        sphereDistance(ray, world.jeepPointToWorld(jeepComponentOffset(jeepDriverSeatSlot)), 0.65f);
    return distance >= 0.0f && distance < 3.2f;
}

AimedFurnishing App::aimedFurnishing()
{
    // Furniture under the ray is the first answer; any ripe, visible tomato within 4 m then
    // replaces it, and the nearest such tomato is kept.
    AimedFurnishing answer;
    const AimHit hit = pickAimed(4.0f);
    if (const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr) {
        if (isFurniturePartKind(part->kind)) {
            answer.partId = part->id;
        }
    }
    const ViewRay ray = centreRay(aimCamera());
    float nearest = 4.0f;
    for (const Part& planter : world.parts) {
        if (planter.kind != kindValue(PartKind::PottedTomatoPlant)) {
            continue;
        }
        const GardenState* garden = world.findPlanterState(planter.id);
        for (int32_t slot = 0; slot < tomatoSlots; ++slot) {
            // Written as "not greater" so that a ripeness that is not a number is passed over too.
            if (!(tomatoRipeness(garden, slot) > 0.01f)) {
                continue;
            }
            const float distance = sphereDistance(ray, world.tomatoPosition(planter, slot), 0.075f);
            if (distance < 0.0f || distance >= nearest) {
                continue;
            }
            // A tomato counts unless a drawn surface lies clearly in front of it.
            const AimHit scene = sceneAlong(renderer, world, ray, distance + 0.1f);
            // The scene is asked only for a tomato that would win. One at 2.00 m survives a
            // surface at 1.95 m, which may be the plant itself, but is hidden by one at 1.85 m.
            if (scene.hit && scene.distance < distance - 0.09f) {
                continue;
            }
            nearest = distance;
            answer = AimedFurnishing{planter.id, slot};
        }
    }
    return answer;
}

// Returns 0 for the jeep, a positive assembly id for a build and -1 for none, including while the
// player already drives, builds or holds a build.
int32_t App::aimedDrivableBuild()
{
    if (buildMode || heldAssembly != 0 || world.inDriverSeat) {
        return -1;
    }
    const AimHit hit = pickAimed(3.2f);
    if (const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr) {
        if (isEnginePartKind(part->kind) && (part->onJeep || part->assemblyId > 0)) {
            if (part->onJeep) {
                return world.jeepPresent ? 0 : -1;
            }
            const DrivetrainSummary summary = world.analyzeDrivetrain(part->assemblyId);
            // An aimed engine settles the question: if its build is not simulated or has no driver
            // link, the answer is -1 and the jeep is not tried.
            return summary.simulated && summary.hasDriverLink ? part->assemblyId : -1;
        }
    }
    // The hood counts as well as the engine itself, but only while an engine is fitted.
    if (world.jeepPresent && world.hasJeepComponent(jeepEngineSlot)) {
        const int32_t component = aimedJeepComponent();
        if (component == static_cast<int32_t>(jeepEngineSlot) || component == static_cast<int32_t>(jeepHoodSlot)) {
            return 0;
        }
    }
    return -1;
}

int32_t App::aimedVehicle()
{
    const ViewRay ray = centreRay(aimCamera());
    bool jeepHit = false;
    int32_t partId = 0;
    const AimHit hit = renderer.pickAimTarget(world, world.jeepPresent, &jeepHit, &partId, 5.0f, ray.origin,
                                              ray.direction, -1, nullptr, nullptr);
    if (!hit.hit) {
        return -1;
    }
    // Asked before the part, so a hit on the jeep's own body answers 0 whatever partId holds.
    if (jeepHit) {
        return 0;
    }
    const Part* part = partId != 0 ? world.findPart(partId) : nullptr;
    if (part == nullptr) {
        return -1;
    }
    if (part->onJeep) {
        return world.jeepPresent ? 0 : -1;
    }
    // Wheels are what make a build a vehicle here; one without any gives -1, like bare ground.
    if (part->assemblyId > 0 && world.analyzeDrivetrain(part->assemblyId).wheelCount > 0) {
        return part->assemblyId;
    }
    return -1;
}

AimedLight App::aimedLight(float reach)
{
    const ViewRay ray = centreRay(aimCamera());
    AimedLight best;
    float nearest = reach;
    // Candidates are gathered by a single position, so the extra 2 m keeps those whose position
    // lies just beyond the reach while their near face is still within it.
    const float gather = reach + 2.0f;
    for (const LightSource& light : world.lightSourcesNear(gather, ray.origin)) {
        if (light.lightKind == kindValue(PartKind::DomeLight) || light.carried) {
            continue;
        }
        const Part* part = light.partId > 0 ? world.findPart(light.partId) : nullptr;
        OrientedBox box;
        box.centre = light.position;
        box.axes = {light.axisX, light.axisY, light.axisZ};
        box.halfExtents = (part != nullptr ? partSize(*part) : partKindDefaultSize(light.lightKind)) * 0.5;
        const float distance = boxDistance(ray, box, nearest);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            // Reset before filling, so that no field of an earlier, farther candidate survives in
            // the answer; the two loops below do the same.
            best = AimedLight{};
            best.found = true;
            best.light = light;
        }
    }
    for (const LightSwitch& wallSwitch : world.lightSwitchesNear(gather, ray.origin)) {
        OrientedBox box;
        box.centre = wallSwitch.position;
        // Half sizes: the switch is a box 0.09 m wide, 0.14 m high and 0.05 m deep, turned by its
        // yaw alone.
        box.halfExtents = Vec3{0.045, 0.07, 0.025};
        box.axes = {rotateYawPitchRoll(wallSwitch.yaw, 0.0f, 0.0f, Vec3{1.0, 0.0, 0.0}), Vec3{0.0, 1.0, 0.0},
                    rotateYawPitchRoll(wallSwitch.yaw, 0.0f, 0.0f, Vec3{0.0, 0.0, 1.0})};
        const float distance = boxDistance(ray, box, nearest);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            best = AimedLight{};
            best.found = true;
            best.isSwitch = true;
            best.buildingSwitch = true;
            best.wallSwitch = wallSwitch;
            best.switchOn = wallSwitch.on;
            best.light.structure = wallSwitch.structure;
            best.light.position = wallSwitch.position;
        }
    }
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::WallLightSwitch)) {
            continue;
        }
        // The distance still carries over from the loops above, so a placed switch must be nearer
        // than any light or wall switch already found.
        const OrientedBox box = partBox(world, part, partSize(part));
        if (length(box.centre - ray.origin) > gather) {
            continue;
        }
        const float distance = boxDistance(ray, box, nearest);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            best = AimedLight{};
            best.found = true;
            best.isSwitch = true;
            best.switchPartId = part.id;
            // The lowest bit of a switch part's flags holds its on state.
            best.switchOn = (part.flags & 1u) != 0;
            best.light.position = box.centre;
        }
    }
    if (!best.found) {
        return best;
    }
    best.distance = nearest;
    const AimHit scene = sceneAlong(renderer, world, ray, nearest);
    // Only the winner is checked against the scene. At 2.00 m it survives a surface at 1.97 m,
    // such as its own casing, while one at 1.90 m empties the result.
    if (scene.hit && scene.distance < nearest - 0.045f) {
        return AimedLight{};
    }
    return best;
}

AimedFuelPort App::pickFuelPort()
{
    const ViewCamera aim = aimCamera();
    const ViewRay ray = centreRay(aim);
    const Vec3 eye = renderer.characterEyePoint(world, options.headBob);
    const float reach = reachPastEye(eye, aim, 8.0f);
    const AimHit scene = sceneAlong(renderer, world, ray, reach);
    // The slack of 0.14 m exceeds the largest port sphere's radius, so a port set slightly into
    // the drawn body can still be picked.
    float nearest = scene.hit ? scene.distance + 0.14f : reach;
    AimedFuelPort best;
    const auto consider = [&](int32_t partId, int32_t type) {
        // The port key holds the type in the upper 32 bits and the part id in the lower: type 2 of
        // part 7 is 0x200000007. Going through uint32_t keeps a negative id from spreading into
        // the type.
        const FluidPort port = world.fluidPortPosition((static_cast<uint64_t>(type) << 32) |
                                                       static_cast<uint32_t>(partId));
        if (!port.valid || length(port.position - eye) > 8.0) {
            return;
        }
        // Type 2 has a smaller sphere than the others, so on a tank, which offers types 1 and 2,
        // it takes a closer aim.
        const float distance = sphereDistance(ray, port.position, type == 2 ? 0.085f : 0.12f);
        if (distance >= 0.0f && distance < nearest) {
            nearest = distance;
            best = AimedFuelPort{partId, type, type == 1, port.position};
        }
    };
    if (world.jeepPresent) {
        // Part id 0 stands for the jeep, with the type that engine parts use below.
        consider(0, 0);
    }
    for (const Part& part : world.parts) {
        if (isEnginePartKind(part.kind)) {
            consider(part.id, 0);
        } else if (part.kind == kindValue(PartKind::FuelTank)) {
            consider(part.id, 1);
            consider(part.id, 2);
        } else if (part.kind == kindValue(PartKind::RemoteFuelFiller)) {
            consider(part.id, 3);
        }
    }
    return best;
}

// Returns the part a link of linkKind could be fastened to, by two routes: the drawn surface under
// the ray, or a small sphere round the centre of each eligible part, which also finds parts buried
// in a body.
AimedMechanicalPart App::aimedMechanicalPart(int32_t linkKind)
{
    // Each link kind has its own list, and every kind but mechanicalDriveLink uses the second;
    // bearings are in both.
    const auto eligible = [linkKind](int32_t kind) {
        if (linkKind == mechanicalDriveLink) {
            return kind == kindValue(PartKind::TrailerAxle) || kind == kindValue(PartKind::Wheel)
                   || kind == kindValue(PartKind::GasolineEngine1600) || kind == kindValue(PartKind::Bearing)
                   || kind == kindValue(PartKind::DriveShaft) || kind == kindValue(PartKind::DieselEngine5900)
                   || kind == kindValue(PartKind::DieselEngine7600) ||
                   kind == kindValue(PartKind::RoadsterEngine1275);
        }
        return kind == kindValue(PartKind::DriverSeat) || kind == kindValue(PartKind::SteeringAssembly)
               || kind == kindValue(PartKind::Bearing) || kind == kindValue(PartKind::Handlebar);
    };
    const ViewCamera aim = aimCamera();
    const ViewRay ray = centreRay(aim);
    const Vec3 eye = renderer.characterEyePoint(world, options.headBob);
    int32_t hitPart = 0;
    const AimHit scene = sceneAlong(renderer, world, ray, reachPastEye(eye, aim, 8.0f), -1, &hitPart);
    AimedMechanicalPart best;
    float nearest = std::numeric_limits<float>::max();
    const Part* surface = scene.hit && hitPart != 0 ? world.findPart(hitPart) : nullptr;
    // An eligible surface gives the exact point that was hit and sets the distance a sphere must
    // beat. The 8 m are measured from the eye to the part's centre, as in the loop below.
    if (surface != nullptr && eligible(surface->kind) && length(world.partWorldPosition(*surface) - eye) <= 8.0) {
        best = AimedMechanicalPart{surface->id, scene.point};
        nearest = scene.distance;
    }
    for (const Part& part : world.parts) {
        if (!eligible(part.kind)) {
            continue;
        }
        const Vec3 centre = world.partWorldPosition(part);
        if (length(centre - eye) > 8.0) {
            continue;
        }
        const float distance = sphereDistance(ray, centre, 0.11f);
        if (distance < 0.0f || distance >= nearest) {
            continue;
        }
        // A centre up to 0.1 m behind the drawn surface counts as visible, since it normally lies
        // inside its own part.
        bool visible = !scene.hit || distance <= scene.distance + 0.1f;
        if (!visible && surface != nullptr && surface->onJeep == part.onJeep &&
            (part.onJeep || surface->assemblyId == part.assemblyId)) {
            // Behind a surface of its own vehicle: seen when nothing else covers it.
            const AimHit other = sceneAlong(renderer, world, ray, distance + 0.01f, vehicleOf(part));
            // With the part's vehicle left out of the scene, only foreign surfaces can hide it: a
            // centre at 3.00 m stays visible unless something else lies nearer than 2.90 m.
            visible = !other.hit || other.distance >= distance - 0.1f;
        }
        if (visible) {
            nearest = distance;
            best = AimedMechanicalPart{part.id, centre};
        }
    }
    return best;
}

}  // namespace korvale
