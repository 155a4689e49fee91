/*
 * Checks a mesh with shared vertices that is built from rings and then written out as separate
 * triangle corners. Vertices are added first, and stitchRings or addTriangle refer to them by
 * index. emitTo then makes neighbouring triangles face the same way, computes normals and appends
 * corners and bindings to a SkinnedMeshBuilder. The stitching tests look at the indexed triangles,
 * the emitTo tests at the written corners.
 */
#include "render/models/indexed_skin_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/mesh/mesh_math.h"
#include "render/models/skinned_mesh_builder.h"

namespace korvale {
namespace {

// Indices are handed out in order of adding, so the first ring of 16 holds 0 to 15 and the next
// starts at 16. The first vertex is not repeated at the end; joining the ends is left to the
// closed flag of stitchRings. A radius of 0 gives a tip.
std::vector<int32_t> ring(IndexedSkinMesh& mesh, int count, float y, float radius)
{
    std::vector<int32_t> out;
    for (int k = 0; k < count; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
        out.push_back(mesh.addVertex(0, 0, {radius * std::cos(a), y, radius * std::sin(a)}, 0.0f, 0.0f));
    }
    return out;
}

// A closed pair yields a + b triangles, such as 16 + 4 = 20. An open pair has one step less on
// each side: 9 and 9 give 8 + 8 = 16, and single vertices give none. Empty rings are accepted and
// add nothing.
TEST(StitchRings, OneTrianglePerStepSpreadEvenly)
{
    struct Case { int a, b; bool closed; std::size_t triangles; };
    const Case cases[] = {{16, 16, true, 32}, {16, 4, true, 20}, {4, 16, true, 20}, {9, 9, false, 16},
                          {1, 16, true, 17}, {0, 0, true, 0}, {1, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << (c.closed ? " closed" : " open"));
        IndexedSkinMesh mesh;
        const auto a = ring(mesh, c.a, 0.0f, 1.0f);
        const auto b = ring(mesh, c.b, 1.0f, 1.0f);
        mesh.stitchRings(a, b, 0, 14, false, c.closed);
        EXPECT_EQ(mesh.triangles.size(), c.triangles);
    }
    // 16 against 4: every fourth step is a B step, so the B steps are spread evenly.
    IndexedSkinMesh mesh;
    const auto a = ring(mesh, 16, 0.0f, 1.0f);
    const auto b = ring(mesh, 4, 1.0f, 1.0f);
    mesh.stitchRings(a, b, 0, 14, false, true);
    std::vector<int> bSteps;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        // Indices from 16 up belong to ring b. A step along b has two corners there, while a step
        // along a has only its middle corner there.
        if (mesh.triangles[t].corners[1] >= 16 && mesh.triangles[t].corners[2] >= 16) {
            bSteps.push_back(static_cast<int>(t));
        }
    }
    // The indices lie five apart: four steps along a come before each step along b. Bunching the b
    // steps together would give long, thin triangles on one side.
    EXPECT_EQ(bSteps, (std::vector<int>{4, 9, 14, 19}));
    // Equal rings alternate: (A[k], B[k], A[k+1]) then (A[k+1], B[k], B[k+1]).
    IndexedSkinMesh even;
    const auto ea = ring(even, 3, 0.0f, 1.0f);
    const auto eb = ring(even, 3, 1.0f, 1.0f);
    even.stitchRings(ea, eb, 0, 14, false, true);
    ASSERT_EQ(even.triangles.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(even.triangles[0].corners, even.triangles[0].corners + 3),
              (std::vector<int32_t>{ea[0], eb[0], ea[1]}));
    EXPECT_EQ(std::vector<int32_t>(even.triangles[1].corners, even.triangles[1].corners + 3),
              (std::vector<int32_t>{ea[1], eb[0], eb[1]}));
    // Flipped reverses each triangle.
    IndexedSkinMesh flipped;
    const auto fa = ring(flipped, 3, 0.0f, 1.0f);
    const auto fb = ring(flipped, 3, 1.0f, 1.0f);
    flipped.stitchRings(fa, fb, 0, 14, true, true);
    // Flipping swaps the last two corners, so (A0, B0, A1) becomes (A0, A1, B0) and the face
    // points the other way.
    EXPECT_EQ(std::vector<int32_t>(flipped.triangles[0].corners, flipped.triangles[0].corners + 3),
              (std::vector<int32_t>{fa[0], fa[1], fb[0]}));
}

// The ring gives 16 fan triangles. The tip also takes one step of its own, which closes back onto
// itself and repeats the tip as first and last corner, making 17.
TEST(StitchRings, SingleVertexAgainstARingMakesAFanAndOneDegenerate)
{
    IndexedSkinMesh mesh;
    const auto tip = ring(mesh, 1, 1.0f, 0.0f);
    const auto base = ring(mesh, 16, 0.0f, 1.0f);
    mesh.stitchRings(tip, base, 0, 14, false, true);
    ASSERT_EQ(mesh.triangles.size(), 17u);
    int degenerate = 0;
    for (const auto& t : mesh.triangles) {
        EXPECT_EQ(t.corners[0], tip[0]);
        if (t.corners[2] == tip[0]) {
            ++degenerate;
        }
    }
    EXPECT_EQ(degenerate, 1);
}

TEST(EmitTo, SharedEdgeRunTheSameWayFlipsTheSecondTriangle)
{
    IndexedSkinMesh mesh;
    const int32_t a = mesh.addVertex(0, 1, {0, 0, 0}, 0.25f, 0.0f);
    const int32_t b = mesh.addVertex(0, 1, {1, 0, 0}, 0.5f, 0.0f);
    const int32_t c = mesh.addVertex(0, 1, {0, 1, 0}, 0.75f, 0.01f);
    const int32_t d = mesh.addVertex(0, 1, {1, -1, 0}, 1.0f, 0.0f);
    mesh.addTriangle(a, b, c, 7, 14);
    mesh.addTriangle(a, b, d, 8, 5);  // runs a -> b like the first: faces the other way
    SkinnedMeshBuilder out;
    mesh.emitTo(out);
    ASSERT_EQ(out.mesh.vertices.size(), 6u);
    ASSERT_EQ(out.bindings.size(), 6u);
    // Refers to the vector itself and not to its elements, so it stays valid when the second
    // emitTo call makes the vector grow.
    const auto& v = out.mesh.vertices;
    EXPECT_EQ(v[3].position.x, 0.0f);  // a
    EXPECT_EQ(v[4].position.y, -1.0f); // d before b
    EXPECT_EQ(v[5].position.x, 1.0f);
    EXPECT_EQ(v[5].position.y, 0.0f);
    for (const MeshVertex& corner : v) {
        // The second triangle as added would face -z. The first one sets the direction and the
        // neighbour across the shared edge is turned to match, so all six normals point to +z.
        EXPECT_NEAR(corner.normal.z, 1.0f, 1e-6f);  // one facing for the whole surface
    }
    EXPECT_EQ(v[0].materialKind, 14.0f);
    EXPECT_EQ(v[3].materialKind, 15.0f);  // cloth comes out as 15
    EXPECT_EQ(v[3].color, 8u);
    // Entry 4 is vertex d with weight 1.0, which shows that the bindings were reordered together
    // with the flipped corners.
    EXPECT_EQ(out.bindings[4], (SkinBinding{0, 1, 1.0f, 0.0f}));
    EXPECT_EQ(out.bindings[2], (SkinBinding{0, 1, 0.75f, 0.01f}));
    EXPECT_FLOAT_EQ(v[2].uv.y, 1.7f);

    // Emitting again appends the same corners.
    mesh.emitTo(out);
    ASSERT_EQ(out.mesh.vertices.size(), 12u);
    // Corner 7 is corner 1 of the second copy, as the first copy fills 0 to 5. emitTo therefore
    // leaves the indexed mesh able to give the same result again.
    EXPECT_TRUE(out.mesh.vertices[7] == v[1]);
}

TEST(EmitTo, SeparateSurfacesKeepTheirOwnFacing)
{
    IndexedSkinMesh mesh;
    // Two unconnected quads, the second wound clockwise seen from +z.
    const int32_t a = mesh.addVertex(0, 0, {0, 0, 0}, 0, 0), b = mesh.addVertex(0, 0, {1, 0, 0}, 0, 0);
    const int32_t c = mesh.addVertex(0, 0, {1, 1, 0}, 0, 0), d = mesh.addVertex(0, 0, {0, 1, 0}, 0, 0);
    const int32_t e = mesh.addVertex(0, 0, {0, 0, 1}, 0, 0), f = mesh.addVertex(0, 0, {1, 0, 1}, 0, 0);
    const int32_t g = mesh.addVertex(0, 0, {1, 1, 1}, 0, 0), h = mesh.addVertex(0, 0, {0, 1, 1}, 0, 0);
    mesh.addVertex(0, 0, {5, 5, 5}, 0, 0);  // used by nothing
    mesh.addTriangle(a, b, c, 0, 14);
    mesh.addTriangle(a, d, c, 0, 14);  // inconsistent with the first: gets flipped
    // These two run their shared edge e-g in opposite directions and so already agree. They keep
    // facing -z, because no edge connects them to the first quad.
    mesh.addTriangle(e, g, f, 0, 5);
    mesh.addTriangle(e, h, g, 0, 5);
    SkinnedMeshBuilder out;
    mesh.emitTo(out);
    ASSERT_EQ(out.mesh.vertices.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        const MeshVertex& corner = out.mesh.vertices[i];
        EXPECT_NEAR(corner.normal.z, i < 6 ? 1.0f : -1.0f, 1e-6f) << i;
        // Rounds down to the first corner of the triangle that holds i; for i = 7 this is 6.
        const std::size_t t = i / 3 * 3;
        const Vector3 face = detail::faceNormal(out.mesh.vertices[t].position, out.mesh.vertices[t + 1].position,
                                                out.mesh.vertices[t + 2].position);
        // The winding of the written corners has to agree with the stored normal, so a flip must
        // change both.
        EXPECT_GT(detail::dot(face, corner.normal), 0.99f) << i;
    }
}

TEST(EmitTo, VertexSharedBySkinAndClothIsEmittedWithBothLooks)
{
    IndexedSkinMesh mesh;
    const auto base = ring(mesh, 8, 0.0f, 1.0f);
    const auto top = ring(mesh, 8, 1.0f, 1.0f);
    const auto upper = ring(mesh, 8, 2.0f, 1.0f);
    mesh.stitchRings(base, top, 1, 14, false, true);
    // The top ring is used by both bands, first with colour 1 as skin and now with colour 2 as
    // cloth. Colour and material belong to the triangle, so one shared vertex has to be written
    // with each look.
    mesh.stitchRings(top, upper, 2, 5, false, true);
    SkinnedMeshBuilder out;
    mesh.emitTo(out);
    const Vector3 shared = mesh.vertices[static_cast<std::size_t>(top[0])].position;
    std::vector<const MeshVertex*> copies;
    for (const MeshVertex& v : out.mesh.vertices) {
        // Exact comparison is enough because the shared vertex is written out with its position
        // unchanged.
        if (v.position.x == shared.x && v.position.y == shared.y && v.position.z == shared.z) {
            copies.push_back(&v);
        }
    }
    bool skin = false, cloth = false;
    for (const MeshVertex* v : copies) {
        skin = skin || (v->materialKind == materialValue(MaterialKind::Skin) && v->color == 1u);
        cloth = cloth || (v->materialKind == materialValue(MaterialKind::AvatarCloth) && v->color == 2u);
        // Copies with different looks still share one normal, which keeps the shading smooth where
        // skin meets cloth.
        EXPECT_TRUE(v->normal.x == copies[0]->normal.x && v->normal.y == copies[0]->normal.y);
    }
    EXPECT_TRUE(skin);
    EXPECT_TRUE(cloth);
}

}  // namespace
}  // namespace korvale
