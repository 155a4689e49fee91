/*
 * Checks where a rusted hood gets its holes and how the skin and the blotches respond to them. A
 * finish is turned into a list of holes, and that same list goes to the blotch placement, the
 * surface function and the skin builder, so their results can be held against each other. Points
 * on the skin are given as u, from the -x side to the +x side, and v, from 0 at the front edge to
 * 1 at the rear. Seeds are chosen by the low three bits of their weather hash, which decide the
 * hole layout.
 */
#include "render/models/jeep_hood_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/models/jeep_corrosion.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::jeepFinish;
using testing::normalFaults;
using testing::sameBytes;
using testing::triangleCount;
using testing::windingNumber;

// Blotches and rims are found in a built mesh by colour, so these two must match the colours the
// hood code uses.
const uint32_t blotchColor = packColor(83, 65, 46);
const uint32_t rimColor = packColor(88, 47, 28);

// Counts vertices of the blotch colour and divides by the 21 that one blotch has, 7 triangles of 3
// vertices. Nine blotches give 189 vertices; a partial blotch would be lost in the integer
// division.
std::size_t blotchCount(const MeshBuilder& mesh)
{
    std::size_t n = 0;
    for (const MeshVertex& v : mesh.vertices) {
        n += v.color == blotchColor ? 1 : 0;
    }
    return n / (7 * 3);
}

// Walks the seeds upward from 1 until the hash's low three bits equal the variant. The variant
// must be 0 to 7, or the loop never ends. Because of the short circuit, skip counts down on
// matching seeds alone, so a skip of 1 returns the second match.
uint32_t seedOfVariant(uint32_t variant, uint32_t skip = 0)
{
    for (uint32_t seed = 1;; ++seed) {
        if ((jeepWeatherHash(seed) & 7u) == variant && skip-- == 0) {
            return seed;
        }
    }
}

TEST(HoodCorrosionHoles, NoneBelowThePerforationStage)
{
    // Two ways to have no holes: rust still at 0.42 or less, or seed 0, which stays whole even at
    // 0.9.
    for (const Finish& finish : {jeepFinish(0, 0.9f), jeepFinish(17, 0.42f), jeepFinish(17, 0.0f), Finish{}}) {
        const auto holes = hoodCorrosionHoles(finish);
        EXPECT_TRUE(holes.empty());
        MeshBuilder blotches;
        placeHoodBlotches(blotches, holes);
        // With no holes nothing is dropped, so the full set appears: seven blotches in the front
        // row and two elsewhere.
        EXPECT_EQ(blotchCount(blotches), 9u);
        MeshBuilder skin;
        addPerforatedHoodSkin(skin, holes);
        // An empty hole list makes the perforated builder add nothing at all.
        EXPECT_TRUE(skin.vertices.empty());
    }
}

TEST(HoodCorrosionHoles, OneSmallHoleThenFour)
{
    for (uint32_t variant = 0; variant < 8; ++variant) {
        const uint32_t seed = seedOfVariant(variant);
        SCOPED_TRACE(::testing::Message() << "variant " << variant);
        // Rust 0.5 lies in the stage with one hole and 0.8 in the stage with four.
        const auto early = hoodCorrosionHoles(jeepFinish(seed, 0.5f));
        ASSERT_EQ(early.size(), 1u);
        EXPECT_EQ(early[0].radiusU, 0.013f);
        EXPECT_EQ(early[0].radiusV, 0.043f);
        EXPECT_TRUE(early[0].centreU == 0.43f || early[0].centreU == 0.57f);
        EXPECT_GE(early[0].centreV, 0.1f);
        EXPECT_LE(early[0].centreV, 0.15f);

        const auto late = hoodCorrosionHoles(jeepFinish(seed, 0.8f));
        ASSERT_EQ(late.size(), 4u);
        // The first hole keeps its centre as rust advances and only widens, from 0.013 to 0.025 in
        // u and from 0.043 to 0.085 in v.
        EXPECT_EQ(late[0].centreU, early[0].centreU);
        EXPECT_EQ(late[0].centreV, early[0].centreV);
        EXPECT_EQ(late[0].radiusU, 0.025f);
        EXPECT_EQ(late[0].radiusV, 0.085f);
        // B sits on the side away from A; C on a lower side edge; D on the front edge.
        const bool flag = late[0].centreU == 0.57f;
        // With A at u 0.57, B is at 0.15 across the hood and C at 1.0, the edge on A's own side;
        // with A at 0.43 the layout is mirrored to 0.85 and 0.0.
        EXPECT_EQ(late[1].centreU, flag ? 0.15f : 0.85f);
        EXPECT_GE(late[1].centreV, 0.48f);
        EXPECT_LE(late[1].centreV, 0.68f);
        EXPECT_EQ(late[2].centreU, flag ? 1.0f : 0.0f);
        EXPECT_GE(late[2].centreV, 0.28f);
        EXPECT_LE(late[2].centreV, 0.38f);
        EXPECT_EQ(late[2].radiusV, 0.095f);
        EXPECT_EQ(late[3].centreV, 0.028f);
        EXPECT_GE(late[3].centreU, 0.35f);
        EXPECT_LE(late[3].centreU, 0.62f);
        EXPECT_EQ(late[3].radiusU, 0.045f);
        for (const CorrosionHole& h : late) {
            EXPECT_GE(h.phase, 0.0f);
            EXPECT_LE(h.phase, 6.0f);
        }

        // A different seed of the same variant, at a higher rust, must give the same centres and
        // phases: within the four-hole stage the layout follows from the three hash bits alone.
        const auto twin = hoodCorrosionHoles(jeepFinish(seedOfVariant(variant, 1), 0.95f));
        ASSERT_EQ(twin.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(twin[k].centreU, late[k].centreU);
            EXPECT_EQ(twin[k].centreV, late[k].centreV);
            EXPECT_EQ(twin[k].phase, late[k].phase);
        }
    }
    // Guards against a layout that ignores the variant, which the range checks above would let
    // through.
    EXPECT_NE(hoodCorrosionHoles(jeepFinish(seedOfVariant(1), 0.8f))[3].centreU,
              hoodCorrosionHoles(jeepFinish(seedOfVariant(2), 0.8f))[3].centreU);
}

TEST(HoodSurfaceVertex, SectionNormalsAndTaper)
{
    const std::vector<CorrosionHole> none;
    struct Case {
        float u;
        Vector3 normal;
    };
    // At the side edges the skin faces straight out along x. At the crown it faces up with a
    // slight lean to -z, since the skin falls toward the front.
    const Case cases[] = {{0.0f, {-1, 0, 0}}, {1.0f, {1, 0, 0}}, {0.5f, {0, 0.99986f, -0.017f}}};
    for (const Case& c : cases) {
        for (const float v : {0.0f, 0.4f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "u " << c.u << " v " << v);
            const MeshVertex front = hoodSurfaceVertex(none, c.u, v, 0);
            EXPECT_NEAR(front.normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(front.normal.y, c.normal.y, 1e-5f);
            EXPECT_NEAR(front.normal.z, c.normal.z, 1e-5f);
            // Layer 1 is the inner face: its normal is the exact opposite of the outer one, and it
            // lies 0.018 behind it along that normal.
            const MeshVertex back = hoodSurfaceVertex(none, c.u, v, 1);
            EXPECT_EQ(back.normal.x, -front.normal.x);
            EXPECT_EQ(back.normal.y, -front.normal.y);
            EXPECT_EQ(back.normal.z, -front.normal.z);
            EXPECT_NEAR(front.position.x - back.position.x, 0.018f * front.normal.x, 1e-6f);
            EXPECT_NEAR(front.position.y - back.position.y, 0.018f * front.normal.y, 1e-6f);
            EXPECT_EQ(front.color, packColor(151, 141, 104));
            EXPECT_EQ(back.color, packColor(66, 68, 60));
            EXPECT_EQ(front.materialKind, 20.0f);
            // The uv holds the surface parameters themselves, which lets the shell test below look
            // up hole distances from finished vertices.
            EXPECT_EQ(front.uv.x, c.u);
            EXPECT_EQ(front.uv.y, v);
        }
    }
    // The crown droops 0.019 toward the front edge; the sides taper to 97 %.
    const MeshVertex frontCrown = hoodSurfaceVertex(none, 0.5f, 0.0f, 0);
    // 1.167 at the rear less the droop of 0.019 gives 1.148. In z the skin runs from -1.84 to
    // -0.71, a length of 1.13.
    EXPECT_NEAR(frontCrown.position.y, 1.148f, 1e-6f);
    EXPECT_NEAR(frontCrown.position.z, -1.84f, 1e-6f);
    const MeshVertex rearCrown = hoodSurfaceVertex(none, 0.5f, 1.0f, 0);
    EXPECT_NEAR(rearCrown.position.y, 1.167f, 1e-6f);
    EXPECT_NEAR(rearCrown.position.z, -0.71f, 1e-6f);
    EXPECT_NEAR(hoodSurfaceVertex(none, 0.0f, 0.0f, 0).position.x, -0.77f * 0.97f, 1e-6f);
    EXPECT_NEAR(hoodSurfaceVertex(none, 1.0f, 1.0f, 0).position.x, 0.77f, 1e-5f);
    EXPECT_NEAR(hoodSurfaceVertex(none, 1.0f, 1.0f, 0).position.y, 0.84f, 1e-5f);
}

TEST(PlaceHoodBlotch, OnlyOverTheSkinsCurvedSpans)
{
    const std::vector<CorrosionHole> none;
    struct Case {
        float x;
        bool placed;
    };
    // At the rear edge the taper is 1; at the front edge 0.97.
    const Case rearEdge[] = {{0.0f, true}, {0.76f, true}, {-0.769f, true}, {0.771f, false}, {-0.78f, false}};
    // The half width here is 0.77, so 0.76 and -0.769 still find skin beneath them while 0.771
    // does not.
    for (const Case& c : rearEdge) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x);
        MeshBuilder builder;
        placeHoodBlotch(builder, none, 4, c.x, -0.71f);
        EXPECT_EQ(builder.vertices.empty(), !c.placed);
    }
    MeshBuilder front;
    // The taper cuts the half width to 0.77 * 0.97 = 0.7469 at the front, so 0.75 misses the skin
    // here though it would fit at the rear.
    placeHoodBlotch(front, none, 4, 0.75f, -1.84f);
    EXPECT_TRUE(front.vertices.empty());

    // Lies on the skin, facing out of it.
    MeshBuilder crown;
    placeHoodBlotch(crown, none, 2, 0.0f, -1.3f);
    ASSERT_FALSE(crown.vertices.empty());
    const MeshVertex centre = crown.vertices.front();
    // Inverts the mapping from v to z: 0.54 / 1.13 is about 0.478, so the crown height expected
    // below is 1.167 - 0.019 * 0.522, about 1.157.
    const float v = (1.84f - 1.3f) / 1.13f;
    EXPECT_NEAR(centre.position.y, 1.167f - 0.019f * (1 - v), 0.002f);
    EXPECT_GT(centre.normal.y, 0.99f);
}

TEST(PlaceHoodBlotches, FrontRowStaysClearOfHoles)
{
    std::size_t dropped = 0;
    for (uint32_t variant = 0; variant < 8; ++variant) {
        const auto holes = hoodCorrosionHoles(jeepFinish(seedOfVariant(variant), 0.8f));
        SCOPED_TRACE(::testing::Message() << "variant " << variant);
        // Where the seven front-row scratches would lie, in skin parameters.
        std::size_t expected = 2;
        for (int i = 0; i < 7; ++i) {
            // The row runs from x -0.62 to 0.58, with z cycling through -1.823, -1.820 and -1.817.
            // These must equal the positions used by placeHoodBlotches, or the expected count
            // means nothing.
            const float x = -0.62f + 0.2f * static_cast<float>(i);
            const float z = -1.823f + 0.003f * static_cast<float>(i % 3);
            MeshBuilder alone;
            // Placed with no holes, the scratch cannot be dropped, and its first vertex gives its
            // centre.
            placeHoodBlotch(alone, {}, i + 1, x, z);
            ASSERT_FALSE(alone.vertices.empty());
            // Find the skin point under the scratch's centre.
            const Vector3 c = alone.vertices.front().position;
            float bestU = 0;
            float bestDistance = 1e9f;
            const float v = (1.84f + z) / 1.13f;
            // Finds u by brute force: v is held fixed and the sample whose x lies nearest the
            // centre wins, in steps of 1/8000.
            for (int k = 0; k <= 8000; ++k) {
                const float u = static_cast<float>(k) / 8000.0f;
                const float d = std::fabs(hoodSurfaceVertex({}, u, v, 0).position.x - c.x);
                if (d < bestDistance) {
                    bestDistance = d;
                    bestU = u;
                }
            }
            const float distance = holeDistance(holes, bestU, v);
            // The sampled u is approximate, so a scratch within 0.002 of the 0.05 limit stops the
            // test instead of being counted on a guess.
            ASSERT_GT(std::fabs(distance - 0.05f), 0.002f) << "too close to call";
            expected += distance >= 0.05f ? 1 : 0;
        }
        MeshBuilder builder;
        placeHoodBlotches(builder, holes);
        EXPECT_EQ(blotchCount(builder), expected);
        dropped += 9 - expected;
    }
    // At least one variant must lose a scratch, otherwise the clearance rule was never exercised.
    EXPECT_GT(dropped, 0u);
}

TEST(PerforatedHoodSkin, ClosedShellWithRustyRims)
{
    for (const float rust : {0.5f, 0.8f}) {
        const auto holes = hoodCorrosionHoles(jeepFinish(seedOfVariant(5), rust));
        SCOPED_TRACE(::testing::Message() << "rust " << rust);
        MeshBuilder skin;
        addPerforatedHoodSkin(skin, holes);
        EXPECT_GT(triangleCount(skin), 2u * 80u);
        EXPECT_EQ(normalFaults(skin), "");
        EXPECT_TRUE(testing::allOpaque(skin));
        std::size_t rims = 0;
        for (const MeshVertex& v : skin.vertices) {
            // Exact equality holds only if each vertex's uv is the very point at which its rust
            // was worked out.
            EXPECT_EQ(v.extra, rustValue(holes, v.uv.x, v.uv.y));
            if (holeDistance(holes, v.uv.x, v.uv.y) < 0.035f) {
                EXPECT_GT(v.extra, 0.0f);
            }
            if (v.color == rimColor) {
                EXPECT_EQ(v.materialKind, 25.0f);
                ++rims;
            }
        }
        // Without this the rim material check could pass by finding no rims.
        EXPECT_GT(rims, 0u);
        for (const Vector2 p : {Vector2{0.5f, 0.5f}, Vector2{0.3f, 0.8f}, Vector2{0.7f, 0.9f}}) {
            ASSERT_GT(holeDistance(holes, p.x, p.y), 0.01f);
            const Vector3 outer = hoodSurfaceVertex(holes, p.x, p.y, 0).position;
            const Vector3 inner = hoodSurfaceVertex(holes, p.x, p.y, 1).position;
            // The point halfway between the layers is about 0.009 deep in the sheet. A winding
            // number of 1 there means the shell encloses it once with its faces outward; a gap or
            // flipped faces would shift the value.
            EXPECT_NEAR(windingNumber(skin, {(outer.x + inner.x) / 2.0, (outer.y + inner.y) / 2.0,
                                             (outer.z + inner.z) / 2.0}),
                        1.0, 0.01);
        }
        MeshBuilder again;
        addPerforatedHoodSkin(again, holes);
        EXPECT_TRUE(sameBytes(skin, again));
    }
}

}  // namespace
}  // namespace korvale
