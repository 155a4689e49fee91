/*
 * Checks that ordering a triangle list by place keeps its triangles whole and makes consecutive
 * runs cover compact patches, and holds the library routines against plain models written here.
 * stablePlaceOrder is compared with std::stable_sort, mergedPlaceOrder with sorting the joined
 * lists, and addGroupedMeshChunks with groupTrianglesByPlace followed by addMeshChunks. That last
 * model itself relies on trianglePlaceKey and stablePlaceOrder, so a fault in either can show up
 * in several tests. Stability matters throughout: equal keys keep their list order, so the same
 * list gives the same result again.
 */
#include "render/mesh/triangle_grouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_upload.h"

namespace korvale {
namespace {

using Triangle = std::array<MeshVertex, 3>;

// A field of 64 x 64 quads of 1 m emitted row by row along x, as the ground
// rings are, each triangle tagged by its place in the list through extra.
MeshBuilder rowOrderField()
{
    MeshBuilder builder;
    for (int z = 0; z < 64; ++z) {
        for (int x = 0; x < 64; ++x) {
            const Vector3 a{float(x) - 32.0f, 0.0f, float(z) - 32.0f};
            builder.addQuad(packColor(90, 80, 70), 0, a, {a.x, 0.0f, a.z + 1.0f}, {a.x + 1.0f, 0.0f, a.z + 1.0f},
                            {a.x + 1.0f, 0.0f, a.z});
        }
    }
    // The field has 64 x 64 x 2 = 8192 triangles, and a float holds whole numbers exactly up to
    // 2^24, so each tag converts back to its index without loss.
    for (std::size_t t = 0; t < builder.vertices.size() / 3; ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            builder.vertices[3 * t + k].extra = static_cast<float>(t);
        }
    }
    return builder;
}

std::vector<Triangle> trianglesOf(const MeshBuilder& builder)
{
    std::vector<Triangle> out;
    // Adding 2 to i skips a trailing partial triangle and also works for an empty list, where
    // size() - 2 would wrap around.
    for (std::size_t i = 0; i + 2 < builder.vertices.size(); i += 3) {
        out.push_back({builder.vertices[i], builder.vertices[i + 1], builder.vertices[i + 2]});
    }
    return out;
}

// The largest x or z extent of any run of count consecutive triangles.
float widestRun(const MeshBuilder& builder, std::size_t count)
{
    const std::vector<Triangle> triangles = trianglesOf(builder);
    float widest = 0.0f;
    // Runs start at multiples of count and do not overlap: 8192 triangles in runs of 512 make 16
    // runs. The last one may be shorter.
    for (std::size_t first = 0; first < triangles.size(); first += count) {
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (std::size_t t = first; t < std::min(first + count, triangles.size()); ++t) {
            for (const MeshVertex& v : triangles[t]) {
                minX = std::min(minX, v.position.x);
                maxX = std::max(maxX, v.position.x);
                minZ = std::min(minZ, v.position.z);
                maxZ = std::max(maxZ, v.position.z);
            }
        }
        widest = std::max({widest, maxX - minX, maxZ - minZ});
    }
    return widest;
}

// The whole list reordered as addGroupedMeshChunks orders it: triangles by their
// place keys, stably, a trailing partial triangle last.
void groupTrianglesByPlace(MeshBuilder& builder, float cell)
{
    std::vector<MeshVertex>& vertices = builder.vertices;
    const std::size_t triangles = vertices.size() / 3;
    // Written as a negation so that a NaN cell size also leaves the list as it is.
    if (triangles < 2 || !(cell > 0.0f)) {
        return;
    }
    std::vector<uint64_t> keys(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        keys[t] = trianglePlaceKey(vertices[3 * t], vertices[3 * t + 1], vertices[3 * t + 2], cell);
    }
    std::vector<MeshVertex> grouped;
    for (const uint32_t t : stablePlaceOrder(keys)) {
        const MeshVertex* v = &vertices[3 * std::size_t{t}];
        grouped.insert(grouped.end(), v, v + 3);
    }
    // One or two vertices left over form no triangle and have no key; they go to the end so that
    // they are not lost. The old list is replaced only after this, since the loop above and this
    // line still read from it.
    grouped.insert(grouped.end(), vertices.begin() + 3 * static_cast<std::ptrdiff_t>(triangles), vertices.end());
    vertices = std::move(grouped);
}

TEST(GroupTrianglesByPlace, KeepsEveryTriangleWholeAndRunsCoverCompactPatches)
{
    const MeshBuilder before = rowOrderField();
    MeshBuilder grouped = before;
    groupTrianglesByPlace(grouped, 1.0f);
    ASSERT_EQ(grouped.vertices.size(), before.vertices.size());
    // Each triangle is found whole, vertices in their order, exactly once.
    const std::vector<Triangle> original = trianglesOf(before);
    std::vector<bool> seen(original.size(), false);
    for (const Triangle& t : trianglesOf(grouped)) {
        const auto index = static_cast<std::size_t>(t[0].extra);
        ASSERT_LT(index, original.size());
        EXPECT_FALSE(seen[index]);
        seen[index] = true;
        EXPECT_TRUE(t == original[index]);
    }
    // A run of 512 triangles was 4 whole rows, 64 m long; grouped it is a 16 m square.
    EXPECT_EQ(widestRun(before, 512), 64.0f);
    // 512 triangles are 256 quads of one cell each, so a run stays within 16 m only by filling a
    // whole 16 x 16 block. The field starts at -32, a multiple of 16, so such blocks line up with
    // its edges.
    EXPECT_LE(widestRun(grouped, 512), 16.0f);

    // Same list, same order.
    MeshBuilder again = before;
    groupTrianglesByPlace(again, 1.0f);
    EXPECT_TRUE(again.vertices == grouped.vertices);
}

TEST(GroupTrianglesByPlace, TrianglesOfOneCellKeepTheirOrder)
{
    // On a 4 m grid sixteen quads share a cell: within each the list order stays.
    MeshBuilder grouped = rowOrderField();
    groupTrianglesByPlace(grouped, 4.0f);
    const std::vector<Triangle> triangles = trianglesOf(grouped);
    // Comparing neighbours covers a whole cell, since equal keys stand next to each other after
    // the sort. Each 4 m cell holds 32 triangles.
    for (std::size_t t = 1; t < triangles.size(); ++t) {
        const auto cellOf = [](const Triangle& tri) {
            const float x = (tri[0].position.x + tri[1].position.x + tri[2].position.x) / 3.0f;
            const float z = (tri[0].position.z + tri[1].position.z + tri[2].position.z) / 3.0f;
            // floor, not a plain cast, which would turn -0.08 into 0 and merge the cells on both
            // sides of zero. Centroids lie a third of a metre off the grid lines, so rounding
            // cannot move a triangle into the next cell.
            return std::array<int, 2>{static_cast<int>(std::floor(x / 4.0f)), static_cast<int>(std::floor(z / 4.0f))};
        };
        if (cellOf(triangles[t]) == cellOf(triangles[t - 1])) {
            EXPECT_LT(triangles[t - 1][0].extra, triangles[t][0].extra);
        }
    }
}

// Each chunk's tags and every array byte of its mesh equal.
void expectSameChunks(const std::vector<StreamMeshChunk>& a, const std::vector<StreamMeshChunk>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t c = 0; c < a.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(a[c].layer, b[c].layer);
        EXPECT_EQ(a[c].origin.x, b[c].origin.x);
        const Mesh& m = a[c].mesh;
        const Mesh& n = b[c].mesh;
        // The counts have to match before memcmp reads both meshes by the first one's length. A
        // failed assertion leaves only this function, so the caller still goes on to release the
        // meshes.
        ASSERT_EQ(m.vertexCount, n.vertexCount);
        ASSERT_EQ(m.triangleCount, n.triangleCount);
        const auto count = static_cast<std::size_t>(m.vertexCount);
        EXPECT_EQ(std::memcmp(m.vertices, n.vertices, count * 3 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(m.normals, n.normals, count * 3 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(m.texcoords, n.texcoords, count * 2 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(m.texcoords2, n.texcoords2, count * 2 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(m.colors, n.colors, count * 4), 0);
    }
}

TEST(AddGroupedMeshChunks, CutsWhatGroupingAndThenCuttingWould)
{
    // 160 x 160 quads of 1 m: 51,200 triangles, seven chunks.
    MeshBuilder field;
    for (int z = 0; z < 160; ++z) {
        for (int x = 0; x < 160; ++x) {
            const Vector3 a{float(x) - 80.0f, 0.0f, float(z) - 80.0f};
            field.addQuad(packColor(uint8_t(x), uint8_t(z), 70), 0, a, {a.x, 0.0f, a.z + 1.0f},
                          {a.x + 1.0f, 0.0f, a.z + 1.0f}, {a.x + 1.0f, 0.0f, a.z});
        }
    }
    MeshBuilder partial = field;
    partial.vertices.push_back(field.vertices[7]);
    // Whole triangles that end exactly on a chunk's end, with a partial one after them.
    MeshBuilder onTheEdge;
    onTheEdge.vertices.assign(field.vertices.begin(), field.vertices.begin() + 2 * maxStreamChunkVertices);
    onTheEdge.vertices.push_back(field.vertices[4]);
    onTheEdge.vertices.push_back(field.vertices[5]);
    const MeshBuilder empty;
    MeshBuilder one;
    one.vertices.assign(field.vertices.begin(), field.vertices.begin() + 3);
    struct Case {
        const char* name;
        const MeshBuilder& list;
        float cell;
    };
    const Case cases[] = {
        {"whole triangles", field, 4.0f},
        {"a trailing partial triangle", partial, 4.0f},
        {"a partial triangle after full chunks", onTheEdge, 2.0f},
        {"one triangle", one, 4.0f},
        {"no grid", field, 0.0f},
        {"empty", empty, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 origin{3.0, 0.0, -2.0};
        MeshBuilder grouped = c.list;
        // The expected chunks take the long way: reorder a full copy, then cut it. With a cell of
        // 0 the copy stays in list order, so addGroupedMeshChunks has to keep that order too.
        groupTrianglesByPlace(grouped, c.cell);
        std::vector<StreamMeshChunk> expected;
        addMeshChunks(expected, grouped, 2, origin);
        std::vector<StreamMeshChunk> cut;
        addGroupedMeshChunks(cut, c.list, c.cell, 2, origin);
        expectSameChunks(cut, expected);
        // Both lists hold mesh arrays that are released chunk by chunk, also after a failed
        // comparison.
        for (std::vector<StreamMeshChunk>* chunks : {&expected, &cut}) {
            for (StreamMeshChunk& chunk : *chunks) {
                releaseMeshArrays(chunk.mesh);
            }
        }
    }
}

// The order std::stable_sort gives the keys, as indices.
std::vector<uint32_t> sortedIndices(const std::vector<uint64_t>& keys)
{
    std::vector<uint32_t> order(keys.size());
    // Indices start out ascending, so for equal keys the stable sort leaves the lower index first.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return order;
}

std::vector<uint64_t> randomKeys(std::mt19937_64& random, std::size_t count, uint64_t spread, int shift)
{
    std::vector<uint64_t> keys(count);
    for (uint64_t& key : keys) {
        // spread limits how many different keys can occur, and so sets how common ties are; shift
        // moves the keys into higher bits. With spread 300 and shift 33 only bits 33 to 41 vary.
        key = (random() % spread) << shift;
    }
    return keys;
}

TEST(StablePlaceOrder, MatchesAStableComparisonSort)
{
    // A fixed seed and a plain modulo, rather than a library distribution, give the same keys on
    // each platform.
    std::mt19937_64 random(41);
    struct Case {
        const char* name;
        std::vector<uint64_t> keys;
    };
    std::vector<uint64_t> acrossZero = randomKeys(random, 3000, 64, 0);
    for (uint64_t& key : acrossZero) {
        // Cells on both sides of the bias, where every low bit flips.
        key += (uint64_t{1} << 20) - 32;
    }
    // Keys of 0 or 2^63, plus a single 1 that has to land between them. Compared as signed
    // numbers, 2^63 would come first.
    std::vector<uint64_t> topBit = randomKeys(random, 500, 2, 63);
    topBit.push_back(1);
    const Case cases[] = {
        {"empty", {}},
        {"one", {7}},
        {"all equal", std::vector<uint64_t>(100, 12345)},
        {"many ties", randomKeys(random, 5000, 17, 0)},
        {"wide keys", randomKeys(random, 5000, uint64_t{1} << 42, 0)},
        {"only high bits differ", randomKeys(random, 2000, 300, 33)},
        {"across the bias", acrossZero},
        {"top bit and the lowest", topBit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stablePlaceOrder(c.keys), sortedIndices(c.keys));
    }
}

TEST(MergedPlaceOrder, GivesTheOrderOfSortingTheJoinedLists)
{
    std::mt19937_64 random(7);
    struct Case {
        const char* name;
        std::vector<std::vector<uint64_t>> lists;
    };
    const Case cases[] = {
        {"ties across every list", {randomKeys(random, 400, 9, 0), randomKeys(random, 300, 9, 0),
                                    randomKeys(random, 500, 9, 0), randomKeys(random, 200, 9, 0)}},
        {"disjoint spans", {randomKeys(random, 300, 100, 0), randomKeys(random, 300, 100, 8)}},
        {"empty lists between", {{}, randomKeys(random, 50, 5, 0), {}, randomKeys(random, 60, 5, 0), {}}},
        {"one list", {randomKeys(random, 100, 1000, 0)}},
        {"none", {}},
        {"equal keys only", {std::vector<uint64_t>(5, 3), std::vector<uint64_t>(4, 3), std::vector<uint64_t>(3, 3)}},
    };
    // Taken by value, because the lists are sorted in place below and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Each list on its own sorted, remembering which entry of the joined list it is.
        std::vector<uint64_t> joined;
        std::vector<std::vector<uint32_t>> joinedIndex;
        for (std::vector<uint64_t>& list : c.lists) {
            const std::vector<uint32_t> order = sortedIndices(list);
            std::vector<uint64_t> sorted;
            std::vector<uint32_t> index;
            for (const uint32_t k : order) {
                sorted.push_back(list[k]);
                // joined does not contain this list yet, so its size is the list's offset;
                // appending first would shift the indices. With lists of 5, 4 and 3 keys, entry 2
                // of the third gets 5 + 4 + 2 = 11.
                index.push_back(static_cast<uint32_t>(joined.size() + k));
            }
            joined.insert(joined.end(), list.begin(), list.end());
            list = std::move(sorted);
            joinedIndex.push_back(std::move(index));
        }
        std::vector<uint32_t> merged;
        std::size_t at = 0;
        for (const PlaceRun& run : mergedPlaceOrder(c.lists)) {
            ASSERT_LT(run.list, c.lists.size());
            ASSERT_LE(std::size_t{run.first} + run.count, c.lists[run.list].size());
            EXPECT_GT(run.count, 0u);
            // A run's place in the output has to equal the sum of the counts before it, so runs
            // follow each other without gap or overlap.
            EXPECT_EQ(run.merged, at);
            for (uint32_t k = run.first; k < run.first + run.count; ++k) {
                merged.push_back(joinedIndex[run.list][k]);
            }
            at += run.count;
        }
        // Equality also shows that each entry came out exactly once, and that ties go to the
        // earlier list, then to the earlier entry in it.
        EXPECT_EQ(merged, sortedIndices(joined));
    }
}

}  // namespace
}  // namespace korvale
