// How a bandit stands, sees and finds its way. Every test runs against the bandit's
// cached collider list; a collider whose world bounds lie clear of the ray or body
// sweep in question is passed over before the exact test, which cannot hit it anyway.
//
// Path search: a grid A* in up to two passes (0.25 m cells with a small budget, then
// 1 m cells with a larger one) centred on the bandit. Open-list ties go to the lower
// cell index and neighbours are tried +x, -x, +z, -z, so the same World always gives
// the same path.

#include "sim/creatures/bandit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include "world/world.h"

namespace korvale {

namespace {

constexpr double stepHeight = 0.28;   // metres a bandit steps up
constexpr double dropDepth = 0.5;     // metres a bandit steps down
constexpr float footRayLength = 0.78f;
constexpr double bodyLift = 0.86;     // feet to body centre
const Vec3 bodyHalfExtents{0.28, 0.82, 0.28};
// Slack around the coarse bounds: well beyond the tolerances of the exact tests.
constexpr double boundsSlack = 0.01;

struct Bounds {
    Vec3 low;
    Vec3 high;
};

// Each world axis gets the sum of the half extents weighted by how far the box's own axes lean
// along it. A box with half extents 2 and 0.5 in plan, turned 45 degrees, reaches (2 + 0.5) *
// 0.707 = 1.77 m along x, plus the slack.
Bounds worldBounds(const OrientedBox& box)
{
    Vec3 extent;
    for (int k = 0; k < 3; ++k) {
        double e = 0.0;
        for (int j = 0; j < 3; ++j) {
            e += std::fabs((&box.axes[j].x)[k]) * (&box.halfExtents.x)[j];
        }
        (&extent.x)[k] = e + boundsSlack;
    }
    return {box.centre - extent, box.centre + extent};
}

// Touching bounds count as overlapping, so a doubtful collider goes on to the exact test.
bool boundsOverlap(const Bounds& a, const Bounds& b)
{
    return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y
        && a.low.z <= b.high.z && b.low.z <= a.high.z;
}

Bounds spanOf(const Vec3& a, const Vec3& b, const Vec3& half)
{
    return {Vec3{std::min(a.x, b.x) - half.x, std::min(a.y, b.y) - half.y, std::min(a.z, b.z) - half.z},
            Vec3{std::max(a.x, b.x) + half.x, std::max(a.y, b.y) + half.y, std::max(a.z, b.z) + half.z}};
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// banditStandingSpot with the colliders' bounds already worked out; scratch is reused
// for the colliders near the body sweep.
bool standingSpot(const World& world, const std::vector<Collider>& colliders, const std::vector<Bounds>& bounds,
                  std::vector<Collider>& scratch, Vec3& point, const Vec3& from)
{
    Vec3 spot = point;
    spot.y = world.groundHeight(spot.x, spot.z);
    // The ray spans just the allowed height change: with feet at 10.0 it runs from 10.28 down to
    // 9.50, since 0.78 is the step up plus the drop. Anything higher is left to the body sweep.
    const Vec3 rayStart{spot.x, from.y + stepHeight, spot.z};
    const Vec3 down{0.0, -1.0, 0.0};
    const Bounds ray{Vec3{spot.x, rayStart.y - footRayLength, spot.z}, rayStart};
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        if (!boundsOverlap(ray, bounds[i])) {
            continue;
        }
        const float t = colliders[i].rayDistance(footRayLength, rayStart, down);
        if (t >= 0.0f) {
            // The highest hit or the ground wins. A hit 0.08 m down the ray is a top 0.20 m above
            // the old feet, and the extra 3 mm holds the new feet just off it.
            spot.y = std::max(spot.y, from.y + stepHeight - static_cast<double>(t) + 0.003);
        }
    }
    if (spot.y - from.y > stepHeight || from.y - spot.y > dropDepth) {
        return false;
    }
    // The body centre sits 0.86 m up with a half height of 0.82 m, so the swept box starts 0.04 m
    // above the feet and does not catch on the floor it stands on.
    const Vec3 startCentre{from.x, from.y + bodyLift, from.z};
    const Vec3 endCentre{spot.x, spot.y + bodyLift, spot.z};
    const Bounds sweep = spanOf(startCentre, endCentre, bodyHalfExtents);
    scratch.clear();
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        if (boundsOverlap(sweep, bounds[i])) {
            scratch.push_back(colliders[i]);
        }
    }
    if (!scratch.empty() && isBoxMoveBlocked(startCentre, endCentre, bodyHalfExtents, scratch)) {
        return false;
    }
    point = spot;
    return true;
}

// One pass of the grid search.
struct PassResult {
    std::vector<Vec3> path;
    Vec3 end;  // the best node's point
};

// Runs A* over a square of size by size cells with the start in the middle; size must be odd for
// that. When the goal is not reached, the path leads to the closed node nearest to it, so a
// blocked bandit still gets closer.
PassResult searchPass(const World& world, const std::vector<Collider>& colliders, const std::vector<Bounds>& bounds,
                      const Vec3& from, const Vec3& goal, double cell, int size, int budget)
{
    std::vector<Collider> scratch;
    const int mid = (size - 1) / 2;
    // The grid is snapped to multiples of the cell size while the start node keeps the exact feet.
    // At x = 10.1 with 0.25 m cells the centre is 10.0, so the first +x neighbour at 10.25 is only
    // 0.15 m away.
    const double centreX = std::round(from.x / cell) * cell;
    const double centreZ = std::round(from.z / cell) * cell;
    const int cells = size * size;
    std::vector<float> cost(static_cast<std::size_t>(cells), 1e9f);
    std::vector<Vec3> point(static_cast<std::size_t>(cells));
    std::vector<int> parent(static_cast<std::size_t>(cells), -1);
    std::vector<char> closed(static_cast<std::size_t>(cells), 0);

    auto goalDistance = [&goal](const Vec3& p) { return static_cast<float>(horizontalDistance(p, goal)); };

    using Entry = std::pair<float, int>;  // priority, cell index: the lowest of both comes first
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const int start = mid * size + mid;
    cost[start] = 0.0f;
    point[start] = from;
    open.push({0.0f + goalDistance(from), start});

    int best = start;
    float bestDistance = std::numeric_limits<float>::infinity();
    const float cellF = static_cast<float>(cell);
    // The budget counts entries taken from the queue, including the outdated ones skipped below.
    for (int taken = 0; taken < budget && !open.empty(); ++taken) {
        const int index = open.top().second;
        open.pop();
        // A cell is pushed again whenever a cheaper way to it turns up, and the older entry stays
        // queued; this drops it.
        if (closed[index] != 0) {
            continue;
        }
        closed[index] = 1;
        const Vec3 node = point[index];
        const float distance = goalDistance(node);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
        // Within one cell is close enough. The path ends on a grid point, and moveBandit covers
        // the rest by walking to the goal itself once the waypoints are used up.
        if (horizontalDistance(node, goal) < cell) {
            best = index;
            break;
        }
        const int i = index % size;
        const int j = index / size;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int ni = i + step[0];
            const int nj = j + step[1];
            if (ni < 0 || ni >= size || nj < 0 || nj >= size) {
                continue;
            }
            const int next = nj * size + ni;
            if (closed[next] != 0) {
                continue;
            }
            // The standing test sets the height and measures the step from this node, so stairs
            // are climbed cell by cell and a cell's height depends on where it was entered from.
            Vec3 spot{centreX + (ni - mid) * cell, node.y, centreZ + (nj - mid) * cell};
            if (!standingSpot(world, colliders, bounds, scratch, spot, node)) {
                continue;
            }
            const float walked = cost[index] + cellF;
            // Height costs 2 per metre on top of the cell length: a 0.25 m step that rises 0.2 m
            // costs 0.65, so a short flat detour beats a climb.
            const float newCost = static_cast<float>(static_cast<double>(walked) + 2.0 * std::fabs(node.y - spot.y));
            if (newCost < cost[next]) {
                // Cost, point and parent change together, because a cheaper way in may also reach
                // the cell at another height.
                cost[next] = newCost;
                point[next] = spot;
                parent[next] = index;
                open.push({newCost + goalDistance(spot), next});
            }
        }
    }

    PassResult result;
    result.end = point[best];
    // The start is left out, so the path is empty when no closed node lies nearer to the goal than
    // the bandit does.
    for (int at = best; at != start && at >= 0; at = parent[at]) {
        result.path.push_back(point[at]);
    }
    std::reverse(result.path.begin(), result.path.end());
    return result;
}

}  // namespace

bool banditStandingSpot(const World& world, const std::vector<Collider>& colliders, Vec3& point, const Vec3& from)
{
    // The bounds are worked out afresh on each call; the path search does this once and shares
    // them among all its cells.
    std::vector<Bounds> bounds;
    bounds.reserve(colliders.size());
    for (const Collider& collider : colliders) {
        bounds.push_back(worldBounds(collider.box));
    }
    std::vector<Collider> scratch;
    return standingSpot(world, colliders, bounds, scratch, point, from);
}

bool banditCanSee(const World& world, const std::vector<Collider>& colliders, const Vec3& from, const Vec3& to)
{
    const Vec3 eye = from + Vec3{0.0, 1.3, 0.0};
    const Vec3 chest = to + Vec3{0.0, 1.05, 0.0};
    const Vec3 offset = chest - eye;
    const float distance = static_cast<float>(length(offset));
    // Also keeps the division by the length further down away from zero.
    if (distance < 0.01f) {
        return true;
    }
    // A NaN distance would fail every comparison below and come out as visible.
    if (!std::isfinite(distance)) {
        return false;
    }
    const Bounds segment = spanOf(eye, chest, Vec3{});
    for (const Collider& collider : colliders) {
        if (!boundsOverlap(segment, worldBounds(collider.box))) {
            continue;
        }
        const float t = collider.rayDistance(distance, eye, offset);
        // Hits in the last 0.08 m do not count, so a surface right against the chest does not hide
        // the target: at 10 m a hit at 9.9 m blocks and one at 9.95 m does not.
        if (t >= 0.0f && t < distance - 0.08f) {
            return false;
        }
    }
    const Vec3 direction = offset * (1.0 / length(offset));
    // Terrain is sampled at 0.5 m, 1.5 m, 2.5 m and so on, so a target 3 m away gets three
    // samples.
    for (float r = 0.5f; r < distance; r += 1.0f) {
        const Vec3 p = eye + direction * static_cast<double>(r);
        if (p.y <= static_cast<double>(world.groundHeight(p.x, p.z))) {
            return false;
        }
    }
    return true;
}

std::vector<Vec3> searchBanditPath(const World& world, const std::vector<Collider>& colliders, const Vec3& from,
                                   const Vec3& goal)
{
    std::vector<Bounds> bounds;
    bounds.reserve(colliders.size());
    for (const Collider& collider : colliders) {
        bounds.push_back(worldBounds(collider.box));
    }
    // Both grids reach 16 m each way (64 * 0.25 and 16 * 1.0). The fine one finds narrow gaps
    // close by; the coarse one gets further around large obstacles.
    PassResult fine = searchPass(world, colliders, bounds, from, goal, 0.25, 129, 80);
    if (horizontalDistance(fine.end, goal) < 0.25) {
        return fine.path;
    }
    PassResult coarse = searchPass(world, colliders, bounds, from, goal, 1.0, 33, 320);
    if (horizontalDistance(coarse.end, goal) < 1.0) {
        return coarse.path;
    }
    if (fine.path.empty() || coarse.path.empty()) {
        return coarse.path.empty() ? fine.path : coarse.path;
    }
    // Neither pass arrived, so the one that ends nearer wins, and a tie goes to the coarse path.
    if (horizontalDistance(fine.path.back(), goal) < horizontalDistance(coarse.path.back(), goal)) {
        return fine.path;
    }
    return coarse.path;
}

}  // namespace korvale
