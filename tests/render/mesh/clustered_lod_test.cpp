/*
 * Checks makeClusteredLod, which thins out a model by merging vertices that share a grid cell and
 * a material kind, moving them to their mean and dropping triangles that collapse. Small hand-made
 * triangles become models held in CPU arrays, go through one of two cell sizes and are compared
 * with means worked out by hand. The last test puts a generated metal sheet through both sizes and
 * checks that the triangle count falls each time and that the result repeats exactly. Source and
 * copy are separate models, so both have to be unloaded.
 */
#include "render/mesh/clustered_lod.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/model.h"
#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_upload.h"
#include "render/models/sheet_metal_model.h"

namespace korvale {
namespace {

// Edge lengths of the grid cells, in the units of the positions; the larger edge gathers more
// vertices into a cell and gives the coarser copy.
constexpr float medium = 0.045f;
constexpr float far = 0.12f;

// Without a window nothing reaches the GPU; the models keep their CPU arrays.
Model modelOf(const std::vector<MeshBuilder>& lists)
{
    // The vector may go out of scope here because the model takes over the arrays its meshes point
    // at; UnloadModel on the result frees them.
    std::vector<Mesh> meshes;
    for (const MeshBuilder& list : lists) {
        meshes.push_back(list.toMesh(0, list.vertices.size()));
    }
    return modelFromMeshList(meshes);
}

// One triangle whose corners carry their own normals, colours and an extra value.
MeshBuilder triangle(int kind, Vector3 a, Vector3 b, Vector3 c, uint32_t color = packColor(200, 100, 50))
{
    MeshBuilder list;
    list.addTriangle(color, kind, a, b, c);
    // Replaces the face normal with a different axis per corner, so swapped corners or recomputed
    // normals would show up in the copy.
    list.vertices[0].normal = {0, 0, 1};
    list.vertices[1].normal = {0, 1, 0};
    list.vertices[2].normal = {1, 0, 0};
    list.vertices[2].extra = 0.5f;
    return list;
}

// Positions are packed three floats to a vertex, so vertex 3 starts at float 9. The index must be
// below vertexCount, as nothing here checks it.
Vector3 positionOf(const Mesh& mesh, int i) { return {mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]}; }

void expectAt(const Mesh& mesh, int i, Vector3 p)
{
    const Vector3 q = positionOf(mesh, i);
    EXPECT_FLOAT_EQ(q.x, p.x) << "vertex " << i;
    EXPECT_FLOAT_EQ(q.y, p.y) << "vertex " << i;
    EXPECT_FLOAT_EQ(q.z, p.z) << "vertex " << i;
}

// Compares raw bytes, so a stray pointer or count anywhere in the entry makes the result false.
bool isZero(const ModelEntry& entry)
{
    const ModelEntry zero{};
    return std::memcmp(&entry, &zero, sizeof(ModelEntry)) == 0;
}

// The key divides each coordinate by the cell size and rounds down. Truncating instead would put
// -0.01 and 0.01 into one cell 0 of double width.
TEST(LodCellKey, FloorsEachAxisAndTruncatesTheKind)
{
    struct Case { Vector3 p; float kind; float cell; LodCellKey key; };
    // With a cell of 0.12, 0.5 gives 4.17 and falls in cell 4, -0.5 gives -4.17 and falls in cell
    // -5, and 1.3 gives 10.83 and falls in cell 10.
    const Case cases[] = {
        {{0.0449f, 0, 0}, 5, medium, {0, 0, 0, 5}},
        {{0.0451f, 0, 0}, 5, medium, {1, 0, 0, 5}},
        {{-0.01f, 0, 0}, 5, medium, {-1, 0, 0, 5}},
        {{0.5f, -0.5f, 1.3f}, 15, far, {4, -5, 10, 15}},
        {{0, 0, 0}, 19.9f, far, {0, 0, 0, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.kind);
        EXPECT_EQ(lodCellKey(c.p, c.kind, c.cell), c.key);
    }
}

TEST(ClusteredLod, NeighboursAcrossACellBoundaryStayApart)
{
    // The first corners are 0.0002 apart, but 0.0449 / 0.045 lies just below 1 and 0.0451 / 0.045
    // just above, so they land in cells 0 and 1.
    Model source = modelOf({triangle(5, {0.0449f, 0, 0}, {0.0449f, 0.1f, 0}, {0.0449f, 0, 0.1f}),
                            triangle(5, {0.0451f, 0, 0}, {0.0451f, 0, 0.1f}, {0.0451f, 0.1f, 0})});
    ModelEntry lod = makeClusteredLod(source, medium);
    ASSERT_EQ(lod.model.meshCount, 1);
    ASSERT_EQ(lod.model.meshes[0].vertexCount, 6);
    // Each cell holds a single vertex, whose mean is the vertex itself, so an exact comparison
    // works.
    EXPECT_EQ(positionOf(lod.model.meshes[0], 0).x, 0.0449f);
    EXPECT_EQ(positionOf(lod.model.meshes[0], 3).x, 0.0451f);
    UnloadModel(lod.model);
    UnloadModel(source);
}

TEST(ClusteredLod, CellsAreSharedWithinOneKindOnly)
{
    // Corner 0 of both triangles shares one cell; the other corners are far apart.
    const Vector3 near0{0.01f, 0.01f, 0.01f};
    const Vector3 near1{0.03f, 0.03f, 0.03f};
    struct Case { const char* name; int secondKind; uint32_t secondColor; Vector3 first0; Vector3 second0; };
    const uint32_t red = packColor(200, 100, 50);
    const uint32_t blue = packColor(20, 40, 220);
    // 0.01 and 0.03 both fall in cell 0. Kinds 5 and 15 keep separate means, so both corners stay
    // put; with kind 5 on both sides the corners meet at 0.02.
    const Case cases[] = {
        {"kinds 5 and 15", 15, red, near0, near1},
        {"one kind, two colours", 5, blue, {0.02f, 0.02f, 0.02f}, {0.02f, 0.02f, 0.02f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model source = modelOf({triangle(5, near0, {0.5f, 0, 0}, {0, 0.5f, 0}),
                                triangle(c.secondKind, near1, {0, 0, 0.5f}, {0.5f, 0.5f, 0}, c.secondColor)});
        ModelEntry lod = makeClusteredLod(source, medium);
        ASSERT_EQ(lod.model.meshCount, 1);
        const Mesh& mesh = lod.model.meshes[0];
        ASSERT_EQ(mesh.vertexCount, 6);
        expectAt(mesh, 0, c.first0);
        expectAt(mesh, 3, c.second0);
        // Two floats per vertex, kind then extra, so index 6 is the kind of vertex 3, the first
        // corner of the second triangle.
        EXPECT_EQ(mesh.texcoords2[6], float(c.secondKind));
        EXPECT_EQ(mesh.colors[0], 200);
        // Four bytes per vertex, so 12 + 2 is the blue byte of vertex 3. Corners merged into one
        // cell keep their own colours: 200 in red for the first, 220 in blue for the second.
        EXPECT_EQ(mesh.colors[12 + 2], c.secondColor == blue ? 220 : 50);
        UnloadModel(lod.model);
        UnloadModel(source);
    }
}

TEST(ClusteredLod, TrianglesMoveToTheirCellsMeansOrGo)
{
    // A triangle over three cells; a two-vertex mesh adds nothing but pulls the
    // means of its cells; a triangle with two corners in one cell collapses.
    MeshBuilder pulls;
    pulls.vertices.resize(2);
    pulls.vertices[0].position = {0.03f, 0.01f, 0.01f};
    pulls.vertices[1].position = {0.5f, 0.03f, 0.01f};
    // The pulling vertices need the triangles' kind, 5, or they would form cells of their own and
    // leave the means alone.
    pulls.vertices[0].materialKind = pulls.vertices[1].materialKind = materialValue(MaterialKind::Fabric);
    // In the last triangle 1 / 0.045 and 1.01 / 0.045 both round down to 22, so two corners share
    // a cell and the triangle goes. The first triangle alone remains, with three vertices.
    Model source = modelOf({triangle(5, {0.01f, 0.01f, 0.01f}, {0.5f, 0.01f, 0.01f}, {0.01f, 0.5f, 0.01f}),
                            pulls,
                            triangle(5, {1, 1, 1}, {1.01f, 1, 1}, {1, 1.5f, 1})});
    ModelEntry lod = makeClusteredLod(source, medium);
    ASSERT_EQ(lod.model.meshCount, 1);
    const Mesh& mesh = lod.model.meshes[0];
    ASSERT_EQ(mesh.vertexCount, 3);
    // Corner 0 averages x 0.01 and 0.03 to 0.02, and corner 1 does the same in y. Corner 2 is
    // alone in its cell and stays.
    expectAt(mesh, 0, {0.02f, 0.01f, 0.01f});
    expectAt(mesh, 1, {0.5f, 0.02f, 0.01f});
    expectAt(mesh, 2, {0.01f, 0.5f, 0.01f});
    const float normals[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};  // the corners' own, not recomputed
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(mesh.normals[k], normals[k]);
    }
    // Index 5 is the extra value of vertex 2, the corner given 0.5 in triangle().
    EXPECT_EQ(mesh.texcoords2[5], 0.5f);
    EXPECT_EQ(mesh.texcoords[2], 1.0f);
    UnloadModel(lod.model);
    UnloadModel(source);
}

TEST(ClusteredLod, SeveralMeshesGiveOneAndNothingGivesTheZeroEntry)
{
    Model source = modelOf({triangle(5, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), triangle(2, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}),
                            triangle(3, {0, 0, 4}, {1, 0, 4}, {0, 1, 4})});
    ModelEntry lod = makeClusteredLod(source, far);
    ASSERT_EQ(lod.model.meshCount, 1);
    EXPECT_EQ(lod.model.meshes[0].vertexCount, 9);
    EXPECT_EQ(lod.model.meshes[0].triangleCount, 3);
    UnloadModel(lod.model);
    UnloadModel(source);

    EXPECT_TRUE(isZero(makeClusteredLod(Model{}, medium)));
    // 0 and 0.001 share a cell, so the only triangle collapses. The result is the zero entry
    // rather than a model with an empty mesh, and there is nothing to unload.
    Model collapsed = modelOf({triangle(5, {0, 0, 0}, {0.001f, 0, 0}, {0, 0.5f, 0})});
    EXPECT_TRUE(isZero(makeClusteredLod(collapsed, medium)));
    UnloadModel(collapsed);
}

TEST(ClusteredLod, RustedSheetLosesTrianglesAtEachStep)
{
    Finish finish;
    finish.weatherSeed = 0x5eed;
    finish.wearB = 0.85f;
    Model sheet = buildSheetMetalModel(PartKind::CorrugatedMetalSheet, finish, {16, 0.125, 2});
    ASSERT_EQ(sheet.meshCount, 1);
    ModelEntry mediumCopy = makeClusteredLod(sheet, medium);
    ModelEntry farCopy = makeClusteredLod(sheet, far);
    // A zero entry has no mesh array, so these must end the test before meshes[0] is read.
    ASSERT_TRUE(modelEntryLoaded(mediumCopy));
    ASSERT_TRUE(modelEntryLoaded(farCopy));
    EXPECT_LT(mediumCopy.model.meshes[0].triangleCount, sheet.meshes[0].triangleCount);
    EXPECT_LT(farCopy.model.meshes[0].triangleCount, mediumCopy.model.meshes[0].triangleCount);
    // Made again, the same copy.
    ModelEntry again = makeClusteredLod(sheet, far);
    // The counts must agree before memcmp reads that many vertices from both arrays.
    ASSERT_EQ(again.model.meshes[0].vertexCount, farCopy.model.meshes[0].vertexCount);
    EXPECT_EQ(std::memcmp(again.model.meshes[0].vertices, farCopy.model.meshes[0].vertices,
                          sizeof(float) * 3 * std::size_t(farCopy.model.meshes[0].vertexCount)),
              0);
    UnloadModel(again.model);
    UnloadModel(farCopy.model);
    UnloadModel(mediumCopy.model);
    UnloadModel(sheet);
}

}  // namespace
}  // namespace korvale
