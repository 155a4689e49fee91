/*
 * Builds the jeep's steering assembly as a whole, as the column alone and as the wheel alone, and
 * checks counts, shape, colours and normals against fixed numbers. Tests take a fresh mesh from
 * steering() and measure the wheel from wheelCentre and along wheelNormal. Those on the wheel
 * depend on the order of its triangle list, the rim's 640 first and then the 36 of the spoke bars,
 * so reordering the builder's output breaks them even if the shape stays the same.
 */
#include "render/models/jeep_steering_wheel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::Point;
using testing::triangleCount;
using testing::windingNumber;

const Point wheelCentre{-0.4, 1.32, -0.03};
// Unit length, since 0.4592 squared plus 0.8884 squared is 1, so a dot product with it is a
// distance along the wheel's axis, or a cosine when the other vector is a unit normal.
const Point wheelNormal{0, 0.45915133, 0.888358};

MeshBuilder steering(int part)
{
    MeshBuilder builder;
    buildJeepSteeringWheelModel(builder, part);
    return builder;
}

using TriangleBytes = std::array<unsigned char, 3 * sizeof(MeshVertex)>;

std::vector<TriangleBytes> sortedTriangles(const std::vector<const MeshBuilder*>& meshes)
{
    // Sorting leaves only which triangles occur and how often, not the order in which the parts
    // were appended. Bytes are compared, so the same triangle begun at another corner counts as
    // different.
    std::vector<TriangleBytes> triangles;
    for (const MeshBuilder* mesh : meshes) {
        for (std::size_t t = 0; t < triangleCount(*mesh); ++t) {
            TriangleBytes bytes;
            std::memcpy(bytes.data(), &mesh->vertices[3 * t], bytes.size());
            triangles.push_back(bytes);
        }
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TEST(JeepSteeringWheelModel, ColumnAndWheelMakeTheWholeAssembly)
{
    const MeshBuilder whole = steering(0);
    const MeshBuilder column = steering(1);
    const MeshBuilder wheel = steering(2);
    EXPECT_EQ(triangleCount(whole), 1044u);
    EXPECT_EQ(triangleCount(column), 144u);
    EXPECT_EQ(triangleCount(wheel), 900u);
    EXPECT_TRUE(sortedTriangles({&whole}) == sortedTriangles({&column, &wheel}));
    // The numbers just outside 0 to 2 must leave the builder empty.
    EXPECT_TRUE(steering(3).vertices.empty());
    EXPECT_TRUE(steering(-1).vertices.empty());
}

TEST(JeepSteeringWheelModel, RimIsAClosedRingAroundTheWheelCentre)
{
    const MeshBuilder wheel = steering(2);
    // The rim comes first: 40 segments of 8 sides, no caps.
    const std::size_t rim = 640;
    EXPECT_TRUE(testing::closedSurface(wheel, 0, rim));
    for (std::size_t k = 0; k < 3 * rim; ++k) {
        const MeshVertex& v = wheel.vertices[k];
        EXPECT_EQ(v.color, packColor(31, 33, 30));
        EXPECT_EQ(v.materialKind, 22.0f);
        const Point d = testing::minus(testing::toPoint(v.position), wheelCentre);
        const double along = testing::dotOf(d, wheelNormal);
        // What remains of d once its axial part is removed. A vertex on the rim's outermost edge
        // has inPlane 0.2495 and along 0, which is 0.0185 from the circle.
        const double inPlane = std::sqrt(testing::dotOf(d, d) - along * along);
        // Every vertex on the tube's surface around the 0.231 circle.
        EXPECT_NEAR(std::hypot(inPlane - 0.231, along), 0.0185, 1e-4);
    }
    // The next triangle already belongs to a spoke.
    EXPECT_EQ(wheel.vertices[3 * rim].color, packColor(109, 111, 100));
}

TEST(JeepSteeringWheelModel, SpokeFrontsFaceTheDriverAndBacksAway)
{
    const MeshBuilder wheel = steering(2);
    int fronts = 0, backs = 0;
    // Three bars of six faces at two triangles each: 6 front triangles, 6 back ones and 24 on the
    // sides.
    for (std::size_t t = 640; t < 640 + 3 * 6 * 2; ++t) {
        const MeshVertex& v = wheel.vertices[3 * t];
        const double facing = testing::dotOf(testing::toPoint(v.normal), wheelNormal);
        if (v.color == packColor(64, 69, 59)) {
            EXPECT_LT(facing, -0.99);
            ++backs;
        } else if (facing > 0.99) {
            ++fronts;
        } else {
            EXPECT_LT(std::fabs(facing), 0.2);  // the four sides of the bar
        }
    }
    EXPECT_EQ(fronts, 6);
    EXPECT_EQ(backs, 6);
}

TEST(JeepSteeringWheelModel, OutwardSolidsUnitNormalsOpaque)
{
    for (const int part : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "part " << part);
        const MeshBuilder mesh = steering(part);
        EXPECT_EQ(normalFaults(mesh), "");
        EXPECT_TRUE(testing::allOpaque(mesh));
        EXPECT_TRUE(testing::sameBytes(mesh, steering(part)));
    }
    const MeshBuilder whole = steering(0);
    // Inside the rim's tube, inside a spoke bar, inside the column; at the centre
    // of the rim's ring, nothing.
    const Point rimPoint{-0.4 + 0.231, 1.32, -0.03};
    EXPECT_NEAR(windingNumber(whole, rimPoint), 1.0, 0.01);
    // Straight down the wheel's plane from the centre: b is perpendicular to wheelNormal, so the
    // point is about (-0.4, 1.187, 0.039), lifted 0.0005 along the normal.
    const double r = 0.15, phi = -std::numbers::pi / 2;
    const Point b{0, 0.888358, -0.45915133};
    const Point spoke{-0.4 + r * std::cos(phi), 1.32 + r * std::sin(phi) * b.y + 0.0005 * wheelNormal.y,
                      -0.03 + r * std::sin(phi) * b.z + 0.0005 * wheelNormal.z};
    EXPECT_NEAR(windingNumber(whole, spoke), 1.0, 0.01);
    EXPECT_NEAR(windingNumber(whole, {-0.4, 1.23, -0.23}), 1.0, 0.01);
    // Well inside the 0.231 circle and level with the centre, so it falls in the open gap between
    // the bars.
    EXPECT_NEAR(windingNumber(whole, {-0.4 + 0.12, 1.32, -0.03}), 0.0, 0.01);
}

}  // namespace
}  // namespace korvale
