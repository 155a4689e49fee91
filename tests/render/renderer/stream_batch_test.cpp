// The terrain geometry of a stream build, without a window: which tiles are built,
// where their vertices sit, how the rings blend into the next coarser grid and how
// far they reach, and the ground colour between two palette cells.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "render/renderer/stream_batch.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "world/terrain.h"

namespace korvale {
namespace {

using rendertest::streamWorld;

// Picks the chunks of one layer in batch order. The pointers lead into the batch's own list, so
// the batch must outlive them and its list must not grow while they are in use.
std::vector<const StreamChunk*> chunksOf(const StreamBatch& batch, StreamLayer layer)
{
    std::vector<const StreamChunk*> found;
    for (const StreamChunk& chunk : batch.chunks) {
        if (chunk.layer == static_cast<int32_t>(layer)) {
            found.push_back(&chunk);
        }
    }
    return found;
}

// The mesh keeps its positions as one flat run of floats, so vertex k = 2 is read from entries 6,
// 7 and 8. The result is relative to the chunk's origin.
Vector3 vertexOf(const Mesh& mesh, int k)
{
    return {mesh.vertices[3 * k], mesh.vertices[3 * k + 1], mesh.vertices[3 * k + 2]};
}

TEST(BuildStreamBatch, BuildsTheMissingTilesOfTheWindowAndTheRings)
{
    const World world = streamWorld(2);
    struct Case {
        const char* name;
        int present;  // leading tiles of the window already present, in build order
        std::size_t tiles;
    };
    const Case cases[] = {{"none present", 0, 16}, {"twelve present", 12, 4}, {"all present", 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TileIndex> present;
        // Fills the list row by row, x running fastest. Twelve present tiles are therefore the
        // full rows z = 0 to 2, and the four still to build are the row z = 3. The window of
        // region (7, 2) reaches two tiles back and one tile on along both axes.
        for (int32_t tz = 0; tz <= 3; ++tz) {
            for (int32_t tx = 5; tx <= 8; ++tx) {
                if (static_cast<int>(present.size()) < c.present) {
                    present.emplace_back(tx, tz);
                }
            }
        }
        const auto batch = buildStreamBatch(world, 7, 2, 21, 5, true, false, present);
        EXPECT_EQ(batch->coarseX, 7);
        EXPECT_EQ(batch->coarseZ, 2);
        EXPECT_TRUE(batch->coarseChanged);
        EXPECT_FALSE(batch->fineChanged);
        EXPECT_GT(batch->buildMs, 0.0);
        const auto tiles = chunksOf(*batch, StreamLayer::Tiles);
        ASSERT_EQ(tiles.size(), c.tiles);
        for (const StreamChunk* tile : tiles) {
            EXPECT_GE(tile->tileX, 5);
            EXPECT_LE(tile->tileX, 8);
            EXPECT_GE(tile->tileZ, 0);
            EXPECT_LE(tile->tileZ, 3);
            EXPECT_EQ(std::count(present.begin(), present.end(), TileIndex{tile->tileX, tile->tileZ}), 0);
            // A tile has 80 by 80 cells, hence 81 * 81 = 6561 vertices, and two triangles per cell
            // make 2 * 6400 = 12800.
            EXPECT_EQ(tile->mesh.vertexCount, 6561);
            EXPECT_EQ(tile->mesh.triangleCount, 12800);
            EXPECT_FALSE(tile->uploaded);
            // A tile is 80 steps of 4.8 wide, which is 384.
            EXPECT_EQ(tile->origin, (Vec3{384.0 * tile->tileX, 0.0, 384.0 * tile->tileZ}));
        }
        const auto rings = chunksOf(*batch, StreamLayer::Rings);
        ASSERT_FALSE(rings.empty());
        for (const StreamChunk* ring : rings) {
            EXPECT_LE(ring->mesh.vertexCount, static_cast<int>(maxStreamChunkVertices));
            // Ring vertices come in whole triangles. Their origin is the corner of the centre
            // region, shared by all ring chunks, and not that of a tile.
            EXPECT_EQ(ring->mesh.vertexCount % 3, 0);
            EXPECT_EQ(ring->origin, (Vec3{384.0 * 7, 0.0, 384.0 * 2}));
        }
        EXPECT_TRUE(chunksOf(*batch, StreamLayer::Scenery).empty());
        EXPECT_TRUE(batch->maskBytes.empty());
    }
    // With both build flags off, an empty list of present tiles must not cause a build.
    const auto nothing = buildStreamBatch(world, 7, 2, 21, 5, false, false, {});
    EXPECT_TRUE(nothing->chunks.empty());
}

TEST(BuildStreamBatch, TileVerticesSitOnTheHeightFunctionAndNeighboursMeet)
{
    const World world = streamWorld(4);
    const auto batch = buildStreamBatch(world, 7, 2, 21, 5, true, false, {});
    const auto tiles = chunksOf(*batch, StreamLayer::Tiles);
    ASSERT_EQ(tiles.size(), 16u);
    for (const StreamChunk* tile : tiles) {
        const Mesh& mesh = tile->mesh;
        // 13 and 81 share no factor, so the samples pass through all 81 columns of the tile, its
        // edges included, without testing each vertex.
        for (int k = 0; k < 6561; k += 13) {
            // Vertices run along x first, k = 81 * r + c. Sample 169 is column 7 of row 2, and its
            // world x is 4.8 * (80 * tileX + 7). Building the world point from whole grid numbers
            // matters because the height below is compared exactly.
            const int c = k % 81;
            const int r = k / 81;
            const double x = 4.8 * (80 * tile->tileX + c);
            const double z = 4.8 * (80 * tile->tileZ + r);
            const Vector3 v = vertexOf(mesh, k);
            // x and z are stored relative to the tile's origin, while y is the full terrain
            // height, since the origin's y is 0.
            ASSERT_FLOAT_EQ(v.x, static_cast<float>(4.8 * c));
            ASSERT_FLOAT_EQ(v.z, static_cast<float>(4.8 * r));
            ASSERT_EQ(v.y, terrainHeight(world.seed, world.generation, x, z));
            const float n = std::sqrt(mesh.normals[3 * k] * mesh.normals[3 * k] +
                                      mesh.normals[3 * k + 1] * mesh.normals[3 * k + 1] +
                                      mesh.normals[3 * k + 2] * mesh.normals[3 * k + 2]);
            ASSERT_NEAR(n, 1.0f, 1e-5f);
            ASSERT_GT(mesh.normals[3 * k + 1], 0.0f);
        }
        // Cell (c, r) is split from its (c, r + 1) corner to its (c + 1, r) corner.
        for (const int cell : {0, 79, 80 * 37 + 11, 80 * 79 + 79}) {
            const int c = cell % 80;
            const int r = cell / 80;
            const int p = 81 * r + c;
            const unsigned short* i = mesh.indices + 6 * c + 480 * r;
            EXPECT_EQ(i[0], p);
            EXPECT_EQ(i[1], p + 81);
            EXPECT_EQ(i[2], p + 1);
            EXPECT_EQ(i[3], p + 1);
            EXPECT_EQ(i[4], p + 81);
            EXPECT_EQ(i[5], p + 82);
        }
    }
    // The eastern edge of one tile is the western edge of the next, point for point.
    auto find = [&](int32_t tx, int32_t tz) {
        for (const StreamChunk* tile : tiles) {
            if (tile->tileX == tx && tile->tileZ == tz) {
                return tile;
            }
        }
        // The cast gives both returns the same pointer type, which the lambda's deduced return
        // type requires. A null result means that the tile was not built, and the assertion below
        // stops the test before it is used.
        return static_cast<const StreamChunk*>(nullptr);
    };
    const StreamChunk* west = find(6, 1);
    const StreamChunk* east = find(7, 1);
    const StreamChunk* north = find(6, 2);
    ASSERT_TRUE(west && east && north);
    // r counts rows along the shared x edge and then serves as the column along the shared z edge.
    // Local x differs by a whole tile there, 384 against 0, so it is compared after adding the
    // origins. Heights must be equal to the bit, or a crack could show between the tiles.
    for (int r = 0; r <= 80; ++r) {
        const Vector3 a = vertexOf(west->mesh, 81 * r + 80);
        const Vector3 b = vertexOf(east->mesh, 81 * r);
        EXPECT_FLOAT_EQ(static_cast<float>(a.x + west->origin.x), static_cast<float>(b.x + east->origin.x));
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        const Vector3 s = vertexOf(west->mesh, 81 * 80 + r);
        const Vector3 t = vertexOf(north->mesh, r);
        EXPECT_EQ(s.y, t.y);
    }
}

// Grid distance of a ring vertex from the region centre, and its world point.
struct RingPoint {
    int64_t d;
    double x, z;
    float y;
};

std::vector<RingPoint> ringPoints(const StreamBatch& batch)
{
    std::vector<RingPoint> points;
    for (const StreamChunk* ring : chunksOf(batch, StreamLayer::Rings)) {
        for (int k = 0; k < ring->mesh.vertexCount; ++k) {
            const Vector3 v = vertexOf(ring->mesh, k);
            const double x = ring->origin.x + v.x;
            const double z = ring->origin.z + v.z;
            // Rounding to the nearest grid number removes the float error of the stored position,
            // and the world point is rebuilt from that number so that heights can be compared
            // exactly. For region x = 7 the centre is grid number 560; a vertex at x = 3456 is
            // number 720, so its distance along x is 160.
            const auto i = std::llround(x / 4.8);
            const auto j = std::llround(z / 4.8);
            const int64_t d = std::max(std::llabs(i - 80 * batch.coarseX), std::llabs(j - 80 * batch.coarseZ));
            points.push_back({d, 4.8 * static_cast<double>(i), 4.8 * static_cast<double>(j), v.y});
        }
    }
    return points;
}

TEST(BuildStreamBatch, RingsBlendIntoTheNextCoarserGridTowardsTheirEdge)
{
    for (const int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const World world = streamWorld(generation);
        const auto batch = buildStreamBatch(world, 7, 2, 21, 5, true, false, {});
        int at160 = 0;
        int at180 = 0;
        int at288 = 0;
        for (const RingPoint& p : ringPoints(*batch)) {
            const float truth = terrainHeight(world.seed, world.generation, p.x, p.z);
            // 160 steps is the border of the tile window, two tiles from the centre. The rings
            // must still have the true height there to join the tiles without a gap. At 180 they
            // have fully taken on the grid four times coarser, 19.2, and at 288, in generation 4,
            // the one sixteen times coarser, 76.8.
            if (p.d == 160) {
                ++at160;
                ASSERT_EQ(p.y, truth);
            } else if (p.d == 180) {
                ++at180;
                ASSERT_NEAR(p.y, gridTriangleHeight(world, p.x, p.z, 19.2), 1e-4);
            } else if (p.d == 288 && generation == 4) {
                ++at288;
                ASSERT_NEAR(p.y, gridTriangleHeight(world, p.x, p.z, 76.8), 1e-4);
            }
        }
        // The height checks run just for vertices found at these distances, so the counts keep the
        // test from passing on rings that have none.
        EXPECT_GT(at160, 0);
        EXPECT_GT(at180, 0);
        EXPECT_EQ(at288 > 0, generation == 4);
    }
}

TEST(BuildStreamBatch, LegacyTerrainEndsAt288GridPointsAndGenerationFourReachesTheOuterBounds)
{
    for (const int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        const World world = streamWorld(generation);
        const auto batch = buildStreamBatch(world, 7, 2, 21, 5, true, false, {});
        int64_t farthest = 0;
        for (const RingPoint& p : ringPoints(*batch)) {
            farthest = std::max(farthest, p.d);
        }
        // The frame's bounds and centre are in grid steps, like d. The farthest vertex must lie on
        // the most distant of the four sides, which shows that the rings reach the bounds and do
        // not pass them.
        const RingFrame frame = ringFrame(world.seed, generation, 7, 2);
        if (generation == 3) {
            EXPECT_EQ(farthest, 288);
        } else {
            EXPECT_EQ(farthest, std::max({frame.outerMaxX - frame.x0, frame.x0 - frame.outerMinX,
                                          frame.outerMaxZ - frame.z0, frame.z0 - frame.outerMinZ}));
            // 12000 is 2500 grid steps, against the 288 steps, or 1382.4, where generation 3 ends.
            EXPECT_GT(farthest * 4.8, 12000.0);
        }
    }
}

// Feature point and palette index of an 18 km tint cell, as the tint defines them.
struct Feature {
    double x, z;
    int index;
};

Feature featureOf(uint32_t seed, int64_t qx, int64_t qz)
{
    // Negative cells wrap when cast to unsigned, -1 becoming 0xffffffff, and unsigned products
    // wrap as well, so the hash is well defined on both sides of the origin.
    uint32_t t = seed ^ (static_cast<uint32_t>(qz) * 19349663u) ^ (static_cast<uint32_t>(qx) * 73856093u);
    t ^= t >> 16;
    t *= 0x7feb352du;
    t ^= t >> 15;
    t *= 0x846ca68bu;
    const uint32_t u = t ^ (t >> 16);
    // The low ten bits give 0 to 1023 / 1705 = 0.6, and adding 0.2 keeps the point between 0.2 and
    // 0.8 of its cell. In cell 0 that is 3600 to 14400. The sum is done in float on purpose: the
    // bit comparison further down depends on the same rounding.
    const float fx = (static_cast<float>(u & 1023u) / 1705.0f + static_cast<float>(qx) + 0.2f) * 18000.0f;
    const float fz = (static_cast<float>((u >> 10) & 1023u) / 1705.0f + static_cast<float>(qz) + 0.2f) * 18000.0f;
    // Bits 20 and 21 choose the colour, apart from the twenty bits used for the position. The last
    // shift of the hash changes the low 16 bits alone, so t and u agree here.
    return {fx, fz, static_cast<int>((t >> 20) & 3u)};
}

TEST(TerrainTint, MixesTwoCellsEvenlyHalfwayBetweenTheirFeaturePoints)
{
    const double palette[4][3] = {{1.0, 1.0, 1.0}, {1.0, 0.86, 0.70}, {1.0, 0.59, 0.43}, {0.79, 0.73, 0.65}};
    const uint32_t seed = 1977;
    int checked = 0;
    for (int64_t qx = -3; qx <= 3 && checked < 3; ++qx) {
        const Feature a = featureOf(seed, qx, 0);
        const Feature b = featureOf(seed, qx + 1, 0);
        // With the same colour on both sides any weight would give the same mix, and the test
        // would show nothing.
        if (a.index == b.index) {
            continue;
        }
        const double mx = 0.5 * (a.x + b.x);
        const double mz = 0.5 * (a.z + b.z);
        // Only a midpoint whose two nearest feature points are a and b mixes just them.
        const double half = std::hypot(mx - a.x, mz - a.z);
        bool nearest = true;
        for (int64_t qz = -2; qz <= 2; ++qz) {
            for (int64_t px = qx - 2; px <= qx + 3; ++px) {
                const Feature f = featureOf(seed, px, qz);
                // Leaves out a and b themselves. A third point at exactly the same distance rules
                // the midpoint out as well, since the choice of the second colour would then hang
                // on the order of the search.
                if (!(px == qx && qz == 0) && !(px == qx + 1 && qz == 0) && std::hypot(mx - f.x, mz - f.z) <= half) {
                    nearest = false;
                }
            }
        }
        if (!nearest) {
            continue;
        }
        ++checked;
        const TerrainTint mid = terrainTint(seed, mx, mz);
        EXPECT_NEAR(mid.r, 0.5 * (palette[a.index][0] + palette[b.index][0]), 1e-6);
        EXPECT_NEAR(mid.g, 0.5 * (palette[a.index][1] + palette[b.index][1]), 1e-6);
        EXPECT_NEAR(mid.b, 0.5 * (palette[a.index][2] + palette[b.index][2]), 1e-6);
    }
    // Midpoints may be skipped for either reason above, so at least one must have been compared.
    EXPECT_GT(checked, 0);
}

// The tint ranked on the exact distance to all nine feature points around the cell.
TerrainTint tintOfAllNine(uint32_t seed, double x, double z)
{
    const double palette[4][3] = {{1.0, 1.0, 1.0}, {1.0, 0.86, 0.70}, {1.0, 0.59, 0.43}, {0.79, 0.73, 0.65}};
    // floor and not a plain cast, which would round towards zero: x = -1 belongs to cell -1, not
    // to cell 0.
    const auto cellX = static_cast<int64_t>(std::floor(x / 18000.0));
    const auto cellZ = static_cast<int64_t>(std::floor(z / 18000.0));
    double r1 = 1e30, r2 = 1e30;
    int i1 = 0, i2 = 0;
    for (int64_t qz = cellZ - 1; qz <= cellZ + 1; ++qz) {
        for (int64_t qx = cellX - 1; qx <= cellX + 1; ++qx) {
            const Feature f = featureOf(seed, qx, qz);
            const double r = std::hypot(x - f.x, z - f.z);
            // Both comparisons are strict, so on a tie the point met first keeps its rank. The
            // loop order, z outside and x inside, thus decides which colour counts as nearest and
            // has to stay as it is.
            if (r < r1) {
                // The old nearest moves down to second before it is overwritten; the other way
                // round both places would hold the new point.
                r2 = r1;
                i2 = i1;
                r1 = r;
                i1 = f.index;
            } else if (r < r2) {
                r2 = r;
                i2 = f.index;
            }
        }
    }
    // The weight of the nearest colour rises smoothly from 0.5, where both points are equally far,
    // to 1 once the second is 3400 or more farther away. A gap of 1700 gives v = 0.5 and w = 0.5 +
    // 0.5 * 2 * 0.25 = 0.75.
    const double v = std::clamp((r2 - r1) / 3400.0, 0.0, 1.0);
    const double w = 0.5 + 0.5 * (3.0 - 2.0 * v) * v * v;
    const double* a = palette[i1];
    const double* b = palette[i2];
    return {b[0] + w * (a[0] - b[0]), b[1] + w * (a[1] - b[1]), b[2] + w * (a[2] - b[2])};
}

// The tint looks at fewer than nine distances where it can; every answer must be
// the bits of the plain ranking, also on the ties halfway between feature points
// and on the feature points themselves.
TEST(TerrainTint, GivesTheBitsOfRankingAllNineFeaturePoints)
{
    // 81 * 81 points spread over about 40 km each way, slightly skewed so that rows and columns do
    // not keep one fixed coordinate.
    std::vector<std::pair<double, double>> points;
    for (int k = -40; k <= 40; ++k) {
        for (int m = -40; m <= 40; ++m) {
            points.emplace_back(997.3 * k + 0.1 * m, 1013.9 * m - 0.3 * k);
        }
    }
    for (const uint32_t seed : {1977u, 0u, 0xdeadbeefu}) {
        for (int64_t qz = -2; qz <= 2; ++qz) {
            for (int64_t qx = -2; qx <= 2; ++qx) {
                const Feature f = featureOf(seed, qx, qz);
                const Feature east = featureOf(seed, qx + 1, qz);
                const Feature north = featureOf(seed, qx, qz + 1);
                // The list is not emptied between seeds, so later seeds are also tried at the
                // special points of the earlier ones.
                points.emplace_back(f.x, f.z);
                points.emplace_back(0.5 * (f.x + east.x), 0.5 * (f.z + east.z));
                points.emplace_back(0.5 * (f.x + north.x), 0.5 * (f.z + north.z));
            }
        }
        int differing = 0;
        std::pair<double, double> first{};
        for (const auto& [x, z] : points) {
            const TerrainTint got = terrainTint(seed, x, z);
            const TerrainTint want = tintOfAllNine(seed, x, z);
            if (got.r != want.r || got.g != want.g || got.b != want.b) {
                // Keeps the place of the first difference and just counts the rest, so a broken
                // shortcut gives one message per seed instead of thousands.
                first = differing++ == 0 ? std::pair{x, z} : first;
            }
        }
        EXPECT_EQ(differing, 0) << "seed " << seed << ", first at " << first.first << ", " << first.second;
    }
}

// FNV-1a over every byte of every chunk and its tags, in chunk order.
uint64_t batchDigest(const StreamBatch& batch)
{
    uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h = (h ^ bytes[i]) * 0x100000001B3ull;
        }
    };
    for (const StreamChunk& chunk : batch.chunks) {
        const Mesh& m = chunk.mesh;
        // The tags go through plain arrays of one type, which have no padding bytes; hashing the
        // chunk itself would take in its pointers, which change from run to run.
        const int32_t tags[5] = {chunk.layer, chunk.tileX, chunk.tileZ, m.vertexCount, m.triangleCount};
        mix(tags, sizeof(tags));
        const double origin[3] = {chunk.origin.x, chunk.origin.y, chunk.origin.z};
        mix(origin, sizeof(origin));
        const auto n = static_cast<std::size_t>(m.vertexCount);
        mix(m.vertices, n * 3 * sizeof(float));
        mix(m.normals, n * 3 * sizeof(float));
        mix(m.texcoords, n * 2 * sizeof(float));
        mix(m.colors, n * 4);
        // A mesh may have no index list. Its triangle count is still part of the digest through
        // the tags.
        if (m.indices != nullptr) {
            mix(m.indices, static_cast<std::size_t>(m.triangleCount) * 3 * sizeof(unsigned short));
        }
    }
    return h;
}

// The coarse build is pure in its inputs: these digests were taken from the plain
// one-vertex-at-a-time build with its ring triangles grouped by place, so any
// shortcut in it must give the same bytes.
TEST(BuildStreamBatch, CoarseBuildKeepsTheBytesOfThePlainBuild)
{
    // For region (8, 2) the window is x = 6 to 9 and z = 0 to 3, so these twelve tiles leave the
    // column x = 9 to build. The cases without shared tiles build all sixteen.
    std::vector<TileIndex> shared;
    for (int32_t z = 0; z <= 3; ++z) {
        for (int32_t x = 6; x <= 8; ++x) {
            shared.emplace_back(x, z);
        }
    }
    struct Case {
        int32_t generation, cx, cz;
        bool sharedTiles;
        uint64_t digest;
    };
    const Case cases[] = {
        {4, 8, 2, true, 0xdbfc8789c895cc40ull},
        {4, 0, 0, false, 0xdb4a046543687fcbull},
        {4, -5, 3, false, 0xcfbaefc313347632ull},
        {4, 40, -17, false, 0x455122677071db8aull},
        {3, 8, 2, true, 0x5ce663c7ec9b0fa0ull},
    };
    for (const Case& c : cases) {
        // The fine build is off, so the digest covers tiles and rings alone. It depends on the
        // order of chunks and vertices too: the same triangles in another order fail here.
        const auto batch = buildStreamBatch(streamWorld(c.generation), c.cx, c.cz, 0, 0, true, false,
                                            c.sharedTiles ? shared : std::vector<TileIndex>{});
        EXPECT_EQ(batchDigest(*batch), c.digest) << "generation " << c.generation << " region " << c.cx << ", " << c.cz;
    }
}

}  // namespace
}  // namespace korvale
