/*
 * Sweeps the jeep's tyre and rim profiles around the x axis through a hub away from the origin and
 * checks the triangles that result. Each test builds its own meshes, so no state passes between
 * them. The checks go from counts and single vertices to the seam between last and first step, and
 * then to the closed shell as a whole, with winding numbers telling solid from hole.
 */
#include "render/mesh/wheel_lathe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/models/jeep_wheel_profiles.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::triangleCount;
using testing::windingNumber;

// The three components differ, so a dropped or swapped hub coordinate shows up in the position
// checks.
constexpr Vector3 hub{1.04f, 0.58f, -1.35f};

MeshBuilder lathe(const std::vector<Vector2>& profile)
{
    MeshBuilder builder;
    addWheelLathe(builder, profile, jeepTyreColor, kindValue(MaterialKind::BlackRubber), hub);
    return builder;
}

TEST(WheelLathe, FewerThanThreePointsAppendNothing)
{
    for (const std::size_t n : {0u, 1u, 2u}) {
        const std::vector<Vector2> profile(jeepTyreProfile().begin(), jeepTyreProfile().begin() + n);
        EXPECT_TRUE(lathe(profile).vertices.empty());
    }
    // Three points already form a closed ring of 3 edges: 3 edges x 40 steps x 2 triangles = 240.
    EXPECT_EQ(triangleCount(lathe({{0, 0.3f}, {0.1f, 0.4f}, {0.1f, 0.3f}})), 240u);
}

TEST(WheelLathe, TyreAndRimShells)
{
    const MeshBuilder tyre = lathe(jeepTyreProfile());
    MeshBuilder rim;
    addWheelLathe(rim, jeepRimProfile(), jeepRimColor, kindValue(MaterialKind::BareMetal), hub);
    // By the same count, 1280 / 80 gives 16 points for the tyre and 640 / 80 gives 8 for the rim.
    EXPECT_EQ(triangleCount(tyre), 1280u);
    EXPECT_EQ(triangleCount(rim), 640u);

    // The first vertex, profile point 0 at angle 0, faces the rim.
    const MeshVertex& first = tyre.vertices.front();
    EXPECT_NEAR(first.position.x, hub.x - 0.145f, 1e-6f);
    EXPECT_NEAR(first.position.y, hub.y + 0.294f, 1e-6f);
    EXPECT_EQ(first.position.z, hub.z);
    EXPECT_NEAR(first.normal.x, -0.1825f, 1e-4f);
    EXPECT_NEAR(first.normal.y, -0.9832f, 1e-4f);
    EXPECT_EQ(first.normal.z, 0.0f);
    EXPECT_EQ(first.color, packColor(31, 33, 30));
    EXPECT_EQ(first.materialKind, 22.0f);
    EXPECT_EQ(first.extra, 0.0f);

    // Widest at +-0.213 from the hub, outermost 0.57 from the axis.
    float lowX = 1e9f, highX = -1e9f, radius = 0;
    for (const MeshVertex& v : tyre.vertices) {
        lowX = std::min(lowX, v.position.x);
        highX = std::max(highX, v.position.x);
        radius = std::max(radius, std::hypot(v.position.y - hub.y, v.position.z - hub.z));
    }
    EXPECT_NEAR(lowX, hub.x - 0.213f, 1e-6f);
    EXPECT_NEAR(highX, hub.x + 0.213f, 1e-6f);
    EXPECT_NEAR(radius, 0.57f, 1e-6f);
    EXPECT_EQ(rim.vertices.front().color, packColor(125, 124, 109));
}

TEST(WheelLathe, SeamClosesExactly)
{
    const MeshBuilder tyre = lathe(jeepTyreProfile());
    const std::size_t n = jeepTyreProfile().size();
    for (std::size_t j = 0; j < n; ++j) {
        // Triangle ((j, k), (j, k + 1), ...) of the last step meets the first step's (j, 0).
        const MeshVertex& closing = tyre.vertices[3 * (2 * (39 * n + j)) + 1];
        const MeshVertex& opening = tyre.vertices[3 * (2 * j)];
        EXPECT_EQ(closing.position.x, opening.position.x);
        EXPECT_EQ(closing.position.y, opening.position.y);
        EXPECT_EQ(closing.position.z, opening.position.z);
        EXPECT_EQ(closing.normal.y, opening.normal.y);
        EXPECT_EQ(closing.normal.z, opening.normal.z);
        // The seam's two sides differ in u, 1 against 0, which is why they stay separate vertices
        // despite equal positions.
        EXPECT_EQ(closing.uv.x, 1.0f);
        EXPECT_EQ(opening.uv.x, 0.0f);
    }
    EXPECT_TRUE(testing::closedSurface(tyre, 0, triangleCount(tyre)));
}

TEST(WheelLathe, OutwardSmoothShells)
{
    const MeshBuilder tyre = lathe(jeepTyreProfile());
    MeshBuilder rim;
    addWheelLathe(rim, jeepRimProfile(), jeepRimColor, kindValue(MaterialKind::BareMetal), hub);
    // The cast gives both list elements the same pointer type; &rim alone is non-const and the
    // list's type could not be deduced.
    for (const MeshBuilder* mesh : {&tyre, static_cast<const MeshBuilder*>(&rim)}) {
        EXPECT_EQ(normalFaults(*mesh), "");
        EXPECT_TRUE(testing::allOpaque(*mesh));
    }
    // A radius of 0.45 lies in the rubber between 0.294 and 0.57 and is wrapped once; the hub
    // centre lies in the hole and is wrapped zero times.
    EXPECT_NEAR(windingNumber(tyre, {hub.x, hub.y + 0.45, hub.z}), 1.0, 1e-6);
    EXPECT_NEAR(windingNumber(tyre, {hub.x + 0.1, hub.y, hub.z - 0.5}), 1.0, 1e-6);
    EXPECT_NEAR(windingNumber(tyre, {hub.x, hub.y, hub.z}), 0.0, 1e-6);
    EXPECT_NEAR(windingNumber(rim, {hub.x + 0.15, hub.y + 0.29, hub.z}), 1.0, 1e-6);
    EXPECT_TRUE(testing::sameBytes(tyre, lathe(jeepTyreProfile())));
}

}  // namespace
}  // namespace korvale
