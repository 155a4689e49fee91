/*
 * Checks the geometry built for the roadster's part kinds, addressed by plain integer ids. The
 * first three tests work on mesh data in memory: triangle counts, sound triangles and normals, and
 * left panels that mirror right ones. The last two build models under the window fixture, because
 * those meshes are uploaded to the graphics card and, for the tub, drawn and read back as pixels.
 * Triangle positions within a mesh matter here, since skins are picked out by their place in the
 * list.
 */
#include "render/models/roadster_part_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/gfx.h"
#include "render/models/roadster_soft_top.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::meanFaceNormal;
using testing::normalFaults;
using testing::triangleCount;
using testing::triangleFaults;
using testing::unmatchedMirror;

TEST(RoadsterPartModel, TriangleCountsPerKind)
{
    struct Case { int kind; std::size_t triangles; };
    // Ids 83, 99 and -1 lie outside the parts and must give an empty mesh rather than fail.
    // Mirrored panels have equal counts, such as 2880 for both 86 and 95.
    const Case cases[] = {
        {83, 0},     {84, 7812}, {85, 560},  {86, 2880}, {87, 440},  {88, 1896}, {89, 612}, {90, 1224},
        {91, 206},   {92, 240},  {93, 760},  {94, 2944}, {95, 2880}, {96, 1896}, {97, 440}, {98, 4716},
        {99, 0},     {-1, 0},
    };
    std::size_t total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildRoadsterPartMesh(c.kind);
        // Vertices are not shared through an index list, so three in a row form one triangle and a
        // remainder would mean an unfinished one.
        EXPECT_EQ(mesh.vertices.size() % 3, 0u);
        EXPECT_EQ(triangleCount(mesh), c.triangles);
        total += triangleCount(mesh);
    }
    EXPECT_EQ(total, 29506u);
}

TEST(RoadsterPartModel, EveryTriangleIsSoundAndFacesItsNormal)
{
    for (int kind = kindValue(PartKind::RoadsterFloor); kind <= kindValue(PartKind::RoadsterSoftTop); ++kind) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildRoadsterPartMesh(kind);
        // The checkers return a description of what is wrong, so an empty string is a pass and a
        // failure prints the details.
        EXPECT_EQ(triangleFaults(mesh), "");
        EXPECT_EQ(normalFaults(mesh), "");
    }
}

TEST(RoadsterPartModel, PairedPanelsAreMirrorImagesWithOutwardSkins)
{
    struct Skin { std::size_t first, last; Vector3 outward; };  // outward for the right-hand panel
    struct Pair { int right, left; std::vector<Skin> skins; };
    // Skin ranges count triangles and stop before their end: for kind 86, triangles 0 to 767 face
    // up and 768 to 1535 face sideways.
    const Pair pairs[] = {
        {86, 95, {{0, 768, {0, 1, 0}}, {768, 1536, {1, 0, 0}}, {2112, 2504, {0, 0, -1}}}},
        {87, 97, {{0, 256, {1, 0, 0}}}},
        {88, 96, {{0, 560, {0, 1, 0}}, {560, 1328, {1, 0, 0}}, {1328, 1664, {0, 0, 1}}}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.right);
        const MeshBuilder right = buildRoadsterPartMesh(pair.right);
        const MeshBuilder left = buildRoadsterPartMesh(pair.left);
        ASSERT_EQ(right.vertices.size(), left.vertices.size());
        EXPECT_EQ(unmatchedMirror(right, left, 2e-5f), "");
        // The check runs both ways because one direction alone would miss extra vertices on the
        // other panel that have no partner.
        EXPECT_EQ(unmatchedMirror(left, right, 2e-5f), "");
        for (const Skin& skin : pair.skins) {
            SCOPED_TRACE(skin.first);
            const Vector3 r = meanFaceNormal(right, skin.first, skin.last);
            const Vector3 l = meanFaceNormal(left, skin.first, skin.last);
            EXPECT_GT(r.x * skin.outward.x + r.y * skin.outward.y + r.z * skin.outward.z, 0.5f);
            // Mirroring flips x only, so a skin facing +x on the right must face -x on the left. A
            // dot product above 0.5 keeps the mean normal within 60 degrees of the axis.
            EXPECT_GT(-l.x * skin.outward.x + l.y * skin.outward.y + l.z * skin.outward.z, 0.5f);
        }
    }
}

class RoadsterPartModelDrawn : public gfxtest::WindowTest {};

// Compares bytes with no tolerance, so both meshes must come from identical arithmetic. Two empty
// meshes count as different, which stops a failed build from passing. All four arrays must be
// present in both meshes once the count is positive.
bool sameMeshArrays(const Mesh& a, const Mesh& b)
{
    if (a.vertexCount != b.vertexCount || a.vertexCount <= 0) {
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(a.vertexCount);
    return std::memcmp(a.vertices, b.vertices, n * 3 * sizeof(float)) == 0 &&
           std::memcmp(a.normals, b.normals, n * 3 * sizeof(float)) == 0 &&
           std::memcmp(a.texcoords2, b.texcoords2, n * 2 * sizeof(float)) == 0 &&
           std::memcmp(a.colors, b.colors, n * 4) == 0;
}

TEST_F(RoadsterPartModelDrawn, SoftTopKindIsTheRaisedTopModelAndOtherKindsAreEmpty)
{
    const Model part = buildRoadsterPartModel(98);
    const Model top = buildRoadsterTopModel(0.0f);
    ASSERT_EQ(part.meshCount, 1);
    ASSERT_EQ(top.meshCount, 1);
    EXPECT_EQ(part.meshes[0].vertexCount, 3 * roadsterTopTriangles);
    EXPECT_TRUE(sameMeshArrays(part.meshes[0], top.meshes[0]));
    // A nonzero vertex array id shows that the mesh was uploaded, not just filled in memory.
    EXPECT_NE(part.meshes[0].vaoId, 0u);
    UnloadModel(part);
    UnloadModel(top);

    for (const int kind : {83, 99}) {
        const Model none = buildRoadsterPartModel(kind);
        EXPECT_EQ(none.meshCount, 0);
        EXPECT_EQ(none.meshes, nullptr);
        EXPECT_EQ(none.materials, nullptr);
    }
}

// The eye sits 0.01 off the vertical because a view direction exactly parallel to the up vector
// would leave the camera's sideways axis undefined.
TEST_F(RoadsterPartModelDrawn, TubDrawsItsPaintOverTheBackground)
{
    const Model tub = buildRoadsterPartModel(84);
    ASSERT_EQ(tub.meshCount, 1);
    EXPECT_EQ(tub.meshes[0].vertexCount, 3 * 7812);
    // Looking straight down on the tub: the scuttle's painted top lies at tub
    // (0, 0.37, -0.43), the bare background well outside the body.
    const Camera3D camera{{0.0f, 6.0f, 0.01f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, CAMERA_PERSPECTIVE};
    const Color background{200, 220, 240, 255};
    gfxtest::OwnedImage shot(gfxtest::captureFrame(background, [&] {
        BeginMode3D(camera);
        // Origin, unit scale and white tint keep model coordinates equal to world ones and the
        // paint unchanged, so the points projected below land on the drawn tub.
        DrawModel(tub, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    }));
    const Vector2 scuttle = GetWorldToScreen({0.0f, 0.37f, -0.43f}, camera);
    const Vector2 outside = GetWorldToScreen({1.4f, 0.0f, 0.0f}, camera);
    const Color body = shot.at(int(scuttle.x), int(scuttle.y));
    EXPECT_FALSE(gfxtest::sameColor(body, background, 10));
    EXPECT_TRUE(gfxtest::colorIs(body, Color{27, 66, 50, 255}, 3));
    EXPECT_TRUE(gfxtest::colorIs(shot.at(int(outside.x), int(outside.y)), background, 3));
    UnloadModel(tub);
}

}  // namespace
}  // namespace korvale
