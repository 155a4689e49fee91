// Every walk up a towing chain is bounded by the number of builds, so that a damaged
// chain that loops ends the walk instead of the program. Distances that decide
// anything are compared after rounding to single precision.

#include "sim/vehicles/hitch_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/jeep_speed.h"
#include "world/world.h"

namespace korvale {

namespace {

// Both fractions count from the part's centre, toward -y and -z. A part 0.25 m high and 0.5 m long
// has its hitch point at about y -0.048, z -0.207.
constexpr double hitchPointDown = -0.19089439511299133;    // of the part's height
constexpr double hitchPointForward = -0.4135800004005432;  // of the part's length
constexpr float minTrailerWheelRadius = 0.1f;
constexpr float minCouplerToWheels = 0.75f;
constexpr float maxCouplerToWheels = 24.0f;
constexpr float minWheelSpread = 0.25f;

const char* const noCoupler = "Select a working coupler on the trailer.";
const char* const tooFewWheels = "A trailer needs at least two working wheels on axles or bearings.";
const char* const badCouplerDistance = "Separate the coupler and wheel center by 0.75 to 24 m along the trailer frame.";
const char* const noWheelSpread = "Trailer wheels need lateral separation to support the frame.";

bool isKind(const Part& part, PartKind kind)
{
    return part.kind == kindValue(kind);
}

float distanceOf(const Vec3& a, const Vec3& b)
{
    return static_cast<float>(length(a - b));
}

// The coupler's hitch point in its build's frame.
Vec3 hitchPointInBuild(const World& world, const Part& part)
{
    return world.partPositionInAssembly(part) + world.partVectorInAssembly(part, hitchPointLocal(part));
}

}  // namespace

float couplingSpeed(const Assembly& build)
{
    // The larger of the two readings counts, so a build is at rest only when both say so. The
    // result is never a direction: with a velocity of length 0.5 and a speed of -3 it is 3.
    return std::max(static_cast<float>(length(build.velocity)), std::fabs(build.speed));
}

Vec3 hitchPointLocal(const Part& part)
{
    // Couplers and ball hitches share this formula, so one function gives the point on either side
    // of a coupling.
    const Vec3 size = partSize(part);
    return {0.0, hitchPointDown * size.y, hitchPointForward * size.z};
}

Vec3 World::jeepHitchBallPosition() const
{
    return jeepPointToWorld({jeepHitchBallX, jeepHitchBallY, jeepHitchBallZ});
}

Vec3 World::hitchPointPosition(const Part& part) const
{
    return assemblyPointToWorld(part.onJeep, part.assemblyId, hitchPointInBuild(*this, part));
}

Vec3 World::towingHitchPoint(int32_t vehicleId, int32_t ballPartId) const
{
    // The pair 0, 0 stands for the jeep's built-in ball, which has no Part. For other pairs the
    // part id alone decides and the vehicle id is not compared, so whether the ball belongs to the
    // vehicle is for isHitchHardwareValid to tell.
    if (vehicleId == 0 && ballPartId == 0) {
        return jeepHitchBallPosition();
    }
    if (const Part* ball = findPart(ballPartId)) {
        return hitchPointPosition(*ball);
    }
    return {};
}

std::vector<TrailerWheel> World::trailerWheels(int32_t buildId) const
{
    std::vector<TrailerWheel> wheels;
    // Positive ids are builds; 0 is the jeep, which is never measured as a trailer.
    if (buildId <= 0) {
        return wheels;
    }
    for (const Part& part : parts) {
        // Written as a negated comparison so that a NaN condition counts as broken too.
        if (part.assemblyId != buildId || !(part.condition > 0.0f)) {
            continue;
        }
        if (isKind(part, PartKind::TrailerAxle)) {
            const double halfWidth = partSize(part).x / 2.0;
            for (int side = 0; side < 2; ++side) {
                // Bit 0 of the flags marks the wheel on side 0 and bit 1 the one on side 1, so
                // flags of 3 mean both are fitted. A fitted wheel must also have condition left.
                if ((part.flags & (1u << side)) == 0 || !(part.axleWheelCondition[side] > 0.0f)) {
                    continue;
                }
                // Side 0 is at -x: on an axle 1.8 m wide the wheels sit at x -0.9 and +0.9, turned
                // with the axle into the build's frame. Both entries carry the axle's id, so ids
                // in the result can repeat.
                const Vec3 offset{side == 0 ? -halfWidth : halfWidth, 0.0, 0.0};
                wheels.push_back({partPositionInAssembly(part) + partVectorInAssembly(part, offset),
                                  trailerAxleWheelRadius, part.id});
            }
        } else if (isKind(part, PartKind::Wheel) || isKind(part, PartKind::SpokedRoadWheel)) {
            const Part* parent = findPart(part.parentPartId);
            // A wheel part counts only when mounted on a bearing or axle of the same build; one
            // fixed to anything else is skipped. The parent's condition is not looked at.
            if (parent == nullptr || parent->assemblyId != buildId
                || !(isKind(*parent, PartKind::Bearing) || isKind(*parent, PartKind::TrailerAxle))) {
                continue;
            }
            const Vec3 size = partSize(part);
            // The part's x size is its width and plays no role. A wheel 0.8 by 0.7 m in y and z
            // gets radius 0.35, and a tiny one is raised to 0.1.
            const float radius = std::max(minTrailerWheelRadius,
                                          0.5f * std::min(static_cast<float>(size.y), static_cast<float>(size.z)));
            wheels.push_back({partPositionInAssembly(part), radius, part.id});
        }
    }
    return wheels;
}

bool measureTrailer(const World& world, int32_t buildId, int32_t couplerPartId, TrailerLayout& layout,
                    std::string& message)
{
    // The checks run in a fixed order and the first failure supplies the message. The layout is
    // written only after the last check, so a failed call leaves the caller's layout as it was.
    message.clear();
    const Part* coupler = world.findPart(couplerPartId);
    if (buildId <= 0 || coupler == nullptr || !isKind(*coupler, PartKind::TrailerCoupler)
        || coupler->assemblyId != buildId || !(coupler->condition > 0.0f)) {
        message = noCoupler;
        return false;
    }
    std::vector<TrailerWheel> wheels = world.trailerWheels(buildId);
    if (wheels.size() < 2) {
        message = tooFewWheels;
        return false;
    }
    Vec3 sum;
    for (const TrailerWheel& wheel : wheels) {
        sum = sum + wheel.centre;
    }
    // A plain average of wheel centres: an axle with both wheels pulls the centre twice as hard as
    // a single wheel does.
    const Vec3 centre = sum * (1.0 / static_cast<double>(wheels.size()));
    const Vec3 couplerPoint = hitchPointInBuild(world, *coupler);
    const Vec3 d = centre - couplerPoint;
    // The minimum is tested on the horizontal distance and the maximum on the full one. A coupler
    // 2 m straight above the wheel centre therefore fails, since its horizontal distance is 0. The
    // negated comparisons make NaN fail as well.
    const double across = std::hypot(d.x, d.z);
    if (!(static_cast<float>(across) >= minCouplerToWheels)
        || !(static_cast<float>(length(d)) <= maxCouplerToWheels)) {
        message = badCouplerDistance;
        return false;
    }
    // Horizontal unit vector at right angles to the line from coupler to wheel centre. For d = (0,
    // 0, -3) it is (-1, 0, 0); its sign does not matter, because only a difference of projections
    // is used.
    const Vec3 lateral = across > 1e-6 ? Vec3{d.z / across, 0.0, -d.x / across} : Vec3{};
    float lowest = 1e9f;
    float highest = -1e9f;
    for (const TrailerWheel& wheel : wheels) {
        const float along = static_cast<float>(dot(wheel.centre, lateral));
        lowest = std::min(lowest, along);
        highest = std::max(highest, along);
    }
    // Wheels at x -0.9 and +0.9 behind a centred coupler spread 1.8 m and pass; wheels in a single
    // line behind it spread 0 and fail, however many there are.
    if (!(highest - lowest >= minWheelSpread)) {
        message = noWheelSpread;
        return false;
    }
    layout.wheels = std::move(wheels);
    layout.wheelCentre = centre;
    layout.couplerPoint = couplerPoint;
    return true;
}

bool World::checkTrailerGeometry(int32_t buildId, int32_t couplerPartId, std::string& message) const
{
    TrailerLayout layout;
    return measureTrailer(*this, buildId, couplerPartId, layout, message);
}

bool World::isHitchHardwareValid(int32_t vehicleId, int32_t ballPartId) const
{
    // The built-in ball has no condition to check, so it is usable whenever the jeep is present.
    if (vehicleId == 0 && ballPartId == 0) {
        return jeepPresent;
    }
    const Part* ball = findPart(ballPartId);
    if (ball == nullptr || !isKind(*ball, PartKind::BallHitch) || !(ball->condition > 0.0f)) {
        return false;
    }
    // The ball must be mounted on the very vehicle named: on a build through its assemblyId, on
    // the jeep through onJeep with assemblyId 0. A negative vehicle id matches neither case.
    if (vehicleId > 0) {
        return assemblyById(vehicleId) != nullptr && ball->assemblyId == vehicleId && !ball->onJeep;
    }
    return vehicleId == 0 && jeepPresent && ball->onJeep && ball->assemblyId == 0;
}

bool World::towChainReaches(int32_t buildId, int32_t targetId) const
{
    const Assembly* current = assemblyById(buildId);
    for (std::size_t steps = 0; current != nullptr && current->hitched && steps <= assemblies.size(); ++steps) {
        // Compared before the exit below, so that a target of 0, the jeep, can be found. The walk
        // starts at the build's parent: a build does not reach itself unless its chain loops.
        if (current->towParentId == targetId) {
            return true;
        }
        if (current->towParentId < 1) {
            return false;
        }
        current = assemblyById(current->towParentId);
    }
    return false;
}

float World::towRootSpeed(int32_t vehicleId) const
{
    int32_t id = vehicleId;
    // A chain of n builds behind the jeep takes n + 1 rounds, the last one for the jeep itself,
    // hence <= in the bound. A loop uses up the rounds and yields 0, as does a link to a build
    // that does not exist.
    for (std::size_t steps = 0; steps <= assemblies.size(); ++steps) {
        if (id == 0) {
            return korvale::jeepSpeed(*this);
        }
        const Assembly* build = assemblyById(id);
        if (build == nullptr) {
            return 0.0f;
        }
        if (!build->hitched) {
            return couplingSpeed(*build);
        }
        id = build->towParentId;
    }
    return 0.0f;
}

bool World::isHitchHardwareInUse(int32_t vehicleId, int32_t partId) const
{
    // Hardware can be taken from either end of a coupling: as the ball a build is towed by, or as
    // the coupler a build hangs by. The pair 0, 0 finds builds on the jeep's built-in ball.
    return std::any_of(assemblies.begin(), assemblies.end(), [&](const Assembly& build) {
        return build.hitched && ((build.towParentId == vehicleId && build.hitchBallPartId == partId)
                                 || (build.id == vehicleId && build.couplerPartId == partId));
    });
}

void World::assignLegacyJeepCouplers()
{
    for (Assembly& build : assemblies) {
        // Only links to the jeep's built-in ball with no coupler recorded are filled in; every
        // other link keeps its ids.
        if (!build.hitched || build.towParentId != 0 || build.hitchBallPartId != 0 || build.couplerPartId != 0) {
            continue;
        }
        const Vec3 ball = jeepHitchBallPosition();
        bool found = false;
        float nearest = 0.0f;
        for (const Part& part : parts) {
            // Condition is not checked, so a broken coupler can be chosen. Only parts still of the
            // coupler kind qualify, and fixLegacyCouplerLinks spares those recorded in
            // couplerPartId, so the order of the two fix-ups affects the result.
            if (part.assemblyId != build.id || !isKind(part, PartKind::TrailerCoupler)) {
                continue;
            }
            const float distance = distanceOf(hitchPointPosition(part), ball);
            // The strict comparison keeps the earlier part in the list when distances are equal. A
            // build without any coupler keeps couplerPartId 0.
            if (!found || distance < nearest) {
                build.couplerPartId = part.id;
                nearest = distance;
                found = true;
            }
        }
    }
}

}  // namespace korvale
