// The near tiles are 81 x 81 grids of 4.8 m cells (vertex 81 r + c, positions
// relative to the tile's corner, absolute heights), each cell split from its
// (c, r + 1) corner to its (c + 1, r) corner. The height query finds the cell by
// arithmetic; the ray cast walks the cells the ray crosses inside each tile it can
// reach, nearest first, and stops once a hit is nearer than the next cell.

#include "render/renderer/terrain_queries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gfx/collision.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/stream_batch.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float cellSize = 4.8f;
constexpr float tileEdge = 384.0f;
// Counts cell steps within one tile, starting from the ray's own cell even if that lies outside
// the tile. With an infinite reach and no hit, this cap is what ends the walk.
constexpr int maxWalkSteps = 1023;
constexpr float infinity = std::numeric_limits<float>::infinity();

Vector3 vertexAt(const Mesh& mesh, int index)
{
    return {mesh.vertices[3 * index], mesh.vertices[3 * index + 1], mesh.vertices[3 * index + 2]};
}

Vector3 plus(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The diagonal split shared by every terrain mesh: corner heights, fractions 0..1.
float splitCellHeight(float h00, float h10, float h01, float h11, float u, float w)
{
    // On the diagonal u + w = 1 both formulas give h10 * u + h01 * w, so the surface has no step
    // there. Past it the plane is anchored at h11: u = 0.75, w = 0.5 weighs h11 by 0.25, h10 by
    // 0.5 and h01 by 0.25.
    if (u + w <= 1.0f) {
        return h00 + (h10 - h00) * u + (h01 - h00) * w;
    }
    return h11 + (h10 - h11) * (1.0f - w) + (h01 - h11) * (1.0f - u);
}

// Whether [a, b] (either order; b may be infinite) meets [lo, hi].
bool spanMeets(float a, float b, float lo, float hi)
{
    return std::max(a, b) >= lo && std::min(a, b) <= hi;
}

}  // namespace

float Renderer::renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const
{
    return impl->renderedTerrainHeight(seed, generation, x, z);
}

// Takes the first loaded tile whose grid covers the point and interpolates its vertices, so the
// result follows the drawn triangles. Where no tile covers it, the terrain function answers
// instead.
float Renderer::Impl::renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const
{
    const Model& tiles = streamModels[tilesLayer].model;
    for (int m = 0; m < tiles.meshCount; ++m) {
        const Mesh& mesh = tiles.meshes[m];
        // A full grid of 6561 vertices keeps the largest index read below, 81 * 79 + 79 + 82 =
        // 6560, in range.
        if (mesh.vertices == nullptr || mesh.vertexCount < tileVertexRow * tileVertexRow) {
            continue;
        }
        const Vec3 origin = meshOrigin(mesh);
        // Subtracting in double before narrowing keeps precision at large world coordinates.
        const float lx = static_cast<float>(x - origin.x);
        const float lz = static_cast<float>(z - origin.z);
        // floor, not truncation, so a point just before the tile gives -1 and is rejected. An
        // offset of 10 m gives column 2; one of exactly 384 m gives 80, which is left to the
        // neighbouring tile.
        const int c = static_cast<int>(std::floor((lx - mesh.vertices[0]) / cellSize));
        const int r = static_cast<int>(std::floor((lz - mesh.vertices[2]) / cellSize));
        if (c < 0 || c >= tileCells || r < 0 || r >= tileCells) {
            continue;
        }
        const int k = tileVertexRow * r + c;
        const Vector3 p00 = vertexAt(mesh, k);
        const Vector3 p10 = vertexAt(mesh, k + 1);
        const Vector3 p01 = vertexAt(mesh, k + tileVertexRow);
        const Vector3 p11 = vertexAt(mesh, k + tileVertexRow + 1);
        const float u = std::clamp((lx - p00.x) / (p10.x - p00.x), 0.0f, 1.0f);
        const float w = std::clamp((lz - p00.z) / (p01.z - p00.z), 0.0f, 1.0f);
        return splitCellHeight(p00.y, p10.y, p01.y, p11.y, u, w);
    }
    return terrainHeight(seed, generation, x, z);
}

// hit is both input and output: its distance on entry is the farthest a hit may lie, so callers
// must set it first. It is overwritten only by a nearer hit and otherwise stays as passed.
void Renderer::Impl::raycastTerrain(RayCollision& hit, const Ray& ray) const
{
    const Model& tiles = streamModels[tilesLayer].model;
    if (tiles.meshCount <= 0) {
        return;
    }
    const Vector3 p = ray.position;
    const Vector3 dir = ray.direction;
    const int sx = dir.x >= 0.0f ? 1 : -1;
    const int sz = dir.z >= 0.0f ? 1 : -1;
    // Ray distance between two cell borders on this axis. A nearly parallel ray gets infinity, so
    // the walk never steps along that axis.
    float tdx = std::fabs(dir.x) > 1e-7f ? cellSize / std::fabs(dir.x) : infinity;
    float tdz = std::fabs(dir.z) > 1e-7f ? cellSize / std::fabs(dir.z) : infinity;
    if (!std::isfinite(tdx)) {
        tdx = infinity;
    }
    if (!std::isfinite(tdz)) {
        tdz = infinity;
    }
    float maximum = hit.distance;
    for (int m = 0; m < tiles.meshCount; ++m) {
        const Mesh& mesh = tiles.meshes[m];
        if (mesh.vertices == nullptr || mesh.indices == nullptr ||
            mesh.vertexCount < tileVertexRow * tileVertexRow) {
            continue;
        }
        const Vec3 world = meshOrigin(mesh);
        // The ray is relative to the render origin, so each tile is moved into that frame before
        // testing.
        const Vector3 o{static_cast<float>(world.x - renderOrigin.x), static_cast<float>(world.y - renderOrigin.y),
                        static_cast<float>(world.z - renderOrigin.z)};
        const float x0 = mesh.vertices[0] + o.x;
        const float z0 = mesh.vertices[2] + o.z;
        // The zero check avoids 0 * infinity, which is NaN, when the reach is unlimited.
        const float reachX = dir.x == 0.0f ? p.x : p.x + dir.x * maximum;
        const float reachZ = dir.z == 0.0f ? p.z : p.z + dir.z * maximum;
        // maximum shrinks with each hit, so a hit in one tile can rule out later tiles here.
        if (!spanMeets(p.x, reachX, x0, x0 + tileEdge) || !spanMeets(p.z, reachZ, z0, z0 + tileEdge)) {
            continue;
        }
        int c = static_cast<int>(std::floor((p.x - x0) / cellSize));
        int r = static_cast<int>(std::floor((p.z - z0) / cellSize));
        // Ray distance to the first border ahead: the cell's far edge when moving up the axis, its
        // near edge when moving down. At offset 10 m in column 2, dir.x = 0.5 gives (14.4 - 10) /
        // 0.5 = 8.8, and dir.x = -0.5 gives (9.6 - 10) / -0.5 = 0.8.
        float tmx = tdx == infinity ? infinity
                                    : (static_cast<float>(sx > 0 ? c + 1 : c) * cellSize + x0 - p.x) / dir.x;
        float tmz = tdz == infinity ? infinity
                                    : (static_cast<float>(sz > 0 ? r + 1 : r) * cellSize + z0 - p.z) / dir.z;
        for (int step = 0;; ++step) {
            // Cells outside the tile are walked but not tested, as the ray may start beyond its
            // edge.
            if (c >= 0 && c < tileCells && r >= 0 && r < tileCells) {
                // Six indices per cell, 480 per row: column 2 of row 1 starts at 492.
                const int first = 6 * c + 6 * tileCells * r;
                for (int t = 0; t < 2; ++t) {
                    const unsigned short* corner = mesh.indices + first + 3 * t;
                    const RayCollision candidate =
                        GetRayCollisionTriangle(ray, plus(vertexAt(mesh, corner[0]), o),
                                                plus(vertexAt(mesh, corner[1]), o), plus(vertexAt(mesh, corner[2]), o));
                    if (candidate.hit && candidate.distance >= 0.0f && candidate.distance < maximum) {
                        hit = candidate;
                        maximum = candidate.distance;
                    }
                }
            }
            // A vertical ray stays in one column, so a single cell is enough.
            if (tmx == infinity && tmz == infinity) {
                break;
            }
            if (step >= maxWalkSteps) {
                break;
            }
            float entered = 0.0f;
            if (tmx < tmz) {
                c += sx;
                entered = tmx;
                tmx += tdx;
            } else {
                r += sz;
                entered = tmz;
                tmz += tdz;
            }
            // Whatever lies in the next cell is at least this far along the ray, so it cannot beat
            // the current hit or reach.
            if (maximum < entered) {
                break;
            }
        }
    }
}

// Moves a player standing on the ground onto the drawn mesh, which can differ from the terrain
// function between vertices. Seated, rising, falling or off-ground players keep their exact
// position.
Vec3 Renderer::Impl::playerRenderPosition(const World& world) const
{
    Vec3 p = world.playerPosition;
    if (world.isPlayerSeated() || std::fabs(world.verticalSpeed) >= 0.05f ||
        std::fabs(p.y - static_cast<double>(terrainHeight(world.seed, world.generation, p.x, p.z))) >= 0.04) {
        return p;
    }
    Ray down{};
    down.position = {static_cast<float>(p.x - renderOrigin.x), static_cast<float>(p.y + 2.0 - renderOrigin.y),
                     static_cast<float>(p.z - renderOrigin.z)};
    down.direction = {0.0f, -1.0f, 0.0f};
    RayCollision hit{};
    // Starting 2 m above the feet, a reach of 4 m finds surfaces down to 2 m below them.
    hit.distance = 4.0f;
    raycastTerrain(hit, down);
    if (hit.hit) {
        p.y = static_cast<double>(hit.point.y) + renderOrigin.y;
    }
    return p;
}

float lodSurfaceHeight(const World& world, int32_t cx, int32_t cz, double x, double z)
{
    if (world.generation <= 3) {
        return terrainHeight(world.seed, world.generation, x, z);
    }
    const RingFrame frame = ringFrame(world.seed, world.generation, cx, cz);
    const double gx = x / terrainGridSpacing;
    const double gz = z / terrainGridSpacing;
    // The larger of the two axis distances, in grid points, makes the detail zones square: 180
    // points are 864 m.
    const double d = std::max(std::fabs(gx - static_cast<double>(frame.x0)),
                              std::fabs(gz - static_cast<double>(frame.z0)));
    int64_t s = 32;
    if (d < 180.0) {
        s = 1;
    } else if (d < 288.0) {
        s = 4;
    } else if (gx >= static_cast<double>(frame.windowMinX) && gx < static_cast<double>(frame.windowMaxX) &&
               gz >= static_cast<double>(frame.windowMinZ) && gz < static_cast<double>(frame.windowMaxZ)) {
        s = 16;
    }
    const double step = static_cast<double>(s);
    // floor keeps cells aligned for negative coordinates: gx = -5 with step 4 gives i = -8 and u =
    // 0.75.
    const auto i = static_cast<int64_t>(step * std::floor(gx / step));
    const auto j = static_cast<int64_t>(step * std::floor(gz / step));
    const auto u = static_cast<float>((gx - static_cast<double>(i)) / step);
    const auto w = static_cast<float>((gz - static_cast<double>(j)) / step);
    return splitCellHeight(lodVertexHeight(frame, i, j), lodVertexHeight(frame, i + s, j),
                           lodVertexHeight(frame, i, j + s), lodVertexHeight(frame, i + s, j + s), u, w);
}

}  // namespace korvale
