/*
 * Checks how MeshBuilder appends triangles, quads and boxes to its flat vertex list, and how
 * toMesh copies a range of that list into the separate arrays of a Mesh. Triangles are stored as
 * three vertices in a row without indices, so the tests find a face by its place in the list.
 * Boxes are also checked as solids, with a winding number that is 1 inside and 0 outside and a
 * search for normals that disagree with their winding. A mesh owns its arrays and is freed with
 * releaseMeshArrays, while the builder keeps its list.
 */
#include "render/mesh/mesh_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "gfx/math.h"
#include "render/mesh/mesh_upload.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::windingNumber;

constexpr std::size_t wholeList = std::numeric_limits<std::size_t>::max();

// Compares raw bytes, so a leftover pointer fails the check as much as a non-zero count. A mesh
// that passes has no arrays to release.
bool isAllZero(const Mesh& mesh)
{
    const Mesh zero{};
    return std::memcmp(&mesh, &zero, sizeof(Mesh)) == 0;
}

TEST(MeshBuilderToMesh, EmptyRangesGiveTheAllZeroMesh)
{
    MeshBuilder seven;
    for (int i = 0; i < 7; ++i) {
        seven.vertices.push_back(MeshVertex{});
    }
    struct Case { const char* name; const MeshBuilder* builder; std::size_t first; std::size_t last; };
    const MeshBuilder empty;
    // Indices are unsigned, so 2 - 4 or 7 - 12 would wrap to a huge count; toMesh has to treat
    // such ranges as empty.
    const Case cases[] = {
        {"empty list", &empty, 0, wholeList},
        {"first at the end", &seven, 7, wholeList},
        {"first beyond the end", &seven, 12, wholeList},
        {"last before first", &seven, 4, 2},
        {"empty range inside", &seven, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isAllZero(c.builder->toMesh(c.first, c.last)));
    }
}

TEST(MeshBuilderToMesh, CopiesEveryFieldOfTheRange)
{
    MeshBuilder builder;
    for (int i = 0; i < 9; ++i) {
        MeshVertex v;
        v.position = {float(i), float(i) + 0.25f, -float(i)};
        v.normal = {0, 0, i % 2 ? 1.0f : -1.0f};
        v.uv = {float(i) / 8, 1 - float(i) / 8};
        // Values depend on i in a different way per field, so a copy that is one vertex off or
        // mixes up two fields is caught.
        v.materialKind = float(20 + i);
        v.color = packColor(uint8_t(10 + i), uint8_t(100 + i), uint8_t(200 + i), uint8_t(250 - i));
        v.extra = float(i) / 10;
        builder.vertices.push_back(v);
    }

    // The last index is exclusive: 1 to 8 takes seven vertices, and 7 / 3 leaves two whole
    // triangles.
    Mesh mesh = builder.toMesh(1, 8);
    ASSERT_EQ(mesh.vertexCount, 7);
    EXPECT_EQ(mesh.triangleCount, 2);  // the seventh vertex is a remainder
    EXPECT_EQ(mesh.tangents, nullptr);
    EXPECT_EQ(mesh.indices, nullptr);
    // No vertex array or buffers yet: toMesh fills CPU memory and leaves the upload to a later
    // step.
    EXPECT_EQ(mesh.vaoId, 0u);
    EXPECT_EQ(mesh.vboId, nullptr);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        // Mesh vertex k comes from list vertex k + 1, which is why the colours below start at 10 +
        // 1 = 11 and the alpha at 250 - 1 = 249.
        const MeshVertex& v = builder.vertices[std::size_t(k) + 1];
        EXPECT_EQ(mesh.vertices[3 * k + 0], v.position.x);
        EXPECT_EQ(mesh.vertices[3 * k + 1], v.position.y);
        EXPECT_EQ(mesh.vertices[3 * k + 2], v.position.z);
        EXPECT_EQ(mesh.normals[3 * k + 2], v.normal.z);
        EXPECT_EQ(mesh.texcoords[2 * k + 0], v.uv.x);
        EXPECT_EQ(mesh.texcoords[2 * k + 1], v.uv.y);
        EXPECT_EQ(mesh.texcoords2[2 * k + 0], v.materialKind);
        // The second texture coordinate pair carries data, not a position in a texture: material
        // kind first, extra value second.
        EXPECT_EQ(mesh.texcoords2[2 * k + 1], v.extra);
        EXPECT_EQ(mesh.colors[4 * k + 0], 11 + k);
        EXPECT_EQ(mesh.colors[4 * k + 1], 101 + k);
        EXPECT_EQ(mesh.colors[4 * k + 2], 201 + k);
        EXPECT_EQ(mesh.colors[4 * k + 3], 249 - k);
    }
    releaseMeshArrays(mesh);
    // Releasing also clears the struct, so no pointer to freed memory is left in it.
    EXPECT_TRUE(isAllZero(mesh));

    // A last index beyond the list means up to its end.
    Mesh tail = builder.toMesh(6, wholeList);
    EXPECT_EQ(tail.vertexCount, 3);
    EXPECT_EQ(tail.vertices[0], 6.0f);
    releaseMeshArrays(tail);
}

TEST(MeshBuilderPrimitives, PrimitiveVerticesCarryKindColourAndNoExtra)
{
    MeshBuilder builder;
    const uint32_t color = packColor(12, 34, 56);
    builder.addTriangle(color, 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    builder.addQuad(color, 3, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    builder.addBox(color, 3, {0, 0, 0}, {1, 1, 1}, MatrixIdentity());
    // One triangle has 3 vertices, a quad is two triangles with 6, and a box is six such quads
    // with 36.
    ASSERT_EQ(builder.vertices.size(), 3u + 6u + 36u);

    Mesh mesh = builder.toMesh(0, wholeList);
    for (int k = 0; k < mesh.vertexCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(mesh.texcoords2[2 * k], 3.0f);
        EXPECT_EQ(mesh.texcoords2[2 * k + 1], 0.0f);
        EXPECT_EQ(mesh.colors[4 * k], 12);
        EXPECT_EQ(mesh.colors[4 * k + 1], 34);
        EXPECT_EQ(mesh.colors[4 * k + 2], 56);
        // The colour was packed from three values, so alpha comes out as 255.
        EXPECT_EQ(mesh.colors[4 * k + 3], 255);
    }
    releaseMeshArrays(mesh);
}

TEST(MeshBuilderPrimitives, TriangleNormalFollowsTheWindingAndIsZeroWhenDegenerate)
{
    MeshBuilder builder;
    // The cross product of the edges (2, 0, 0) and (0, 0, -3) is (0, 6, 0), which normalises to
    // +y.
    builder.addTriangle(0, 1, {0, 0, 0}, {2, 0, 0}, {0, 0, -3});  // counter-clockwise from +y
    // The cross product is zero here, and dividing by its length would give NaN, which fails the
    // comparisons with 0 below.
    builder.addTriangle(0, 1, {0, 0, 0}, {1, 1, 1}, {2, 2, 2});   // collinear
    ASSERT_EQ(builder.vertices.size(), 6u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(builder.vertices[k].normal.y, 1.0f);
        EXPECT_EQ(builder.vertices[3 + k].normal.x, 0.0f);
        EXPECT_EQ(builder.vertices[3 + k].normal.y, 0.0f);
        EXPECT_EQ(builder.vertices[3 + k].normal.z, 0.0f);
    }
    const Vector2 uvs[3] = {{0, 0}, {1, 0}, {1, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(builder.vertices[3 + k].uv.x, uvs[k].x);
        EXPECT_EQ(builder.vertices[3 + k].uv.y, uvs[k].y);
    }
}

TEST(MeshBuilderPrimitives, QuadKeepsOneNormalWhenNotPlanar)
{
    MeshBuilder builder;
    // The fourth corner is lifted 0.5 out of the plane of the others. All six vertices still get
    // +z, the normal of the first three corners; the second triangle's own normal would be tilted.
    builder.addQuad(0, 1, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f});
    ASSERT_EQ(builder.vertices.size(), 6u);
    for (const MeshVertex& v : builder.vertices) {
        EXPECT_EQ(v.normal.z, 1.0f);
    }
    // Vertex 5 ends the second triangle and is the quad's fourth corner.
    EXPECT_EQ(builder.vertices[5].uv.x, 0.0f);
    EXPECT_EQ(builder.vertices[5].uv.y, 1.0f);
}

TEST(MeshBuilderPrimitives, BoxFacesAreWhereTheSizeSaysAndPointOutward)
{
    MeshBuilder builder;
    // The size gives full edge lengths about the centre, so the faces lie at x = ±1, y = ±2 and z
    // = ±3.
    builder.addBox(0, 1, {0, 0, 0}, {2, 4, 6}, MatrixIdentity());
    ASSERT_EQ(builder.vertices.size(), 36u);
    // First face: -z.
    EXPECT_EQ(builder.vertices[0].normal.z, -1.0f);
    EXPECT_EQ(builder.vertices[0].position.z, -3.0f);
    // Fifth face: +y at y = 2.
    for (int k = 24; k < 30; ++k) {
        EXPECT_EQ(builder.vertices[k].position.y, 2.0f);
        EXPECT_EQ(builder.vertices[k].normal.y, 1.0f);
    }
    EXPECT_EQ(normalFaults(builder), "");
    // The first point is just inside the corner (1, 2, 3), the second just outside the face at x =
    // 1. Results of 1 and 0 need a closed surface with no face turned inward.
    EXPECT_NEAR(windingNumber(builder, {0.9, 1.9, 2.9}), 1.0, 1e-9);
    EXPECT_NEAR(windingNumber(builder, {1.1, 0, 0}), 0.0, 1e-9);
}

TEST(MeshBuilderPrimitives, BoxTransformRotatesAndItsTranslationAddsToTheCentre)
{
    MeshBuilder rotated;
    const Matrix turn = MatrixRotate({0.3f, 1, 0.2f}, 0.7f);
    rotated.addBox(0, 1, {1, 2, 3}, {0.5f, 1, 2}, turn);
    EXPECT_EQ(normalFaults(rotated), "");
    // The centre is still (1, 2, 3), so the box turns about its own centre; turning about the
    // origin would have carried it away. The tolerance is wider than for the plain box because
    // rotated corners are rounded floats.
    EXPECT_NEAR(windingNumber(rotated, {1, 2, 3}), 1.0, 1e-6);

    MeshBuilder plain;
    MeshBuilder shifted;
    plain.addBox(0, 1, {1, 2, 3}, {1, 1, 1}, MatrixIdentity());
    // Moves the centre from (1, 2, 3) to (11, 2, -1).
    shifted.addBox(0, 1, {1, 2, 3}, {1, 1, 1}, MatrixTranslate(10, 0, -4));
    ASSERT_EQ(plain.vertices.size(), shifted.vertices.size());
    for (std::size_t k = 0; k < plain.vertices.size(); ++k) {
        EXPECT_FLOAT_EQ(shifted.vertices[k].position.x, plain.vertices[k].position.x + 10);
        EXPECT_FLOAT_EQ(shifted.vertices[k].position.z, plain.vertices[k].position.z - 4);
    }
}

}  // namespace
}  // namespace korvale
