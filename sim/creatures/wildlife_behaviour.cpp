/*
 * Runs one behaviour call for one animal, changing it in place and adding bite damage to the
 * caller's targets. stepAnimalBehaviour counts down the threat timers, hands a coyote in a fight
 * state to stepFight, lets decide pick a state when decision time is granted, and finishes with
 * move. stepFight and decide return true to end the call with the animal standing. A fight that
 * turns into a retreat returns false instead, so decisions and movement follow in the same call.
 * State, timer and target carry the intent from one call to the next, and move turns them into
 * speed, position, heading and gait.
 */
#include "sim/creatures/wildlife_behaviour.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/creatures/creature_skeleton.h"
#include "sim/creatures/wildlife_population.h"
#include "world/world.h"

// One behaviour call: timers, then the coyote's fight sequence (warn, wind up, bite,
// disengage), then decisions from the players' distances and noise, then movement over
// the ground around obstacles. Decisions run only on whole 0.1 s slices of decision time
// for near animals, so a frame-rate change does not change what an animal decides.

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float piF = 3.1415927f;
constexpr float arrivalRadius = 0.55f;
// Upper bound in metres on one movement probe. A run at 6 m/s for 0.1 s covers 0.6 m, which move
// splits into 4 sub-steps of 0.15 m, so thin obstacles are not jumped over.
constexpr float subStepLength = 0.18f;
// Largest height change in metres between two neighbouring ground samples, up to 0.18 m apart in
// move and 0.3 m apart in hasEscapeRoute.
constexpr double walkableStep = 0.22;
constexpr float turnRate = 8.0f;
constexpr float alertDuration = 6.0f;
constexpr float biteDamage = 8.0f;
constexpr float biteCooldown = 2.5f;
// Tried in order, and the first clear one wins: straight on, then wider and wider to alternating
// sides. Reordering them changes which way animals go round obstacles.
constexpr std::array<float, 7> steeringOffsets{0.0f, 0.38f, -0.38f, 0.85f, -0.85f, 1.5f, -1.5f};
// The widest angle, 1.45 rad or about 83 degrees, stays below a right angle, so every probe still
// gains distance from the threat.
constexpr std::array<float, 7> escapeOffsets{0.0f, 0.45f, -0.45f, 0.9f, -0.9f, 1.45f, -1.45f};

// The values index the speed and name tables in wildlife_population.cpp, and damageAnimal there
// writes 12 and 4 as plain numbers. Warning to Hurt must stay contiguous because
// stepAnimalBehaviour recognises a fight by that range.
enum : int32_t {
    Rest = 0,
    Wander = 1,
    Forage = 2,
    Alert = 3,
    Flee = 4,
    Patrol = 5,
    Investigate = 6,
    CautiousApproach = 7,
    Retreat = 8,
    Warning = 9,
    Windup = 10,
    Disengaging = 11,
    Hurt = 12,
};

// The subtraction happens in double and only the difference is narrowed, so short distances stay
// accurate far from the world origin.
float horizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dz = static_cast<float>(a.z - b.z);
    return std::sqrt(dx * dx + dz * dz);
}

// Both differences are negated because heading 0 looks along -z. A point due +x gives atan2(-1, 0)
// = -pi/2, and -sin(-pi/2) = 1 points back at it.
void face(WildlifeAnimal& animal, const Vec3& point)
{
    animal.heading = static_cast<float>(std::atan2(-(point.x - animal.position.x), -(point.z - animal.position.z)));
}

// Ryaw(0.72 v) added to the animal's position, with the heading's sine and cosine in
// single precision.
Vec3 placeModelVector(const WildlifeAnimal& animal, const Vec3& model)
{
    const double c = std::cos(animal.heading);
    const double s = std::sin(animal.heading);
    const Vec3 v = model * creatureScale;
    // The model vector (0, 0, -1) comes out along (-sin, 0, -cos), so the model's front is its
    // negative z, in line with the heading.
    return animal.position + Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

// Null when there is no list, or no present entry with this id. The pointer leads into the
// caller's vector, which is how bite reaches the damage total.
WildlifeBiteTarget* presentTarget(std::vector<WildlifeBiteTarget>* targets, int32_t characterId)
{
    if (targets == nullptr) {
        return nullptr;
    }
    for (WildlifeBiteTarget& target : *targets) {
        if (target.characterId == characterId && target.present) {
            return &target;
        }
    }
    return nullptr;
}

bool hasTargetNamed(const std::vector<WildlifeBiteTarget>& targets, int32_t characterId)
{
    return std::any_of(targets.begin(), targets.end(), [&](const WildlifeBiteTarget& target) {
        return target.characterId == characterId && target.present;
    });
}

// The jaws close on the target when they reach its body within the height band the
// target offers (lower when seated) and nothing stands between.
void bite(World& world, WildlifeAnimal& animal, WildlifeBiteTarget& target)
{
    const Vec3 t = target.position;
    const float dx = static_cast<float>(t.x - animal.position.x);
    const float dz = static_cast<float>(t.z - animal.position.z);
    const float distance = std::sqrt(dx * dx + dz * dz);
    // The quotient is the cosine between the heading and the direction to the target; above 0.35
    // means within about 70 degrees. At 1 mm or less the first test decides and the division is
    // skipped.
    const bool faces = distance <= 0.001f
        || (-std::sin(animal.heading) * dx - std::cos(animal.heading) * dz) / distance > 0.35f;
    // The target may have stepped back since the windup began, so the range is measured again
    // here, before the skeleton is posed.
    if (distance > 1.25f) {
        return;
    }
    // The jaws are measured on a copy in the pose that stepFight gives the animal right after this
    // call, Disengaging with 0.8 s left. The real animal is not changed here.
    WildlifeAnimal lunge = animal;
    lunge.state = Disengaging;
    lunge.stateTimer = 0.8f;
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, lunge);
    const JointFrame& head = frames[1];
    const Vec3 jaws = placeModelVector(lunge, head.origin - head.yAxis * 0.026 - head.zAxis * 0.341);
    const double reach = target.seated ? 1.0 : 1.4;
    // The aim takes the jaws' own height if that lies within the band, leaving a purely horizontal
    // gap. Jaws 0.1 m above the target's feet aim at 0.2 m instead, which adds 0.1 m of vertical
    // gap.
    const double aimY = std::clamp(jaws.y, t.y + 0.2, t.y + reach);
    const Vec3 aim{t.x, aimY, t.z};
    const Vec3 gap = jaws - aim;
    // 0.1225 is 0.35 squared, so the jaws must end within 0.35 m of the aim point.
    if (dot(gap, gap) > 0.1225 || !faces || !(std::fabs(t.y - animal.position.y) < 0.85)) {
        return;
    }
    // The stretch from body to jaws is tested as well as jaws to target; otherwise a head posed
    // through a thin wall could bite on the far side.
    if (!world.isLineClear(0, 1.5f, creaturePoint(lunge, Vec3{0.0, 0.635, -0.03}), jaws)
        || !world.isLineClear(0, 2.0f, jaws, aim)) {
        return;
    }
    // Added rather than assigned, so several coyotes biting one player in the same step all count.
    target.biteDamage += biteDamage;
}

// The next state when the timer runs out, drawn from the animal's own generator.
void chooseNextState(WildlifeAnimal& animal)
{
    const bool coyote = animal.kind == coyoteKind;
    switch (animal.state) {
    case Rest:
    case Forage: {
        // The draws run in a fixed order: duration, angle, radius. Swapping them would change this
        // choice and so the animal's path.
        animal.state = coyote ? Patrol : Wander;
        animal.stateTimer = detail::wildlifeDraw(animal.randomState) * 8.0f + 7.0f;
        const float angle = detail::wildlifeDraw(animal.randomState) * twoPi - piF;
        const float wander = wildlifeKindTraits(animal.kind).wanderRadius;
        // The target lies between 35% and 100% of the wander radius, so a radius of 20 m gives 7
        // to 20 m. It is measured from home and not from the current position, which keeps
        // repeated walks from drifting away.
        const float inner = 0.35f * wander;
        const float radius = detail::wildlifeDraw(animal.randomState) * (wander - inner) + inner;
        animal.targetX = animal.homeX + static_cast<double>(radius * std::sin(angle));
        animal.targetZ = animal.homeZ + static_cast<double>(radius * std::cos(angle));
        break;
    }
    case Alert:
    case Flee:
    case Retreat:
        animal.state = Rest;
        animal.stateTimer = detail::wildlifeDraw(animal.randomState) * 4.0f + 3.0f;
        break;
    // The walking states end up here: a coyote lies down and a jackrabbit feeds, for 5 to 13 s.
    default:
        animal.state = coyote ? Rest : Forage;
        animal.stateTimer = detail::wildlifeDraw(animal.randomState) * 8.0f + 5.0f;
        break;
    }
}

// Points into the observer list passed to scanObservers, so it must not outlive that list. A null
// pointer means that no active observer qualified.
struct ObserverScan {
    const WildlifeObserver* nearest = nullptr;
    float nearestDistance = 1.0e9f;
    const WildlifeObserver* alarming = nullptr;
    const WildlifeObserver* noiseSource = nullptr;
};

ObserverScan scanObservers(const WildlifeAnimal& animal, const std::vector<WildlifeObserver>& observers)
{
    const WildlifeKindTraits& traits = wildlifeKindTraits(animal.kind);
    ObserverScan scan;
    float bestRatio = 1.0f;
    float loudest = 0.0f;
    for (const WildlifeObserver& observer : observers) {
        if (!observer.active) {
            continue;
        }
        const float e = horizontalDistance(observer.position, animal.position);
        const float noise = std::clamp(observer.noise, 0.0f, 1.0f);
        if (e < scan.nearestDistance) {
            scan.nearest = &observer;
            scan.nearestDistance = e;
        }
        // A gunshot alarms out to a flat 80 m, whatever the noise value or the seat.
        const float range = observer.gunshot
            ? 80.0f
            : noise * traits.hearingPerNoise + traits.baseHearing + (observer.seatedInVehicle ? 10.0f : 0.0f);
        // The alarm goes to the observer deepest inside its own range, not the closest one. At 20
        // m with a range of 40 m the ratio is 0.5, which beats 15 m with a range of 20 m at 0.75.
        // A ratio of 1 or more does not alarm.
        const float ratio = e / range;
        if (ratio < bestRatio) {
            bestRatio = ratio;
            scan.alarming = &observer;
        }
        // Curiosity needs noise above 0.2 and reaches 45 m plus 45 m times the noise, so just
        // under 90 m at full noise. Gunshots are left out, so they can frighten but not attract.
        if (!observer.gunshot && noise > 0.2f && e < 45.0f * noise + 45.0f) {
            // Distances under 1 m count as 1 m, which avoids dividing by zero.
            const float loudness = noise / std::max(e, 1.0f);
            if (loudness > loudest) {
                loudest = loudness;
                scan.noiseSource = &observer;
            }
        }
    }
    return scan;
}

// Returns true when the call ends here; false goes on with decisions and movement.
bool stepFight(World& world, WildlifeAnimal& animal, std::vector<WildlifeBiteTarget>* targets, float dt)
{
    animal.speed = 0.0f;
    const float left = animal.stateTimer - dt;
    animal.stateTimer = std::max(0.0f, left);
    WildlifeBiteTarget* threat = presentTarget(targets, animal.threatId);
    // Returning false lets decide and move act on the new retreat within this call.
    const auto retreat = [&]() {
        World::startRetreat(animal);
        return false;
    };
    switch (animal.state) {
    case Disengaging:
        return left > 0.0f ? true : retreat();
    case Hurt:
        if (left > 0.0f) {
            return true;
        }
        // After the flinch a coyote stands and warns only if its threat is within 2 m and no way
        // out is open. In the other cases it runs.
        if (threat != nullptr && !world.hasEscapeRoute(animal, threat->position)
            && horizontalDistance(threat->position, animal.position) < 2.0f) {
            animal.state = Warning;
            animal.stateTimer = 0.8f;
            return true;
        }
        return retreat();
    default:
        break;
    }
    // Only Warning and Windup get this far, and both need a living opponent. threatPosition is
    // kept, so the retreat still has a point to run from.
    if (threat == nullptr) {
        animal.threatId = -1;
        animal.alertTimer = 0.0f;
        return retreat();
    }
    if (animal.state == Windup) {
        if (animal.stateTimer > 0.0f) {
            return true;
        }
        // The jaws close when the windup runs out. The cooldown and biteCommitted are set whether
        // or not the bite lands, so a miss costs as much as a hit.
        bite(world, animal, *threat);
        animal.biteCommitted = true;
        animal.attackCooldown = biteCooldown;
        animal.state = Disengaging;
        animal.stateTimer = 0.8f;
        return true;
    }
    const float distance = horizontalDistance(threat->position, animal.position);
    // The coyote turns with its threat during the warning but not during the windup, which returns
    // earlier, so a target that moves to its side can avoid the bite.
    face(animal, threat->position);
    if (distance > 2.5f) {
        return retreat();
    }
    if (animal.stateTimer > 0.0f) {
        return true;
    }
    // Once the warning has run out, an open way out is preferred unless the threat is within 1.05
    // m.
    if (distance > 1.05f && world.hasEscapeRoute(animal, threat->position)) {
        return retreat();
    }
    if (animal.attackCooldown > 0.0f || animal.biteCommitted) {
        return retreat();
    }
    // Reached with the threat between 1.25 and 2.5 m away and no way out: too far to bite, so the
    // warning goes on in 0.4 s pieces. When alertTimer reaches 0, threatId is cleared, the threat
    // lookup fails and the coyote retreats.
    if (distance > 1.25f) {
        animal.stateTimer = 0.4f;
        return true;
    }
    animal.state = Windup;
    animal.stateTimer = 0.35f;
    // Counts windups, including those whose bite then misses.
    animal.bitesStarted += 1;
    return true;
}

// Returns true when the call ends here (a coyote stands its ground).
bool decide(World& world, WildlifeAnimal& animal, const std::vector<WildlifeObserver>& observers,
            std::vector<WildlifeBiteTarget>* targets, float dd)
{
    const bool coyote = animal.kind == coyoteKind;
    const ObserverScan scan = scanObservers(animal, observers);
    // Forgets a threat that died or left. Without a target list nothing can be concluded, so the
    // memory stays until alertTimer ends.
    if (coyote && targets != nullptr && animal.threatId != -1 && !hasTargetNamed(*targets, animal.threatId)) {
        animal.threatId = -1;
        animal.alertTimer = 0.0f;
        animal.biteCommitted = false;
    }
    const WildlifeBiteTarget* remembered = presentTarget(targets, animal.threatId);
    // The exact comparison with zero works because stepAnimalBehaviour clamps the cooldown at 0.
    const bool ready = !animal.biteCommitted && animal.attackCooldown == 0.0f;
    // A remembered threat within 1.05 m provokes a coyote even if it could escape, while a
    // cornered one needs no earlier threat.
    const bool triggered = remembered != nullptr && animal.alertTimer > 0.0f && ready
        && horizontalDistance(remembered->position, animal.position) < 1.05f;
    // The escape test comes last because it gathers obstacles and probes the ground.
    const bool cornered = coyote && scan.nearest != nullptr && scan.nearestDistance < 1.8f
        && !world.hasEscapeRoute(animal, scan.nearest->position);
    if (coyote && (triggered || cornered) && ready) {
        if (triggered) {
            animal.threatPosition = remembered->position;
        } else {
            // stepFight looks this id up among the bite targets, so observers and targets must
            // number the players alike.
            animal.threatId = scan.nearest->characterId;
            animal.threatPosition = scan.nearest->position;
        }
        animal.alertTimer = alertDuration;
        animal.state = Warning;
        animal.stateTimer = 0.8f;
        animal.speed = 0.0f;
        return true;
    }
    const float noise = scan.nearest != nullptr ? std::clamp(scan.nearest->noise, 0.0f, 1.0f) : 0.0f;
    // The order of the branches is the priority: alarm, then watching or curiosity. The 3 s are
    // renewed at each decision while the alarm lasts, so flight goes on for about 3 s after it
    // ends.
    if (scan.alarming != nullptr) {
        animal.state = coyote ? Retreat : Flee;
        animal.stateTimer = 3.0f;
        detail::setFleeTarget(animal, scan.alarming->position);
    } else if (!coyote && animal.state != Flee && scan.nearest != nullptr
               && scan.nearestDistance < 12.0f * noise + 23.0f) {
        animal.state = Alert;
        animal.stateTimer = 2.0f;
        face(animal, scan.nearest->position);
    } else if (coyote && animal.state != CautiousApproach && animal.state != Retreat && scan.noiseSource != nullptr) {
        animal.state = Investigate;
        animal.stateTimer = 4.0f;
        animal.targetX = scan.noiseSource->position.x;
        animal.targetZ = scan.noiseSource->position.z;
    } else if (coyote && animal.state != CautiousApproach && animal.state != Retreat && scan.nearest != nullptr
               && scan.nearestDistance < 25.0f) {
        animal.state = Alert;
        animal.stateTimer = 2.0f;
        face(animal, scan.nearest->position);
    }
    // Also applies to a timer set just above, so a fresh 3 s flight leaves a 0.1 s decision with
    // 2.9 s.
    animal.stateTimer = std::max(0.0f, animal.stateTimer - dd);
    if (animal.stateTimer == 0.0f) {
        chooseNextState(animal);
    }
    return false;
}

// The coyote's stride length per radian of gait blends from walk to gallop with speed.
double coyoteGaitRate(float speed)
{
    const double s = std::max(0.0, static_cast<double>(speed));
    // Two smooth blends set the metres covered per gait cycle: 0.64 up to 1 m/s, 0.90 from 1.8 to
    // 2.8 m/s and 1.08 from 4 m/s. At 1.4 m/s the first blend is halfway, giving 0.77 m.
    const double m = std::clamp((s - 1.0) / 0.8, 0.0, 1.0);
    const double l = std::clamp((s - 2.8) / 1.2, 0.0, 1.0);
    const double a = (3.0 - 2.0 * m) * m * m * 0.26 + 0.64;
    return 2.0 * 3.14159265358979323846 / ((1.08 - a) * (3.0 - 2.0 * l) * l * l + a);
}

void move(World& world, WildlifeAnimal& animal, float dt)
{
    float wanted = wildlifeStateSpeed(animal.state);
    const float toTargetX = static_cast<float>(animal.targetX - animal.position.x);
    const float toTargetZ = static_cast<float>(animal.targetZ - animal.position.z);
    // Arrival stops the animal and clears the timer, so the next decision picks a new state. Rest
    // and Alert keep their remaining time.
    if (std::sqrt(toTargetX * toTargetX + toTargetZ * toTargetZ) <= arrivalRadius) {
        wanted = 0.0f;
        if (animal.state != Rest && animal.state != Alert) {
            animal.stateTimer = 0.0f;
        }
    }
    // Speeds up by at most 10 m/s per second and brakes by at most 18, so reaching 6 m/s from a
    // standstill takes 0.6 s.
    animal.speed += std::clamp(wanted - animal.speed, -18.0f * dt, 10.0f * dt);
    if (animal.speed < 0.005f) {
        animal.speed = 0.0f;
        return;
    }
    // Gathered once around the starting point and reused for every sub-step. The radii in
    // wildlifeObstacles must therefore exceed the longest travel of one call, about 6 m at 6 m/s
    // with the 1 s step cap.
    const WildlifeObstacles obstacles = wildlifeObstacles(world, animal.position);
    float direction = std::atan2(toTargetX, toTargetZ);
    const float total = animal.speed * dt;
    const int steps = std::max(1, static_cast<int>(std::ceil(total / subStepLength)));
    const float stepLength = total / static_cast<float>(steps);
    float travelled = 0.0f;
    for (int step = 0; step < steps; ++step) {
        bool moved = false;
        for (float offset : steeringOffsets) {
            const float candidate = direction + offset;
            const Vec3 point{animal.position.x + static_cast<double>(std::sin(candidate) * stepLength), 0.0,
                             animal.position.z + static_cast<double>(std::cos(candidate) * stepLength)};
            const double ground = world.groundHeight(point.x, point.z);
            const Vec3 feet{point.x, ground, point.z};
            if (std::fabs(ground - animal.position.y) <= walkableStep
                && world.isSpotClearForAnimal(obstacles, animal.kind, feet)) {
                animal.position = feet;
                travelled += stepLength;
                // Later sub-steps go on from the detour instead of turning back into the obstacle.
                // The next call aims at the target afresh.
                direction = candidate;
                moved = true;
                break;
            }
        }
        // Boxed in: the timer is cut to 0.3 s at most, so the animal soon chooses something else
        // unless a decision renews the state.
        if (!moved) {
            animal.speed = 0.0f;
            animal.stateTimer = std::min(animal.stateTimer, 0.3f);
            break;
        }
    }
    if (travelled > 0.0f) {
        const float limit = turnRate * dt;
        // direction is measured so that its sine is x and its cosine is z, half a turn away from
        // the heading convention, hence the added pi. The remainder picks the shorter way round,
        // limited to 0.8 rad in 0.1 s.
        const float turn = std::clamp(std::remainder(direction + piF - animal.heading, twoPi), -limit, limit);
        animal.heading = std::remainder(animal.heading + turn, twoPi);
        const double rate = animal.kind == coyoteKind ? coyoteGaitRate(animal.speed) : 9.0;
        // The phase advances with distance covered and not with time, so the gait stops when the
        // animal does. At 9 rad per metre a jackrabbit completes a cycle about every 0.7 m.
        animal.gaitPhase = static_cast<float>(
            std::fmod(static_cast<double>(animal.gaitPhase) + static_cast<double>(travelled) * rate,
                      2.0 * 3.14159265358979323846));
    }
}

}  // namespace

Vec3 creaturePoint(const WildlifeAnimal& animal, const Vec3& local)
{
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, animal);
    return placeModelVector(animal, frames[0].map(local));
}

// Runs from the stored threatPosition and not from the player's present place, so it also works
// once the threat is gone.
void World::startRetreat(WildlifeAnimal& animal)
{
    animal.state = Retreat;
    animal.stateTimer = 3.0f;
    detail::setFleeTarget(animal, animal.threatPosition);
}

// Probes seven straight lines at 0.3 m intervals out to 2.1 m, and one open line is enough. Both
// the cornered test in decide and the end of a warning depend on it.
bool World::hasEscapeRoute(const WildlifeAnimal& animal, const Vec3& point) const
{
    const WildlifeObstacles obstacles = wildlifeObstacles(*this, animal.position);
    const float base = static_cast<float>(std::atan2(animal.position.x - point.x, animal.position.z - point.z));
    for (float offset : escapeOffsets) {
        const float direction = base + offset;
        const double sx = std::sin(direction);
        const double sz = std::cos(direction);
        double previous = animal.position.y;
        bool open = true;
        for (float distance = 0.3f; distance < 2.2f && open; distance += 0.3f) {
            const double x = animal.position.x + sx * distance;
            const double z = animal.position.z + sz * distance;
            const double ground = groundHeight(x, z);
            // Each sample is compared with the one before it, so a steady slope passes while a
            // single ledge above 0.22 m closes the line.
            open = std::fabs(ground - previous) <= walkableStep
                && isSpotClearForAnimal(obstacles, animal.kind, Vec3{x, ground, z});
            previous = ground;
        }
        if (open) {
            return true;
        }
    }
    return false;
}

// stepTime drives timers and movement, and decisionTime is the part of it, possibly 0, spent on
// decisions. targets may be null, in which case nobody can be bitten.
void World::stepAnimalBehaviour(WildlifeAnimal& animal, const std::vector<WildlifeObserver>& observers,
                                std::vector<WildlifeBiteTarget>* targets, float stepTime, float decisionTime)
{
    animal.alertTimer = std::max(0.0f, animal.alertTimer - stepTime);
    animal.attackCooldown = std::max(0.0f, animal.attackCooldown - stepTime);
    // Cleared before the fight step, so a fight whose memory has just run out ends in this call.
    if (animal.alertTimer == 0.0f) {
        animal.threatId = -1;
        animal.biteCommitted = false;
    }
    if (animal.kind == coyoteKind && animal.state >= Warning && animal.state <= Hurt) {
        if (stepFight(*this, animal, targets, stepTime)) {
            return;
        }
    }
    if (decisionTime > 0.0f && decide(*this, animal, observers, targets, decisionTime)) {
        return;
    }
    move(*this, animal, stepTime);
}

}  // namespace korvale
