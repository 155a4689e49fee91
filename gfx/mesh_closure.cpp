#include "gfx/mesh_closure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "gfx/distinct_numbers.h"

namespace korvale::detail {
namespace {

using Point = std::array<double, 3>;

// Number of each vertex's position. Positions a few float steps apart, one point
// worked out two ways, share a number: in clip space they differ far below the
// rasterizer's subpixel step, so they are placed together but by the rarest chance. The
// grid cell is 2^-19 of the largest coordinate (16 float steps there); two such
// positions either side of a cell's edge keep two numbers, which only leaves a shell
// open.
std::vector<std::uint32_t> positionNumbers(const float* positions, int vertexCount)
{
    double largest = 0.0;
    for (std::ptrdiff_t k = 0; k < 3 * static_cast<std::ptrdiff_t>(vertexCount); ++k) {
        largest = std::max(largest, std::fabs(static_cast<double>(positions[k])));
    }
    const double cell = largest > 0.0 ? std::ldexp(largest, -19) : 1.0;
    std::vector<std::array<std::int64_t, 3>> cells(static_cast<std::size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v) {
        for (int k = 0; k < 3; ++k) {
            cells[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)] =
                std::llround(static_cast<double>(positions[3 * static_cast<std::ptrdiff_t>(v) + k]) / cell);
        }
    }
    const auto hashOf = [&cells](int v) {
        std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the cell's coordinates
        for (const std::int64_t c : cells[static_cast<std::size_t>(v)]) {
            hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ULL;
        }
        return hash;
    };
    const auto sameCell = [&cells](int a, int b) {
        return cells[static_cast<std::size_t>(a)] == cells[static_cast<std::size_t>(b)];
    };
    return numberDistinct(vertexCount, hashOf, sameCell).numberOf;
}

// Directed edges still waiting for their reverse; a reverse that arrives takes one
// away and joins its triangle's shell to the waiting one's.
class EdgeTable {
public:
    explicit EdgeTable(std::size_t edges) : slots_(openTableSlots(edges)) {}

    // Every triangle that meets an edge in either direction joins one shell, so an edge
    // left waiting marks the right shell open. False when the edge had already been met
    // in this direction: more than two triangles meet there, and which of them pair is
    // not known, so the shell they join cannot be told apart from another.
    bool add(std::uint32_t from, std::uint32_t to, int triangle, std::vector<int>& shellOf)
    {
        Slot& reverse = find(key(to, from));
        if (reverse.key == key(to, from) && reverse.waiting > 0) {
            --reverse.waiting;
            join(shellOf, triangle, reverse.triangle);
            return true;
        }
        Slot& slot = find(key(from, to));
        const bool first = slot.key != key(from, to);
        if (first) {
            slot.key = key(from, to);
            slot.triangle = triangle;
        } else {
            join(shellOf, triangle, slot.triangle);
        }
        ++slot.waiting;
        return first;
    }

    // A triangle of each edge still waiting for its reverse.
    template <typename Visit>
    void forEachWaiting(Visit visit) const
    {
        for (const Slot& slot : slots_) {
            if (slot.key != 0 && slot.waiting > 0) {
                visit(slot.triangle);
            }
        }
    }

    static int root(std::vector<int>& shellOf, int t)
    {
        while (shellOf[static_cast<std::size_t>(t)] != t) {
            shellOf[static_cast<std::size_t>(t)] = shellOf[static_cast<std::size_t>(shellOf[static_cast<std::size_t>(t)])];
            t = shellOf[static_cast<std::size_t>(t)];
        }
        return t;
    }

private:
    struct Slot {
        std::uint64_t key = 0;  // 0: empty (an edge never runs from a corner to itself)
        int waiting = 0;
        int triangle = -1;
    };

    static std::uint64_t key(std::uint32_t from, std::uint32_t to)
    {
        return (static_cast<std::uint64_t>(from) << 32) | to;
    }

    Slot& find(std::uint64_t wanted)
    {
        std::uint64_t hash = wanted * 0x9E3779B97F4A7C15ULL;
        std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 31)) & (slots_.size() - 1);
        while (slots_[slot].key != 0 && slots_[slot].key != wanted) {
            slot = (slot + 1) & (slots_.size() - 1);
        }
        return slots_[slot];
    }

    static void join(std::vector<int>& shellOf, int a, int b)
    {
        const int ra = root(shellOf, a);
        const int rb = root(shellOf, b);
        if (ra != rb) {
            shellOf[static_cast<std::size_t>(ra)] = rb;
        }
    }

    std::vector<Slot> slots_;
};

Point cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Adds run after the last of runs, into it when both have one facing.
void appendRun(std::vector<ClosedRun>& runs, const ClosedRun& run)
{
    if (!runs.empty() && runs.back().facing == run.facing) {
        runs.back().count += run.count;
    } else {
        runs.push_back(run);
    }
}

}  // namespace

std::vector<ClosedRun> closedSurfaceRuns(const float* positions, int vertexCount, const unsigned short* indices,
                                         int triangleCount, int maxRuns)
{
    const int triangles = indices != nullptr ? triangleCount : vertexCount / 3;
    if (positions == nullptr || vertexCount < 4 || triangles < 4 || maxRuns < 1) {
        return {};
    }
    const auto vertexOf = [indices](int corner) { return indices != nullptr ? static_cast<int>(indices[corner]) : corner; };
    if (indices != nullptr) {
        for (int corner = 0; corner < 3 * triangles; ++corner) {
            if (vertexOf(corner) >= vertexCount) {
                return {};
            }
        }
    }
    const auto pointOf = [positions](int v) {
        const float* p = positions + 3 * static_cast<std::ptrdiff_t>(v);
        return Point{p[0], p[1], p[2]};
    };
    for (int v = 0; v < vertexCount; ++v) {
        const Point p = pointOf(v);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            return {};
        }
    }
    const auto edgeCross = [&](int t) {
        const Point a = pointOf(vertexOf(3 * t));
        const Point b = pointOf(vertexOf(3 * t + 1));
        const Point c = pointOf(vertexOf(3 * t + 2));
        return cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, {c[0] - a[0], c[1] - a[1], c[2] - a[2]});
    };

    const std::vector<std::uint32_t> numberOf = positionNumbers(positions, vertexCount);
    std::vector<int> shellOf(static_cast<std::size_t>(triangles));
    std::iota(shellOf.begin(), shellOf.end(), 0);
    std::vector<bool> covers(static_cast<std::size_t>(triangles), false);
    std::vector<int> keptOpen;  // slivers, and triangles on an edge met more than twice
    EdgeTable edges(3 * static_cast<std::size_t>(triangles));
    for (int t = 0; t < triangles; ++t) {
        const std::uint32_t a = numberOf[static_cast<std::size_t>(vertexOf(3 * t))];
        const std::uint32_t b = numberOf[static_cast<std::size_t>(vertexOf(3 * t + 1))];
        const std::uint32_t c = numberOf[static_cast<std::size_t>(vertexOf(3 * t + 2))];
        if (a == b || b == c || c == a) {
            continue;  // covers no pixel, and its edges pair among themselves
        }
        const Point n = edgeCross(t);
        if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) {
            keptOpen.push_back(t);  // it may be stitching a crack
        }
        covers[static_cast<std::size_t>(t)] = true;
        const bool ab = edges.add(a, b, t, shellOf);
        const bool bc = edges.add(b, c, t, shellOf);
        const bool ca = edges.add(c, a, t, shellOf);
        if (!ab || !bc || !ca) {
            keptOpen.push_back(t);
        }
    }
    std::vector<bool> open(static_cast<std::size_t>(triangles), false);
    edges.forEachWaiting([&](int t) { open[static_cast<std::size_t>(EdgeTable::root(shellOf, t))] = true; });
    for (const int t : keptOpen) {
        open[static_cast<std::size_t>(EdgeTable::root(shellOf, t))] = true;
    }

    // Each closed shell's signed volume (six times it), about a point of the mesh to
    // keep the sums small, and its area (twice it) for scale.
    const Point origin = pointOf(vertexOf(0));
    std::vector<double> volume(static_cast<std::size_t>(triangles), 0.0);
    std::vector<double> area(static_cast<std::size_t>(triangles), 0.0);
    for (int t = 0; t < triangles; ++t) {
        const auto shell = static_cast<std::size_t>(EdgeTable::root(shellOf, t));
        if (!covers[static_cast<std::size_t>(t)] || open[shell]) {
            continue;
        }
        Point p[3];
        for (int k = 0; k < 3; ++k) {
            const Point q = pointOf(vertexOf(3 * t + k));
            p[k] = {q[0] - origin[0], q[1] - origin[1], q[2] - origin[2]};
        }
        const Point n = cross(p[1], p[2]);
        volume[shell] += p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2];
        const Point e = edgeCross(t);
        area[shell] += std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }
    const auto facingOf = [&](std::size_t shell) -> std::int8_t {
        const double v = volume[shell];
        const double a = area[shell];
        // A shell flatter than this (two faces back to back) has no inside to tell by.
        if (open[shell] || !(std::fabs(v) > 1e-6 * a * std::sqrt(a))) {
            return 0;
        }
        return v > 0.0 ? 1 : -1;
    };

    std::vector<ClosedRun> runs;
    for (int t = 0; t < triangles; ++t) {
        std::int8_t facing = runs.empty() ? 0 : runs.back().facing;
        if (covers[static_cast<std::size_t>(t)]) {
            facing = facingOf(static_cast<std::size_t>(EdgeTable::root(shellOf, t)));
        }
        appendRun(runs, {t, 1, facing});
    }
    // Too many runs: the shortest closed ones are drawn as they are.
    for (int shortest = 2; static_cast<int>(runs.size()) > maxRuns; shortest *= 2) {
        std::vector<ClosedRun> kept;
        for (ClosedRun run : runs) {
            if (run.count < shortest) {
                run.facing = 0;
            }
            appendRun(kept, run);
        }
        runs = std::move(kept);
    }
    // One open run: no triangle lies in a closed shell.
    if (runs.size() == 1 && runs[0].facing == 0) {
        return {};
    }
    return runs;
}

}  // namespace korvale::detail
