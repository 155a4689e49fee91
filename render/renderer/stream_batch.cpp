// The terrain geometry of a stream build. Tiles are indexed 81 x 81 grids at full
// resolution, positions relative to their own corner with absolute heights. Rings
// are flat triangle lists around the tiles, relative to the region centre; near
// each ring's outer edge their heights blend towards the next coarser ring's
// triangulated surface, so neighbouring rings meet without cracks. Every mesh is
// split along the diagonal from its (c, r + 1) corner to its (c + 1, r) corner,
// which is what the ground queries and gridTriangleHeight assume.
//
// A generation-4 vertex depends only on its grid point, so a coarse build shares
// its rings and tiles among the calling thread and two helpers. The thread that
// makes a ring fills the ring's vertex grid and sorts its triangles by place, as
// references into the grid; the four sorted lists are then merged in the order
// grouping the whole list would give, and three threads gather the chunks from the
// grids. terrainHeight answers the same bits on any thread, so the batch is the
// one a single thread builds, without a whole-list copy.

#include "render/renderer/stream_batch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "gfx/log.h"
#include "gfx/mesh.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/triangle_grouping.h"
#include "render/renderer/fine_scenery.h"
#include "render/renderer/render_origin.h"
#include "world/terrain.h"

namespace korvale {

namespace {

struct PaletteColor {
    double r, g, b;
};

// metres; ring triangles are grouped on this grid before chunking, so each chunk
// covers one patch of ground and the passes can leave patches out of sight.
constexpr float ringGroupingCell = 4.8f;

constexpr PaletteColor tintPalette[4] = {
    {1.0, 1.0, 1.0}, {1.0, 0.86, 0.70}, {1.0, 0.59, 0.43}, {0.79, 0.73, 0.65}};

uint32_t packTint(const TerrainTint& tint)
{
    return packColor(static_cast<uint8_t>(tint.r * 255.0), static_cast<uint8_t>(tint.g * 255.0),
                     static_cast<uint8_t>(tint.b * 255.0), 255);
}

// Heights of terrainHeight already sampled during one build, by the exact point:
// the blending of many ring vertices reads the same coarse-grid corners.
struct HeightMemo {
    struct Point {
        uint64_t x = 0, z = 0;  // bit patterns of the coordinates
        bool operator==(const Point&) const = default;
    };
    struct PointHash {
        std::size_t operator()(const Point& p) const { return std::hash<uint64_t>{}(p.x * 0x9E3779B97F4A7C15ull ^ p.z); }
    };
    uint32_t seed = 0;
    int generation = 0;
    std::unordered_map<Point, float, PointHash> heights;

    float at(double x, double z)
    {
        const Point key{std::bit_cast<uint64_t>(x), std::bit_cast<uint64_t>(z)};
        auto found = heights.find(key);
        if (found == heights.end()) {
            found = heights.emplace(key, terrainHeight(seed, generation, x, z)).first;
        }
        return found->second;
    }
};

float gridHeight(uint32_t seed, int generation, double x, double z, double spacing, HeightMemo* memo)
{
    const double fi = std::floor(x / spacing);
    const double fj = std::floor(z / spacing);
    const double x0 = fi * spacing;
    const double z0 = fj * spacing;
    const double x1 = (fi + 1.0) * spacing;
    const double z1 = (fj + 1.0) * spacing;
    auto sample = [&](double sx, double sz) {
        return memo != nullptr ? memo->at(sx, sz) : terrainHeight(seed, generation, sx, sz);
    };
    const float h00 = sample(x0, z0);
    const float h10 = sample(x1, z0);
    const float h01 = sample(x0, z1);
    const float h11 = sample(x1, z1);
    const double u = x / spacing - fi;
    const double w = z / spacing - fj;
    if (u + w <= 1.0) {
        return static_cast<float>(h00 + (h10 - h00) * u + (h01 - h00) * w);
    }
    return static_cast<float>(h11 + (h10 - h11) * (1.0 - w) + (h01 - h11) * (1.0 - u));
}

int64_t floorDiv32(int64_t v)
{
    return static_cast<int64_t>(std::floor(static_cast<double>(v) / 32.0)) * 32;
}

int64_t ceilDiv32(int64_t v)
{
    return static_cast<int64_t>(std::ceil(static_cast<double>(v) / 32.0)) * 32;
}

// The surface weight m and target spacing S of a ring vertex; m <= 0 = no blending.
struct Blend {
    float m = 0.0f;
    double spacing = 0.0;
};

Blend blendFor(const RingFrame& frame, int64_t i, int64_t j, int64_t d, bool legacy)
{
    if (d <= 180) {
        return {std::min(static_cast<float>(d - 160) / 20.0f, 1.0f), 19.2};
    }
    if (legacy) {
        return {};
    }
    if (d <= 288) {
        return {std::min(static_cast<float>(d - 256) / 32.0f, 1.0f), 76.8};
    }
    if (i < frame.windowMinX || i > frame.windowMaxX || j < frame.windowMinZ || j > frame.windowMaxZ) {
        return {};
    }
    const int64_t e = std::min(std::min(i - frame.windowMinX, frame.windowMaxX - i),
                               std::min(j - frame.windowMinZ, frame.windowMaxZ - j));
    return {1.0f - std::min(static_cast<float>(e) / 64.0f, 1.0f), 153.6};
}

float blendedHeight(const RingFrame& frame, int64_t i, int64_t j, bool legacy, bool blend, HeightMemo* memo)
{
    const double x = terrainGridSpacing * static_cast<double>(i);
    const double z = terrainGridSpacing * static_cast<double>(j);
    float h = terrainHeight(frame.seed, frame.generation, x, z);
    if (!blend) {
        return h;
    }
    const int64_t d = std::max(std::llabs(i - frame.x0), std::llabs(j - frame.z0));
    const Blend b = blendFor(frame, i, j, d, legacy);
    if (b.m > 0.0f) {
        const float target = gridHeight(frame.seed, frame.generation, x, z, b.spacing, memo);
        h = h + (3.0f - 2.0f * b.m) * b.m * b.m * (target - h);
    }
    return h;
}

Vector3 heightNormal(uint32_t seed, int generation, double x, double z, double spacing)
{
    const float hx = terrainHeight(seed, generation, x - spacing, z) - terrainHeight(seed, generation, x + spacing, z);
    const float hz = terrainHeight(seed, generation, x, z - spacing) - terrainHeight(seed, generation, x, z + spacing);
    const float up = static_cast<float>(2.0 * spacing);
    const float length = std::sqrt(hx * hx + up * up + hz * hz);
    return {hx / length, up / length, hz / length};
}

// One vertex of the rings, relative to the thread's render origin.
MeshVertex ringVertex(const RingFrame& frame, int64_t i, int64_t j, bool legacy, bool blend, HeightMemo& memo)
{
    const double x = terrainGridSpacing * static_cast<double>(i);
    const double z = terrainGridSpacing * static_cast<double>(j);
    const float h = blendedHeight(frame, i, j, legacy, blend, &memo);
    const int64_t d = std::max(std::llabs(i - frame.x0), std::llabs(j - frame.z0));
    double spacing = 0.6;
    if (!legacy && d > 288) {
        spacing = d < 1025 ? 9.6 : 38.4;
    }
    MeshVertex v;
    v.position = {static_cast<float>(x - renderOrigin.x), static_cast<float>(static_cast<double>(h) - renderOrigin.y),
                  static_cast<float>(z - renderOrigin.z)};
    v.normal = heightNormal(frame.seed, frame.generation, x, z, spacing);
    v.uv = {static_cast<float>(x), static_cast<float>(z)};
    v.materialKind = materialValue(MaterialKind::Terrain);
    v.color = packTint(terrainTint(frame.seed, x, z));
    v.extra = 0.0f;
    return v;
}

// Ring vertices computed once per build, shared by the quads around them. The
// legacy rings share one map keyed by the offset from the centre: the coarse ring
// reuses the blended vertices the full-resolution ring made on their common edge.
struct LegacyVertexCache {
    const RingFrame& frame;
    HeightMemo& memo;
    std::unordered_map<uint64_t, MeshVertex> vertices;

    MeshVertex at(int64_t i, int64_t j, bool blend)
    {
        const auto key = static_cast<uint64_t>((i - frame.x0 + 288) * 1024 + (j - frame.z0 + 288));
        auto found = vertices.find(key);
        if (found == vertices.end()) {
            found = vertices.emplace(key, ringVertex(frame, i, j, true, blend, memo)).first;
        }
        return found->second;
    }
};

struct QuadRange {
    int64_t minX, maxX, minZ, maxZ;  // lower corners, upper bounds exclusive
};

// A generation-4 vertex depends only on its grid point, so each ring keeps its
// vertices in a dense grid of its own step (the ring's last corners included);
// the few corners two rings share are the same values computed twice.
struct RingVertexGrid {
    const RingFrame& frame;
    HeightMemo& memo;
    int64_t minI = 0, minJ = 0, step = 1, columns = 0, rows = 0;
    std::vector<MeshVertex> vertices;  // empty until allocate()
    std::vector<uint8_t> made;

    RingVertexGrid(const RingFrame& f, HeightMemo& m, const QuadRange& range, int64_t s)
        : frame(f), memo(m), minI(range.minX), minJ(range.minZ), step(s)
    {
        columns = (range.maxX - range.minX + s - 1) / s + 1;
        rows = (range.maxZ - range.minZ + s - 1) / s + 1;
    }

    // Done by the thread that fills the grid, so that its first touch of the
    // memory is not on the thread all others wait for.
    void allocate()
    {
        vertices.resize(static_cast<std::size_t>(columns * rows));
        made.assign(vertices.size(), 0);
    }

    std::size_t index(int64_t i, int64_t j) const
    {
        return static_cast<std::size_t>((j - minJ) / step * columns + (i - minI) / step);
    }

    MeshVertex at(int64_t i, int64_t j, bool blend)
    {
        const std::size_t k = index(i, j);
        if (!made[k]) {
            vertices[k] = ringVertex(frame, i, j, false, blend, memo);
            made[k] = 1;
        }
        return vertices[k];
    }
};

// Calls visit(a, b) with the lower corner of each of the ring's quads, row by row,
// leaving out those whose lower corner is in the hole: the one order every ring's
// triangles are listed in.
template <typename Visit>
void forEachRingQuad(const QuadRange& range, const QuadRange& hole, int64_t step, Visit visit)
{
    for (int64_t b = range.minZ; b < range.maxZ; b += step) {
        for (int64_t a = range.minX; a < range.maxX; a += step) {
            if (a >= hole.minX && a < hole.maxX && b >= hole.minZ && b < hole.maxZ) {
                continue;
            }
            visit(a, b);
        }
    }
}

template <typename Cache>
void emitRingQuads(MeshBuilder& builder, Cache& cache, const QuadRange& range, const QuadRange& hole, int64_t step,
                   bool blend)
{
    forEachRingQuad(range, hole, step, [&](int64_t a, int64_t b) {
        const MeshVertex v00 = cache.at(a, b, blend);
        const MeshVertex v01 = cache.at(a, b + step, blend);
        const MeshVertex v10 = cache.at(a + step, b, blend);
        const MeshVertex v11 = cache.at(a + step, b + step, blend);
        builder.appendTriangle(v00, v01, v10);
        builder.appendTriangle(v10, v01, v11);
    });
}

// How many quads a ring emits: its quads less those whose lower corner is in the hole.
std::size_t ringQuadCount(const QuadRange& range, const QuadRange& hole, int64_t step)
{
    const auto count = [step](int64_t from, int64_t to, int64_t holeFrom, int64_t holeTo) {
        std::size_t all = 0;
        std::size_t inHole = 0;
        for (int64_t a = from; a < to; a += step) {
            ++all;
            inHole += a >= holeFrom && a < holeTo ? 1 : 0;
        }
        return std::pair{all, inHole};
    };
    const auto [columns, holeColumns] = count(range.minX, range.maxX, hole.minX, hole.maxX);
    const auto [rows, holeRows] = count(range.minZ, range.maxZ, hole.minZ, hole.maxZ);
    return columns * rows - holeColumns * holeRows;
}

// One generation-4 ring: its quads, its hole, its step and the grid of its
// vertices; once placed, its triangles in grouped order as keys and corners.
struct GridRing {
    QuadRange range, hole;
    int64_t step;
    RingVertexGrid grid;
    std::vector<uint64_t> keys;      // ascending place keys, one per triangle
    std::vector<uint32_t> triangles; // 2 x (grid index of the quad's lower corner) + half

    GridRing(const RingFrame& frame, HeightMemo& memo, const QuadRange& r, const QuadRange& h, int64_t s)
        : range(r), hole(h), step(s), grid(frame, memo, r, s)
    {
    }

    // Makes every vertex the ring's quads read and sorts its triangles by place,
    // walking the quads in the order a plain emission would list them.
    void place(float cell)
    {
        grid.allocate();
        const std::size_t count = 2 * ringQuadCount(range, hole, step);
        std::vector<uint64_t> listed;
        std::vector<uint32_t> corners;
        listed.reserve(count);
        corners.reserve(count);
        forEachRingQuad(range, hole, step, [&](int64_t a, int64_t b) {
            const MeshVertex v00 = grid.at(a, b, true);
            const MeshVertex v01 = grid.at(a, b + step, true);
            const MeshVertex v10 = grid.at(a + step, b, true);
            const MeshVertex v11 = grid.at(a + step, b + step, true);
            const auto corner = static_cast<uint32_t>(grid.index(a, b));
            listed.push_back(trianglePlaceKey(v00, v01, v10, cell));
            corners.push_back(2 * corner);
            listed.push_back(trianglePlaceKey(v10, v01, v11, cell));
            corners.push_back(2 * corner + 1);
        });
        const std::vector<uint32_t> order = stablePlaceOrder(listed);
        keys.resize(order.size());
        triangles.resize(order.size());
        for (std::size_t t = 0; t < order.size(); ++t) {
            keys[t] = listed[order[t]];
            triangles[t] = corners[order[t]];
        }
    }

    // Appends placed triangle t, its corners in the emission's order.
    void appendTriangle(std::size_t t, std::vector<MeshVertex>& out) const
    {
        const std::size_t k = triangles[t] >> 1;
        const auto columns = static_cast<std::size_t>(grid.columns);
        if ((triangles[t] & 1u) == 0) {
            out.push_back(grid.vertices[k]);
            out.push_back(grid.vertices[k + columns]);
            out.push_back(grid.vertices[k + 1]);
        } else {
            out.push_back(grid.vertices[k + 1]);
            out.push_back(grid.vertices[k + columns]);
            out.push_back(grid.vertices[k + columns + 1]);
        }
    }
};

// Work run on a thread of its own, or inline when no thread can be had; a failure
// inside is carried back to finish(). Joins on destruction.
struct HelperTask {
    std::exception_ptr failure;
    std::jthread thread;

    template <typename Work>
    void start(Work work)
    {
        const auto guarded = [this, work] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        };
        try {
            thread = std::jthread(guarded);
        } catch (const std::system_error&) {
            guarded();
        }
    }

    void finish()
    {
        if (thread.joinable()) {
            thread.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
};

QuadRange around(const RingFrame& f, int64_t half)
{
    return {f.x0 - half, f.x0 + half, f.z0 - half, f.z0 + half};
}

Vec3 ringOrigin(const StreamBatch& batch)
{
    return Vec3{tileSize * batch.coarseX, 0.0, tileSize * batch.coarseZ};
}

void buildLegacyRings(StreamBatch& batch, const RingFrame& frame)
{
    const Vec3 origin = ringOrigin(batch);
    RenderOriginScope scope(origin);
    MeshBuilder builder;
    HeightMemo memo{frame.seed, frame.generation, {}};
    LegacyVertexCache cache{frame, memo, {}};
    cache.vertices.reserve(45000);
    builder.reserveRoom(6 * 53000);
    const QuadRange full{frame.x0 - 180, frame.x0 + 180, frame.z0 - 180, frame.z0 + 180};
    const QuadRange tiles{frame.x0 - 160, frame.x0 + 160, frame.z0 - 160, frame.z0 + 160};
    emitRingQuads(builder, cache, full, tiles, 1, true);
    // The coarse ring's quads end at 284 + 4: its last corners sit on the 288 edge.
    const QuadRange coarse{frame.x0 - 288, frame.x0 + 285, frame.z0 - 288, frame.z0 + 285};
    const QuadRange fullHole{frame.x0 - 180, frame.x0 + 177, frame.z0 - 180, frame.z0 + 177};
    emitRingQuads(builder, cache, coarse, fullHole, 4, false);
    addGroupedMeshChunks(batch.chunks, builder, ringGroupingCell, static_cast<int32_t>(StreamLayer::Rings), origin);
}

// One 81 x 81 tile into chunk; false when its arrays could not be had (chunk unchanged).
bool makeTile(uint32_t seed, int generation, int32_t tx, int32_t tz, StreamChunk& chunk)
{
    constexpr int vertexCount = tileVertexRow * tileVertexRow;
    constexpr int indexCount = tileCells * tileCells * 6;
    Mesh mesh{};
    mesh.vertices = static_cast<float*>(MemAlloc(vertexCount * 3 * sizeof(float)));
    mesh.normals = static_cast<float*>(MemAlloc(vertexCount * 3 * sizeof(float)));
    mesh.texcoords = static_cast<float*>(MemAlloc(vertexCount * 2 * sizeof(float)));
    mesh.texcoords2 = static_cast<float*>(MemAlloc(vertexCount * 2 * sizeof(float)));
    mesh.colors = static_cast<unsigned char*>(MemAlloc(vertexCount * 4));
    mesh.indices = static_cast<unsigned short*>(MemAlloc(indexCount * sizeof(unsigned short)));
    if (!mesh.vertices || !mesh.normals || !mesh.texcoords || !mesh.texcoords2 || !mesh.colors || !mesh.indices) {
        releaseMeshArrays(mesh);
        return false;
    }
    for (int r = 0; r < tileVertexRow; ++r) {
        for (int c = 0; c < tileVertexRow; ++c) {
            const int k = tileVertexRow * r + c;
            const double x = terrainGridSpacing * static_cast<double>(int64_t{tileCells} * tx + c);
            const double z = terrainGridSpacing * static_cast<double>(int64_t{tileCells} * tz + r);
            const float h = terrainHeight(seed, generation, x, z);
            mesh.vertices[3 * k + 0] = static_cast<float>(terrainGridSpacing * c);
            mesh.vertices[3 * k + 1] = h;
            mesh.vertices[3 * k + 2] = static_cast<float>(terrainGridSpacing * r);
            const Vector3 n = heightNormal(seed, generation, x, z, 0.6);
            mesh.normals[3 * k + 0] = n.x;
            mesh.normals[3 * k + 1] = n.y;
            mesh.normals[3 * k + 2] = n.z;
            mesh.texcoords[2 * k + 0] = static_cast<float>(x);
            mesh.texcoords[2 * k + 1] = static_cast<float>(z);
            const TerrainTint tint = terrainTint(seed, x, z);
            mesh.colors[4 * k + 0] = static_cast<unsigned char>(tint.r * 255.0);
            mesh.colors[4 * k + 1] = static_cast<unsigned char>(tint.g * 255.0);
            mesh.colors[4 * k + 2] = static_cast<unsigned char>(tint.b * 255.0);
            mesh.colors[4 * k + 3] = 255;
        }
    }
    int n = 0;
    for (int r = 0; r < tileCells; ++r) {
        for (int c = 0; c < tileCells; ++c) {
            const auto p = static_cast<unsigned short>(tileVertexRow * r + c);
            for (const int offset : {0, tileVertexRow, 1, 1, tileVertexRow, tileVertexRow + 1}) {
                mesh.indices[n++] = static_cast<unsigned short>(p + offset);
            }
        }
    }
    mesh.vertexCount = vertexCount;
    mesh.triangleCount = tileCells * tileCells * 2;
    chunk.layer = static_cast<int32_t>(StreamLayer::Tiles);
    chunk.tileX = tx;
    chunk.tileZ = tz;
    chunk.mesh = mesh;
    chunk.origin = Vec3{tileSize * tx, 0.0, tileSize * tz};
    return true;
}

// The tiles of the 4 x 4 window not in presentTiles, in build order.
std::vector<TileIndex> missingTiles(const StreamBatch& batch, const std::vector<TileIndex>& presentTiles)
{
    std::vector<TileIndex> missing;
    for (int32_t tz = batch.coarseZ - 2; tz <= batch.coarseZ + 1; ++tz) {
        for (int32_t tx = batch.coarseX - 2; tx <= batch.coarseX + 1; ++tx) {
            if (std::find(presentTiles.begin(), presentTiles.end(), TileIndex{tx, tz}) == presentTiles.end()) {
                missing.emplace_back(tx, tz);
            }
        }
    }
    return missing;
}

void buildTiles(StreamBatch& batch, const std::vector<TileIndex>& presentTiles)
{
    for (const auto& [tx, tz] : missingTiles(batch, presentTiles)) {
        StreamChunk chunk;
        if (makeTile(batch.world.seed, batch.world.generation, tx, tz, chunk)) {
            batch.chunks.push_back(chunk);
        }
    }
}

// The rings' chunks in the merged place order of their triangles: each chunk is
// gathered and converted on its own, so three threads share the work, each into
// chunk slots made beforehand. A failure leaves the slots zeroed or whole, which
// the batch releases.
void cutRingChunks(StreamBatch& batch, GridRing (&rings)[4], const Vec3& origin)
{
    static_assert(maxStreamChunkVertices % 3 == 0);
    constexpr std::size_t chunkTriangles = maxStreamChunkVertices / 3;
    std::vector<std::vector<uint64_t>> keys;
    for (GridRing& ring : rings) {
        keys.push_back(std::move(ring.keys));
    }
    const std::vector<PlaceRun> runs = mergedPlaceOrder(keys);
    const std::size_t triangles = runs.empty() ? 0 : std::size_t{runs.back().merged} + runs.back().count;
    const std::size_t first = batch.chunks.size();
    const std::size_t count = (triangles + chunkTriangles - 1) / chunkTriangles;
    StreamChunk blank;
    blank.layer = static_cast<int32_t>(StreamLayer::Rings);
    blank.origin = origin;
    batch.chunks.resize(first + count, blank);
    constexpr std::size_t lanes = 3;
    const auto cut = [&batch, &rings, &runs, first, count, triangles](std::size_t lane) {
        return [&batch, &rings, &runs, first, count, triangles, lane] {
            MeshBuilder gathered;
            gathered.vertices.reserve(maxStreamChunkVertices);
            for (std::size_t c = lane; c < count; c += lanes) {
                const std::size_t from = c * chunkTriangles;
                const std::size_t to = std::min(triangles, from + chunkTriangles);
                // The last run starting at or before the chunk's first triangle.
                auto run = std::upper_bound(runs.begin(), runs.end(), from,
                                            [](std::size_t t, const PlaceRun& r) { return t < r.merged; }) - 1;
                gathered.vertices.clear();
                for (std::size_t t = from; t < to; ++t) {
                    while (t >= std::size_t{run->merged} + run->count) {
                        ++run;
                    }
                    rings[run->list].appendTriangle(run->first + (t - run->merged), gathered.vertices);
                }
                batch.chunks[first + c].mesh = gathered.toMesh(0, gathered.vertices.size());
            }
        };
    };
    HelperTask second;
    HelperTask third;
    second.start(cut(1));
    third.start(cut(2));
    cut(0)();
    second.finish();
    third.finish();
}

// The tiles, then the rings. For generation 4 three threads (this one and two
// helpers) take the four rings and the missing tiles from one list, longest work
// first, so they end about together however many tiles are missing. Each item
// writes only its own ring or its own tile slot and each ring keeps its own memo,
// so the result does not depend on which thread took what. Every thread sets its
// own render origin, which the ring vertex positions are relative to.
void buildCoarse(StreamBatch& batch, const std::vector<TileIndex>& presentTiles)
{
    const RingFrame frame = ringFrame(batch.world.seed, batch.world.generation, batch.coarseX, batch.coarseZ);
    if (frame.generation <= 3) {
        buildTiles(batch, presentTiles);
        buildLegacyRings(batch, frame);
        return;
    }
    const Vec3 origin = ringOrigin(batch);
    const QuadRange window{frame.windowMinX, frame.windowMaxX, frame.windowMinZ, frame.windowMaxZ};
    const QuadRange outer{frame.outerMinX, frame.outerMaxX, frame.outerMinZ, frame.outerMaxZ};
    // A memo is a plain map: one per ring, as a ring may be made on any thread.
    HeightMemo memos[4] = {{frame.seed, frame.generation, {}},
                           {frame.seed, frame.generation, {}},
                           {frame.seed, frame.generation, {}},
                           {frame.seed, frame.generation, {}}};
    GridRing rings[4] = {
        GridRing(frame, memos[0], around(frame, 180), around(frame, 160), 1),
        GridRing(frame, memos[1], around(frame, 288), around(frame, 180), 4),
        GridRing(frame, memos[2], window, around(frame, 288), 16),
        GridRing(frame, memos[3], outer, window, 32),
    };
    const std::vector<TileIndex> tiles = missingTiles(batch, presentTiles);
    const std::size_t firstTile = batch.chunks.size();
    batch.chunks.resize(firstTile + tiles.size());
    // Rings by their measured work, largest first; then the tiles, each smaller.
    static constexpr int ringOrder[4] = {0, 3, 2, 1};
    const std::size_t items = 4 + tiles.size();
    std::atomic<std::size_t> next{0};
    const auto work = [&rings, &tiles, &batch, &next, origin, firstTile, items] {
        RenderOriginScope scope(origin);
        for (std::size_t item = next++; item < items; item = next++) {
            if (item < 4) {
                rings[ringOrder[item]].place(ringGroupingCell);
            } else {
                const auto& [tx, tz] = tiles[item - 4];
                makeTile(batch.world.seed, batch.world.generation, tx, tz, batch.chunks[firstTile + item - 4]);
            }
        }
    };
    {
        HelperTask second;
        HelperTask third;
        second.start(work);
        third.start(work);
        work();
        second.finish();
        third.finish();
    }
    // A tile whose arrays could not be had is left out, as the plain build leaves it.
    const auto unmade = std::remove_if(batch.chunks.begin() + static_cast<std::ptrdiff_t>(firstTile),
                                       batch.chunks.end(), [](const StreamChunk& c) { return c.mesh.vertices == nullptr; });
    batch.chunks.erase(unmade, batch.chunks.end());

    cutRingChunks(batch, rings, origin);
}

}  // namespace

StreamBatch::~StreamBatch()
{
    for (StreamChunk& chunk : chunks) {
        if (chunk.mesh.vertexCount <= 0 && chunk.mesh.vertices == nullptr) {
            continue;
        }
        if (chunk.uploaded) {
            UnloadMesh(chunk.mesh);
            chunk.mesh = Mesh{};
        } else {
            releaseMeshArrays(chunk.mesh);
        }
    }
}

void StreamBatch::addMeshChunks(const MeshBuilder& builder, StreamLayer layer, const Vec3& origin)
{
    korvale::addMeshChunks(chunks, builder, static_cast<int32_t>(layer), origin);
}

TerrainTint terrainTint(uint32_t seed, double x, double z)
{
    const int64_t cellX = static_cast<int64_t>(std::floor(x / 18000.0));
    const int64_t cellZ = static_cast<int64_t>(std::floor(z / 18000.0));
    struct Site {
        double dx, dz, squared;
        int index;
    };
    Site sites[9];
    int count = 0;
    double least = std::numeric_limits<double>::infinity();
    double second = least;
    for (int64_t qz = cellZ - 1; qz <= cellZ + 1; ++qz) {
        for (int64_t qx = cellX - 1; qx <= cellX + 1; ++qx) {
            uint32_t t = seed ^ (static_cast<uint32_t>(qz) * 19349663u) ^ (static_cast<uint32_t>(qx) * 73856093u);
            t ^= t >> 16;
            t *= 0x7feb352du;
            t ^= t >> 15;
            t *= 0x846ca68bu;
            const uint32_t u = t ^ (t >> 16);
            const float fx = (static_cast<float>(u & 1023u) / 1705.0f + static_cast<float>(qx) + 0.2f) * 18000.0f;
            const float fz =
                (static_cast<float>((u >> 10) & 1023u) / 1705.0f + static_cast<float>(qz) + 0.2f) * 18000.0f;
            Site& site = sites[count++];
            site.dx = x - static_cast<double>(fx);
            site.dz = z - static_cast<double>(fz);
            site.squared = site.dx * site.dx + site.dz * site.dz;
            site.index = static_cast<int>((t >> 20) & 3u);
            if (site.squared < least) {
                second = least;
                least = site.squared;
            } else if (site.squared < second) {
                second = site.squared;
            }
        }
    }
    // Only the two nearest feature points count. A point whose squared distance is
    // clearly beyond the second least is farther than both whatever hypot rounds,
    // so it is skipped, and the rest are ranked on their hypot as before.
    const double bound = second * (1.0 + 1e-6);
    double r1 = 1e30;
    double r2 = 1e30;
    int i1 = 0;
    int i2 = 0;
    for (const Site& site : sites) {
        if (site.squared > bound) {
            continue;
        }
        const double r = std::hypot(site.dx, site.dz);
        if (r < r1) {
            r2 = r1;
            i2 = i1;
            r1 = r;
            i1 = site.index;
        } else if (r < r2) {
            r2 = r;
            i2 = site.index;
        }
    }
    const double v = std::clamp((r2 - r1) / 3400.0, 0.0, 1.0);
    const double w = 0.5 + 0.5 * (3.0 - 2.0 * v) * v * v;
    const PaletteColor& a = tintPalette[i1];
    const PaletteColor& b = tintPalette[i2];
    return {b.r + w * (a.r - b.r), b.g + w * (a.g - b.g), b.b + w * (a.b - b.b)};
}

float gridTriangleHeight(const World& world, double x, double z, double spacing)
{
    return gridHeight(world.seed, world.generation, x, z, spacing, nullptr);
}

RingFrame ringFrame(uint32_t seed, int32_t generation, int32_t cx, int32_t cz)
{
    RingFrame f;
    f.seed = seed;
    f.generation = generation;
    f.x0 = int64_t{tileCells} * cx;
    f.z0 = int64_t{tileCells} * cz;
    f.windowMinX = floorDiv32(f.x0 - 1024);
    f.windowMaxX = ceilDiv32(f.x0 + 1024);
    f.windowMinZ = floorDiv32(f.z0 - 1024);
    f.windowMaxZ = ceilDiv32(f.z0 + 1024);
    f.outerMinX = floorDiv32(f.x0 - 2560);
    f.outerMaxX = ceilDiv32(f.x0 + 2560);
    f.outerMinZ = floorDiv32(f.z0 - 2560);
    f.outerMaxZ = ceilDiv32(f.z0 + 2560);
    return f;
}

float lodVertexHeight(const RingFrame& frame, int64_t i, int64_t j)
{
    return blendedHeight(frame, i, j, false, true, nullptr);
}

std::unique_ptr<StreamBatch> buildStreamBatch(World world, int32_t cx, int32_t cz, int32_t fx, int32_t fz,
                                              bool coarseChanged, bool fineChanged,
                                              const std::vector<TileIndex>& presentTiles)
{
    const auto start = std::chrono::steady_clock::now();
    auto batch = std::make_unique<StreamBatch>();
    batch->world = std::move(world);
    batch->coarseX = cx;
    batch->coarseZ = cz;
    batch->fineX = fx;
    batch->fineZ = fz;
    batch->coarseChanged = coarseChanged;
    batch->fineChanged = fineChanged;
    if (coarseChanged) {
        buildCoarse(*batch, presentTiles);
    }
    if (fineChanged) {
        buildFineWindow(*batch);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    batch->buildMs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1000000.0;
    return batch;
}

}  // namespace korvale
