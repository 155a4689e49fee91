/*
 * Checks the bottle, can, tomato and jerky meshes by measuring slices of their triangle lists.
 * Several tests find a detail by its position in the list, so they depend on the order in which
 * the builders add their pieces. Adding or reordering pieces means working out those offsets
 * again.
 */
#include "render/models/provision_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/models/furnishing_models.h"
#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::extentOf;
using testing::triangleCount;

TEST(ProvisionModel, BottleAndCanAreSoundOpaqueAndRepeatable)
{
    struct Case { int32_t kind; double height, radius; };
    // The can's height includes the upper half of its pull ring: 0.116 + 0.002 * sin 60 degrees is
    // about 0.11773.
    const Case cases[] = {{29, 0.27, 0.045}, {30, 0.116 + 0.002 * std::sin(std::numbers::pi / 3), 0.0525}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildProvisionMesh(c.kind);
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
        EXPECT_TRUE(testing::sameBytes(mesh, buildProvisionMesh(c.kind)));
        const testing::Extent e = extentOf(mesh);
        EXPECT_NEAR(e.size().y, c.height, 1e-5);
        EXPECT_NEAR(e.max.x, c.radius, 1e-5);
    }
    // Numbers on either side of the two provision kinds give empty lists, and so does 49, whose
    // mesh comes from the furnishing builder used further down.
    for (const int32_t kind : {0, 28, 31, 49}) {
        EXPECT_TRUE(buildProvisionMesh(kind).vertices.empty()) << kind;
    }
}

TEST(ProvisionModel, PullRingLiesFlatOnTheLidFacingOut)
{
    const MeshBuilder can = buildProvisionMesh(30);
    // Seven capped 24-segment tubes (body, label, rims, stripes, lid) come first.
    const std::size_t ring = 7 * 24 * 4;
    // Sixteen segments round the ring, six sides round the tube and two triangles per face make
    // 192, so the ring fills triangles 672 to 863.
    const std::size_t ringTriangles = 2 * 16 * 6;
    for (std::size_t k = 3 * ring; k < 3 * (ring + ringTriangles); ++k) {
        // The colour confirms that the slice holds the ring alone before anything is measured from
        // it.
        ASSERT_EQ(can.vertices[k].color, packColor(102, 109, 103));
    }
    const testing::Extent e = extentOf(can, ring, ring + ringTriangles);
    // Six sides round the tube: its flat width reaches 0.002 sin 60 degrees.
    const double halfWidth = 0.002 * std::sin(std::numbers::pi / 3);
    EXPECT_NEAR(e.min.y, 0.059 - halfWidth, 1e-6);
    EXPECT_NEAR(e.max.y, 0.059 + halfWidth, 1e-6);
    EXPECT_NEAR(e.centre().z, -0.005, 1e-6);
    EXPECT_NEAR(e.size().x, 0.03, 1e-6);
    // Copied out on its own because the can's body would otherwise contribute to the winding
    // numbers below.
    MeshBuilder ringOnly;
    ringOnly.vertices.assign(can.vertices.begin() + 3 * ring, can.vertices.begin() + 3 * (ring + ringTriangles));
    EXPECT_EQ(testing::normalFaults(ringOnly), "");
    // Inside the ring's tube, not in its hole.
    EXPECT_NEAR(testing::windingNumber(ringOnly, {0.012, 0.059, -0.005}), 1.0, 0.02);
    EXPECT_NEAR(testing::windingNumber(ringOnly, {0, 0.059, -0.005}), 0.0, 0.02);
}

TEST(ProvisionModel, BottleDropTipsFaceOutOfBothLabelSides)
{
    const MeshBuilder bottle = buildProvisionMesh(29);
    const std::size_t n = triangleCount(bottle);
    const std::size_t drop = 12 * 6 * 2;
    // The list ends with a 144-triangle drop and its single tip for the back, then the same for
    // the front. The front tip is therefore triangle n - 1, and the back tip lies 145 earlier at n
    // - 146.
    const MeshVertex& back = bottle.vertices[3 * (n - drop - 2)];
    const MeshVertex& front = bottle.vertices[3 * (n - 1)];
    EXPECT_FLOAT_EQ(back.position.z, -0.0446f);
    EXPECT_FLOAT_EQ(back.normal.z, -1.0f);
    EXPECT_FLOAT_EQ(front.position.z, 0.0446f);
    EXPECT_FLOAT_EQ(front.normal.z, 1.0f);
}

TEST(ProvisionModel, TomatoSepalsFaceUpAndJerkyIsAPouch)
{
    const MeshBuilder tomato = buildFurnishingMesh(49);
    // The fruit's 288 triangles come first, so the five sepals are triangles 288 to 292.
    const std::size_t fruit = 16 * 9 * 2;
    for (std::size_t t = fruit; t < fruit + 5; ++t) {
        // A normal with y above 0.5 leans less than 60 degrees from straight up.
        EXPECT_GT(tomato.vertices[3 * t].normal.y, 0.5f) << t;
        EXPECT_EQ(tomato.vertices[3 * t].color, packColor(66, 102, 42));
    }
    for (const MeshVertex& v : tomato.vertices) {
        ASSERT_EQ(v.materialKind, 6.0f);
    }
    const MeshBuilder jerky = buildFurnishingMesh(50);
    // 32 triangles plus six groups of 12 make 104.
    EXPECT_EQ(triangleCount(jerky), 32u + 6 * 12u);
    const testing::Extent e = extentOf(jerky);
    EXPECT_NEAR(e.size().x, 0.1, 1e-6);
    EXPECT_NEAR(e.size().y, 0.15, 1e-6);
    EXPECT_NEAR(e.min.z, -0.014, 1e-6);  // the label strips stand proud of the front
}

}  // namespace
}  // namespace korvale
