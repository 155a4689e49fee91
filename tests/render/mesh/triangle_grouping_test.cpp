#include "render/mesh/triangle_grouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "render/mesh/mesh_builder.h"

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
    for (std::size_t t = 1; t < triangles.size(); ++t) {
        const auto cellOf = [](const Triangle& tri) {
            const float x = (tri[0].position.x + tri[1].position.x + tri[2].position.x) / 3.0f;
            const float z = (tri[0].position.z + tri[1].position.z + tri[2].position.z) / 3.0f;
            return std::array<int, 2>{static_cast<int>(std::floor(x / 4.0f)), static_cast<int>(std::floor(z / 4.0f))};
        };
        if (cellOf(triangles[t]) == cellOf(triangles[t - 1])) {
            EXPECT_LT(triangles[t - 1][0].extra, triangles[t][0].extra);
        }
    }
}

}  // namespace
}  // namespace korvale
