/*
 * Checks that hand triangles of the avatar body are cut into finer ones while the rest of the mesh
 * passes through unchanged. Small hand-built meshes go through refineAvatarHands to test which
 * triangles qualify, and subdivideHandTriangle is called directly to test what one split yields:
 * positions, winding, attributes and joint bindings. The last test runs the real body mesh through
 * the same step. Throughout, the mesh holds three vertices per triangle with no index list, and
 * bindings run parallel to vertices, one each.
 */
#include "render/models/hand_refinement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/models/avatar_body_mesh.h"
#include "render/models/skinned_mesh_builder.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

// The uv repeats x and y so that a later check can compare an interpolated uv directly with the
// interpolated position. The normal follows the sign of x, so it points away from the body on
// either side.
MeshVertex vertexAt(float x, float y, float z, uint32_t color = packColor(10, 20, 30))
{
    MeshVertex v;
    v.position = {x, y, z};
    v.normal = {x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f};
    v.uv = {x, y};
    v.materialKind = materialValue(MaterialKind::Skin);
    v.color = color;
    v.extra = 0.5f;
    return v;
}

// One triangle (wound to face the side) with bindings carrying blend values.
void addTriangle(SkinnedMeshBuilder& b, Vector3 p0, Vector3 p1, Vector3 p2)
{
    b.mesh.appendTriangle(vertexAt(p0.x, p0.y, p0.z, packColor(1, 1, 1)), vertexAt(p1.x, p1.y, p1.z),
                          vertexAt(p2.x, p2.y, p2.z));
    // One binding per vertex, in the same order as the corners, keeps both lists the same length.
    // The three blends differ so that a swapped or lost binding shows up in the comparison.
    b.bindings.push_back({7, 8, 0.3f, 0.01f});
    b.bindings.push_back({7, 8, 0.3f, 0.0f});
    b.bindings.push_back({7, 8, 0.3f, 0.02f});
}

// The limits are strict: every corner needs y below 0.84 and |x| above 0.28, all on the same side
// of x = 0. One corner exactly on a limit, such as y 0.84 or x 0.28, leaves the whole triangle
// unsplit.
TEST(HandRefinement, OnlyTrianglesWhollyInOneHandAreSplit)
{
    struct Case { const char* name; Vector3 a, b, c; bool split; };
    const Case cases[] = {
        {"right hand", {0.317f, 0.8f, 0.0f}, {0.317f, 0.75f, 0.03f}, {0.317f, 0.7f, -0.02f}, true},
        {"left hand", {-0.317f, 0.8f, 0.0f}, {-0.317f, 0.7f, -0.02f}, {-0.317f, 0.75f, 0.03f}, true},
        {"one corner at 0.85", {0.317f, 0.85f, 0.0f}, {0.317f, 0.75f, 0.03f}, {0.317f, 0.7f, -0.02f}, false},
        {"one corner at 0.84", {0.317f, 0.8f, 0.0f}, {0.317f, 0.84f, 0.03f}, {0.317f, 0.7f, -0.02f}, false},
        {"inside |x| 0.28", {0.28f, 0.8f, 0.0f}, {0.317f, 0.75f, 0.03f}, {0.317f, 0.7f, -0.02f}, false},
        {"straddling x = 0", {0.3f, 0.5f, 0.0f}, {-0.3f, 0.5f, 0.0f}, {0.3f, 0.4f, 0.0f}, false},
        {"straddling, left first", {-0.3f, 0.5f, 0.0f}, {0.3f, 0.5f, 0.0f}, {-0.3f, 0.4f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedMeshBuilder body;
        // This triangle and the one after the case sit at y 1.2 and higher, so neither can
        // qualify. They bracket the case to show that output order survives when the middle grows.
        addTriangle(body, {0.0f, 1.2f, 0.0f}, {0.1f, 1.2f, 0.0f}, {0.0f, 1.3f, 0.0f});
        addTriangle(body, c.a, c.b, c.c);
        addTriangle(body, {0.0f, 1.2f, 0.1f}, {0.1f, 1.2f, 0.1f}, {0.0f, 1.3f, 0.1f});
        const SkinnedMeshBuilder before = body;
        refineAvatarHands(body);
        ASSERT_EQ(body.bindings.size(), body.mesh.vertices.size());
        // Two rounds of splitting into four turn 1 triangle into 16, so 3 vertices become 48, a
        // gain of 45.
        EXPECT_EQ(body.mesh.vertices.size(), before.mesh.vertices.size() + (c.split ? 45u : 0u));
        // Triangles around it pass through as they were, in order.
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(body.mesh.vertices[k], before.mesh.vertices[k]);
            EXPECT_EQ(body.bindings[k], before.bindings[k]);
            EXPECT_EQ(body.mesh.vertices[body.mesh.vertices.size() - 3 + k], before.mesh.vertices[6 + k]);
            EXPECT_EQ(body.bindings[body.bindings.size() - 3 + k], before.bindings[6 + k]);
        }
        // An unsplit triangle must also keep its original bindings, joints 7 and 8 with their
        // blends, rather than receive the ones chosen by height.
        if (!c.split) {
            EXPECT_EQ(body.mesh.vertices, before.mesh.vertices);
            EXPECT_EQ(body.bindings, before.bindings);
        }
    }
}

TEST(HandRefinement, SplitKeepsTheSurfaceAndWindingAndCopiesTheFirstCorner)
{
    const MeshVertex a = vertexAt(0.317f, 0.83f, 0.0f, packColor(9, 9, 9));
    MeshVertex b = vertexAt(0.317f, 0.7f, 0.04f);
    MeshVertex c = vertexAt(0.317f, 0.7f, -0.04f);
    b.normal = {0.0f, 0.0f, 1.0f};
    c.normal = {0.0f, 0.0f, -1.0f};  // opposite to b: their midpoint keeps the zero sum
    SkinnedMeshBuilder out;
    // The arguments after the corners are the blends of a, b and c, then the side (1 for positive
    // x) and the number of splitting rounds.
    subdivideHandTriangle(a, b, c, 0.04f, 0.0f, 0.02f, 1, 2, out);
    ASSERT_EQ(out.mesh.vertices.size(), 48u);
    ASSERT_EQ(out.bindings.size(), 48u);
    const testing::Point parent = testing::crossOf(testing::minus(testing::toPoint(b.position), testing::toPoint(a.position)),
                                                   testing::minus(testing::toPoint(c.position), testing::toPoint(a.position)));
    double area = 0.0;
    bool zeroNormalSeen = false;
    for (std::size_t t = 0; t < 48; t += 3) {
        const testing::Point p = testing::toPoint(out.mesh.vertices[t].position);
        const testing::Point face = testing::crossOf(testing::minus(testing::toPoint(out.mesh.vertices[t + 1].position), p),
                                                     testing::minus(testing::toPoint(out.mesh.vertices[t + 2].position), p));
        // A positive dot product with the parent's face vector means the small triangle is wound
        // the same way; a swapped pair of corners would make it negative.
        EXPECT_GT(testing::dotOf(face, parent), 0.0);
        area += testing::lengthOf(face);
        for (std::size_t k = t; k < t + 3; ++k) {
            const MeshVertex& v = out.mesh.vertices[k];
            EXPECT_EQ(v.extra, 0.5f);
            EXPECT_EQ(v.materialKind, 14.0f);
            EXPECT_NEAR(v.uv.x, v.position.x, 1e-6f);
            EXPECT_NEAR(v.uv.y, v.position.y, 1e-6f);
            // Blend interpolates linearly: 0.04 at y 0.83 down to 0.0 / 0.02 at the other corners.
            const float expected = 0.01f + (v.position.y - 0.7f) / 0.13f * 0.03f + v.position.z / 0.04f * -0.01f;
            // The formula gives back the three inputs: a has 0.01 + 0.03 = 0.04, b at z 0.04 has
            // 0.01 - 0.01 = 0, and c at z -0.04 has 0.01 + 0.01 = 0.02.
            EXPECT_NEAR(out.bindings[k].blend, expected, 1e-6f);
            zeroNormalSeen = zeroNormalSeen || (v.normal.x == 0.0f && v.normal.y == 0.0f && v.normal.z == 0.0f);
        }
    }
    // Both sides are lengths of cross products, that is twice the area, so they compare without
    // halving. Equal sums together with equal winding rule out gaps and overlaps in this flat
    // triangle.
    EXPECT_NEAR(area, testing::lengthOf(parent), 1e-9);
    EXPECT_TRUE(zeroNormalSeen);
    // Corners of the parent keep their own colour; the first corner's colour spreads.
    EXPECT_EQ(out.mesh.vertices[0].color, packColor(9, 9, 9));
}

TEST(HandRefinement, BindingsByHeight)
{
    struct Row { float y; int side; SkinBinding binding; };
    const Row rows[] = {
        {0.7f, 1, {12, 12, 0.0f, 0.0f}},
        {0.815f, -1, {8, 8, 0.0f, 0.0f}},
        {0.83f, 1, {10, 12, 0.03f / 0.065f, 0.0f}},
        {0.86f, -1, {5, 6, 1.0f, 0.0f}},
        {1.1f, 1, {9, 10, 0.06f / 0.11f, 0.0f}},
        {1.2f, -1, {5, 6, 0.0f, 0.0f}},
        {1.4f, 1, {2, 9, 0.042f / 0.102f, 0.0f}},
        {1.5f, -1, {2, 5, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        const float x = 0.3f * static_cast<float>(row.side);
        SkinnedMeshBuilder out;
        // With zero rounds the triangle comes out whole, as three vertices. All corners share one
        // height and differ only in z, so they must get the same binding.
        subdivideHandTriangle(vertexAt(x, row.y, 0.0f), vertexAt(x, row.y, 0.01f), vertexAt(x, row.y, 0.02f), 0.0f,
                              0.0f, 0.0f, row.side, 0, out);
        ASSERT_EQ(out.bindings.size(), 3u);
        for (const SkinBinding& b : out.bindings) {
            EXPECT_EQ(b.jointA, row.binding.jointA);
            EXPECT_EQ(b.jointB, row.binding.jointB);
            EXPECT_NEAR(b.weight, row.binding.weight, 1e-5f);
        }
    }
}

TEST(HandRefinement, BodyHandsGrowBy45VerticesPerTriangleAndBindLowVerticesToTheHand)
{
    for (const int32_t gloves : {0, 37, 38}) {
        SCOPED_TRACE(gloves);
        SkinnedMeshBuilder body, head;
        buildAvatarBodyMesh(body, head, {0, 31, 34, 36, gloves, 0}, false, false);
        std::size_t handTriangles = 0;
        for (std::size_t t = 0; t < body.mesh.vertices.size(); t += 3) {
            // Repeats the selection rule independently of the refinement: the first corner sets
            // the side, and a corner across x = 0 makes p.x * side negative and rules the triangle
            // out.
            bool hand = true;
            const float side = body.mesh.vertices[t].position.x < 0.0f ? -1.0f : 1.0f;
            for (std::size_t k = t; k < t + 3; ++k) {
                const Vector3 p = body.mesh.vertices[k].position;
                hand = hand && p.y < 0.84f && std::fabs(p.x) > 0.28f && p.x * side > 0.0f;
            }
            handTriangles += hand ? 1 : 0;
        }
        EXPECT_GE(handTriangles, 2u * 110u - 20u);  // each hand's faces and edge strip, and parts of the wrist
        // Must be read before refining, because refineAvatarHands changes the body in place.
        const std::size_t before = body.mesh.vertices.size();
        refineAvatarHands(body);
        EXPECT_EQ(body.mesh.vertices.size(), before + 45 * handTriangles);
        ASSERT_EQ(body.bindings.size(), body.mesh.vertices.size());
        for (std::size_t i = 0; i < body.mesh.vertices.size(); ++i) {
            const Vector3 p = body.mesh.vertices[i].position;
            // Covers vertices of unsplit triangles too, so the body builder and the refinement
            // must agree here. Both joints name the same hand, 8 for negative x and 12 for
            // positive, which makes the weight irrelevant.
            if (p.y <= 0.815f && std::fabs(p.x) > 0.28f) {
                const int32_t hand = p.x < 0.0f ? 8 : 12;
                EXPECT_EQ(body.bindings[i].jointA, hand) << i;
                EXPECT_EQ(body.bindings[i].jointB, hand) << i;
            }
        }
    }
}

}  // namespace
}  // namespace korvale
