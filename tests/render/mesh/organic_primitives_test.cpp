/*
 * Checks the rock, blotch and leaf shapes that MeshBuilder appends, by vertex count, colour,
 * material kind and position. A rock draws its variation from a random state that the call
 * advances, while blotches and leaves vary with a plain integer. The triangles come in a fixed
 * order, so the tests pick out a blotch's two layers or a leaf's two sides by vertex index. For
 * rocks and leaves, normalFaults also compares the normals with the winding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "render/mesh/mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;

// Packed colours hold red in the lowest byte, with green and blue in the next two.
uint8_t red(uint32_t c) { return uint8_t(c & 0xff); }
uint8_t green(uint32_t c) { return uint8_t((c >> 8) & 0xff); }
uint8_t blue(uint32_t c) { return uint8_t((c >> 16) & 0xff); }

TEST(RockPrimitive, OneStateGivesOneRockAndAdvancesItByItsDraws)
{
    // The state must not be zero: the shift and xor steps repeated below would keep it at zero for
    // good.
    uint32_t first = 0x9e3779b9u;
    uint32_t second = 0x9e3779b9u;
    MeshBuilder a;
    MeshBuilder b;
    a.addRock(first, {1, 0, 2}, {0.6f, 0.4f, 0.5f});
    b.addRock(second, {1, 0, 2}, {0.6f, 0.4f, 0.5f});
    ASSERT_EQ(a.vertices.size(), 27u * 3u);
    ASSERT_EQ(b.vertices.size(), a.vertices.size());
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
        EXPECT_TRUE(a.vertices[k] == b.vertices[k]) << k;
    }
    // Two draws per ring point and three per facet, nine of each.
    uint32_t expected = 0x9e3779b9u;
    // 18 + 27 = 45 steps. The count matters to callers that go on using the state, since one draw
    // more or less would change whatever is built after the rock.
    for (int i = 0; i < 9 * 2 + 9 * 3; ++i) {
        expected ^= expected << 13;
        expected ^= expected >> 17;
        expected ^= expected << 5;
    }
    EXPECT_EQ(first, expected);

    // The advanced state builds a different rock.
    MeshBuilder c;
    // Centre and size match the first rock and the state is 45 steps on, so a difference can come
    // from the state alone.
    c.addRock(first, {1, 0, 2}, {0.6f, 0.4f, 0.5f});
    bool differs = false;
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
        differs = differs || !(a.vertices[k] == c.vertices[k]);
    }
    EXPECT_TRUE(differs);
}

TEST(RockPrimitive, StandsOnItsBaseWithinItsPalette)
{
    uint32_t state = 12345;
    MeshBuilder rock;
    // With a size of 1 on each axis, the heights and radii checked below read directly as
    // fractions of the size.
    rock.addRock(state, {0, 0, 0}, {1, 1, 1});
    // The height limits would also hold for a rock without a top, so the apex at (0, 1, 0) is
    // looked for separately.
    bool sawApex = false;
    for (std::size_t t = 0; t < rock.vertices.size(); t += 3) {
        for (std::size_t k = t; k < t + 3; ++k) {
            const MeshVertex& v = rock.vertices[k];
            EXPECT_EQ(v.materialKind, 1.0f);
            EXPECT_EQ(v.color, rock.vertices[t].color);  // one colour per facet
            EXPECT_GE(red(v.color), 138);
            EXPECT_LE(red(v.color), 157);
            EXPECT_GE(green(v.color), 119);
            EXPECT_LE(green(v.color), 132);
            EXPECT_GE(blue(v.color), 91);
            EXPECT_LE(blue(v.color), 103);
            EXPECT_GE(v.position.y, 0.14f - 1e-6f);  // outer ring is the lowest point
            EXPECT_LE(v.position.y, 1.0f);
            sawApex = sawApex || (v.position.x == 0 && v.position.y == 1 && v.position.z == 0);
            const float radial = std::hypot(v.position.x, v.position.z);
            EXPECT_LE(radial, 1.12f + 1e-5f);
        }
    }
    EXPECT_TRUE(sawApex);
    // The first quad's first corner is outer point 0, on the +x side at height 0.14.
    EXPECT_FLOAT_EQ(rock.vertices[0].position.y, 0.14f);
    // Ring points are moved in or out at random; together with the radial limit above, this keeps
    // the first one between 0.78 and 1.12 of the size.
    EXPECT_GE(rock.vertices[0].position.x, 0.78f);
    EXPECT_EQ(normalFaults(rock), "");
}

TEST(BlotchPrimitive, LayersDependOnTheSeedAndFaceAlongTheNormal)
{
    struct Case { int seed; bool swapAxes; std::size_t triangles; };
    // In these cases an odd seed gives one layer of 7 triangles and an even one, negative or not,
    // gives two. With the axes swapped it is the other way round: 0 gives 7 and 5 gives 14.
    const Case cases[] = {{3, false, 7}, {4, false, 14}, {-4, false, 14}, {0, true, 7}, {5, true, 14}};
    const Vector3 normal{0, 0.6f, 0.8f};
    const Vector3 u{1, 0, 0};
    const Vector3 v{0, 0.8f, -0.6f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        MeshBuilder builder;
        builder.addBlotch(c.seed, {0, 1, 0}, c.swapAxes ? v : u, c.swapAxes ? u : v, normal, 0.05f, 0.03f);
        ASSERT_EQ(builder.vertices.size(), c.triangles * 3);
        for (std::size_t k = 0; k < builder.vertices.size(); ++k) {
            const MeshVertex& vertex = builder.vertices[k];
            // u cross v equals the normal, so swapping them gives the opposite direction; the
            // triangles must face along the normal either way.
            EXPECT_GT(vertex.normal.x * normal.x + vertex.normal.y * normal.y + vertex.normal.z * normal.z, 0.99f);
            // The first seven triangles, 21 vertices, form the outer layer; any after them belong
            // to the centre.
            const bool outer = k < 21;
            EXPECT_EQ(vertex.materialKind, outer ? 25.0f : 21.0f);
            EXPECT_EQ(vertex.color, outer ? packColor(83, 65, 46) : packColor(104, 104, 89));
            // Lifted just off the surface: the light centre above the dark rim.
            const float lift = (vertex.position.y - 1) * normal.y + vertex.position.z * normal.z;
            // The lift is the distance from the plane through (0, 1, 0) along the normal. The
            // layers are 0.0003 apart, far more than the tolerance, so one cannot pass for the
            // other.
            EXPECT_NEAR(lift, outer ? 0.0009f : 0.0012f, 1e-6f);
        }
    }
}

TEST(LeafPrimitive, HasTwoSidesAStemAndItsTintedColours)
{
    MeshBuilder leaf;
    leaf.addLeaf(0, {0, 0, 0}, {1, 0, 0}, 0.06f);
    // 28 triangles for the blade and 20 for the stem, 144 vertices in all.
    ASSERT_EQ(leaf.vertices.size(), (28u + 5u * 4u) * 3u);
    float minZ = 0;
    float maxZ = 0;
    for (std::size_t k = 0; k < 28 * 3; ++k) {
        const MeshVertex& v = leaf.vertices[k];
        EXPECT_EQ(v.materialKind, 6.0f);
        // Upper and underside triangles alternate, so a vertex's twin is three places away: vertex
        // 4, in triangle 1, pairs with vertex 1.
        const bool upper = (k / 3) % 2 == 0;
        EXPECT_EQ(v.color, upper ? packColor(63, 104, 38) : packColor(47, 83, 32));
        // Each underside triangle is its upper triangle turned over.
        const MeshVertex& twin = leaf.vertices[upper ? k + 3 : k - 3];
        EXPECT_EQ(v.normal.x, -twin.normal.x);
        EXPECT_EQ(v.normal.y, -twin.normal.y);
        EXPECT_EQ(v.normal.z, -twin.normal.z);
        // Picks the blade's cross-section at x = 0.43, where z should reach the full 0.06 passed
        // in on either side, making that argument a half width.
        if (std::fabs(v.position.x - 0.43f) < 1e-6f) {
            minZ = std::min(minZ, v.position.z);
            maxZ = std::max(maxZ, v.position.z);
        }
    }
    EXPECT_GT(leaf.vertices[0].normal.y, 0.9f);  // lying along +x, its upper side faces +y
    EXPECT_FLOAT_EQ(minZ, -0.06f);
    EXPECT_FLOAT_EQ(maxZ, 0.06f);
    EXPECT_EQ(leaf.vertices.back().color, packColor(108, 137, 61));
    EXPECT_EQ(normalFaults(leaf), "");

    MeshBuilder tinted;
    tinted.addLeaf(2, {0, 0, 0}, {1, 0, 0}, 0.06f);
    // The first argument changes the tint of both sides: vertex 0 is on the upper side and vertex
    // 3 starts its underside twin.
    EXPECT_EQ(tinted.vertices[0].color, packColor(73, 116, 44));
    EXPECT_EQ(tinted.vertices[3].color, packColor(55, 93, 32));
}

TEST(LeafPrimitive, VerticalStemCollapsesOntoItsLine)
{
    MeshBuilder leaf;
    // Pointing straight up leaves the blade no width: its 28 triangles shrink onto the y axis but
    // are still added, so the count matches other leaves. The exact comparisons with 0 would also
    // catch a NaN from normalising a zero vector.
    leaf.addLeaf(1, {0, 0, 0}, {0, 1, 0}, 0.06f);
    ASSERT_EQ(leaf.vertices.size(), (28u + 5u * 4u) * 3u);
    for (std::size_t k = 0; k < 28 * 3; ++k) {
        EXPECT_EQ(leaf.vertices[k].position.x, 0.0f);
        EXPECT_EQ(leaf.vertices[k].position.z, 0.0f);
    }
}

}  // namespace
}  // namespace korvale
