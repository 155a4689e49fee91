// Routing of one road between two ends.
//
// Every step's precision is part of the world: lengths are square roots of
// single-precision squared distances, costs are single precision, positions are
// double. Generations up to 3 pick one of seven sideways bends of a Bezier
// curve; later ones run a least-cost search over a 64 m grid (pop order:
// smallest priority, then smallest node index; only strict improvements are
// stored), then straighten, resample to 64 m, smooth four times and resample to
// the final spacing. Fades from sites read a per-thread cache of 96 tile site
// lists, so a region build on any thread needs no lock beyond the cell cache's.
// The grid heights come from a per-thread cache of lattice heights and the
// line costs of one path are memoised: both hold values exactly as computed.

#include "world/road_routing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <queue>
#include <utility>

#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/terrain.h"

namespace korvale {

namespace {

constexpr std::size_t siteTileCacheCapacity = 96;
constexpr double tileEdge = 256.0;

inline float horizontalLength(double ax, double az, double bx, double bz)
{
    const double dx = bx - ax;
    const double dz = bz - az;
    return std::sqrt(static_cast<float>(dx * dx + dz * dz));
}

inline float smoothstep(float v)
{
    return (3.0f - 2.0f * v) * (v * v);
}

inline float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Cost of climbing |dh| over len: level ground costs its length, slopes above
// 14% become very expensive.
inline float edgeCost(float dh, float len)
{
    const float d = std::fabs(dh);
    const float s = d / len;
    const float m = std::max(s - 0.14f, 0.0f);
    return ((m * 1600.0f) * m + ((s * 16.0f) * s + 1.0f)) * len + d * 4.0f;
}

struct GridPoint {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Router {
    uint32_t seed;
    int generation;

    float height(double x, double z) const { return terrainHeight(seed, generation, x, z); }

    // Edge cost from one point to another over their own horizontal length;
    // 0 below 0.001 m.
    float edge(double ax, double az, float ah, double bx, double bz, float bh) const
    {
        const float len = horizontalLength(ax, az, bx, bz);
        if (len < 0.001f) {
            return 0.0f;
        }
        return edgeCost(bh - ah, len);
    }

    // A lower bound of edge whatever the heights: its length, 0 below 0.001 m.
    // The climb terms are never negative and every step rounds monotonically.
    float leastEdge(double ax, double az, double bx, double bz) const
    {
        const float len = horizontalLength(ax, az, bx, bz);
        return len < 0.001f ? 0.0f : len;
    }

    GridPoint onGround(double x, double z) const { return {x, static_cast<double>(height(x, z)), z}; }
};

// Heights at the points of the 32 m lattice, where every grid search samples: its
// nodes lie on the 64 m lattice and the midpoints between them on the 32 m one
// (apart from the two end nodes), and the refinement's lines between nodes
// start, pass and end there too. The searches of one region build, and of the
// next regions a mover asks for, cover much the same ground, so this thread keeps
// the heights of its last 24 lattice squares of 2048 m. A kept height is the
// terrain's value at exactly that point; other points are sampled afresh.
struct LatticeHeights {
    float at(const Router& router, double x, double z)
    {
        if (!(std::fabs(x) <= 1000000.0 && std::fabs(z) <= 1000000.0)) {
            return router.height(x, z);
        }
        const int32_t i = static_cast<int32_t>(std::floor(x / latticeStep));
        const int32_t j = static_cast<int32_t>(std::floor(z / latticeStep));
        // Only the very point (the same bits, so not -0 for 0) may share a height.
        if (std::bit_cast<uint64_t>(i * latticeStep) != std::bit_cast<uint64_t>(x) ||
            std::bit_cast<uint64_t>(j * latticeStep) != std::bit_cast<uint64_t>(z)) {
            return router.height(x, z);
        }
        const int32_t squareX = floorDiv(i);
        const int32_t squareZ = floorDiv(j);
        Square& square = find(router, squareX, squareZ);
        float& h = square.heights[static_cast<std::size_t>((j - squareZ * squarePoints) * squarePoints +
                                                           (i - squareX * squarePoints))];
        if (std::isnan(h)) {
            h = router.height(x, z);
        }
        return h;
    }

    static constexpr double latticeStep = 32.0;
    static constexpr int32_t squarePoints = 64;
    static constexpr std::size_t capacity = 24;

    struct Square {
        uint32_t seed = 0;
        int generation = 0;
        int32_t x = 0;
        int32_t z = 0;
        std::vector<float> heights;  // squarePoints by squarePoints, z outer; NaN = not sampled yet
    };

    static int32_t floorDiv(int32_t v) { return v >= 0 ? v / squarePoints : -((-v + squarePoints - 1) / squarePoints); }

    Square& find(const Router& router, int32_t x, int32_t z)
    {
        for (auto it = squares.begin(); it != squares.end(); ++it) {
            if (it->seed == router.seed && it->generation == router.generation && it->x == x && it->z == z) {
                squares.splice(squares.begin(), squares, it);
                return squares.front();
            }
        }
        if (squares.size() >= capacity) {
            squares.splice(squares.begin(), squares, std::prev(squares.end()));
        } else {
            squares.emplace_front();
        }
        Square& square = squares.front();
        square.seed = router.seed;
        square.generation = router.generation;
        square.x = x;
        square.z = z;
        square.heights.assign(static_cast<std::size_t>(squarePoints * squarePoints),
                              std::numeric_limits<float>::quiet_NaN());
        return square;
    }

    std::list<Square> squares;  // most recently used first
};

LatticeHeights& latticeHeights()
{
    thread_local LatticeHeights heights;
    return heights;
}

// Cost of the straight line from p to q sampled every 16 m, heights read
// afresh from the terrain (not the points' stored heights). Lines between grid
// nodes start, pass and end on the lattice the grid search sampled.
float lineCost(const Router& router, LatticeHeights& lattice, const GridPoint& p, const GridPoint& q)
{
    const float length = horizontalLength(p.x, p.z, q.x, q.z);
    const int n = std::max(1, static_cast<int>(std::ceil(length * 0.0625f)));
    float sum = 0.0f;
    double px = p.x, pz = p.z;
    float ph = lattice.at(router, px, pz);
    for (int j = 1; j <= n; ++j) {
        const double f = static_cast<double>(static_cast<float>(j) / static_cast<float>(n));
        const double sx = p.x + (q.x - p.x) * f;
        const double sz = p.z + (q.z - p.z) * f;
        const float sh = lattice.at(router, sx, sz);
        sum += router.edge(px, pz, ph, sx, sz, sh);
        px = sx;
        pz = sz;
        ph = sh;
    }
    return sum;
}

// Sites near a 256 m tile, for the clearance fade.
struct SiteTile {
    uint32_t seed = 0;
    int generation = 0;
    int32_t tileX = 0;
    int32_t tileZ = 0;
    std::vector<PointOfInterest> sites;
};

std::vector<PointOfInterest> gatherTileSites(uint32_t seed, int generation, int32_t tx, int32_t tz)
{
    const float cx = (static_cast<float>(tx) + 0.5f) * 256.0f;
    const float cz = (static_cast<float>(tz) + 0.5f) * 256.0f;
    std::vector<PointOfInterest> sites = referencePointsOfInterest(seed, generation, 240.0f, {cx, 0.0, cz});
    const auto cellLow = [](float c) { return static_cast<int32_t>(std::floor((c - 240.0f) / 512.0f)); };
    const auto cellHigh = [](float c) { return static_cast<int32_t>(std::floor((c + 240.0f) / 512.0f)); };
    for (int32_t z = cellLow(cz); z <= cellHigh(cz); ++z) {
        for (int32_t x = cellLow(cx); x <= cellHigh(cx); ++x) {
            const std::shared_ptr<const CellData> cell = cellData(seed, generation, x, z);
            sites.insert(sites.end(), cell->sites.begin(), cell->sites.end());
        }
    }
    return sites;
}

const std::vector<PointOfInterest>& tileSites(uint32_t seed, int generation, int32_t tx, int32_t tz)
{
    thread_local std::list<SiteTile> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->seed == seed && it->generation == generation && it->tileX == tx && it->tileZ == tz) {
            cache.splice(cache.begin(), cache, it);
            return cache.front().sites;
        }
    }
    cache.push_front({seed, generation, tx, tz, gatherTileSites(seed, generation, tx, tz)});
    if (cache.size() > siteTileCacheCapacity) {
        cache.pop_back();
    }
    return cache.front().sites;
}

inline float siteClearance(int32_t kind)
{
    switch (kind) {
    case kindValue(SiteKind::FuelStation):
        return 21.0f;
    case kindValue(SiteKind::PalletShack):
    case kindValue(SiteKind::TimberHouse):
        return 4.7f;
    case kindValue(SiteKind::WaterTower):
        return 5.0f;
    default:
        return 14.0f;
    }
}

// Generations up to 3: a Bezier curve bent sideways towards easier ground.
std::vector<GridPoint> curvePoints(const Router& router, int32_t mode, int32_t regionX, int32_t regionZ,
                                   const RoadEnd& a, const RoadEnd& b, float len, const Vec3& direction)
{
    const float nx = static_cast<float>(-(b.z - a.z) / static_cast<double>(len));
    const float nz = static_cast<float>((b.x - a.x) / static_cast<double>(len));
    const double mx = (a.x + b.x) / 2.0;
    const double mz = (a.z + b.z) / 2.0;
    const float step = std::min(0.06f * len, 55.0f);
    const uint64_t jitter = router.seed + (static_cast<uint64_t>(static_cast<uint32_t>(mode)) |
                                           gridKey(regionX, regionZ) | 0x5000000000000000ULL);

    float bestCost = 1e9f;
    float bestOffset = 0.0f;
    for (int i = -3; i <= 3; ++i) {
        const float o = static_cast<float>(i) * step;
        const double cx = mx + static_cast<double>(o * nx);
        const double cz = mz + static_cast<double>(o * nz);
        float cost = std::fabs(o) * 0.007f;
        for (float t : {0.25f, 0.5f, 0.75f}) {
            const float uf = 1.0f - t;
            const double td = t, u = uf;
            const float x = static_cast<float>(b.x * td * td + (a.x * u * u + 2.0 * cx * td * u));
            const float z = static_cast<float>(b.z * td * td + (a.z * u * u + 2.0 * cz * td * u));
            const float across = std::fabs(router.height(x + 8.0f, z) - router.height(x - 8.0f, z));
            const float along = std::fabs(router.height(x, z + 8.0f) - router.height(x, z - 8.0f));
            cost += across + along;
        }
        cost += frac24(jitter + static_cast<uint64_t>(static_cast<int64_t>(i))) * 0.4f;
        if (cost < bestCost) {
            bestCost = cost;
            bestOffset = o;
        }
    }
    const double cx = mx + static_cast<double>(bestOffset * nx);
    const double cz = mz + static_cast<double>(bestOffset * nz);

    int count = static_cast<int>(std::ceil(0.125f * len));
    if (count < 5) {
        count = 4;
    }
    const bool directed = direction.x != 0.0 || direction.z != 0.0;
    const double h0 = std::min(0.45f * len, 90.0f);
    const double q1x = a.x + direction.x * h0;
    const double q1z = a.z + direction.z * h0;
    std::vector<GridPoint> points;
    points.reserve(static_cast<std::size_t>(count) + 1);
    for (int j = 0; j <= count; ++j) {
        const float tf = static_cast<float>(j) / static_cast<float>(count);
        const double t = tf, u = 1.0f - tf;
        double x, z;
        if (!directed) {
            x = (2.0 * cx * t * u + a.x * u * u) + b.x * t * t;
            z = (2.0 * cz * t * u + a.z * u * u) + b.z * t * t;
        } else {
            x = b.x * t * t * t + (3.0 * cx * u * t * t + (a.x * u * u * u + 3.0 * q1x * u * u * t));
            z = b.z * t * t * t + (3.0 * cz * u * t * t + (a.z * u * u * u + 3.0 * q1z * u * u * t));
        }
        points.push_back(router.onGround(x, z));
    }
    return points;
}

// Generations 4 on, step 1 to 5: the cheapest way over a 64 m grid inside
// the owning region and its east and north neighbours.
std::vector<GridPoint> searchGrid(const Router& router, int32_t regionX, int32_t regionZ, const RoadEnd& a,
                                  const RoadEnd& b, float len)
{
    const float regionLowX = 1536.0f * static_cast<float>(regionX);
    const float regionHighX = 1536.0f * static_cast<float>(regionX + 2);
    const float regionLowZ = 1536.0f * static_cast<float>(regionZ);
    const float regionHighZ = 1536.0f * static_cast<float>(regionZ + 2);
    const float xmin = static_cast<float>(
        std::max(64.0 * std::floor((std::min(a.x, b.x) - 640.0) / 64.0), static_cast<double>(regionLowX)));
    const float xmax = static_cast<float>(
        std::min(64.0 * std::ceil((std::max(a.x, b.x) + 640.0) / 64.0), static_cast<double>(regionHighX)));
    const float zmin = static_cast<float>(
        std::max(64.0 * std::floor((std::min(a.z, b.z) - 640.0) / 64.0), static_cast<double>(regionLowZ)));
    const float zmax = static_cast<float>(
        std::min(64.0 * std::ceil((std::max(a.z, b.z) + 640.0) / 64.0), static_cast<double>(regionHighZ)));
    const int nx = static_cast<int>(std::lround((xmax - xmin) / 64.0f));
    const int nz = static_cast<int>(std::lround((zmax - zmin) / 64.0f));
    if (nx < 0 || nz < 0) {
        // Ends outside the owner's window: no grid to search.
        return {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
    }
    const int columns = nx + 1;
    const int nodeCount = columns * (nz + 1);
    LatticeHeights& lattice = latticeHeights();

    // A node's height is sampled when the search first reaches it: most of the
    // window lies off the way and is never reached.
    std::vector<GridPoint> nodes(static_cast<std::size_t>(nodeCount));
    std::vector<char> sampled(static_cast<std::size_t>(nodeCount), 0);
    for (int i = 0; i <= nz; ++i) {
        for (int j = 0; j <= nx; ++j) {
            const double x = xmin + 64.0f * static_cast<float>(j);
            const double z = zmin + 64.0f * static_cast<float>(i);
            nodes[static_cast<std::size_t>(i * columns + j)] = {x, 0.0, z};
        }
    }
    const auto nodeOf = [&](const RoadEnd& e) {
        const long row = std::clamp(std::lround((e.z - zmin) / 64.0), 0L, static_cast<long>(nz));
        const long column = std::clamp(std::lround((e.x - xmin) / 64.0), 0L, static_cast<long>(nx));
        const int index = static_cast<int>(row) * columns + static_cast<int>(column);
        nodes[static_cast<std::size_t>(index)] = {e.x, e.y, e.z};
        sampled[static_cast<std::size_t>(index)] = 1;
        return index;
    };
    const int start = nodeOf(a);
    const int goal = nodeOf(b);

    std::vector<float> cost(static_cast<std::size_t>(nodeCount), FLT_MAX);
    std::vector<int> previous(static_cast<std::size_t>(nodeCount), -1);
    std::vector<char> closed(static_cast<std::size_t>(nodeCount), 0);
    using Entry = std::pair<float, int>;  // priority, node: smallest first, then smallest node
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[static_cast<std::size_t>(start)] = 0.0f;
    open.push({len, start});
    while (!open.empty()) {
        const int node = open.top().second;
        open.pop();
        if (closed[static_cast<std::size_t>(node)]) {
            continue;
        }
        closed[static_cast<std::size_t>(node)] = 1;
        if (node == goal) {
            break;
        }
        const GridPoint& p = nodes[static_cast<std::size_t>(node)];
        const int row = node / columns;
        const int column = node % columns;
        for (int di = -1; di <= 1; ++di) {
            for (int dj = -1; dj <= 1; ++dj) {
                const int r = row + di;
                const int c = column + dj;
                if ((di == 0 && dj == 0) || r < 0 || r > nz || c < 0 || c > nx) {
                    continue;
                }
                const int next = r * columns + c;
                if (closed[static_cast<std::size_t>(next)]) {
                    continue;
                }
                GridPoint& q = nodes[static_cast<std::size_t>(next)];
                const double mx = (p.x + q.x) * 0.5;
                const double mz = (p.z + q.z) * 0.5;
                // An edge costs at least its length: when even that cannot improve
                // on the cost already found, neither height is needed.
                const float least = (router.leastEdge(p.x, p.z, mx, mz) + cost[static_cast<std::size_t>(node)]) +
                                    router.leastEdge(mx, mz, q.x, q.z);
                if (!(least < cost[static_cast<std::size_t>(next)])) {
                    continue;
                }
                if (!sampled[static_cast<std::size_t>(next)]) {
                    q.y = static_cast<double>(lattice.at(router, q.x, q.z));
                    sampled[static_cast<std::size_t>(next)] = 1;
                }
                const float mh = lattice.at(router, mx, mz);
                const float first = router.edge(p.x, p.z, static_cast<float>(p.y), mx, mz, mh);
                const float second = router.edge(mx, mz, mh, q.x, q.z, static_cast<float>(q.y));
                const float candidate = (first + cost[static_cast<std::size_t>(node)]) + second;
                if (candidate < cost[static_cast<std::size_t>(next)]) {
                    cost[static_cast<std::size_t>(next)] = candidate;
                    previous[static_cast<std::size_t>(next)] = node;
                    open.push({horizontalLength(q.x, q.z, b.x, b.z) + candidate, next});
                }
            }
        }
    }

    std::vector<GridPoint> path;
    for (int node = goal;;) {
        path.push_back(nodes[static_cast<std::size_t>(node)]);
        if (node == start) {
            break;
        }
        node = previous[static_cast<std::size_t>(node)];
        if (node < 0) {
            break;
        }
    }
    std::reverse(path.begin(), path.end());
    if (path.size() < 2) {
        path = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
    }
    return path;
}

// Generations 4 on, steps 6 to 9: straighten, resample to 64 m, smooth, and
// space the final points evenly with a and b exactly at the ends.
std::vector<GridPoint> refinePath(const Router& router, std::vector<GridPoint> path, const RoadEnd& a,
                                  const RoadEnd& b)
{
    // Straightening and smoothing ask for the same lines again and again; a line's
    // cost depends only on its ends, so each is sampled once.
    std::map<std::array<uint64_t, 4>, float> lineCosts;
    LatticeHeights& lattice = latticeHeights();
    const auto cost = [&](const GridPoint& p, const GridPoint& q) {
        const std::array<uint64_t, 4> key{std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.z),
                                          std::bit_cast<uint64_t>(q.x), std::bit_cast<uint64_t>(q.z)};
        const auto [it, fresh] = lineCosts.try_emplace(key, 0.0f);
        if (fresh) {
            it->second = lineCost(router, lattice, p, q);
        }
        return it->second;
    };
    for (std::size_t k = 2; k < path.size();) {
        const float direct = cost(path[k - 2], path[k]);
        const float around = cost(path[k - 2], path[k - 1]) + cost(path[k - 1], path[k]);
        if (direct <= 1.01f * around) {
            path.erase(path.begin() + static_cast<std::ptrdiff_t>(k - 1));
        } else {
            ++k;
        }
    }

    std::vector<GridPoint> resampled{path.front()};
    for (std::size_t k = 1; k < path.size(); ++k) {
        const GridPoint& p = path[k - 1];
        const GridPoint& q = path[k];
        const float length = horizontalLength(p.x, p.z, q.x, q.z);
        const int n = std::max(1, static_cast<int>(std::ceil(length / 64.0f)));
        for (int r = 1; r <= n; ++r) {
            const double f = static_cast<float>(r) / static_cast<float>(n);
            resampled.push_back(router.onGround(p.x + (q.x - p.x) * f, p.z + (q.z - p.z) * f));
        }
    }
    path = std::move(resampled);

    for (int pass = 0; pass < 4; ++pass) {
        for (std::size_t k = 2; k + 1 <= path.size(); ++k) {
            const GridPoint& p0 = path[k - 2];
            const GridPoint& p1 = path[k - 1];
            const GridPoint& p2 = path[k];
            const GridPoint q = router.onGround(0.5 * p1.x + 0.25 * (p0.x + p2.x), 0.5 * p1.z + 0.25 * (p0.z + p2.z));
            const float smoothed = cost(p0, q) + cost(q, p2);
            const float current = cost(p0, p1) + cost(p1, p2);
            if (smoothed <= 1.005f * current) {
                path[k - 1] = q;
            }
        }
    }

    float total = 0.0f;
    for (std::size_t k = 1; k < path.size(); ++k) {
        total += horizontalLength(path[k - 1].x, path[k - 1].z, path[k].x, path[k].z);
    }
    const float spacing = std::max(total / 900.0f, 8.0f);
    std::vector<GridPoint> spaced{{a.x, a.y, a.z}};
    float walked = 0.0f;
    float next = spacing;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const GridPoint& p = path[k - 1];
        const GridPoint& q = path[k];
        const float l = horizontalLength(p.x, p.z, q.x, q.z);
        if (l < 0.001f) {
            continue;
        }
        while (next < walked + l) {
            const double f = (next - walked) / l;
            spaced.push_back(router.onGround(p.x + (q.x - p.x) * f, p.z + (q.z - p.z) * f));
            next += spacing;
        }
        walked += l;
    }
    spaced.push_back({b.x, b.y, b.z});
    return spaced;
}

}  // namespace

RoadPath routeRoad(uint32_t seed, int generation, int32_t regionX, int32_t regionZ, int32_t mode,
                   const RoadEnd& a, const RoadEnd& b, int32_t roadClass, bool spurEnd,
                   const Vec3& startDirection)
{
    RoadPath path;
    path.mode = mode;
    path.start = a;
    path.end = b;
    path.roadClass = roadClass;
    const float len = horizontalLength(a.x, a.z, b.x, b.z);
    if (!(len >= 12.0f)) {
        return path;
    }
    const Router router{seed, generation};
    const std::vector<GridPoint> line =
        generation <= 3 ? curvePoints(router, mode, regionX, regionZ, a, b, len, startDirection)
                        : refinePath(router, searchGrid(router, regionX, regionZ, a, b, len), a, b);
    if (line.size() < 2) {
        return path;
    }

    const float phase1 = frac24(static_cast<uint32_t>(seed + 91u)) * 6.0f;
    const float phase2 = frac24(static_cast<uint32_t>(seed + 94u)) * 6.0f;
    float w0 = 4.1f, w1 = 3.0f;
    if (roadClass == 1) {
        w0 = 3.0f;
        w1 = 2.0f;
    } else if (roadClass == 2) {
        w0 = 1.9f;
        w1 = 2.0f;
    }
    const std::size_t last = line.size() - 1;
    path.points.reserve(line.size());
    for (std::size_t j = 0; j <= last; ++j) {
        const GridPoint& p = line[j];
        const float t = static_cast<float>(j) / static_cast<float>(last);
        const double q = std::sin(static_cast<double>(0.0041f) * p.x + static_cast<double>(0.0027f) * p.z + phase1) *
                             static_cast<double>(0.3f) +
                         static_cast<double>(0.51f) +
                         std::sin(static_cast<double>(0.014f) * p.z - static_cast<double>(0.006f) * p.x + phase2) *
                             static_cast<double>(0.21f);
        float fade = smoothstep(clamp01((static_cast<float>(q) - 0.22f) / 0.64f));

        const int32_t tx = static_cast<int32_t>(std::floor(p.x / tileEdge));
        const int32_t tz = static_cast<int32_t>(std::floor(p.z / tileEdge));
        for (const PointOfInterest& site : tileSites(seed, generation, tx, tz)) {
            const float distance = horizontalLength(site.x, site.z, p.x, p.z);
            fade = std::max(fade, 1.0f - smoothstep(clamp01((distance - siteClearance(site.kind)) / 9.0f)));
        }
        if (spurEnd) {
            fade = std::max(fade, 1.0f - smoothstep(clamp01((1.0f - t) * len / 13.0f)));
        }
        const float halfWidth = static_cast<float>(
            (std::sin(static_cast<double>(0.029f) * p.x + static_cast<double>(0.013f) * p.z) *
                 static_cast<double>(0.16f) +
             static_cast<double>(w0)) *
            static_cast<double>(w1));
        path.points.push_back({p.x, p.y, p.z, halfWidth, fade});
    }

    if (generation >= 4) {
        std::vector<char> steep(path.points.size(), 0);
        for (std::size_t j = 1; j < path.points.size(); ++j) {
            const RoadPoint& p = path.points[j - 1];
            const RoadPoint& q = path.points[j];
            const double mx = (p.x + q.x) * 0.5;
            const double mz = (p.z + q.z) * 0.5;
            const float gx = (router.height(mx + 12.0, mz) - router.height(mx - 12.0, mz)) / 24.0f;
            const float gz = (router.height(mx, mz + 12.0) - router.height(mx, mz - 12.0)) / 24.0f;
            const float l = horizontalLength(p.x, p.z, q.x, q.z);
            if (l > 0.001f) {
                const double grade = std::fabs(p.y - q.y) / l;
                const double across = std::fabs((q.x - p.x) * -gz + (q.z - p.z) * gx) / l;
                if (static_cast<float>(grade) > 0.28f || static_cast<float>(across) > 0.35f) {
                    steep[j - 1] = 1;
                    steep[j] = 1;
                }
            }
        }
        const long count = static_cast<long>(path.points.size());
        for (long j = 0; j < count; ++j) {
            if (!steep[static_cast<std::size_t>(j)]) {
                continue;
            }
            for (long k = -5; k <= 5; ++k) {
                if (j + k < 0 || j + k >= count) {
                    continue;
                }
                float& fade = path.points[static_cast<std::size_t>(j + k)].fade;
                const float reach = static_cast<float>(std::labs(k) - 1) * 0.25f;
                fade = std::max(fade, 1.0f - smoothstep(clamp01(reach)));
            }
        }
    }
    return path;
}

}  // namespace korvale
