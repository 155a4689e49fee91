/*
 * Moves a presented World to a point between two snapshots, and holds the blend functions that the
 * remote players share. interpolateWorld first blends the player, jeep, animals, builds, parts and
 * loose items, then puts cargo back on its parts and carries the player along with the seat or
 * platform. The carrying steps read poses written by the earlier ones, so their order matters.
 * What has no matching record in both snapshots, or changed its state or mounting between them,
 * generally keeps the value the presented World came in with. Wheels and bearings can turn more
 * than half a turn between snapshots, so their speeds are used to recover the full turns.
 */
#include "app/core/snapshot_interpolation.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/hinge_animation.h"
#include "sim/vehicles/seats.h"
#include "world/world.h"

// Every entity of the presented World is matched to its records in the two snapshots
// by id. The three lists are usually in the same order, so the record at the same index
// is tried first and an id index is built only for a list where that guess misses;
// either way the cost stays linear in the list sizes and no World is copied.

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float fourPi = 12.566371f;
// Squared so that positionBlend can compare it with dot(d, d) and needs no root.
constexpr double jumpDistanceSquared = 625.0;  // 25 m
constexpr float jeepWheelRadius = 0.58f;
constexpr float buildWheelRadius = 0.592f;
constexpr float trailerAxleRadius = 0.592f;

// Finds records of one list by id: the index hint first, else a map built on first need.
template <typename Record, typename Id>
class IdIndex {
public:
    // Holds a reference to the list and later pointers to its records, so the list must outlive
    // the index and must not grow, shrink or be reordered meanwhile.
    explicit IdIndex(const std::vector<Record>& list) : list(list) {}

    // If one list lacks its first record, every later index is off by one: the first miss fills
    // the map once, and the following lookups use it whenever the hint fails. Null when no record
    // has the id.
    const Record* find(Id id, std::size_t hint)
    {
        if (hint < list.size() && list[hint].id == id) {
            return &list[hint];
        }
        if (!built) {
            byId.reserve(list.size());
            for (const Record& record : list) {
                byId.emplace(record.id, &record);  // the first of equal ids wins
            }
            built = true;
        }
        const auto found = byId.find(id);
        return found == byId.end() ? nullptr : found->second;
    }

private:
    const std::vector<Record>& list;
    std::unordered_map<Id, const Record*> byId;
    bool built = false;
};

bool sameSeat(const World& a, const World& b)
{
    return a.inDriverSeat == b.inDriverSeat && a.inPassengerSeat == b.inPassengerSeat
           && a.seatAssemblyId == b.seatAssemblyId && a.seatPartId == b.seatPartId && a.seatSlot == b.seatSlot;
}

// Phase times can be compared only inside one and the same phase of one action. Across a change,
// say from 0.9 near the end of a phase to 0.1 in the next, a blend would run the time backwards.
bool sameAction(const CombatState& a, const CombatState& b)
{
    return a.weaponKind == b.weaponKind && a.hotbarSlot == b.hotbarSlot && a.phase == b.phase
           && a.actionCounter == b.actionCounter;
}

bool isRotatingKind(int32_t kind)
{
    return kind == static_cast<int32_t>(PartKind::TrailerAxle) || kind == static_cast<int32_t>(PartKind::Wheel)
           || kind == static_cast<int32_t>(PartKind::Bearing) || kind == static_cast<int32_t>(PartKind::SpokedRoadWheel);
}

bool isDynamic(const Assembly& assembly)
{
    return assembly.simulated || assembly.falling;
}

// A build platform that stood exactly still in both Worlds passes; no platform passes;
// the jeep never does.
bool restingPlatform(const World& older, const World& newer, int32_t id)
{
    if (id < 0) {
        return true;
    }
    if (id == 0) {
        return false;
    }
    const Assembly* a = older.assemblyById(id);
    const Assembly* b = newer.assemblyById(id);
    // The exact comparison is intended: the slightest movement between the snapshots disqualifies
    // a platform, as does its absence from either World.
    return a != nullptr && b != nullptr && !isDynamic(*a) && !isDynamic(*b) && a->position == b->position
           && a->yaw == b->yaw && a->pitch == b->pitch && a->roll == b->roll;
}

// Reports two results for carryPlayer. settled means the seat is the same in both snapshots and in
// the presented World; without it the player is left untouched and not carried. platformUnchanged
// means the same for the platform, and stays false after a stationary hand-over even though the
// position was blended.
void blendPlayer(World& p, const World& o, const World& n, float t, bool& platformUnchanged, bool& settled)
{
    settled = sameSeat(o, n) && sameSeat(n, p);
    platformUnchanged = false;
    if (!settled) {
        return;
    }
    platformUnchanged = o.platformOwner == n.platformOwner && n.platformOwner == p.platformOwner;
    const bool blended = platformUnchanged
                         || (p.platformOwner == n.platformOwner
                             && isStationaryPlatformChange(o, n, o.platformOwner, n.platformOwner, o.playerPosition,
                                                           n.playerPosition));
    if (!blended) {
        return;
    }
    p.playerPosition = positionBlend(o.playerPosition, n.playerPosition, t);
    p.heightAboveGround = std::max(0.0f, linearBlend(o.heightAboveGround, n.heightAboveGround, t));
    p.verticalSpeed = linearBlend(o.verticalSpeed, n.verticalSpeed, t);
    interpolateCharacterState(p.character, o.character, n.character, t);
}

void blendJeep(World& p, const World& o, const World& n, float t, float span)
{
    p.jeepPosition = positionBlend(o.jeepPosition, n.jeepPosition, t);
    p.jeepYaw = angleBlend(o.jeepYaw, n.jeepYaw, t);
    p.jeepPitch = angleBlend(o.jeepPitch, n.jeepPitch, t);
    p.jeepRoll = angleBlend(o.jeepRoll, n.jeepRoll, t);
    p.jeepSteer = angleBlend(o.jeepSteer, n.jeepSteer, t);
    if (span > 0.0f) {
        const bool grounded = o.jeepGroundedWheels != 0 || n.jeepGroundedWheels != 0;
        // Mean speed times span gives the distance rolled, divided by the radius the turn in
        // radians. Speeds of 28 and 32 over a span of 0.1 give 3 / 0.58 = 5.17, more than half a
        // turn, which the shorter way round would show as turning backwards. With no wheel on the
        // ground in either snapshot 0 is expected, and the shorter way is taken.
        const float expected = grounded ? (o.jeepSpeed + n.jeepSpeed) * 0.5f * span / jeepWheelRadius : 0.0f;
        p.jeepWheelSpin = spinBlend(o.jeepWheelSpin, n.jeepWheelSpin, t, expected);
    } else {
        p.jeepWheelSpin = angleBlend(o.jeepWheelSpin, n.jeepWheelSpin, t);
    }
}

void blendBandits(World& p, const World& o, const World& n, float t)
{
    IdIndex<Bandit, uint64_t> olderIndex(o.bandits);
    IdIndex<Bandit, uint64_t> newerIndex(n.bandits);
    for (std::size_t i = 0; i < p.bandits.size(); ++i) {
        Bandit& b = p.bandits[i];
        const Bandit* b0 = olderIndex.find(b.id, i);
        const Bandit* b1 = newerIndex.find(b.id, i);
        if (b0 == nullptr || b1 == nullptr) {
            continue;
        }
        const bool olderDead = b0->state == BanditState::Dead;
        // A bandit dead in the newer snapshot keeps its presented position and heading; only the
        // corpse age moves. If it was alive in the older one, a newer age of 0.08 at t = 0.25
        // shows as 0.02.
        if (b1->state == BanditState::Dead) {
            // A death between the snapshots counts its corpse age from 0.
            b.corpseAge = olderDead ? linearBlend(b0->corpseAge, b1->corpseAge, t) : b1->corpseAge * t;
            continue;
        }
        // Dead before and alive now: blending would drag the living bandit away from where the
        // corpse lay.
        if (olderDead) {
            continue;
        }
        b.position = positionBlend(b0->position, b1->position, t);
        b.heading = angleBlend(b0->heading, b1->heading, t);
        b.gaitPhase = wrappedPhaseBlend(b0->gaitPhase, b1->gaitPhase, t);
        b.speed = std::clamp(linearBlend(b0->speed, b1->speed, t), 0.0f, 6.0f);
        // After a change of state the timer keeps its presented value, as the two times belong to
        // different states.
        if (b0->state == b1->state) {
            b.actionTimer = linearBlend(b0->actionTimer, b1->actionTimer, t);
        }
    }
}

void blendWildlife(World& p, const World& o, const World& n, float t)
{
    IdIndex<WildlifeAnimal, uint64_t> olderIndex(o.wildlife);
    IdIndex<WildlifeAnimal, uint64_t> newerIndex(n.wildlife);
    for (std::size_t i = 0; i < p.wildlife.size(); ++i) {
        WildlifeAnimal& a = p.wildlife[i];
        const WildlifeAnimal* a0 = olderIndex.find(a.id, i);
        const WildlifeAnimal* a1 = newerIndex.find(a.id, i);
        // A reused id of another kind of animal is not the same animal.
        if (a0 == nullptr || a1 == nullptr || a0->kind != a.kind || a1->kind != a.kind) {
            continue;
        }
        a.position = positionBlend(a0->position, a1->position, t);
        a.heading = angleBlend(a0->heading, a1->heading, t);
        a.gaitPhase = wrappedPhaseBlend(a0->gaitPhase, a1->gaitPhase, t);
        a.speed = std::clamp(linearBlend(a0->speed, a1->speed, t), 0.0f, 20.0f);
    }
}

void blendBuilds(World& p, IdIndex<Assembly, int32_t>& olderIndex, IdIndex<Assembly, int32_t>& newerIndex,
                 int32_t heldAssemblyId, float t, float span)
{
    for (std::size_t i = 0; i < p.assemblies.size(); ++i) {
        Assembly& a = p.assemblies[i];
        // The held build keeps the pose it already has in the presented World instead of being
        // pulled back to the snapshots. An id of 0 means nothing is held.
        if (heldAssemblyId != 0 && a.id == heldAssemblyId) {
            continue;
        }
        const Assembly* a0 = olderIndex.find(a.id, i);
        const Assembly* a1 = newerIndex.find(a.id, i);
        // Hitching or unhitching between the records breaks the motion, so the build then stays as
        // presented.
        if (a0 == nullptr || a1 == nullptr || a0->hitched != a.hitched || a1->hitched != a.hitched) {
            continue;
        }
        a.position = positionBlend(a0->position, a1->position, t);
        a.yaw = angleBlend(a0->yaw, a1->yaw, t);
        a.pitch = angleBlend(a0->pitch, a1->pitch, t);
        a.roll = angleBlend(a0->roll, a1->roll, t);
        if (span > 0.0f) {
            const float expected = (a0->speed + a1->speed) * 0.5f * span / buildWheelRadius;
            a.towedWheelAngle = spinBlend(a0->towedWheelAngle, a1->towedWheelAngle, t, expected);
        } else {
            a.towedWheelAngle = angleBlend(a0->towedWheelAngle, a1->towedWheelAngle, t);
        }
    }
}

// The part's velocity along its own forward axis in one World: its build's motion,
// else the jeep's for a jeep-mounted part.
double forwardGroundSpeed(const World& world, const Part& part, const Assembly* build)
{
    Vec3 velocity;
    if (build != nullptr) {
        velocity = build->velocity;
    } else if (part.onJeep) {
        velocity = world.jeepVelocity;
    }
    // Signed: negative when the part moves against its forward axis. A wheel mounted the other way
    // round therefore gets the opposite sign from the same vehicle motion.
    return dot(velocity, world.partVectorToWorld(part, Vec3{0.0, 0.0, -1.0}));
}

// Takes the build indexes already used by blendBuilds, so an id map made there is not built a
// second time. Parts of the held build are passed over here as well.
void blendRotatingParts(World& p, const World& o, const World& n, IdIndex<Assembly, int32_t>& olderBuilds,
                        IdIndex<Assembly, int32_t>& newerBuilds, int32_t heldAssemblyId, float t, float span)
{
    IdIndex<Part, int32_t> olderParts(o.parts);
    IdIndex<Part, int32_t> newerParts(n.parts);
    for (std::size_t i = 0; i < p.parts.size(); ++i) {
        Part& part = p.parts[i];
        if (!isRotatingKind(part.kind) || (heldAssemblyId != 0 && part.assemblyId == heldAssemblyId)) {
            continue;
        }
        const Part* p0 = olderParts.find(part.id, i);
        if (p0 == nullptr) {
            continue;
        }
        const Part* p1 = newerParts.find(part.id, i);
        if (p1 == nullptr) {
            continue;
        }
        // The angles are measured on the part's mounting. If parent, build, jeep mounting or
        // bearing mode differ, the old and new angles do not describe one continuous turn.
        const auto sameMount = [&part](const Part& other) {
            return other.parentPartId == part.parentPartId && other.assemblyId == part.assemblyId
                   && other.onJeep == part.onJeep && other.bearingMode == part.bearingMode;
        };
        if (!sameMount(*p0) || !sameMount(*p1)) {
            continue;
        }
        const bool bearing = part.kind == static_cast<int32_t>(PartKind::Bearing);
        // Bearing speeds are angular, so no radius is involved: speeds of 40 and 44 over a span of
        // 0.1 predict 4.2 radians. In mode 1, or without a positive span, the shorter way is
        // taken.
        if (bearing && part.bearingMode != 1 && span > 0.0f) {
            const float expected = (p0->bearingSpeed + p1->bearingSpeed) * 0.5f * span;
            part.turnAngle = spinBlend(p0->turnAngle, p1->turnAngle, t, expected);
        } else {
            part.turnAngle = angleBlend(p0->turnAngle, p1->turnAngle, t);
        }
        // This value is final for bearings and when there is no span; for wheels and axles
        // spinBlend overwrites it below.
        part.spinAngle = angleBlend(p0->spinAngle, p1->spinAngle, t);
        if (bearing || span <= 0.0f) {
            continue;
        }
        // The part does not know its build's index, so 0 is only a cheap first guess and other
        // builds are found through the map.
        const Assembly* build0 = part.assemblyId > 0 ? olderBuilds.find(part.assemblyId, 0) : nullptr;
        const Assembly* build1 = part.assemblyId > 0 ? newerBuilds.find(part.assemblyId, 0) : nullptr;
        bool grounded = false;
        if (build0 != nullptr) {
            // Contact at either end of the interval is enough to count as rolling. When the older
            // World has no such build, only a part mounted on the jeep can be grounded.
            grounded = build0->groundedWheels != 0 || (build1 != nullptr && build1->groundedWheels != 0);
        } else {
            grounded = part.onJeep && (o.jeepGroundedWheels != 0 || n.jeepGroundedWheels != 0);
        }
        double groundSpeed = 0.0;
        if (grounded) {
            groundSpeed = 0.5 * (forwardGroundSpeed(n, *p1, build1) + forwardGroundSpeed(o, *p0, build0));
        }
        float radius = trailerAxleRadius;
        if (part.kind != static_cast<int32_t>(PartKind::TrailerAxle)) {
            const Vec3 size = partSize(part);
            // Half the smaller of height and depth; the width along x plays no part. A size of 0.8
            // by 0.9 gives 0.4, and the floor of 0.1 keeps the division below from producing huge
            // turns.
            radius = std::max(0.1f, 0.5f * static_cast<float>(std::min(size.y, size.z)));
        }
        const float expected = static_cast<float>(groundSpeed) * span / radius;
        part.spinAngle = spinBlend(p0->spinAngle, p1->spinAngle, t, expected);
    }
}

void blendLooseItems(World& p, const World& o, const World& n, float t)
{
    IdIndex<LooseItem, int32_t> olderIndex(o.looseItems);
    IdIndex<LooseItem, int32_t> newerIndex(n.looseItems);
    for (std::size_t i = 0; i < p.looseItems.size(); ++i) {
        LooseItem& item = p.looseItems[i];
        if (item.carrierPartId != 0) {
            continue;  // cargo is re-placed on its part afterwards
        }
        const LooseItem* i0 = olderIndex.find(item.id, i);
        const LooseItem* i1 = newerIndex.find(item.id, i);
        // The item must be the same kind throughout and lie free in both snapshots. One that was
        // just unloaded is not blended, since its older position came from its carrier.
        if (i0 == nullptr || i1 == nullptr || i0->item.kind != item.item.kind || i1->item.kind != item.item.kind
            || i0->carrierPartId != i1->carrierPartId || i0->carrierPartId != 0) {
            continue;
        }
        item.position = positionBlend(i0->position, i1->position, t);
        item.yaw = angleBlend(i0->yaw, i1->yaw, t);
        item.pitch = angleBlend(i0->pitch, i1->pitch, t);
        item.roll = angleBlend(i0->roll, i1->roll, t);
    }
}

// Must run after the jeep, builds and parts have their presented poses, because seatPose and
// assemblyPointToWorld read them from p. It replaces the world-space position from blendPlayer,
// which would lag or cut corners on a turning platform.
void carryPlayer(World& p, const World& o, const World& n, float t, bool platformUnchanged)
{
    if (p.isPlayerSeated()) {
        const SeatPose pose = p.seatPose(p.seatAssemblyId, p.seatPartId, p.seatSlot);
        if (pose.valid) {
            p.playerPosition = pose.seatPosition;
        }
        return;
    }
    const int32_t id = p.platformOwner;
    // On no platform, or after a hand-over, the position from blendPlayer stands.
    if (!platformUnchanged || id < 0) {
        return;
    }
    float platformYaw = 0.0f;
    if (id == 0) {
        if (!p.jeepPresent) {
            return;
        }
        platformYaw = p.jeepYaw;
    } else {
        const Assembly* build = p.findAssembly(id);
        if (build == nullptr) {
            return;
        }
        platformYaw = build->yaw;
    }
    p.platformLocalPosition = positionBlend(o.platformLocalPosition, n.platformLocalPosition, t);
    p.playerPosition = p.assemblyPointToWorld(id == 0, id, p.platformLocalPosition);
    // The view is not blended between snapshots, only turned by as much as the platform differs
    // from the yaw stored with the player. With a stored yaw of 1.0, a platform shown at 1.1 and a
    // view of 0.5, the view becomes 0.6. Storing the new platform yaw next keeps the same turn
    // from being added twice.
    p.playerYaw = std::remainderf(std::remainderf(platformYaw - p.platformYaw, twoPi) + p.playerYaw, twoPi);
    p.platformYaw = platformYaw;
}

}  // namespace

// A move of more than 25 m counts as a jump and shows the newer position at once, whatever t is;
// exactly 25 m is still blended. The arithmetic stays in double so that far-off coordinates keep
// their precision.
Vec3 positionBlend(const Vec3& older, const Vec3& newer, float t)
{
    const Vec3 d = newer - older;
    if (dot(d, d) > jumpDistanceSquared) {
        return newer;
    }
    const double s = t;
    return Vec3{older.x + s * d.x, older.y + s * d.y, older.z + s * d.z};
}

float linearBlend(float older, float newer, float t)
{
    return older + t * (newer - older);
}

// Turns the shorter way: from 3.0 to -3.0 the raw difference of -6.0 becomes 0.283, and halfway
// gives 3.14 instead of 0. The result is not wrapped and may pass pi.
float angleBlend(float older, float newer, float t)
{
    return older + t * std::remainderf(newer - older, twoPi);
}

// Like angleBlend, but wrapped to 0 up to two pi. fmod keeps the sign of its dividend, so two full
// turns are added first: from 0.1 to 6.2 at t = 1 the sum is -0.083, which becomes 12.483 and then
// 6.2.
float wrappedPhaseBlend(float older, float newer, float t)
{
    return std::fmod(older + t * std::remainderf(newer - older, twoPi) + fourPi, twoPi);
}

// The snapshots give the turn only up to whole revolutions; expectedTurn picks how many to add.
// From 0 to 1.0 with 7.0 expected, d is 1.0 and turns is round(6.0 / 6.283) = 1, so the wheel
// turns 7.283 in all. At t = 0.5 that is 3.642, wrapped to -2.642.
float spinBlend(float older, float newer, float t, float expectedTurn)
{
    const float d = std::remainderf(newer - older, twoPi);
    const float turns = std::roundf((expectedTurn - d) / twoPi);
    return std::remainderf((turns * twoPi + d) * t + older, twoPi);
}

void interpolateWorld(World& presented, const World& older, const World& newer, int32_t heldAssemblyId, float blend,
                      float span)
{
    World& p = presented;
    p.looseItemClockRunning = false;
    bool platformUnchanged = false;
    bool settled = false;
    blendPlayer(p, older, newer, blend, platformUnchanged, settled);
    blendJeep(p, older, newer, blend, span);
    blendBandits(p, older, newer, blend);
    blendWildlife(p, older, newer, blend);
    IdIndex<Assembly, int32_t> olderBuilds(older.assemblies);
    IdIndex<Assembly, int32_t> newerBuilds(newer.assemblies);
    blendBuilds(p, olderBuilds, newerBuilds, heldAssemblyId, blend, span);
    blendRotatingParts(p, older, newer, olderBuilds, newerBuilds, heldAssemblyId, blend, span);
    blendLooseItems(p, older, newer, blend);
    interpolateHingedParts(p, older, newer, heldAssemblyId, blend);
    // Cargo takes its place from the part carrying it, so builds, parts and hinges have to be
    // posed before this.
    p.updateCargoItems();
    if (settled) {
        carryPlayer(p, older, newer, blend, platformUnchanged);
    }
}

bool isStationaryPlatformChange(const World& older, const World& newer, int32_t olderPlatform, int32_t newerPlatform,
                                const Vec3& olderPosition, const Vec3& newerPosition)
{
    if (olderPlatform == newerPlatform) {
        return true;
    }
    const double dx = newerPosition.x - olderPosition.x;
    const double dz = newerPosition.z - olderPosition.z;
    if (std::sqrt(dx * dx + dz * dz) > 1.5 || std::fabs(newerPosition.y - olderPosition.y) > 0.25) {
        return false;
    }
    return restingPlatform(older, newer, olderPlatform) && restingPlatform(older, newer, newerPlatform);
}

void interpolateCharacterState(CharacterState& presented, const CharacterState& older, const CharacterState& newer,
                               float blend)
{
    CombatState& c = presented.combat;
    // The presented state must show the same action as both snapshots; otherwise its own phase
    // time and cooldown are kept.
    if (sameAction(c, older.combat) && sameAction(c, newer.combat)) {
        const float phaseTime = linearBlend(older.combat.phaseTime, newer.combat.phaseTime, blend);
        // Limited to the newer phase duration, so the blended time cannot run past the end of the
        // phase.
        c.phaseTime = phaseTime < 0.0f ? 0.0f : std::min(phaseTime, newer.combat.phaseDuration);
        c.cooldown = std::max(0.0f, linearBlend(older.combat.cooldown, newer.combat.cooldown, blend));
    }
    // A stride belongs to its posture, so a change of posture shows the presented stride and speed
    // unblended. The running flag has no middle value and is taken from the newer snapshot.
    if (presented.posture == older.posture && presented.posture == newer.posture) {
        presented.stridePhase = wrappedPhaseBlend(older.stridePhase, newer.stridePhase, blend);
        presented.groundSpeed = std::clamp(linearBlend(older.groundSpeed, newer.groundSpeed, blend), 0.0f, 20.0f);
        presented.running = newer.running;
    }
}

}  // namespace korvale
