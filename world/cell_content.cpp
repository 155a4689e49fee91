// Cell content, area sites, the camp oasis and the conflict test between sites.
//
// Every draw of a cell is mix64 or frac24 of (seed xor (gridKey | tag)) plus a
// salt; candidate positions and heights are single precision, squared distances
// are formed in double and compared in single precision.
//
// Caches: the cell cache is process-wide (most recently used first)
// under one mutex that guards only list walks and pointer copies; a cell is
// generated with the lock released and the list is searched again before the
// insert, so two threads racing on one cell keep the first insert. No other
// lock is ever taken while it is held. The area (64) and camp oasis (16)
// caches are per thread and need no lock.

#include "world/cell_content.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <optional>

#include "world/random.h"
#include "world/shared_content_cache.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr std::size_t areaCacheCapacity = 64;
constexpr std::size_t campOasisCacheCapacity = 16;
constexpr float pi = 3.1415927f;

constexpr uint64_t cellSiteA = 0x1000000000000200ULL;
constexpr uint64_t cellSiteB = 0x1000000000000201ULL;
constexpr uint64_t cellSiteC = 0x1000000000000203ULL;
constexpr uint64_t areaSite = 0x10000000000002bcULL;

inline float squaredDistance(double ax, double az, double bx, double bz)
{
    const double dx = ax - bx;
    const double dz = az - bz;
    return static_cast<float>(dx * dx + dz * dz);
}

inline bool farFrom(const PointOfInterest& site, const Vec3& p, float minimumSquared)
{
    return squaredDistance(site.x, site.z, p.x, p.z) > minimumSquared;
}

inline bool onlySmallSites(const std::vector<PointOfInterest>& sites)
{
    return std::all_of(sites.begin(), sites.end(), [](const PointOfInterest& p) {
        return p.kind == kindValue(SiteKind::TimberHouse);
    });
}

// A flat candidate: the smallest spread of heights over a sample pattern.
struct FlatSpot {
    double x = 0.0, z = 0.0;
    float range = 1.0e9f;
    float top = 0.0f;  // largest sample
};

// Candidate coordinate in the inner 76% of a square of the given size.
inline double innerPoint(float draw, int32_t index, float size)
{
    return static_cast<double>((draw * 0.76f + (static_cast<float>(index) + 0.12f)) * size);
}

struct Hollow {
    double x = 0.0, z = 0.0;
    float floor = 0.0f;
};

// Walks downhill from a start in ever shorter steps, never leaving the circle
// of limitSquared around (cx, cz).
Hollow descend(uint32_t seed, int generation, double x, double z, double cx, double cz, float limitSquared)
{
    float h = terrainHeight(seed, generation, x, z);
    for (float step : {12.0f, 6.0f, 3.0f, 1.0f, 0.25f}) {
        for (int move = 0; move < 40; ++move) {
            float lowest = 1.0e9f;
            double lx = x, lz = z;
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * pi * 0.25f;
                const double px = x + static_cast<double>(std::cos(a) * step);
                const double pz = z + static_cast<double>(std::sin(a) * step);
                if (squaredDistance(px, pz, cx, cz) > limitSquared) {
                    continue;
                }
                const float ph = terrainHeight(seed, generation, px, pz);
                if (ph < lowest) {
                    lowest = ph;
                    lx = px;
                    lz = pz;
                }
            }
            if (!(lowest < h - 0.00001f)) {
                break;
            }
            x = lx;
            z = lz;
            h = lowest;
        }
    }
    return {x, z, h};
}

// Lowest ground on the 23 m circle around a point.
float rimHeight(uint32_t seed, int generation, double x, double z)
{
    float lowest = 1.0e9f;
    for (int i = 0; i < 40; ++i) {
        const float a = static_cast<float>(2 * i) * pi / 40.0f;
        const double px = x + static_cast<double>(std::cos(a) * 23.0f);
        const double pz = z + static_cast<double>(std::sin(a) * 23.0f);
        lowest = std::min(lowest, terrainHeight(seed, generation, px, pz));
    }
    return lowest;
}

CellData generateCell(uint32_t seed, int generation, int32_t cx, int32_t cz)
{
    CellData cell;
    cell.seed = seed;
    cell.generation = generation;
    cell.cellX = cx;
    cell.cellZ = cz;
    const uint64_t key = gridKey(cx, cz);
    const uint64_t base = static_cast<uint64_t>(seed) ^ (key | cellSiteA);

    // Site A: a general site on the flattest of 48 candidates.
    if (frac24(base) < 0.78f) {
        static constexpr double offsets[3] = {-9.0, 0.0, 9.0};
        FlatSpot best;
        for (uint64_t i = 0; i < 48; ++i) {
            const double x = innerPoint(frac24(base + 1 + 7 * i), cx, 512.0f);
            const double z = innerPoint(frac24(base + 2 + 7 * i), cz, 512.0f);
            // Only the flattest candidate below 0.8 m can place the site, so each is
            // sampled only until its range reaches the smaller of the two.
            const float limit = std::min(best.range, 0.8f);
            const auto [range, top] = terrainHeightSpreadBelow(seed, generation, x, z, offsets, offsets, limit);
            if (range < limit) {
                best = {x, z, range, top};
            }
        }
        const float y = best.top + 0.015f;
        if (best.range < 0.8f &&
            onlySmallSites(referencePointsOfInterest(seed, generation, 70.0f, {best.x, 0.0, best.z}))) {
            cell.sites.push_back({static_cast<int32_t>(4 + mix64(base + 91) % 5), best.x, static_cast<double>(y),
                                  best.z, key | cellSiteA});
        }
    }

    // Site B: a rare oasis, where the lowest point near the centre is a hollow.
    if (mix64(base + 733) % 384 == 0) {
        const double centreX = static_cast<double>((static_cast<float>(cx) + 0.5f) * 512.0f);
        const double centreZ = static_cast<double>((static_cast<float>(cz) + 0.5f) * 512.0f);
        const Hollow hollow = descend(seed, generation, centreX, centreZ, centreX, centreZ, 16900.0f);
        const float rim = rimHeight(seed, generation, hollow.x, hollow.z);
        const double depth = std::max(0.0, static_cast<double>(rim) - static_cast<double>(hollow.floor));
        if (static_cast<float>(depth) > 0.1f) {
            cell.sites.push_back({9, hollow.x, static_cast<double>(hollow.floor), hollow.z, key | cellSiteB});
        }
    }

    // Site C: a building on a small flat pad clear of other sites.
    if (frac24(base + 4001) < 0.34f) {
        static constexpr double offsets[2] = {-2.0, 2.0};
        FlatSpot best;
        for (uint64_t i = 0; i < 20; ++i) {
            const double x = innerPoint(frac24(base + 4010 + 3 * i), cx, 512.0f);
            const double z = innerPoint(frac24(base + 4011 + 3 * i), cz, 512.0f);
            const float limit = std::min(best.range, 0.42f);  // as for site A
            const auto [range, top] = terrainHeightSpreadBelow(seed, generation, x, z, offsets, offsets, limit);
            if (range < limit) {
                best = {x, z, range, top};
            }
        }
        const float y = best.top + 0.01f;
        const bool clearOfCell = std::all_of(cell.sites.begin(), cell.sites.end(), [&](const PointOfInterest& s) {
            return squaredDistance(s.x, s.z, best.x, best.z) > 2025.0f;
        });
        if (clearOfCell && best.range < 0.42f &&
            onlySmallSites(referencePointsOfInterest(seed, generation, 45.0f, {best.x, 0.0, best.z}))) {
            cell.sites.push_back({10, best.x, static_cast<double>(y), best.z, key | cellSiteC});
        }
    }
    return cell;
}

std::optional<PointOfInterest> generateArea(uint32_t seed, int generation, int32_t ax, int32_t az)
{
    const uint64_t key = gridKey(ax, az);
    const uint64_t base = static_cast<uint64_t>(seed) ^ (key | areaSite);
    if (frac24(base) >= 0.8f) {
        return std::nullopt;
    }
    static constexpr double offsetsX[3] = {-13.0, 0.0, 13.0};
    static constexpr double offsetsZ[3] = {-11.0, 0.0, 11.0};
    FlatSpot best;
    for (uint64_t k = 0; k < 64; ++k) {
        const double x = innerPoint(frac24(base + 10 + 3 * k), ax, 1024.0f);
        const double z = innerPoint(frac24(base + 11 + 3 * k), az, 1024.0f);
        const float limit = std::min(best.range, 0.85f);  // as for a cell's site A
        const auto [range, top] = terrainHeightSpreadBelow(seed, generation, x, z, offsetsX, offsetsZ, limit);
        if (range < limit) {
            best = {x, z, range, top};
        }
    }
    if (!(best.range < 0.85f)) {
        return std::nullopt;
    }
    const float y = best.top + 0.015f;
    return PointOfInterest{static_cast<int32_t>(11 + mix64(base + 97) % 3), best.x, static_cast<double>(y), best.z,
                           key | areaSite};
}

struct AreaEntry {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t ax = 0, az = 0;
    std::optional<PointOfInterest> site;
};

const std::optional<PointOfInterest>& areaSiteCached(uint32_t seed, int generation, int32_t ax, int32_t az)
{
    thread_local std::list<AreaEntry> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->seed == seed && it->generation == generation && it->ax == ax && it->az == az) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().site;
        }
    }
    cache.push_front({seed, generation, ax, az, generateArea(seed, generation, ax, az)});
    if (cache.size() > areaCacheCapacity) {
        cache.pop_back();
    }
    return cache.front().site;
}

// The oasis near a camp: the deepest hollow found by descending from 40 starts
// 150..255 m around it, at least 80 m from the camp, nearer ones slightly preferred.
PointOfInterest generateCampOasis(uint32_t seed, int generation, const Vec3& camp)
{
    PointOfInterest oasis{9, 0.0, 0.0, 0.0, campOasisId};
    float bestScore = -1.0e9f;
    for (int d = 0; d < 40; ++d) {
        const float a = static_cast<float>(2 * d) * pi / 40.0f;
        const float reach = static_cast<float>(150 + 35 * (d % 4));
        const double sx = camp.x + static_cast<double>(std::cos(a) * reach);
        const double sz = camp.z + static_cast<double>(std::sin(a) * reach);
        const Hollow hollow = descend(seed, generation, sx, sz, sx, sz, 7225.0f);
        const float fromCamp = squaredDistance(hollow.x, hollow.z, camp.x, camp.z);
        if (fromCamp < 6400.0f) {
            continue;
        }
        const float rim = rimHeight(seed, generation, hollow.x, hollow.z);
        const float depth = std::min(0.6f, std::max(0.0f, rim - hollow.floor));
        const float score = std::sqrt(fromCamp) * -0.00015f + depth;
        if (score > bestScore) {
            bestScore = score;
            oasis.x = hollow.x;
            oasis.y = static_cast<double>(hollow.floor);
            oasis.z = hollow.z;
        }
    }
    return oasis;
}

struct CampOasisEntry {
    uint32_t seed = 0;
    int32_t generation = 0;
    Vec3 camp;
    PointOfInterest oasis;
};

PointOfInterest campOasis(const World& world)
{
    thread_local std::list<CampOasisEntry> cache;
    for (const CampOasisEntry& entry : cache) {
        if (entry.seed != world.seed || entry.generation != world.generation) {
            continue;
        }
        const double dx = entry.camp.x - world.campPosition.x;
        const double dz = entry.camp.z - world.campPosition.z;
        if (dx * dx + dz * dz < 0.001) {
            return entry.oasis;
        }
    }
    const PointOfInterest oasis = generateCampOasis(world.seed, world.generation, world.campPosition);
    cache.push_front({world.seed, world.generation, world.campPosition, oasis});
    if (cache.size() > campOasisCacheCapacity) {
        cache.pop_back();
    }
    return oasis;
}

detail::SharedContentCache<CellData>& cellCache()
{
    static detail::SharedContentCache<CellData> cache(cellCacheCapacity);
    return cache;
}

inline float reachOf(const PointOfInterest& site)
{
    return site.kind == kindValue(SiteKind::PalletShack) ? 280.0f : 500.0f;
}

inline int32_t floorIndex(double v, double size)
{
    return static_cast<int32_t>(std::floor(v / size));
}

// The area sites within r (0..1200) of a finite point, wherever it lies: the
// 1e6 m limit belongs to the public queries, not to a site's rivals, so a site
// near the edge still meets the area sites just beyond it.
std::vector<PointOfInterest> areaSitesWithin(uint32_t seed, int generation, float r, double x, double z)
{
    std::vector<PointOfInterest> out;
    const int32_t az0 = floorIndex(z - r, areaSize), az1 = floorIndex(z + r, areaSize);
    const int32_t ax0 = floorIndex(x - r, areaSize), ax1 = floorIndex(x + r, areaSize);
    for (int32_t az = az0; az <= az1; ++az) {
        for (int32_t ax = ax0; ax <= ax1; ++ax) {
            const std::optional<PointOfInterest>& site = areaSiteCached(seed, generation, ax, az);
            if (site && withinHorizontalRadius(r, site->x, site->z, x, z)) {
                out.push_back(*site);
            }
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<const CellData> cellData(uint32_t seed, int generation, int32_t cellX, int32_t cellZ)
{
    return cellCache().get({seed, generation, cellX, cellZ}, [&] { return generateCell(seed, generation, cellX, cellZ); });
}

std::vector<PointOfInterest> areaPointsOfInterestNear(const World& world, float radius, const Vec3& position)
{
    const float r = std::clamp(radius, 0.0f, maxFeatureQueryRadius);
    if (std::isnan(r) || !std::isfinite(position.x) || !std::isfinite(position.z) || std::fabs(position.x) > 1.0e6 ||
        std::fabs(position.z) > 1.0e6) {
        return {};
    }
    return areaSitesWithin(world.seed, world.generation, r, position.x, position.z);
}

std::vector<PointOfInterest> cellPointsOfInterestNear(const World& world, float radius, const Vec3& position)
{
    std::vector<PointOfInterest> out;
    if (!std::isfinite(position.x) || !std::isfinite(position.z) || std::fabs(position.x) > 1.0e6 ||
        std::fabs(position.z) > 1.0e6 || !std::isfinite(radius) || radius < 0.0f) {
        return out;
    }
    const float r = std::min(radius, maxFeatureQueryRadius);
    const float reach = r + 220.0f;  // a cell's sites lie in its inner part; 220 m covers the rest
    const int32_t cz0 = floorIndex(position.z - reach, cellSize), cz1 = floorIndex(position.z + reach, cellSize);
    const int32_t cx0 = floorIndex(position.x - reach, cellSize), cx1 = floorIndex(position.x + reach, cellSize);
    const auto suppressed = [&](const PointOfInterest& site) { return world.suppressedSites.count(site.id) != 0; };

    for (int32_t cz = cz0; cz <= cz1; ++cz) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            const std::shared_ptr<const CellData> cell = cellData(world.seed, world.generation, cx, cz);
            for (const PointOfInterest& site : cell->sites) {
                if (suppressed(site)) {
                    continue;
                }
                if (withinHorizontalRadius(r, site.x, site.z, position.x, position.z) &&
                    farFrom(site, world.campPosition, 3025.0f) && world.keepsPointOfInterest(site)) {
                    out.push_back(site);
                }
            }
        }
    }

    if (world.contentRevision >= 3) {
        for (const PointOfInterest& site : areaPointsOfInterestNear(world, r, position)) {
            if (suppressed(site)) {
                continue;
            }
            if (farFrom(site, world.campPosition, 6400.0f) && world.keepsPointOfInterest(site)) {
                out.push_back(site);
            }
        }
    }

    if (world.campEnabled) {
        const PointOfInterest oasis = campOasis(world);
        if (!suppressed(oasis) && withinHorizontalRadius(r, oasis.x, oasis.z, position.x, position.z)) {
            out.push_back(oasis);
        }
    }
    return out;
}

bool World::keepsPointOfInterest(const PointOfInterest& site) const
{
    if (contentRevision < 3 || site.kind == kindValue(SiteKind::Oasis) || site.id == 0) {
        return true;
    }
    const float R = reachOf(site);
    const uint64_t S = static_cast<uint64_t>(seed);
    const auto priority = [S](uint64_t id) { return mix64(S ^ id ^ 0x78a31ULL); };
    const uint64_t ownPriority = priority(site.id);

    // Small kind-14 sites only yield to close larger sites; within a class the
    // lower priority (then the smaller id) wins within the smaller reach.
    const auto removes = [&](const PointOfInterest& rival) {
        if (rival.id == site.id || rival.kind == kindValue(SiteKind::Oasis)) {
            return false;
        }
        const float d2 = squaredDistance(rival.x, rival.z, site.x, site.z);
        const bool siteSmall = site.kind == kindValue(SiteKind::TimberHouse);
        const bool rivalSmall = rival.kind == kindValue(SiteKind::TimberHouse);
        if (siteSmall != rivalSmall) {
            return siteSmall && d2 < 2025.0f;
        }
        const float E = std::min(R, reachOf(rival));
        if (!(d2 < E * E)) {
            return false;
        }
        const uint64_t rivalPriority = priority(rival.id);
        return rivalPriority < ownPriority || (rivalPriority == ownPriority && rival.id < site.id);
    };

    const Vec3 at{site.x, 0.0, site.z};
    for (const PointOfInterest& rival : referencePointsOfInterest(seed, generation, R, at)) {
        if (removes(rival)) {
            return false;
        }
    }
    const int32_t cz0 = floorIndex(site.z - R, cellSize), cz1 = floorIndex(site.z + R, cellSize);
    const int32_t cx0 = floorIndex(site.x - R, cellSize), cx1 = floorIndex(site.x + R, cellSize);
    for (int32_t cz = cz0; cz <= cz1; ++cz) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
            // Held for the loop: another thread may evict the cell meanwhile.
            const std::shared_ptr<const CellData> cell = cellData(seed, generation, cx, cz);
            for (const PointOfInterest& rival : cell->sites) {
                if (removes(rival)) {
                    return false;
                }
            }
        }
    }
    for (const PointOfInterest& rival : areaSitesWithin(seed, generation, R, site.x, site.z)) {
        if (removes(rival)) {
            return false;
        }
    }
    return true;
}

int buildingVariant(const PointOfInterest& site)
{
    return static_cast<int>(mix64(site.id + 9721) & 3);
}

void setCellPrefetchRoom(std::size_t cells)
{
    cellCache().resize(cellBaseCapacity + cells);
}

}  // namespace korvale
