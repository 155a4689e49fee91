/*
 * Fills the World with animals, advances them in time and applies damage to them. stepWildlife
 * first looks for new regions around the active players, where trySpawn may place an animal, and
 * then walks the list, choosing by distance how much time each one passes to stepAnimalBehaviour.
 * Spawning, walking and escape tests share one obstacle check: wildlifeObstacles gathers what is
 * near and isSpotClearForAnimal tests a spot against it. Randomness comes from wildlifeDraw on an
 * explicit state, first seeded per region and then carried on by the animal. damageAnimal works
 * between steps and leaves a state, threat and timers for the next step to act on.
 */
#include "sim/creatures/wildlife_population.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>

#include "sim/construction/part_geometry.h"
#include "world/building_layout.h"
#include "world/random.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

// Animals are discovered, not generated: a 512 m region yields at most one, drawn from
// the seed and the region alone, so the same world holds the same animals whoever comes
// near first. Near animals think every 0.1 s of accumulated time and move every step;
// animals 120..300 m away catch up in bursts; farther ones stand still.

namespace korvale {

namespace {

constexpr float regionSize = 512.0f;
constexpr float twoPi = 6.2831855f;
constexpr float piF = 3.1415927f;
constexpr float nearRange = 120.0f;
constexpr float farRange = 300.0f;
constexpr float decisionStep = 0.1f;
constexpr float burstTime = 0.5f;
constexpr uint64_t spawnSalt = 0x57494C444C494645ULL;  // "WILDLIFE"
constexpr uint64_t idSalt = 0x414E494D414CULL;         // "ANIMAL"
constexpr uint64_t seedSpread = 0x9e3779b97f4a7c15ULL;
constexpr int spawnTries = 8;
constexpr float maxCoordinate = 10'000'000.0f;
constexpr uint32_t maxAttackerId = 1'000'000'000u;

const std::array<Vec3, 3> unitAxes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};

// Compares the upright body box with the obstacle along the obstacle's three axes, and one
// separating axis proves them apart. The body's own axes are not tried, so a near miss at a tilted
// corner may count as contact. Touching exactly counts as clear.
bool withinBox(const OrientedBox& box, const Vec3& bodyCentre, float halfWidth, float halfHeight)
{
    const Vec3 offset = box.centre - bodyCentre;
    const std::array<double, 3> half{box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    for (int i = 0; i < 3; ++i) {
        const Vec3& a = box.axes[i];
        // Half the body's length as projected on this axis. On a level axis along x it is just
        // halfWidth; on a vertical one, halfHeight.
        const float extent = static_cast<float>(std::fabs(a.x) + std::fabs(a.z)) * halfWidth
            + static_cast<float>(std::fabs(a.y)) * halfHeight;
        if (std::fabs(static_cast<float>(dot(offset, a))) >= extent + static_cast<float>(half[i])) {
            return false;
        }
    }
    return true;
}

// Tests fixed ground footprints around the site centre and ignores height. w is the animal's half
// width, which widens the rectangles but not the water tower's square or the oasis.
bool blockedBySite(const PointOfInterest& site, const Vec3& p, float w)
{
    const float dx = static_cast<float>(p.x - site.x);
    const float dz = static_cast<float>(p.z - site.z);
    switch (site.kind) {
    case kindValue(SiteKind::FuelStation):
        // The footprint is not centred: it reaches 18 m towards -z and 15 m towards +z.
        return std::fabs(dx) < 11.0f + w && site.z - 18.0 - w < p.z && p.z < site.z + 15.0 + w;
    case kindValue(SiteKind::WaterTower):
        return std::fabs(dx) < 4.2f && std::fabs(dz) < 4.2f;
    case kindValue(SiteKind::Oasis):
        // 1849 is 43 squared, so this is a circle of 43 m radius.
        return dx * dx / 1849.0f + dz * dz / 1849.0f < 1.0f;
    default:
        return std::fabs(dx) < 13.0f + w && std::fabs(dz) < 11.0f + w;
    }
}

float horizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dz = static_cast<float>(a.z - b.z);
    return std::sqrt(dx * dx + dz * dz);
}

bool finiteWithin(const Vec3& p, float limit)
{
    return isFinite(p) && std::fabs(static_cast<float>(p.x)) <= limit && std::fabs(static_cast<float>(p.y)) <= limit
        && std::fabs(static_cast<float>(p.z)) <= limit;
}

}  // namespace

// Any kind other than coyote gets the jackrabbit's traits, as in wildlifeKindName. The objects are
// static, so callers may hold on to the reference.
const WildlifeKindTraits& wildlifeKindTraits(int32_t kind)
{
    static const WildlifeKindTraits jackrabbit{12.0f, 0.23f, 0.2f, 18.0f, 10.0f, 30.0f};
    static const WildlifeKindTraits coyote{40.0f, 0.43f, 0.35f, 40.0f, 7.0f, 20.0f};
    return kind == coyoteKind ? coyote : jackrabbit;
}

float wildlifeStateSpeed(int32_t state)
{
    // Indexed by behaviour state, in metres per second: 6.0 belongs to Flee and 4.7 to Retreat. A
    // zero makes move brake the animal to a stop.
    static const std::array<float, 14> speeds{0.0f, 0.7f, 0.0f, 0.0f, 6.0f, 1.2f, 0.95f,
                                              0.5f, 4.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (state < 0 || state > maxWildlifeState) {
        return 0.0f;
    }
    return speeds[static_cast<std::size_t>(state)];
}

std::string wildlifeKindName(int32_t kind)
{
    return kind == coyoteKind ? "Coyote" : "Jackrabbit";
}

std::string wildlifeStateName(int32_t state)
{
    static const std::array<const char*, 14> names{
        "Rest", "Wander", "Forage", "Alert", "Flee", "Patrol", "Investigate", "Cautious approach",
        "Retreat", "Defensive warning", "Bite windup", "Disengaging", "Hurt", "Dead"};
    if (state < 0 || state > maxWildlifeState) {
        return "Unknown";
    }
    return names[static_cast<std::size_t>(state)];
}

Vec3 animalPosition(const WildlifeAnimal& animal)
{
    return animal.position;
}

uint64_t wildlifeRegionId(int32_t regionX, int32_t regionZ)
{
    // x fills the upper half and z the lower. Going through uint32_t stops a negative z from
    // spreading its sign into x: region (1, -1) becomes 0x00000001FFFFFFFF.
    return (static_cast<uint64_t>(static_cast<uint32_t>(regionX)) << 32) | static_cast<uint32_t>(regionZ);
}

// A coarse collection around one point, meant to be reused for several nearby spots. Its margins
// must cover how far the caller then probes.
WildlifeObstacles wildlifeObstacles(const World& world, const Vec3& point)
{
    WildlifeObstacles obstacles;
    obstacles.sites = world.pointsOfInterestNear(90.0f, point);
    for (const Part& part : world.parts) {
        const OrientedBox box = world.partBox(part);
        // Half the part's diagonal plus 8 m, so a long part is still found when its centre is far
        // off but its end is near.
        const double reach = static_cast<double>(static_cast<float>(length(partSize(part))) * 0.5f + 8.0f);
        if (std::fabs(box.centre.x - point.x) <= reach && std::fabs(box.centre.z - point.z) <= reach) {
            obstacles.boxes.push_back(box);
        }
    }
    for (const Storage& storage : world.storages) {
        // The corners are turned into world space just to find the centre. The extents come from
        // the storage's own frame, where they do not depend on its rotation.
        const Vec3 a = world.storagePointToWorld(storage, storage.minCorner);
        const Vec3 b = world.storagePointToWorld(storage, storage.maxCorner);
        const Vec3 centre = (a + b) * 0.5;
        if (horizontalDistance(centre, point) > 10.0f) {
            continue;
        }
        // Upright and wide enough for any turn of the region about its centre.
        const Vec3 extent = storage.maxCorner - storage.minCorner;
        // A region 3 m by 4 m gives 2.5 m to each side.
        const double halfDiagonal = 0.5 * std::hypot(extent.x, extent.z);
        OrientedBox box;
        box.centre = centre;
        box.halfExtents = Vec3{halfDiagonal, 0.5 * extent.y, halfDiagonal};
        obstacles.boxes.push_back(box);
    }
    for (const WorldProp& prop : world.propsNear(8.0f, point)) {
        OrientedBox box;
        box.centre = prop.position;
        box.halfExtents = prop.size * 0.5;
        obstacles.boxes.push_back(box);
    }
    if (world.jeepPresent && horizontalDistance(world.jeepPosition, point) <= 9.0f) {
        OrientedBox box;
        // The centre is raised by the half height, so a level jeep's box reaches from jeepPosition
        // to 2 m above it.
        box.centre = world.jeepPosition + Vec3{0.0, 1.0, 0.0};
        box.halfExtents = Vec3{1.3, 1.0, 2.5};
        for (int i = 0; i < 3; ++i) {
            // The box turns with the jeep, so a tilted or rolled jeep blocks the space it really
            // takes up.
            box.axes[i] = rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, unitAxes[i]);
        }
        obstacles.boxes.push_back(box);
    }
    return obstacles;
}

bool World::isSpotClearForAnimal(const WildlifeObstacles& obstacles, int32_t kind, const Vec3& point) const
{
    const WildlifeKindTraits& traits = wildlifeKindTraits(kind);
    for (const PointOfInterest& site : obstacles.sites) {
        if (blockedBySite(site, point, traits.halfWidth)) {
            return false;
        }
    }
    // point is at the feet, while the box test needs the middle of the body.
    const Vec3 bodyCentre = point + Vec3{0.0, static_cast<double>(traits.halfHeight), 0.0};
    for (const OrientedBox& box : obstacles.boxes) {
        if (withinBox(box, bodyCentre, traits.halfWidth, traits.halfHeight)) {
            return false;
        }
    }
    // Steep bare ground: the body would stand on a ledge.
    const double probe = static_cast<double>(0.4f);
    const float east = terrainHeight(seed, generation, point.x + probe, point.z);
    const float west = terrainHeight(seed, generation, point.x - probe, point.z);
    const float south = terrainHeight(seed, generation, point.x, point.z + probe);
    const float north = terrainHeight(seed, generation, point.x, point.z - probe);
    // The samples lie 0.8 m apart, so a difference of 0.7 m is a slope of about 41 degrees. Each
    // direction is judged on its own, on the terrain and not on parts built over it.
    return std::fabs(east - west) < 0.7f && std::fabs(south - north) < 0.7f;
}

// For a single spot. It gathers the obstacles anew on each call, so loops over neighbouring spots
// should share one list, as move does.
bool isClearForAnimal(const World& world, int32_t kind, const Vec3& point)
{
    return world.isSpotClearForAnimal(wildlifeObstacles(world, point), kind, point);
}

namespace {

// May add one animal. The caller has already recorded the region, so a draw that yields nothing or
// a failed placement is final.
void trySpawn(World& world, int32_t regionX, int32_t regionZ, uint64_t regionId)
{
    // The half moves from the region's corner to its middle: region 0 is centred at 256 m, region
    // -1 at -256 m.
    const float centreX = (static_cast<float>(regionX) + 0.5f) * regionSize;
    const float centreZ = (static_cast<float>(regionZ) + 0.5f) * regionSize;
    const std::vector<PointOfInterest> sites = world.pointsOfInterestNear(
        384.0f, Vec3{static_cast<double>(centreX), 0.0, static_cast<double>(centreZ)});
    float coyoteShare = 0.035f;
    float rabbitShare = 0.13f;
    if (!sites.empty()) {
        coyoteShare = 0.065f;
        const bool watered = std::any_of(sites.begin(), sites.end(), [](const PointOfInterest& site) {
            return site.kind == kindValue(SiteKind::GabledHouse) || site.kind == kindValue(SiteKind::HoopHouse)
                || site.kind == kindValue(SiteKind::Oasis);
        });
        rabbitShare = watered ? 0.28f : 0.13f;
    }
    const uint64_t seed = static_cast<uint64_t>(world.seed);
    const uint64_t u = mix64(regionId ^ spawnSalt ^ (seed * seedSpread));
    // The lowest bit is forced on because a xorshift state of 0 would stay 0 for good.
    uint32_t s = static_cast<uint32_t>(u) | 1u;
    const float w = detail::wildlifeDraw(s);
    // One draw settles both whether an animal lives here and which kind. With no sites the shares
    // are 0.13 and 0.035: 0.10 gives a jackrabbit, 0.15 a coyote and 0.20 nothing.
    if (w > coyoteShare + rabbitShare) {
        return;
    }
    // Setting the lowest bit keeps the id from being 0.
    const uint64_t id = mix64(u ^ idSalt) | 1u;
    const int32_t kind = w < rabbitShare ? jackrabbitKind : coyoteKind;

    bool placed = false;
    Vec3 point;
    for (int attempt = 0; attempt < spawnTries && !placed; ++attempt) {
        // Drawn on every attempt, even when the site branch leaves them unused. Moving them would
        // shift the sequence and change where animals appear for a given seed.
        const float a = detail::wildlifeDraw(s);
        const float b = detail::wildlifeDraw(s);
        // Four attempts go around sites if there are any; the rest land within 200 m of the centre
        // on each axis, which stays inside the region.
        if (attempt >= 4 || sites.empty()) {
            point.x = static_cast<double>(centreX + a * 400.0f - 200.0f);
            point.z = static_cast<double>(centreZ + b * 400.0f - 200.0f);
        } else {
            const PointOfInterest& site = sites[s % static_cast<uint32_t>(sites.size())];
            const float angle = detail::wildlifeDraw(s) * twoPi - piF;
            const bool oasis = site.kind == kindValue(SiteKind::Oasis);
            // A ring of 25 to 65 m around the site, or 48 to 75 m at an oasis, whose inner 43 m
            // blockedBySite refuses.
            const float radius = detail::wildlifeDraw(s) * (oasis ? 27.0f : 40.0f) + (oasis ? 48.0f : 25.0f);
            point.x = site.x + static_cast<double>(radius * std::sin(angle));
            point.z = site.z + static_cast<double>(radius * std::cos(angle));
        }
        point.y = world.groundHeight(point.x, point.z);
        placed = isClearForAnimal(world, kind, point);
    }
    if (!placed) {
        return;
    }
    // Named variables pin the order of the two draws, which putting both into one expression might
    // not.
    const float headingDraw = detail::wildlifeDraw(s);
    const float timerDraw = detail::wildlifeDraw(s);
    WildlifeAnimal animal;
    animal.id = id;
    animal.kind = kind;
    animal.state = 0;
    animal.position = point;
    animal.homeX = point.x;
    animal.homeZ = point.z;
    // Starts with its target at home, resting for 3 to 15 s before the first choice.
    animal.targetX = point.x;
    animal.targetZ = point.z;
    animal.heading = headingDraw * twoPi - piF;
    animal.stateTimer = timerDraw * 12.0f + 3.0f;
    // The animal carries on the region's sequence, so its later choices also follow from the seed.
    animal.randomState = s;
    animal.health = wildlifeKindTraits(kind).fullHealth;
    animal.threatId = -1;
    world.wildlife.push_back(animal);
}

// Refused regions count towards the second limit too, because the record holds every region tried.
bool roomForDiscovery(const World& world)
{
    return world.wildlife.size() < maxWildlife && world.wildlifeSpawnRecord.size() < maxWildlifeSpawnRecords;
}

}  // namespace

void World::stepWildlife(const std::vector<WildlifeObserver>& observers, std::vector<WildlifeBiteTarget>* targets,
                         float dt)
{
    // Without observers time stands still for all wildlife, corpses and the discovery clock
    // included.
    if (!std::isfinite(dt) || !(dt > 0.0f) || observers.empty()) {
        return;
    }
    // Anything beyond 1 s is dropped, not caught up later.
    const float h = std::min(dt, 1.0f);
    wildlifeClock += h;
    // The first search runs at once because the record is still empty; after that, about once a
    // second.
    if (wildlifeSpawnRecord.empty() || wildlifeClock >= 1.0f) {
        wildlifeClock = std::fmod(wildlifeClock, 1.0f);
        if (roomForDiscovery(*this)) {
            // Players close together share regions, and the set removes the repeats. Its sorted
            // order also keeps the result independent of the observers' order when a limit cuts
            // the search short.
            std::set<std::pair<int32_t, int32_t>> candidates;
            for (const WildlifeObserver& observer : observers) {
                // Players stay within 1e6 m; anything else cannot name a region.
                if (!observer.active || !finiteWithin(observer.position, 1.0e6f)) {
                    continue;
                }
                // floor and not truncation, so x = -1 falls in region -1 instead of 0. With the
                // 1e6 m limit the index stays within about 1954 either way and fits the integer.
                const int32_t rx = static_cast<int32_t>(std::floor(observer.position.x / regionSize));
                const int32_t rz = static_cast<int32_t>(std::floor(observer.position.z / regionSize));
                for (int32_t ox = -1; ox <= 1; ++ox) {
                    for (int32_t oz = -1; oz <= 1; ++oz) {
                        candidates.insert({rx + ox, rz + oz});
                    }
                }
            }
            for (const auto& [rx, rz] : candidates) {
                if (!roomForDiscovery(*this)) {
                    break;
                }
                const uint64_t regionId = wildlifeRegionId(rx, rz);
                // Recorded before the attempt, so a region gets one chance even if it turns out
                // empty.
                if (!wildlifeSpawnRecord.insert(regionId).second) {
                    continue;
                }
                trySpawn(*this, rx, rz, regionId);
            }
        }
    }

    // Discovery has to be finished by now: adding to the vector here could invalidate the
    // reference in use.
    for (WildlifeAnimal& animal : wildlife) {
        if (animal.health <= 0.0f) {
            animal.speed = 0.0f;
            animal.corpseAge = std::min(300.0f, animal.corpseAge + h);
            continue;
        }
        float nearest = 1.0e9f;
        for (const WildlifeObserver& observer : observers) {
            if (observer.active) {
                nearest = std::min(nearest, horizontalDistance(observer.position, animal.position));
            }
        }
        // Also taken when no observer is active, because nearest then stays at 1e9. The
        // accumulated time is kept for when someone comes near.
        if (!(nearest <= farRange)) {
            animal.speed = 0.0f;
            continue;
        }
        animal.updateAccumulator += h;
        if (nearest <= nearRange) {
            // Takes out whole tenths: 0.25 s yields 0.2 s of decisions and leaves 0.05 s. The
            // small addition keeps a sum just under 0.1 through rounding from waiting another
            // step.
            const float decision = std::trunc((animal.updateAccumulator + 1e-6f) / decisionStep) * decisionStep;
            stepAnimalBehaviour(animal, observers, targets, h, decision);
            // That addition can make decision slightly larger than the stored time, hence the
            // clamp at 0.
            animal.updateAccumulator = std::max(0.0f, animal.updateAccumulator - decision);
            continue;
        }
        if (animal.updateAccumulator + 1e-6f < burstTime) {
            continue;
        }
        // The whole backlog runs in equal slices of at most 0.1 s.
        const float backlog = animal.updateAccumulator;
        animal.updateAccumulator = 0.0f;
        // A backlog of 0.53 s becomes 6 calls of about 0.088 s. Decisions and movement both run in
        // each, so a distant animal still reacts along the way.
        const int calls = std::max(1, static_cast<int>(std::ceil(backlog / decisionStep)));
        const float slice = backlog / static_cast<float>(calls);
        for (int call = 0; call < calls; ++call) {
            stepAnimalBehaviour(animal, observers, targets, slice, slice);
        }
    }
}

// Returns true if a living animal was hurt or killed; on false nothing has changed.
bool World::damageAnimal(uint64_t animalId, int32_t attackerId, float damage, const Vec3& hit)
{
    // Seen as unsigned, a negative attacker id becomes larger than 2 billion, so one comparison
    // rejects both ends.
    if (static_cast<uint32_t>(attackerId) >= maxAttackerId || !std::isfinite(damage) || !(damage > 0.0f)
        || !isFinite(hit) || std::fabs(hit.x) > maxCoordinate || std::fabs(hit.y) > maxCoordinate
        || std::fabs(hit.z) > maxCoordinate) {
        return false;
    }
    const auto found = std::find_if(wildlife.begin(), wildlife.end(), [&](const WildlifeAnimal& animal) {
        return animal.id == animalId && animal.health > 0.0f;
    });
    if (found == wildlife.end()) {
        return false;
    }
    WildlifeAnimal& animal = *found;
    // Saved before the speed is cleared, because a fatal hit records it.
    const float oldSpeed = animal.speed;
    animal.health = std::max(0.0f, animal.health - damage);
    animal.hitsTaken += 1;
    animal.speed = 0.0f;
    if (animal.health <= 0.0f) {
        // The state and timer must be copied before the lines below overwrite them.
        animal.stateAtDeath = animal.state;
        animal.speedAtDeath = oldSpeed;
        animal.stateTimerAtDeath = animal.stateTimer;
        animal.state = deadWildlifeState;
        animal.stateTimer = 0.0f;
        animal.corpseAge = 0.0f;
        animal.alertTimer = 0.0f;
        animal.attackCooldown = 0.0f;
        animal.threatId = -1;
        animal.biteCommitted = true;
        return true;
    }
    animal.threatPosition = hit;
    animal.threatId = attackerId;
    animal.alertTimer = 6.0f;
    // A new hit reopens the attack, even if the coyote had already bitten in this sequence.
    animal.biteCommitted = false;
    // Raises a short cooldown to 0.6 s but does not shorten a longer one. The 0.3 s flinch and 0.8
    // s warning outlast 0.6 s, so a cornered coyote can still bite.
    animal.attackCooldown = std::max(0.6f, animal.attackCooldown);
    if (animal.kind == coyoteKind) {
        // 12 is Hurt and 4 below is Flee in the enum of wildlife_behaviour.cpp, which is private
        // to that file, so the numbers must be kept in step by hand.
        animal.state = 12;
        animal.stateTimer = 0.3f;
    } else {
        animal.state = 4;
        animal.stateTimer = 3.0f;
        detail::setFleeTarget(animal, hit);
    }
    return true;
}

}  // namespace korvale

namespace korvale::detail {

// Advances the state and returns a value from 0 up to but not including 1. The low 24 bits fit a
// float's precision exactly, so nothing rounds up to 1. The state must not be 0.
float wildlifeDraw(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

// Puts the target 18 m away in a straight line from the given point. A threat 3 m towards -x gives
// dx = 3, and the target moves 18 m towards +x.
void setFleeTarget(WildlifeAnimal& animal, const Vec3& from)
{
    float dx = static_cast<float>(animal.position.x - from.x);
    float dz = static_cast<float>(animal.position.z - from.z);
    float len = std::sqrt(dx * dx + dz * dz);
    // Practically on the same spot there is no direction to take, so the animal runs towards its
    // own back. Sine and cosine already form a unit vector, hence the length of 1.
    if (len < 0.01f) {
        dx = std::sin(animal.heading);
        dz = std::cos(animal.heading);
        len = 1.0f;
    }
    animal.targetX = animal.position.x + static_cast<double>(dx / len * 18.0f);
    animal.targetZ = animal.position.z + static_cast<double>(dz / len * 18.0f);
}

}  // namespace korvale::detail
