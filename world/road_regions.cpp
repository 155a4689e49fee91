// Road regions: hubs, links, spurs, segments and the piece grid.
//
// A region's own paths are its east and north links and its spurs. To place
// spurs it also routes the west and south links, which belong to its
// neighbours; routing is a pure function of its inputs, so both regions get the
// same polyline and only the owner stores it.
//
// Cache: process-wide, most recently used first, under one mutex
// that guards only list walks and pointer copies. A region is built with the
// lock released (the build takes the cell cache's lock and per-thread caches)
// and the list is searched again before the insert, so two threads racing on
// one region keep the first insert. Hubs are cached per thread (128, no
// reordering on a hit), and so are the last 16 links routed.

#include "world/road_regions.h"

#include <algorithm>
#include <cmath>
#include <list>

#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/road_routing.h"
#include "world/shared_content_cache.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Both capacities are per thread, since the lists they bound are thread_local in roadRegionHub and
// routeLink. The link list is the shorter one because each entry holds a whole polyline.
constexpr std::size_t hubCacheCapacity = 128;
constexpr std::size_t linkCacheCapacity = 16;
constexpr uint64_t roadBits = 0x5000000000000000ULL;
// The low part is 1000 in decimal and the next two salts are 1001 and 3002. Segment ids start at
// 128 and secondary junctions use 3000 + mode, so 3002 is the number that pattern gives for mode
// 2, the primary spur.
constexpr uint64_t hubSalt = 0x50000000000003e8ULL;
constexpr uint64_t spurPointSalt = 0x50000000000003e9ULL;
constexpr uint64_t primaryJunctionSalt = 0x5000000000000bbaULL;
constexpr std::size_t segmentStride = 20;  // segments of 21 points share one point

// The subtraction is done in double and only the result is narrowed. Far from the origin a float
// coordinate near 1e6 m has steps of about 6 cm, while the difference of two nearby points keeps
// its precision.
inline float squaredDistance(double ax, double az, double bx, double bz)
{
    const double dx = ax - bx;
    const double dz = az - bz;
    return static_cast<float>(dx * dx + dz * dz);
}

// Floor, not truncation, so that x = -1 falls in region -1 and not in region 0. The value must be
// finite and its quotient must fit an int32, which callers have to ensure before the cast.
inline int32_t regionIndex(double v)
{
    return static_cast<int32_t>(std::floor(v / roadRegionSize));
}

inline int32_t floorIndex(double v, double size)
{
    return static_cast<int32_t>(std::floor(v / size));
}

// Places the hub in up to three steps: a seeded point in the middle part of the region, then a
// move to the nearest fuel station, diner or junkyard if one is found, then from generation 4 on a
// local search for low, flat ground close by. The result depends on nothing but the arguments,
// which is what lets each thread cache hubs separately and still agree with the others.
RoadHub generateHub(uint32_t seed, int generation, int32_t rx, int32_t rz)
{
    RoadHub hub;
    hub.id = gridKey(rx, rz) | hubSalt;
    const uint64_t base = static_cast<uint64_t>(seed) ^ hub.id;
    // A random fraction of 0.5 in region 0 gives (0.18 + 0.32) * 1536 = 768 m, the region's
    // middle. The z draw uses base + 1 so that the two axes differ.
    const float x0 = (frac24(base) * 0.36f + (0.32f + static_cast<float>(rx))) * 1536.0f;
    const float z0 = (frac24(base + 1) * 0.36f + (0.32f + static_cast<float>(rz))) * 1536.0f;

    double hx = x0, hz = z0;
    float nearest = 0.0f;
    bool found = false;
    // The query is evaluated once, before the first pass, so changing hx and hz in the body does
    // not move its centre.
    for (const PointOfInterest& site : referencePointsOfInterest(seed, generation, 300.0f, {hx, 0.0, hz})) {
        if (site.kind != kindValue(SiteKind::FuelStation) && site.kind != kindValue(SiteKind::Diner) &&
            site.kind != kindValue(SiteKind::Junkyard)) {
            continue;
        }
        // Measured from the seeded point x0, z0 and not from hx, hz, which already hold the best
        // site so far. The strict comparison below keeps the first of two equally near sites.
        const float d = squaredDistance(site.x, site.z, x0, z0);
        if (!found || d < nearest) {
            found = true;
            nearest = d;
            hx = site.x;
            // The hub stands 26 m from the site along z, so the road does not run to the site's
            // own position.
            hz = site.z + 26.0;
        }
    }

    if (generation >= 4) {
        // The search may not leave the region or come within 96 m of its edge; samples beyond that
        // are clamped onto the limit.
        const float lowX = 1536.0f * static_cast<float>(rx) + 96.0f;
        const float highX = 1536.0f * static_cast<float>(rx + 1) - 96.0f;
        const float lowZ = 1536.0f * static_cast<float>(rz) + 96.0f;
        const float highZ = 1536.0f * static_cast<float>(rz + 1) - 96.0f;
        const auto inside = [](double v, float low, float high) {
            return v < low ? static_cast<double>(low) : std::min(v, static_cast<double>(high));
        };
        const auto height = [&](double x, double z) { return terrainHeight(seed, generation, x, z); };
        float best = 0.0f;
        bool chosen = false;
        double bx = hx, bz = hz;
        // Tries 9 by 9 samples 72 m apart, up to 288 m each way. The cost is ground height plus
        // 0.035 per metre moved plus 350 times the squared slope: a 72 m move costs 2.52, a slope
        // of 0.1 costs 3.5. Equal costs keep the sample met first, so the loop order is part of
        // the result.
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                const double x = inside(hx + static_cast<double>(72.0f * static_cast<float>(j)), lowX, highX);
                const double z = inside(hz + static_cast<double>(72.0f * static_cast<float>(i)), lowZ, highZ);
                const float reach = std::sqrt(squaredDistance(x, z, hx, hz)) * 0.035f;
                const float ground = height(x, z);
                const auto costWith = [&](float slope) {
                    return static_cast<float>(static_cast<double>(slope) + static_cast<double>(reach) +
                                              static_cast<double>(ground));
                };
                // The slope term is never negative and every step rounds monotonically,
                // so a cost already not below the best without it, or with only its
                // east-west part, cannot win: the other samples are skipped.
                if (chosen && !(costWith(0.0f) < best)) {
                    continue;
                }
                // Slope is the height change over 40 m, 20 m to each side. The x part comes first
                // because it alone may rule the sample out and save the two z heights.
                const float gx = (height(x + 20.0, z) - height(x - 20.0, z)) / 40.0f;
                if (chosen && !(costWith((gx * gx + 0.0f) * 350.0f) < best)) {
                    continue;
                }
                const float gz = (height(x, z + 20.0) - height(x, z - 20.0)) / 40.0f;
                const float slope = (gx * gx + gz * gz) * 350.0f;
                const float cost = costWith(slope);
                if (!chosen || cost < best) {
                    chosen = true;
                    best = cost;
                    bx = x;
                    bz = z;
                }
            }
        }
        hx = bx;
        hz = bz;
    }
    hub.x = hx;
    hub.z = hz;
    // The height is taken last, at the final position, because each step above may have moved the
    // hub.
    hub.y = terrainHeight(seed, generation, hx, hz);
    return hub;
}

// One cached hub with its full key; seed and generation belong to the key because both change what
// generateHub returns.
struct HubEntry {
    uint32_t seed = 0;
    int generation = 0;
    int32_t regionX = 0;
    int32_t regionZ = 0;
    RoadHub hub;
};

inline RoadEnd endOf(const RoadHub& hub)
{
    return {hub.x, hub.y, hub.z, hub.id};
}

// Floor makes the regions half-open, so a site exactly on a border belongs to one region and gets
// no spur from the other.
inline bool insideRegion(const PointOfInterest& site, int32_t rx, int32_t rz)
{
    return regionIndex(site.x) == rx && regionIndex(site.z) == rz;
}

// Sites that may receive a spur: not landmarks of kind 2, oases, pallet shacks
// or small sites.
inline bool takesSpur(const PointOfInterest& site)
{
    return site.kind != kindValue(SiteKind::WaterTower) && site.kind != kindValue(SiteKind::Oasis) &&
           site.kind != kindValue(SiteKind::PalletShack) && site.kind != kindValue(SiteKind::TimberHouse);
}

// The point a spur runs to, in front of the site along z. Junction search, scoring and routing all
// have to use this same point, or the chosen junction would not fit the road that is built.
inline Vec3 spurTarget(const PointOfInterest& site)
{
    return {site.x, site.y, site.z + (site.kind == kindValue(SiteKind::FuelStation) ? 23.0 : 15.0)};
}

// One cached link with its full key. Mode is part of the key because a region owns two links that
// differ in nothing else.
struct LinkEntry {
    uint32_t seed = 0;
    int generation = 0;
    int32_t regionX = 0;
    int32_t regionZ = 0;
    int32_t mode = 0;
    RoadPath path;
};

// The east (mode 0) or north (mode 1) link of a region, from hub to hub. Every
// region build routes its own two links and its west and south neighbours', so a
// player's next region, or a block of them, asks again for links just routed: this
// thread keeps the last 16. Routing is a pure function of the key (the hubs
// are), so a kept path equals a fresh one.
RoadPath routeLink(uint32_t seed, int generation, int32_t rx, int32_t rz, int32_t mode)
{
    thread_local std::list<LinkEntry> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->seed == seed && it->generation == generation && it->regionX == rx && it->regionZ == rz &&
            it->mode == mode) {
            // Splice relinks the node without copying it, so the iterator stays valid for the
            // return below. The front of the list is the most recently used link.
            cache.splice(cache.begin(), cache, it);
            return it->path;
        }
    }
    // The ends come from the hubs themselves, so a region asking for its neighbour's link passes
    // the same ends as the owner does.
    const RoadEnd from = endOf(roadRegionHub(seed, generation, rx, rz));
    const RoadEnd to = endOf(mode == 0 ? roadRegionHub(seed, generation, rx + 1, rz)
                                       : roadRegionHub(seed, generation, rx, rz + 1));
    RoadPath path = routeRoad(seed, generation, rx, rz, mode, from, to, 0, false, Vec3{});
    cache.push_front({seed, generation, rx, rz, mode, path});
    if (cache.size() > linkCacheCapacity) {
        cache.pop_back();
    }
    return path;
}

// Gathers more sites than the region holds: its corners lie about 1086 m from the centre and the
// query reaches 1160 m. Callers must filter by region, as buildRegion does with insideRegion.
std::vector<PointOfInterest> regionSites(uint32_t seed, int generation, int32_t rx, int32_t rz)
{
    const float cx = (static_cast<float>(rx) + 0.5f) * 1536.0f;
    const float cz = (static_cast<float>(rz) + 0.5f) * 1536.0f;
    std::vector<PointOfInterest> sites = referencePointsOfInterest(seed, generation, 1160.0f, {cx, 0.0, cz});
    // Past 1e6 m the cell walk is skipped and the reference sites alone are returned. With the
    // centre at (rx + 0.5) * 1536, the last regions walked are 650 on the high side and -651 on
    // the low side.
    if (!std::isfinite(cx) || !std::isfinite(cz) || std::fabs(cx) > 1000000.0f || std::fabs(cz) > 1000000.0f) {
        return sites;
    }
    const auto low = [](float c) { return floorIndex(static_cast<double>(c) - 1220.0, cellSize); };
    const auto high = [](float c) { return floorIndex(static_cast<double>(c) + 1220.0, cellSize); };
    for (int32_t z = low(cz); z <= high(cz); ++z) {
        for (int32_t x = low(cx); x <= high(cx); ++x) {
            for (const PointOfInterest& site : cellData(seed, generation, x, z)->sites) {
                if (site.kind != kindValue(SiteKind::Oasis)) {
                    sites.push_back(site);
                }
            }
        }
    }
    return sites;
}

// Cuts a path into segments of up to 21 points that share their joining point, so no piece between
// two segments is lost. A path with fewer than 2 points, such as one whose ends are too close
// together, adds nothing.
void cutIntoSegments(const RoadPath& path, int32_t rx, int32_t rz, std::vector<RoadSegment>& out)
{
    const std::size_t n = path.points.size();
    if (n < 2) {
        return;
    }
    const uint64_t key = gridKey(rx, rz) | roadBits;
    const uint64_t mode = static_cast<uint64_t>(static_cast<uint32_t>(path.mode));
    // Goes on while the previous segment ended before the last point. With 41 points, segments
    // 0..20 and 20..40 suffice; with 42, a third one holds points 40 and 41. The last segment
    // therefore has at least 2 points.
    for (std::size_t k = 0; k == 0 || 21 + segmentStride * (k - 1) < n; ++k) {
        RoadSegment segment;
        // Each mode has 48 numbers: the second segment of a north link gets 128 + 48 + 1 = 177. A
        // path cut into more than 48 segments would run into the numbers of the next mode.
        segment.id = key | (128 + 48 * mode + k);
        const std::size_t first = segmentStride * k;
        const std::size_t end = std::min(n, first + 21);
        segment.points.assign(path.points.begin() + static_cast<std::ptrdiff_t>(first),
                              path.points.begin() + static_cast<std::ptrdiff_t>(end));
        segment.roadClass = path.roadClass;
        segment.startId = path.start.id;
        segment.endId = path.end.id;
        segment.pathKey = key | mode;
        out.push_back(std::move(segment));
    }
}

// Files each piece under every 64 m cell its widened bounding box overlaps. This may name cells
// the slanted piece itself misses, but leaves out none that it touches.
void fillPieceGrid(RoadRegionData& region)
{
    for (const RoadSegment& segment : region.segments) {
        for (std::size_t i = 1; i < segment.points.size(); ++i) {
            const RoadPoint& a = segment.points[i - 1];
            const RoadPoint& b = segment.points[i];
            // Both ends must be faded for a piece to be dropped; one with a single visible end
            // still has surface.
            if (a.fade > 0.999f && b.fade > 0.999f) {
                continue;
            }
            const double w = std::max(a.halfWidth, b.halfWidth);
            // A piece from x = 60 to 66 with a half-width of 4 spans 56 to 70 and is filed in
            // columns 0 and 1.
            const int32_t x0 = floorIndex(std::min(a.x, b.x) - w, roadPieceCellSize);
            const int32_t x1 = floorIndex(std::max(a.x, b.x) + w, roadPieceCellSize);
            const int32_t z0 = floorIndex(std::min(a.z, b.z) - w, roadPieceCellSize);
            const int32_t z1 = floorIndex(std::max(a.z, b.z) + w, roadPieceCellSize);
            for (int32_t z = z0; z <= z1; ++z) {
                for (int32_t x = x0; x <= x1; ++x) {
                    region.pieceGrid[{x, z}].push_back({a, b});
                }
            }
        }
    }
    if (!region.pieceGrid.empty()) {
        // The map is ordered by x first, so its first and last keys give the x range. The z range
        // has to be gathered from all the keys.
        region.pieceCellMinX = region.pieceGrid.begin()->first.first;
        region.pieceCellMaxX = region.pieceGrid.rbegin()->first.first;
        region.pieceCellMinZ = region.pieceCellMaxZ = region.pieceGrid.begin()->first.second;
        for (const auto& [key, pieces] : region.pieceGrid) {
            region.pieceCellMinZ = std::min(region.pieceCellMinZ, key.second);
            region.pieceCellMaxZ = std::max(region.pieceCellMaxZ, key.second);
        }
    }
}

// Builds in a fixed order, as each step narrows the next: links first, then one primary spur that
// may leave any link, then secondary spurs that may also leave the primary one. Changing the order
// changes the generated roads.
RoadRegionData buildRegion(uint32_t seed, int generation, int32_t rx, int32_t rz)
{
    RoadRegionData region;
    region.seed = seed;
    region.generation = generation;
    region.regionX = rx;
    region.regionZ = rz;

    // This vector must stay unchanged until the spurs are done, because targets, primary and the
    // candidates point into it.
    const std::vector<PointOfInterest> sites = regionSites(seed, generation, rx, rz);

    std::vector<RoadPath> own;
    own.push_back(routeLink(seed, generation, rx, rz, 0));
    own.push_back(routeLink(seed, generation, rx, rz, 1));
    // Roads that spurs may leave from: the region's own links and the two that arrive from the
    // west and south. The latter are not added to own, so they are not stored here.
    std::vector<RoadPath> obstacles = own;
    obstacles.push_back(routeLink(seed, generation, rx - 1, rz, 0));
    obstacles.push_back(routeLink(seed, generation, rx, rz - 1, 1));

    // Points that junctions must keep clear of. The link ends go in first, which keeps spurs from
    // leaving right beside a hub.
    std::vector<Vec3> used;
    for (const RoadPath& path : obstacles) {
        used.push_back({path.start.x, path.start.y, path.start.z});
        used.push_back({path.end.x, path.end.y, path.end.z});
    }

    std::vector<const PointOfInterest*> targets;
    for (const PointOfInterest& site : sites) {
        if (insideRegion(site, rx, rz) && takesSpur(site)) {
            targets.push_back(&site);
        }
    }

    // A seeded point picks the primary site: the eligible target nearest to it wins. A fraction of
    // 0.5 in region 0 gives 0.49 * 1536, about 753 m.
    const uint64_t spurBase = static_cast<uint64_t>(seed) ^ (gridKey(rx, rz) | spurPointSalt);
    const float randomX = (frac24(spurBase) * 0.66f + (static_cast<float>(rx) + 0.16f)) * 1536.0f;
    const float randomZ = (frac24(spurBase + 1) * 0.66f + (static_cast<float>(rz) + 0.16f)) * 1536.0f;
    const PointOfInterest* primary = nullptr;
    RoadJunction primaryJunction;
    float bestScore = 1e9f;
    for (const PointOfInterest* site : targets) {
        const Vec3 target = spurTarget(*site);
        const RoadJunction junction = findRoadJunction(obstacles, rx, rz, used, 600.0f, target);
        // The upper limit also rejects the 1e9 that means no junction. Targets nearer than 150 m
        // are left to the secondary pass, which reaches 320 m.
        if (junction.distance < 150.0f || junction.distance > 600.0f) {
            continue;
        }
        const float score = squaredDistance(randomX, randomZ, target.x, target.z);
        if (score < bestScore) {
            bestScore = score;
            primary = site;
            primaryJunction = junction;
        }
    }
    if (primary) {
        const Vec3 target = spurTarget(*primary);
        const RoadEnd from{primaryJunction.position.x, primaryJunction.position.y, primaryJunction.position.z,
                           gridKey(rx, rz) | primaryJunctionSalt};
        RoadPath spur = routeRoad(seed, generation, rx, rz, 2, from, {target.x, target.y, target.z, primary->id}, 1,
                                  true, primaryJunction.normal);
        // Copied into own before being moved into obstacles, since the spur is needed in both
        // lists.
        own.push_back(spur);
        obstacles.push_back(std::move(spur));
        used.push_back(primaryJunction.position);
        used.push_back(target);
    }

    // A site still without a spur, with its distance from a possible junction; this serves for
    // ordering only, as the junction is searched again later.
    struct Candidate {
        const PointOfInterest* site;
        float distance;
    };
    std::vector<Candidate> candidates;
    for (const PointOfInterest* site : targets) {
        // Compares identity and position instead of pointers, so a second entry for the same site
        // is left out too.
        if (primary && site->id == primary->id &&
            squaredDistance(site->x, site->z, primary->x, primary->z) < 0.01f) {
            continue;
        }
        candidates.push_back(
            {site, findRoadJunction(obstacles, rx, rz, used, 320.0f, spurTarget(*site)).distance});
    }
    // Nearest first, then by id, so that the spurs do not depend on the order of the sites unless
    // both are equal. Sites without a junction carry 1e9 and sink to the end.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
        if (l.distance != r.distance) {
            return l.distance < r.distance;
        }
        return l.site->id < r.site->id;
    });
    int32_t mode = 3;
    for (const Candidate& candidate : candidates) {
        // Modes 3 to 8 give at most six secondary spurs. The mode advances only when a spur is
        // added, so a skipped candidate uses up no number.
        if (mode >= 9) {
            break;
        }
        const Vec3 target = spurTarget(*candidate.site);
        // Searched again because each spur added meanwhile has marked its junction as used, which
        // may have moved or removed the one found before sorting.
        const RoadJunction junction = findRoadJunction(obstacles, rx, rz, used, 320.0f, target);
        if (!(junction.distance <= 320.0f)) {
            continue;
        }
        const RoadEnd from{junction.position.x, junction.position.y, junction.position.z,
                           gridKey(rx, rz) | roadBits | static_cast<uint64_t>(3000 + mode)};
        own.push_back(routeRoad(seed, generation, rx, rz, mode, from,
                                {target.x, target.y, target.z, candidate.site->id}, 2, true, junction.normal));
        // The new spur is not added to obstacles, so no later one branches off it; its junction
        // alone is recorded, to keep the next ones 180 m away.
        used.push_back(junction.position);
        ++mode;
    }

    for (const RoadPath& path : own) {
        cutIntoSegments(path, rx, rz, region.segments);
    }
    fillPieceGrid(region);
    return region;
}

detail::SharedContentCache<RoadRegionData>& regionCache()
{
    // Made on first use, with initialisation that the language makes thread-safe. The starting
    // capacity of 104 equals what setRoadRegionPrefetchRoom(56) would set, 48 + 56.
    static detail::SharedContentCache<RoadRegionData> cache(roadRegionCacheCapacity);
    return cache;
}

}  // namespace

void setRoadRegionPrefetchRoom(std::size_t regions)
{
    regionCache().resize(roadRegionBaseCapacity + regions);
}

RoadHub roadRegionHub(uint32_t seed, int generation, int32_t regionX, int32_t regionZ)
{
    // Thread-local, so no lock is needed. The hub is returned by value and stays valid after its
    // entry is dropped.
    thread_local std::list<HubEntry> cache;
    for (const HubEntry& entry : cache) {
        if (entry.seed == seed && entry.generation == generation && entry.regionX == regionX &&
            entry.regionZ == regionZ) {
            return entry.hub;
        }
    }
    const RoadHub hub = generateHub(seed, generation, regionX, regionZ);
    cache.push_front({seed, generation, regionX, regionZ, hub});
    if (cache.size() > hubCacheCapacity) {
        cache.pop_back();
    }
    return hub;
}

// Walks all interior points, keeping the nearest that passes every test. Failure is reported
// through the distance alone: position and normal may still hold a rejected point, so callers must
// check distance before using them.
RoadJunction findRoadJunction(const std::vector<RoadPath>& paths, int32_t regionX, int32_t regionZ,
                              const std::vector<Vec3>& usedPoints, float reach, const Vec3& target)
{
    const float lowX = 1536.0f * static_cast<float>(regionX) + 100.0f;
    const float highX = 1536.0f * static_cast<float>(regionX + 1) - 100.0f;
    const float lowZ = 1536.0f * static_cast<float>(regionZ) + 100.0f;
    const float highZ = 1536.0f * static_cast<float>(regionZ + 1) - 100.0f;
    RoadJunction best;
    float nearest = 1e9f;
    for (const RoadPath& path : paths) {
        const std::size_t n = path.points.size();
        // End points are left out because the road's direction is taken from the neighbours on
        // both sides.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const RoadPoint& p = path.points[i];
            const float d = std::sqrt(squaredDistance(target.x, target.z, p.x, p.z));
            // Updated before any test, so it covers points that are then rejected; the check after
            // the loops relies on this.
            nearest = std::min(nearest, d);
            if (d < 24.0f || d > reach || !(d < best.distance)) {
                continue;
            }
            if (p.x < lowX || p.x > highX || p.z < lowZ || p.z > highZ) {
                continue;
            }
            const bool crowded = std::any_of(usedPoints.begin(), usedPoints.end(), [&](const Vec3& u) {
                // 32400 is 180 m squared.
                return squaredDistance(u.x, u.z, p.x, p.z) < 32400.0f;
            });
            if (crowded) {
                continue;
            }
            const double dx = path.points[i + 1].x - path.points[i - 1].x;
            const double dz = path.points[i + 1].z - path.points[i - 1].z;
            const double v = std::sqrt(dx * dx + dz * dz);
            // Neighbours less than 1 cm apart give no usable direction, and dividing by that
            // length would be meaningless.
            if (!(v >= 0.01)) {
                continue;
            }
            // The part of the offset to the target that lies across the road, signed by side. It
            // must be at least 0.8 of the distance, about 37 degrees from square on. For a road
            // along x, an offset of (20, 40) gives 40 against 35.8 and passes; (40, 30) gives 30
            // against 40 and fails.
            const double w = (-dz * (target.x - p.x) + dx * (target.z - p.z)) / v;
            if (!(std::fabs(w) >= 0.8 * static_cast<double>(d))) {
                continue;
            }
            // Flips the normal to the target's side: for a road along +x and a target at lower z,
            // it becomes (0, 0, -1).
            const double side = w < 0.0 ? -1.0 : 1.0;
            best.position = {p.x, p.y, p.z};
            best.normal = {side * (-dz / v), 0.0, side * (dx / v)};
            best.distance = d;
        }
    }
    // Gives up when some road already passes within 24 m of the target, or when the usable point
    // is over 45 m farther than the nearest road point. With the nearest at 100 m, a junction at
    // 140 m is kept and one at 150 m is dropped.
    if (nearest < 24.0f || best.distance > nearest + 45.0f) {
        best.distance = 1e9f;
    }
    return best;
}

std::shared_ptr<const RoadRegionData> roadRegionData(uint32_t seed, int generation, int32_t regionX, int32_t regionZ)
{
    return regionCache().get({seed, generation, regionX, regionZ},
                             [&] { return buildRegion(seed, generation, regionX, regionZ); });
}

std::vector<RoadSegment> World::roadSegmentsNear(float radius, const Vec3& position) const
{
    std::vector<RoadSegment> out;
    const double x = position.x;
    const double z = position.z;
    // These tests must precede regionIndex, whose cast to int32 is undefined for values that are
    // not finite or too large.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius) || radius < 0.0f ||
        std::fabs(x) > 1000000.0 || std::fabs(z) > 1000000.0) {
        return out;
    }
    const float r = std::min(radius, maxFeatureQueryRadius);
    // One extra region on the low side, because links run east and north out of the region that
    // stores them. For x = 1600 and a radius of 100, regions -1 to 1 are read.
    const int32_t x0 = regionIndex(x - r) - 1;
    const int32_t x1 = regionIndex(x + r);
    const int32_t z0 = regionIndex(z - r) - 1;
    const int32_t z1 = regionIndex(z + r);
    for (int32_t rz = z0; rz <= z1; ++rz) {
        for (int32_t rx = x0; rx <= x1; ++rx) {
            // Holding the pointer keeps the region alive during the walk, even if another thread
            // pushes it out of the cache.
            const std::shared_ptr<const RoadRegionData> region = roadRegionData(seed, generation, rx, rz);
            for (const RoadSegment& segment : region->segments) {
                // Tests the points and not the stretches between them, with 8 m added to the
                // radius and half-width. One near point brings in the whole segment.
                const bool near = std::any_of(segment.points.begin(), segment.points.end(), [&](const RoadPoint& p) {
                    const float reach = p.halfWidth + r + 8.0f;
                    return reach * reach > squaredDistance(p.x, p.z, x, z);
                });
                if (near) {
                    out.push_back(segment);
                }
            }
        }
    }
    return out;
}

}  // namespace korvale
