// Beds: claiming one as the respawn point, lying down in it and the night skip.
#include "sim/construction/beds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/characters/player_input.h"
#include "sim/characters/vitals.h"
#include "sim/collision/colliders.h"
#include "sim/construction/part_kind.h"
#include "world/camp_furniture.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr const char* bedGoneMessage = "That bed is no longer placed.";
// The bedroll of the starting camp lies this high above the camp's origin.
constexpr double campBedrollHeight = 0.462;
// Clear space a sleeper needs above the resting point: half extents across, up, along.
constexpr double restHalfAcross = 0.43;
constexpr double restHalfUp = 0.2;
constexpr double restHalfAlong = 1.08;
// Wide enough for both searches: the farthest corner of the sleeper's box is about 1.23 m from the
// resting point.
constexpr float colliderSearchRadius = 3.0f;

bool isBedKind(int32_t kind)
{
    return kind == kindValue(PartKind::Bedroll) || kind == kindValue(PartKind::CampCot);
}

// Enough of the bed's underside rests on something other than the bed itself.
bool isBedSupported(const World& world, const Part& bed)
{
    const OrientedBox box = world.partBox(bed);
    const std::vector<Collider> colliders = world.collidersNear(colliderSearchRadius, box.centre);
    const double underside = -box.halfExtents.y;
    // The middle and four points towards the corners, in the bed's own axes, so they tilt and turn
    // with it. The offsets are fixed metres and do not follow the bed's size.
    const std::array<Vec3, 5> samples{Vec3{0.0, underside, 0.0}, Vec3{-0.27, underside, -0.72},
                                      Vec3{0.27, underside, -0.72}, Vec3{-0.27, underside, 0.72},
                                      Vec3{0.27, underside, 0.72}};
    int supported = 0;
    for (const Vec3& local : samples) {
        const Vec3 sample =
            box.centre + box.axes[0] * local.x + box.axes[1] * local.y + box.axes[2] * local.z;
        // Starting 0.035 above the underside still finds a floor the bed has sunk into slightly.
        // With a ray of 0.18 the search ends 0.145 below the underside.
        const Vec3 origin{sample.x, sample.y + 0.035, sample.z};
        bool hit = false;
        for (const Collider& collider : colliders) {
            // The bed's own collider is left out, or the bed would count as its own support.
            if (collider.partId != bed.id && collider.rayDistance(0.18f, origin, {0.0, -1.0, 0.0}) >= 0.0f) {
                hit = true;
                break;
            }
        }
        if (!hit) {
            // The ground is not among the colliders, so it is compared by height. With ground at
            // 10.0, a sample from 9.88 up to 10.13 counts as resting on it.
            const double ground = world.groundHeight(sample.x, sample.z);
            hit = ground - 0.12 <= sample.y && sample.y - ground <= 0.13;
        }
        supported += hit ? 1 : 0;
    }
    // Three of five lets a bed overhang an edge: the middle and the two points at one end are
    // enough.
    return supported >= 3;
}

// One of the camp's own fixed boxes around its bedroll, which the bedroll may touch.
bool isCampBedBox(const Collider& collider, const Vec3& camp)
{
    // Part 0 with owner -1 marks a box of the world itself, so placed parts near the camp still
    // count as obstacles.
    if (collider.partId != 0 || collider.ownerId != -1) {
        return false;
    }
    const Vec3 near{camp.x, camp.y + 0.35, camp.z};
    const Vec3 far{camp.x, camp.y + 0.48, camp.z + 0.74};
    const Vec3 toNear = collider.box.centre - near;
    const Vec3 toFar = collider.box.centre - far;
    // The boxes are recognised by centre alone, within 1 cm (0.0001 is the square of 0.01). If the
    // camp's bed boxes move, the two offsets above must move with them, or the camp bedroll may be
    // reported as blocked by its own boxes.
    return dot(toNear, toNear) <= 0.0001 || dot(toFar, toFar) <= 0.0001;
}

// Lays the acting player down at the pose and links them to its platform.
void layPlayerDown(World& world, const RestingPose& pose)
{
    world.clearCombatState();
    world.playerPosition = pose.point;
    world.playerYaw = pose.yaw;
    world.playerPitch = 0.0f;
    world.verticalSpeed = 0.0f;
    world.character.posture = Posture::LyingOnBack;
    world.character.groundSpeed = 0.0f;
    world.character.running = false;
    // The platform fields describe the same spot as playerPosition and must change together with
    // it. Owner -1 is the fixed world, where the local position is simply the world position, 0 is
    // the jeep, and a positive number is an assembly.
    world.platformOwner = pose.buildId;
    world.platformLocalPosition = pose.buildId >= 0
                                      ? world.worldPointToAssembly(pose.buildId == 0, pose.buildId, pose.point)
                                      : pose.point;
    const Assembly* build = pose.buildId > 0 ? world.assemblyById(pose.buildId) : nullptr;
    world.platformYaw = build != nullptr ? build->yaw : (pose.buildId >= 0 ? world.jeepYaw : 0.0f);
}

}  // namespace

// Bed 0 is the camp's bedroll, positive ids are placed parts and negative ids are refused. pose is
// written only on success, and every refusal sets message, which checkBedReach depends on.
bool World::bedRestingPlace(int32_t bedId, RestingPose& pose, std::string& message) const
{
    message.clear();
    RestingPose found;
    const Part* bed = bedId > 0 ? findPart(bedId) : nullptr;
    if (bedId < 0 || (bedId > 0 && (bed == nullptr || !isBedKind(bed->kind)))) {
        message = bedGoneMessage;
        return false;
    }
    if (bedId == 0) {
        if (isResourceRemoved(campFurnitureResourceId)) {
            message = "Select a placed cot or bedroll.";
            return false;
        }
        if (!campEnabled) {
            message = bedGoneMessage;
            return false;
        }
        // The camp bedroll has a fixed height and direction, so the tests for level and support
        // are skipped; the tests for free space and ground below still apply.
        found.point = {campPosition.x, campPosition.y + campBedrollHeight, campPosition.z};
        found.yaw = 0.0f;
        found.buildId = -1;
    } else {
        const OrientedBox box = partBox(*bed);
        const Vec3& x = box.axes[0];
        const Vec3& y = box.axes[1];
        const Vec3& z = box.axes[2];
        // y.y is the cosine of the bed's tilt, so the limit is about 23 degrees. A bed lying
        // upside down has a negative value and is refused too.
        if (y.y < 0.92) {
            message = "The bedroll needs a level resting surface.";
            return false;
        }
        if (!isBedSupported(*this, *bed)) {
            message = "Place the bedroll on a supporting floor or ground.";
            return false;
        }
        const Vec3& half = box.halfExtents;
        // The three products add up to the height of the tilted box's highest corner above its
        // centre, and 0.012 keeps the sleeper just clear of it. A level bed 0.2 thick gives 0.1 +
        // 0.012 = 0.112. y.y needs no absolute value after the test above.
        found.point = {box.centre.x,
                       box.centre.y + y.y * half.y + std::abs(x.y) * half.x + std::abs(z.y) * half.z + 0.012,
                       box.centre.z};
        // The direction of the bed's long axis seen from above: z = (1, 0, 0) gives a quarter
        // turn, and along below then comes out as (1, 0, 0) again.
        found.yaw = static_cast<float>(std::atan2(z.x, z.z));
        found.buildId = bed->assemblyId > 0 ? bed->assemblyId : (bed->onJeep ? 0 : -1);
    }

    const double yaw = found.yaw;
    const Vec3 across{std::cos(yaw), 0.0, -std::sin(yaw)};
    const Vec3 along{std::sin(yaw), 0.0, std::cos(yaw)};
    OrientedBox space;
    // Raised by its half height so that the box starts at the resting point and reaches 0.4 above
    // it. It stays level even when the bed is slightly tilted.
    space.centre = {found.point.x, found.point.y + restHalfUp, found.point.z};
    space.halfExtents = {restHalfAcross, restHalfUp, restHalfAlong};
    space.axes = {across, Vec3{0.0, 1.0, 0.0}, along};
    std::vector<Collider> others;
    for (const Collider& collider : collidersNear(colliderSearchRadius, found.point)) {
        // The bed being tested must not block itself.
        const bool own = bedId > 0 ? collider.partId == bedId : isCampBedBox(collider, campPosition);
        if (!own) {
            others.push_back(collider);
        }
    }
    if (boxContactAgainstColliders(space, others, {}).hit) {
        message = "Make room above and around the bedroll.";
        return false;
    }
    // The ground needs its own test, made at the four corners of the sleeper's area; up to 1 cm
    // above the resting point is tolerated.
    for (const double side : {-restHalfAcross, restHalfAcross}) {
        for (const double end : {-restHalfAlong, restHalfAlong}) {
            const Vec3 corner = found.point + across * side + along * end;
            if (groundHeight(corner.x, corner.z) - 0.01 > found.point.y) {
                message = "The resting area intersects the ground.";
                return false;
            }
        }
    }
    pose = found;
    return true;
}

// Adds the player's side to bedRestingPlace: on foot and within bedReach. pose is left untouched
// on failure.
bool World::checkBedReach(int32_t bedId, RestingPose& pose, std::string& message) const
{
    message.clear();
    if (!isPlayerSeated()) {
        RestingPose found;
        if (bedRestingPlace(bedId, found, message)) {
            const float dx = static_cast<float>(found.point.x - playerPosition.x);
            // Measured from 0.8 above playerPosition. A player already lying in an unmoved bed is
            // therefore 0.8 away from it, so a bedReach below that would end sleep at the next
            // check.
            const float dy = static_cast<float>(found.point.y - (playerPosition.y + 0.8));
            const float dz = static_cast<float>(found.point.z - playerPosition.z);
            if (dx * dx + dy * dy + dz * dz > bedReach * bedReach) {
                message = "Move closer to the bed.";
                return false;
            }
            pose = found;
            return true;
        }
        // Keeps the specific reason from bedRestingPlace; the general text below is then left for
        // a seated player.
        if (!message.empty()) {
            return false;
        }
    }
    message = "Approach the bed on foot.";
    return false;
}

bool World::claimBed(int32_t bedId, std::string& message)
{
    RestingPose pose;
    if (!checkBedReach(bedId, pose, message)) {
        return false;
    }
    // Saved only after the check passes, so a failed claim keeps the earlier bed. The id is what
    // respawnAtBed works from; it computes the position afresh, which lets a bed on a vehicle be
    // found after it has moved.
    bedSet = true;
    claimedBed = bedId;
    bedPosition = pose.point;
    return true;
}

// More than a test: on success the player is laid down and sleepingBed is set. Calling it again
// during sleep repeats every check and puts the player back on a bed that has moved.
bool World::canSleepInBed(int32_t bedId, std::string& message)
{
    RestingPose pose;
    if (!checkBedReach(bedId, pose, message)) {
        return false;
    }
    // Beds standing on the world have buildId -1 and need no speed test.
    if (pose.buildId >= 0) {
        const Assembly* build = pose.buildId > 0 ? assemblyById(pose.buildId) : nullptr;
        const Vec3& v = build != nullptr ? build->velocity : jeepVelocity;
        const float vx = static_cast<float>(v.x);
        const float vy = static_cast<float>(v.y);
        const float vz = static_cast<float>(v.z);
        if (vx * vx + vy * vy + vz * vz > maxSleepVehicleSpeed * maxSleepVehicleSpeed) {
            message = "Stop the vehicle before sleeping.";
            return false;
        }
    }
    layPlayerDown(*this, pose);
    sleepingBed = bedId;
    return true;
}

// Returns false with an empty message when nobody is asleep, and with the reason when the bed has
// become unusable and the player was woken.
bool World::continueSleep(std::string& message)
{
    message.clear();
    if (sleepingBed < 0) {
        return false;
    }
    if (canSleepInBed(sleepingBed, message)) {
        return true;
    }
    wakeUp();
    return false;
}

void World::wakeUp()
{
    // -1 means awake; 0 could not be used, as it is the camp's bedroll.
    sleepingBed = -1;
    character.groundSpeed = 0.0f;
    changePosture(Posture::Standing);
}

float World::secondsUntilMorning() const
{
    // 31 is 7 o'clock plus 24 hours, which keeps the difference positive for any time of day. At
    // 22 it gives 9 hours, at 3 it gives 28, wrapped to 4.
    const float hours = std::fmod(31.0f - timeOfDay, 24.0f);
    const float day = dayLengthSeconds(dayMinutes);
    // At 7 exactly the remainder is 0, which is taken as the next morning, a whole day away.
    if (hours < 0.00001f) {
        return day;
    }
    return day * (hours / 24.0f);
}

void World::advanceClock(float seconds)
{
    // A NaN or infinite step would spoil the clock for good, as each later time is built on the
    // one before.
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        return;
    }
    const float days = seconds / dayLengthSeconds(dayMinutes);
    // The hour wraps while dayCount keeps growing by the same fraction: two hours added at 23 make
    // 25, stored as 1.
    timeOfDay = std::fmod(timeOfDay + 24.0f * days, 24.0f);
    dayCount += days;
    elapsedSeconds += seconds;
    stepGardens(seconds);
}

bool World::sleepUntilMorning(std::string& message)
{
    message.clear();
    if (sleepingBed < 0) {
        return false;
    }
    bool rested = canSleepInBed(sleepingBed, message);
    if (rested) {
        float remaining = secondsUntilMorning();
        // Short steps let hunger and thirst act through the night and stop it at the step where
        // health runs out. The small threshold ends the loop when only a rounding remainder is
        // left.
        while (remaining > 0.0001f) {
            const float step = std::min(remaining, sleepStepSeconds);
            advanceClock(step);
            advanceVitals(PlayerInput{}, step);
            remaining -= step;
            if (health <= 0.0f) {
                message = "Sleep was interrupted by critical hunger or thirst.";
                rested = false;
                break;
            }
        }
        if (rested) {
            // Setting the hour outright removes the rounding gathered over many steps. Heat stress
            // is cleared only by a night slept through.
            timeOfDay = 7.0f;
            heatStress = 0.0f;
        }
    }
    // Reached after a refusal or an interruption as well, so the player is never left lying;
    // message still holds the reason.
    wakeUp();
    return rested;
}

bool World::respawnAtBed()
{
    if (!bedSet) {
        return false;
    }
    RestingPose pose;
    std::string message;
    // Any refusal drops the claim, including a blocked or tilted bed, and not just one that is
    // gone.
    if (!bedRestingPlace(claimedBed, pose, message)) {
        bedSet = false;
        claimedBed = 0;
        return false;
    }
    // The search measures the standing body; the posture goes back when nothing is found.
    const Posture before = character.posture;
    character.posture = Posture::Standing;
    const double yaw = pose.yaw;
    const Vec3 forward{std::sin(yaw), 0.0, std::cos(yaw)};
    const Vec3 side{std::cos(yaw), 0.0, -std::sin(yaw)};
    const Vec3 base{pose.point.x, pose.point.y + 0.15, pose.point.z};
    // Tried in order of preference: on the bed, close beside it, past its ends, then wider to the
    // sides. 0.85 and 1.4 lie beyond the sleeper's half extents of 0.43 and 1.08.
    const std::array<Vec3, 7> spots{base,
                                    base - side * 0.85,
                                    base + side * 0.85,
                                    base + forward * 1.4,
                                    base - forward * 1.4,
                                    base - side * 1.2,
                                    base + side * 1.2};
    for (const Vec3& spot : spots) {
        Vec3 surface;
        // Reset for every spot, so an owner found for a rejected one cannot carry over.
        int32_t owner = -1;
        if (findStandingSurface(surface, &owner, 0.55f, spot)) {
            playerPosition = surface;
            playerYaw = pose.yaw;
            bedPosition = pose.point;
            platformOwner = owner;
            platformLocalPosition = owner >= 0 ? worldPointToAssembly(owner == 0, owner, surface) : surface;
            const Assembly* build = owner > 0 ? assemblyById(owner) : nullptr;
            platformYaw = build != nullptr ? build->yaw : (owner >= 0 ? jeepYaw : 0.0f);
            return true;
        }
    }
    // The claim is kept here, unlike above, so a later respawn can succeed once there is room to
    // stand.
    character.posture = before;
    return false;
}

}  // namespace korvale
