// New-world setup resets the World but keeps the operator's options, then picks a start
// site: of 512 seeded candidates, the lowest and flattest spot that no generated site
// covers. The camp content steps each guard themselves, so the order of the calls at
// the end matters only for where things end up, not for whether they repeat.

#include "world/new_world.h"

#include <algorithm>
#include <cmath>

#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/resource_history.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int newestGeneration = 4;
constexpr int32_t newestContentRevision = 8;
// Fixed landmarks carry ids below this; they are part of every world.
constexpr uint64_t firstSuppressibleSiteId = 64;

// The world seed fills the upper 32 bits before the salt is mixed in, so different salts give
// separate finishes for one world. A result of 0 is replaced by 1, so callers never get a zero
// seed.
uint32_t paintSeed(uint32_t seed, uint64_t salt)
{
    const uint32_t v = fold32(mix64((static_cast<uint64_t>(seed) << 32) ^ salt));
    return v == 0 ? 1u : v;
}

}  // namespace

Vec3 campOffset()
{
    return {-5.0, 0.0, -3.0};
}

Vec3 campOrigin(const World& world)
{
    return world.campPosition + campOffset();
}

std::vector<StartCandidate> startSiteCandidates(uint32_t seed)
{
    std::vector<StartCandidate> out;
    out.reserve(startCandidateCount);
    for (int32_t i = 0; i < startCandidateCount; ++i) {
        // Each candidate depends only on its index and the seed, so the same seed gives the same
        // list in the same order.
        const uint64_t s = mix64(static_cast<uint64_t>(i) * 7919u + static_cast<uint64_t>(seed));
        StartCandidate c;
        // Centres the fraction on zero: 0.75 becomes 0.25 * 6000 = 1500, and fractions from 0 to 1
        // span -3000 to 3000.
        c.x = static_cast<double>((frac24(s) - 0.5f) * 6000.0f);
        c.z = static_cast<double>((frac24(s + 1) - 0.5f) * 6000.0f);
        float lo = 1.0e9f;
        float hi = -1.0e9f;
        // Nine heights on a 20 by 20 square around the candidate give its lowest and highest
        // ground. They use the newest generation, the same one setUpNewWorld gives the world, so
        // scores match the terrain the camp will stand on.
        for (double dx : {-10.0, 0.0, 10.0}) {
            for (double dz : {-10.0, 0.0, 10.0}) {
                const float h = terrainHeight(seed, newestGeneration, c.x + dx, c.z + dz);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
        // Lower is better. The height spread counts in full, and the peak only by 0.04 for each
        // metre above 35: heights of 58 to 60 score 25 * 0.04 + 2 = 3, while 28 to 30 score 2.
        c.score = std::max(hi - 35.0f, 0.0f) * 0.04f + (hi - lo);
        out.push_back(c);
    }
    return out;
}

StartSite pickStartSite(const std::vector<StartCandidate>& candidates,
                        const std::function<bool(double x, double z)>& blocked)
{
    StartSite best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const StartCandidate& c = candidates[i];
        // The cheap score test comes first, so the blocked callback runs only for candidates that
        // would take the lead. Equal scores keep the earlier candidate, and if none is accepted
        // the default StartSite is returned.
        if (c.score >= best.score || blocked(c.x, c.z)) {
            continue;
        }
        best.candidate = static_cast<int32_t>(i);
        best.x = c.x;
        best.z = c.z;
        best.score = c.score;
    }
    return best;
}

// Each box is the matching footprint in suppressSitesAround grown by 18 on every side, for example
// 14 + 18 = 32 and 2.3 + 18 = 20.3. The fuel station's dz keeps its sign because its box reaches
// 38 one way and 36 the other.
bool startSiteBlocked(double x, double z, const std::vector<PointOfInterest>& sites)
{
    for (const PointOfInterest& site : sites) {
        const float dx = std::fabs(static_cast<float>(x - site.x));
        const float dz = static_cast<float>(z - site.z);
        bool hit = false;
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            hit = dx < 32.0f && -38.0f < dz && dz < 36.0f;
        } else if (site.kind == kindValue(SiteKind::TimberHouse)) {
            hit = dx < 20.3f && std::fabs(dz) < 20.3f;
        } else {
            hit = dx < 31.0f && std::fabs(dz) < 29.0f;
        }
        if (hit) {
            return true;
        }
    }
    return false;
}

StartSite chooseStartSite(const World& world)
{
    // Sites are collected afresh around each spot tested, from the world as it stands, so its seed
    // and generation must be set before this call.
    return pickStartSite(startSiteCandidates(world.seed), [&world](double x, double z) {
        return startSiteBlocked(x, z, collectPointsOfInterest(world, 45.0f, Vec3{x, 0.0, z}));
    });
}

void World::setUpNewWorld(bool camp)
{
    // The assignment below wipes every member, so the options that must survive are copied out
    // first and written back after it.
    const uint32_t keptSeed = seed;
    const float keptNightShare = nightShare;
    const float keptDayMinutes = dayMinutes;
    const int32_t keptHeatSeverity = heatSeverity;
    *this = World{};
    seed = keptSeed;
    nightShare = keptNightShare;
    dayMinutes = keptDayMinutes;
    heatSeverity = keptHeatSeverity;
    notePartListChanged(*this);  // a lookup index of the old parts must not serve the new list

    jeepBodyFinish = weatheredFinish(paintSeed(seed, 0x74B0D1C9D39E25A7ULL), 0.8f);
    jeepComponentFinish[7] = weatheredFinish(paintSeed(seed, 0x74B0D1C9D39E25A6ULL), 0.6f);

    // These must be set before the start site is chosen and the heights below are sampled, since
    // both read them from this World.
    generation = newestGeneration;
    contentRevision = newestContentRevision;
    campEnabled = camp;
    jeepPresent = camp;
    jeepParkingBrake.applied = camp;

    hotbar.fill(ItemRecord{});
    pack = InventoryGrid{};
    campfireLit = false;

    const StartSite start = chooseStartSite(*this);
    const double x = start.x;
    const double z = start.z;
    // The camp level is the highest of four corners of an 8 by 6 rectangle around the site, so
    // none of those corners rises above it.
    float campY = -1.0e9f;
    for (double dx : {-4.0, 4.0}) {
        for (double dz : {-3.0, 3.0}) {
            campY = std::max(campY, terrainHeight(seed, generation, x + dx, z + dz));
        }
    }
    campPosition = {x, campY, z};
    playerPosition = {x, terrainHeight(seed, generation, x, z), z};
    // A world without a camp stops here, with the player at the site's centre, an empty hotbar and
    // no jeep.
    if (!camp) {
        return;
    }

    ItemRecord wrench;
    wrench.kind = kindValue(ItemKind::Wrench);
    wrench.count = 1;
    wrench.condition = 100.0f;
    hotbar[0] = wrench;
    // The player and the jeep each take the terrain height at their own spot, because the ground
    // around the site need not be level.
    playerPosition = {x, terrainHeight(seed, generation, x, z + 8.0), z + 8.0};
    jeepPosition = {x + 8.0, terrainHeight(seed, generation, x + 8.0, z - 4.0), z - 4.0};

    addOutfitChest();
    addCampLamp();
    ensureVehicleFuelTank(0, true);
    ensureAllVehicleServiceParts();
    fitDashboardGauges(0, 0);
    addStarterCrate();
    placeWeaponsCrate();
    installCampFurniture();
    arrangeCampCrates();
}

void World::suppressSitesNearObjects()
{
    // Runs at most once for a World: the last line raises the generation to 2, and later
    // generations, including new worlds at 4, return here at once.
    if (generation > 1) {
        return;
    }
    // Positions first: the suppression itself changes nothing they are taken from.
    struct Guarded {
        float radius;  // metres
        Vec3 point;
    };
    std::vector<Guarded> points;
    points.push_back({6.0f, jeepPosition});
    points.push_back({3.0f, playerPosition});
    if (bedSet) {
        points.push_back({5.0f, bedPosition});
    }
    for (const Part& part : parts) {
        points.push_back({3.0f, partWorldPosition(part)});
    }
    for (const Storage& storage : storages) {
        // The midpoint of the two corners is the storage's centre in its own frame, which is then
        // taken to the world.
        points.push_back({3.0f, storagePointToWorld(storage, (storage.minCorner + storage.maxCorner) * 0.5)});
    }
    for (const RadioBeacon& beacon : beacons) {
        points.push_back({3.0f, radioBeaconPosition(beacon)});
    }
    for (const Guarded& g : points) {
        suppressSitesAround(g.radius, g.point);
    }
    generation = 2;
}

void World::suppressSitesAround(float radius, const Vec3& position)
{
    for (const PointOfInterest& site : pointsOfInterestNear(45.0f + radius, position)) {
        if (site.id < firstSuppressibleSiteId) {
            continue;
        }
        // Subtracting in double before narrowing to float keeps the offset precise far from the
        // origin.
        const float dx = std::fabs(static_cast<float>(position.x - site.x));
        const float dz = static_cast<float>(position.z - site.z);
        bool covered = false;
        // The guard radius widens each footprint on all sides: with radius 3, a fuel station is
        // covered for dx below 17 and dz between -23 and 21.
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            covered = dx < 14.0f + radius && -20.0f - radius < dz && dz < 18.0f + radius;
        } else if (site.kind == kindValue(SiteKind::TimberHouse)) {
            covered = dx < 2.3f + radius && std::fabs(dz) < 2.3f + radius;
        } else {
            covered = dx < 13.0f + radius && std::fabs(dz) < 11.0f + radius;
        }
        // A full history keeps the rest of the sites: a World past the limit would no
        // longer load.
        if (covered && (suppressedSites.size() < maxSuppressedSites || suppressedSites.count(site.id) != 0)) {
            // An id already in the set passes even at the limit, since inserting it again does not
            // make the set larger.
            suppressedSites.insert(site.id);
        }
    }
}

}  // namespace korvale
