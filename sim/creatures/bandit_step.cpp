// The bandit step: corpses first (so a killed bandit drops its loot and ages even far
// from every player), then spawning once per second of bandit time, then behaviour in
// substeps of at most 1/30 s, every bandit in list order.
//
// Spawning is keyed by the world seed and the site id alone, so a site yields the same
// bandits whoever comes near first. Every draw is the SplitMix64 finaliser followed by
// the low 24 bits of the value it produced.

#include "sim/creatures/bandit.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr uint64_t golden = 0x9e3779b97f4a7c15ULL;
constexpr uint64_t spawnSalt = 0x42414E444954ULL;  // "BANDIT"

constexpr float siteSearchRadius = 240.0f;
constexpr double campExclusion = 120.0;
constexpr double playerExclusion = 65.0;   // a site this near a player waits
constexpr double spawnClearance = 45.0;    // a spawn point this far from every player
// Checked before each site, not each bandit: a site begun at 509 bandits may add three, so
// spawning takes the list to 512 at most.
constexpr std::size_t spawnBanditLimit = 510;
constexpr std::size_t usedSiteLimit = 16383;
constexpr double activeRange = 180.0;
constexpr double sightRange = 28.0;
constexpr double homeLeash = 65.0;
constexpr double sightHeight = 2.0;
constexpr double rearBlindRange = 9.0;
constexpr double strikeReach = 1.45;
constexpr double strikeHeight = 1.3;
constexpr double closeRange = 1.2;
constexpr float chaseSpeed = 4.6f;
constexpr float walkSpeed = 1.1f;
// Slightly above 1/30, so that a step of 1/30 s stays a single substep despite rounding.
constexpr float substepLimit = 0.033334f;

float draw(uint64_t u)
{
    return static_cast<float>(u & 0xFFFFFFULL) * (1.0f / 16777216.0f);
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool isDead(const Bandit& bandit)
{
    return bandit.health <= 0.0f;
}

void forgetWorkingState(Bandit& bandit)
{
    bandit.colliders.clear();
    bandit.path.clear();
}

// Tries to place spawned bandit `index` (1..3) of the site; false when no spot is found.
bool placeBandit(World& world, const std::vector<BanditTarget>& targets, const PointOfInterest& site, int index,
                 uint64_t& u)
{
    Bandit bandit;
    // The same site and index always give the same id, and setting the lowest bit keeps it from
    // being 0.
    bandit.id = mix64(static_cast<uint64_t>(index) * golden ^ site.id) | 1u;
    bandit.homeSiteId = site.id;
    // u is the caller's, so the draws here, those for rejected spots included, move the sequence
    // on for the site's next bandit.
    u = mix64(u);
    bandit.outfitVariant = static_cast<int32_t>(std::floor(draw(u) * 3.0f));
    u = mix64(u);
    bandit.heading = draw(u) * twoPi;
    u = mix64(u);
    bandit.actionTimer = draw(u) * 4.0f + 2.0f;
    for (int attempt = 0; attempt < 16; ++attempt) {
        u = mix64(u);
        const float angle = draw(u) * twoPi;
        u = mix64(u);
        // Spawn points lie in a ring 17 to 30 m from the site's centre.
        const float radius = draw(u) * 13.0f + 17.0f;
        Vec3 point{site.x + static_cast<double>(std::sin(angle) * radius), 0.0,
                   site.z + static_cast<double>(std::cos(angle) * radius)};
        point.y = world.groundHeight(point.x, point.z);
        const bool clearOfPlayers = std::all_of(targets.begin(), targets.end(), [&point](const BanditTarget& t) {
            return horizontalDistance(t.position, point) >= spawnClearance;
        });
        if (!clearOfPlayers) {
            continue;
        }
        // Start and end are the same spot, so the test checks whether a body fits here and lifts
        // the point onto a low collider top, rather than testing a walk.
        const Vec3 from = point;
        if (!banditStandingSpot(world, world.collidersNear(2.0f, point), point, from)) {
            continue;
        }
        // Corpses count here too, as the list still holds them.
        const bool spaced = std::all_of(world.bandits.begin(), world.bandits.end(), [&point](const Bandit& other) {
            return horizontalDistance(other.position, point) >= 1.0;
        });
        if (!spaced) {
            continue;
        }
        bandit.position = point;
        bandit.home = point;
        bandit.goal = point;
        bandit.lastSeen = point;
        world.bandits.push_back(bandit);
        return true;
    }
    return false;
}

void spawnBandits(World& world, const std::vector<BanditTarget>& targets)
{
    // Keyed by id, the map merges sites found near several players and fixes the order, so which
    // sites come before the limits does not depend on the order of the targets.
    std::map<uint64_t, PointOfInterest> candidates;
    for (const BanditTarget& target : targets) {
        if (!target.alive) {
            continue;
        }
        for (const PointOfInterest& site : world.pointsOfInterestNear(siteSearchRadius, target.position)) {
            candidates.emplace(site.id, site);
        }
    }
    const uint64_t seed = world.seed;
    for (const auto& [siteId, site] : candidates) {
        if (world.banditSpawnRecord.size() > usedSiteLimit || world.bandits.size() >= spawnBanditLimit) {
            break;
        }
        if (world.banditSpawnRecord.count(siteId) != 0 || site.kind == kindValue(SiteKind::WaterTower)
            || site.kind == kindValue(SiteKind::Well) || site.kind == kindValue(SiteKind::Oasis)) {
            continue;
        }
        const Vec3 sitePoint{site.x, site.y, site.z};
        if (world.campEnabled && horizontalDistance(sitePoint, world.campPosition) <= campExclusion) {
            continue;
        }
        // A site with a player too near is not recorded, so a later pass can still use it once the
        // player has moved off.
        const bool playerNear = std::any_of(targets.begin(), targets.end(), [&sitePoint](const BanditTarget& t) {
            return horizontalDistance(t.position, sitePoint) <= playerExclusion;
        });
        if (playerNear) {
            continue;
        }
        // Recorded before the roll, so a site that yields no bandits, or finds no room for them,
        // is not rolled again while the record holds it.
        world.banditSpawnRecord.insert(siteId);
        uint64_t u = mix64(mix64(seed ^ siteId ^ spawnSalt));
        const int k = static_cast<int>(std::floor(draw(u) * 8.0f));
        // Of the eight equally likely values, 0..3 give no bandit, 4 and 5 give one, 6 gives two
        // and 7 gives three: 0.875 per site on average.
        const int count = k <= 3 ? 0 : k <= 5 ? 1 : k == 6 ? 2 : 3;
        for (int index = 1; index <= count; ++index) {
            placeBandit(world, targets, site, index, u);
        }
    }
}

const BanditTarget* findTarget(const std::vector<BanditTarget>& targets, int32_t id)
{
    for (const BanditTarget& target : targets) {
        if (target.characterId == id) {
            return &target;
        }
    }
    return nullptr;
}

// Along the bandit's facing: positive in front, negative behind.
double alongFacing(const Bandit& bandit, const Vec3& point)
{
    const double dx = point.x - bandit.position.x;
    const double dz = point.z - bandit.position.z;
    // The dot product with the facing (-sin, -cos): at heading 0 the bandit faces -z, so a point 5
    // m towards -z gives +5.
    return -static_cast<double>(std::sin(bandit.heading)) * dx - static_cast<double>(std::cos(bandit.heading)) * dz;
}

// Returns an index into targets, not a character id, or -1 for nobody. A target on foot beats a
// seated one, then the nearer wins; at equal distance the later in the list is taken.
int seenTarget(const World& world, const Bandit& bandit, const std::vector<BanditTarget>& targets)
{
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t index = 0; index < targets.size(); ++index) {
        const BanditTarget& target = targets[index];
        if (!target.alive) {
            continue;
        }
        const double distance = horizontalDistance(target.position, bandit.position);
        // The negated comparisons also reject NaN positions. The leash runs from the bandit's home
        // to the target, so a chase ends when the player gets more than 65 m from that home,
        // wherever the bandit is.
        if (!(distance <= sightRange) || !(horizontalDistance(target.position, bandit.home) <= homeLeash)
            || !(std::fabs(target.position.y - bandit.position.y) <= sightHeight)) {
            continue;
        }
        // Beyond 9 m a bandit does not notice what is behind it, except the target it is already
        // after; otherwise a player could shake it off by running past.
        if (distance > rearBlindRange && alongFacing(bandit, target.position) < 0.0
            && target.characterId != bandit.targetId) {
            continue;
        }
        if (!banditCanSee(world, bandit.colliders, bandit.position, target.position)) {
            continue;
        }
        if (best >= 0) {
            const bool bestSeated = targets[static_cast<std::size_t>(best)].seated;
            if (target.seated && !bestSeated) {
                continue;
            }
            if (target.seated == bestSeated && bestDistance < distance) {
                continue;
            }
        }
        best = static_cast<int>(index);
        bestDistance = distance;
    }
    return best;
}

void dropReachedWaypoints(Bandit& bandit)
{
    // Chasing covers at most about 0.15 m per substep, so a bandit walking over a waypoint cannot
    // jump across this 0.2 m circle.
    auto reached = std::find_if(bandit.path.begin(), bandit.path.end(), [&bandit](const Vec3& point) {
        return !(horizontalDistance(point, bandit.position) <= 0.2);
    });
    bandit.path.erase(bandit.path.begin(), reached);
}

Vec3 stepPoint(const Bandit& bandit, float direction, float speed, float hs)
{
    const float stepX = std::sin(direction) * speed * hs;
    const float stepZ = std::cos(direction) * speed * hs;
    return {bandit.position.x + static_cast<double>(stepX), bandit.position.y,
            bandit.position.z + static_cast<double>(stepZ)};
}

// Takes one substep towards the goal: a straight step first, then one along a searched path if
// that is blocked. Position, speed, gait and heading change only at the end, so each early return
// leaves the bandit standing with the zero speed stepBandit gave it.
void moveBandit(World& world, std::size_t self, const std::vector<BanditTarget>& targets, float hs)
{
    Bandit& bandit = world.bandits[self];
    if (horizontalDistance(bandit.goal, bandit.position) < 0.35) {
        bandit.state = BanditState::Idle;
        return;
    }
    // A path is kept while pathTimer runs, 1.5 s from its search. After that the straight line is
    // tried again, and only a blocked step starts a new search.
    if (bandit.pathTimer <= 0.0f) {
        bandit.path.clear();
    } else {
        dropReachedWaypoints(bandit);
    }
    const Vec3 next = bandit.path.empty() ? bandit.goal : bandit.path.front();
    float direction = static_cast<float>(std::atan2(next.x - bandit.position.x, next.z - bandit.position.z));

    // Timers stop at 0: a negative weave time would weave the other way.
    bandit.weaveTimer = std::max(0.0f, bandit.weaveTimer - hs);
    bandit.weaveTimeLeft = std::max(0.0f, bandit.weaveTimeLeft - hs);
    const BanditTarget* target = findTarget(targets, bandit.targetId);
    const double targetDistance = target != nullptr ? horizontalDistance(target->position, bandit.position) : 0.0;
    if (bandit.state == BanditState::Chase && target != nullptr && target->carriesShotgun && targetDistance > 3.5
        && bandit.path.empty()) {
        if (bandit.weaveTimer <= 0.0f) {
            // Counting the weaves gives each one its own draw from the bandit's id, so the pattern
            // repeats for the same id and count. A new weave starts every 1.6 to 3.0 s and lasts
            // 0.8 s.
            ++bandit.weaveCount;
            const uint64_t u = mix64(mix64(static_cast<uint64_t>(bandit.weaveCount) * golden ^ bandit.id));
            bandit.weaveTimer = draw(u) * 1.4f + 1.6f;
            bandit.weaveTimeLeft = 0.8f;
            bandit.weaveSide = draw(mix64(u)) < 0.5f ? -1.0f : 1.0f;
        }
        // Weaving fades out on approach: full from 7.5 m, half at 5.5 m, none at 3.5 m.
        const float reach = std::clamp(static_cast<float>((targetDistance - 3.5) * 0.25), 0.0f, 1.0f);
        // Half a sine wave over the 0.8 s: the swerve starts at 0, peaks at 0.6 rad with 0.4 s
        // left and returns to 0, so the direction does not jump at either end.
        direction += std::sin(pi * bandit.weaveTimeLeft / 0.8f) * bandit.weaveSide * 0.6f * reach;
    } else {
        bandit.weaveTimeLeft = 0.0f;
    }

    const float speed = bandit.state == BanditState::Chase ? chaseSpeed : walkSpeed;
    Vec3 candidate = stepPoint(bandit, direction, speed, hs);
    if (!banditStandingSpot(world, bandit.colliders, candidate, bandit.position)) {
        if (bandit.pathTimer <= 0.0f) {
            bandit.path = searchBanditPath(world, bandit.colliders, bandit.position, bandit.goal);
            bandit.pathTimer = 1.5f;
        }
        dropReachedWaypoints(bandit);
        if (bandit.path.empty()) {
            return;
        }
        const Vec3& waypoint = bandit.path.front();
        direction = static_cast<float>(std::atan2(waypoint.x - bandit.position.x, waypoint.z - bandit.position.z));
        candidate = stepPoint(bandit, direction, speed, hs);
        if (!banditStandingSpot(world, bandit.colliders, candidate, bandit.position)) {
            // pathTimer keeps running, so a bandit that is stuck searches again only when it has
            // run out, not on every substep.
            bandit.path.clear();
            return;
        }
    }
    for (std::size_t other = 0; other < world.bandits.size(); ++other) {
        const Bandit& neighbour = world.bandits[other];
        // 0.56 m is two body half widths of 0.28 m. Corpses do not block, nor do bandits at least
        // 1 m higher or lower, such as on another floor.
        if (other != self && !isDead(neighbour) && horizontalDistance(neighbour.position, candidate) <= 0.56
            && std::fabs(neighbour.position.y - candidate.y) < 1.0) {
            return;
        }
    }
    // Ground speed: a step up or down a ledge adds no speed, so it stays within what
    // the save validator accepts.
    bandit.speed = static_cast<float>(horizontalDistance(candidate, bandit.position)) / hs;
    bandit.position = candidate;
    // The phase follows the distance walked, 2.9 rad per metre, so a full cycle takes about 2.17 m
    // at any speed.
    bandit.gaitPhase = std::fmod(bandit.gaitPhase + bandit.speed * hs * 2.9f, twoPi);
    // direction points along the walk while a heading of 0 faces -z, hence the added pi. remainder
    // picks the shorter way round, and at 8 rad/s a half turn takes about 0.4 s; the step itself
    // does not wait for the turn.
    const float turn = std::remainder(direction + pi - bandit.heading, twoPi);
    const float most = 8.0f * hs;
    bandit.heading += std::clamp(turn, -most, most);
}

// Decides in a fixed order: finish a strike, wait out a recovery, chase what is seen, search where
// it was last seen, go home, patrol. The bandit is held by reference throughout, so nothing called
// from here may add to or remove from world.bandits.
void stepBandit(World& world, std::size_t self, std::vector<BanditTarget>& targets, float hs)
{
    Bandit& bandit = world.bandits[self];
    bandit.speed = 0.0f;
    if (isDead(bandit)) {
        bandit.state = BanditState::Dead;
        return;
    }
    const bool anyoneNear = std::any_of(targets.begin(), targets.end(), [&bandit](const BanditTarget& t) {
        return t.alive && horizontalDistance(t.position, bandit.position) <= activeRange;
    });
    // With no living player within 180 m the bandit freezes, its state and other timers untouched.
    // The zeroed refresh timer makes it fetch colliders as soon as someone returns.
    if (!anyoneNear) {
        forgetWorkingState(bandit);
        bandit.colliderRefreshTimer = 0.0f;
        return;
    }

    bandit.colliderRefreshTimer -= hs;
    bandit.pathTimer -= hs;
    const int64_t partCount = static_cast<int64_t>(world.parts.size());
    bool refresh = bandit.colliderRefreshTimer <= 0.0f;
    // A changed part count may mean a new or missing wall, so colliders and path are dropped at
    // once. Changes that leave the count equal are picked up by the 0.3 s refresh.
    if (partCount != bandit.colliderRevision) {
        bandit.colliderRefreshTimer = 0.0f;
        bandit.pathTimer = 0.0f;
        bandit.path.clear();
        refresh = true;
    }
    if (refresh) {
        bandit.colliders = world.collidersNear(banditColliderRadius, bandit.position);
        bandit.colliderRefreshTimer = 0.3f;
        bandit.colliderRevision = partCount;
    }
    bandit.actionTimer = std::max(0.0f, bandit.actionTimer - hs);
    bandit.searchTimer = std::max(0.0f, bandit.searchTimer - hs);

    if (bandit.state == BanditState::Windup && bandit.actionTimer <= 0.0f) {
        BanditTarget* target = nullptr;
        for (BanditTarget& candidate : targets) {
            if (candidate.characterId == bandit.targetId) {
                target = &candidate;
                break;
            }
        }
        // Everything is checked again when the blow lands. The windup starts within 1.2 m and the
        // blow reaches 1.45 m, so a player can escape by backing off, getting behind the bandit or
        // taking a seat.
        if (target != nullptr && target->alive && !target->seated
            && horizontalDistance(target->position, bandit.position) <= strikeReach
            && std::fabs(target->position.y - bandit.position.y) <= strikeHeight
            && banditCanSee(world, world.collidersNear(3.0f, bandit.position), bandit.position, target->position)
            && alongFacing(bandit, target->position) > 0.0) {
            target->damageReceived += banditStrikeDamage;
        }
        // Recovery follows a miss as well as a hit.
        bandit.state = BanditState::Recover;
        bandit.actionTimer = 0.95f;
        return;
    }
    // When the recovery timer has run out the state is still Recover; the code below then picks
    // the next one.
    if (bandit.state == BanditState::Windup || (bandit.state == BanditState::Recover && bandit.actionTimer > 0.0f)) {
        return;
    }

    // Sight has no side effects, so it is only looked for once the bandit may act on it.
    const int seen = seenTarget(world, bandit, targets);
    if (seen >= 0) {
        const BanditTarget& target = targets[static_cast<std::size_t>(seen)];
        // The old path led to somebody else. For the same target it is kept although the goal
        // moves, until pathTimer ends it.
        if (target.characterId != bandit.targetId) {
            bandit.path.clear();
            bandit.pathTimer = 0.0f;
        }
        bandit.targetId = target.characterId;
        bandit.lastSeen = target.position;
        bandit.goal = target.position;
        bandit.searchTimer = 5.0f;
        bandit.state = BanditState::Chase;
        if (horizontalDistance(target.position, bandit.position) > closeRange) {
            moveBandit(world, self, targets, hs);
            return;
        }
        // Turns at once, without the turn limit of moveBandit, so the target is in front when the
        // windup begins. Both arguments are negated because the facing is (-sin, -cos).
        bandit.heading = static_cast<float>(
            std::atan2(-(target.position.x - bandit.position.x), -(target.position.z - bandit.position.z)));
        if (target.seated) {
            bandit.state = BanditState::Idle;
        } else {
            bandit.state = BanditState::Windup;
            bandit.actionTimer = 0.65f;
        }
        return;
    }
    // On reaching the point moveBandit sets Idle, and the next substep sets Search again, until
    // the timer runs out.
    if (bandit.searchTimer > 0.0f) {
        bandit.goal = bandit.lastSeen;
        bandit.state = BanditState::Search;
        moveBandit(world, self, targets, hs);
        return;
    }
    // Without a target the blind spot behind the bandit applies to everyone again.
    bandit.targetId = 0;
    if (horizontalDistance(bandit.home, bandit.position) > 2.0) {
        bandit.goal = bandit.home;
        bandit.state = BanditState::Patrol;
        moveBandit(world, self, targets, hs);
        return;
    }
    if (bandit.actionTimer <= 0.0f) {
        // The goal lies 4 m from home, roughly a quarter turn from the facing. The 2 m test above
        // sends the bandit home before it gets there, so a patrol is a short walk out and back,
        // started at most every 7 s.
        const float side = bandit.heading + 1.6f;
        bandit.goal = {bandit.home.x + 4.0 * static_cast<double>(std::sin(side)), bandit.home.y,
                       bandit.home.z + 4.0 * static_cast<double>(std::cos(side))};
        bandit.state = BanditState::Patrol;
        bandit.actionTimer = 7.0f;
        moveBandit(world, self, targets, hs);
        return;
    }
    if (bandit.state == BanditState::Patrol) {
        moveBandit(world, self, targets, hs);
    } else {
        bandit.state = BanditState::Idle;
    }
}

}  // namespace

void World::stepBandits(std::vector<BanditTarget>& targets, float dt)
{
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    // A longer step is cut to 0.25 s, so after a stall the bandits lose time instead of catching
    // up.
    const float h = std::min(dt, 0.25f);
    banditClock += h;

    for (Bandit& bandit : bandits) {
        if (!isDead(bandit)) {
            continue;
        }
        bandit.state = BanditState::Dead;
        bandit.corpseAge = std::min(banditCorpseSeconds, bandit.corpseAge + h);
        // Called before the removal below, so a corpse does not leave without its loot roll;
        // lootDropped makes the repeated calls harmless.
        dropBanditLoot(bandit);
        forgetWorkingState(bandit);
    }
    std::erase_if(bandits, [](const Bandit& bandit) {
        return isDead(bandit) && bandit.corpseAge >= banditCorpseSeconds;
    });

    if (banditClock >= 1.0f) {
        // Keeps the remainder, so 1.1 becomes 0.1 and the one-second rhythm holds. Spawning grows
        // the list and therefore stays outside the substeps, which hold references into it.
        banditClock = std::fmod(banditClock, 1.0f);
        spawnBandits(*this, targets);
    }

    // A full 0.25 s gives ceil(7.5) = 8 substeps of 0.03125 s.
    const int substeps = std::max(1, static_cast<int>(std::ceil(h / substepLimit)));
    const float hs = h / static_cast<float>(substeps);
    for (int substep = 0; substep < substeps; ++substep) {
        // All bandits take a substep before the next begins, and each one sees the new positions
        // of those earlier in the list.
        for (std::size_t index = 0; index < bandits.size(); ++index) {
            stepBandit(*this, index, targets, hs);
        }
    }
}

}  // namespace korvale
