/*
 * Checks two ways out of the vertex builder: streaming chunks split at a vertex limit, and models
 * made from one list or from several finished meshes. Numbered vertices, whose x is their own
 * index, let a test tell from the first and last vertex which slice of the list a mesh holds.
 * Chunk arrays are freed with releaseMeshArrays, while a model takes over the arrays of its meshes
 * and frees them in UnloadModel.
 */
#include "render/mesh/mesh_upload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/model.h"
#include "render/mesh/mesh_builder.h"
#include "render/models/sheet_metal_model.h"

namespace korvale {
namespace {

MeshBuilder numberedVertices(std::size_t count)
{
    MeshBuilder builder;
    builder.vertices.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A float holds whole numbers of this size exactly, so the tests can compare indices up to
        // 59999 with EXPECT_EQ.
        builder.vertices[i].position.x = float(i);
    }
    return builder;
}

TEST(MeshChunks, SplitAtTheStreamingLimitInVertexOrder)
{
    struct Case { std::size_t vertices; std::vector<int> chunkSizes; };
    // The limit of 24576 is 3 * 8192, so a split falls between triangles. For 60000 vertices, two
    // full chunks take 49152 and leave 10848.
    const Case cases[] = {
        {0, {}},
        {3, {3}},
        {24576, {24576}},
        {24577, {24576, 1}},
        {60000, {24576, 24576, 10848}},
    };
    const Vec3 origin{1024.0, 0.0, -512.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        const MeshBuilder builder = numberedVertices(c.vertices);
        std::vector<StreamMeshChunk> chunks(1);  // an earlier chunk stays first
        chunks[0].layer = 9;
        addMeshChunks(chunks, builder, 2, origin);
        // Must be fatal, because the loop below indexes chunks by the expected count. An empty
        // list adds no chunk at all.
        ASSERT_EQ(chunks.size(), 1 + c.chunkSizes.size());
        EXPECT_EQ(chunks[0].layer, 9);
        int first = 0;
        for (std::size_t k = 0; k < c.chunkSizes.size(); ++k) {
            StreamMeshChunk& chunk = chunks[k + 1];
            EXPECT_EQ(chunk.layer, 2);
            EXPECT_EQ(chunk.origin, origin);
            EXPECT_FALSE(chunk.uploaded);
            EXPECT_EQ(chunk.mesh.vertexCount, c.chunkSizes[k]);
            // Integer division: the chunk with one leftover vertex has no triangle.
            EXPECT_EQ(chunk.mesh.triangleCount, c.chunkSizes[k] / 3);
            EXPECT_EQ(chunk.mesh.vaoId, 0u);
            EXPECT_EQ(chunk.mesh.vertices[0], float(first));
            EXPECT_EQ(chunk.mesh.vertices[3 * (c.chunkSizes[k] - 1)], float(first + c.chunkSizes[k] - 1));
            first += c.chunkSizes[k];
            releaseMeshArrays(chunk.mesh);
            EXPECT_EQ(chunk.mesh.vertexCount, 0);
            EXPECT_EQ(chunk.mesh.vertices, nullptr);
            EXPECT_EQ(chunk.mesh.colors, nullptr);
        }
    }
}

TEST(MeshChunks, ReleasingAnEmptyMeshIsHarmless)
{
    Mesh mesh{};
    // The array pointers are null here, and releasing has to accept that, so a caller need not
    // test for an empty mesh first.
    releaseMeshArrays(mesh);
    EXPECT_EQ(mesh.vertexCount, 0);
    EXPECT_EQ(mesh.vertices, nullptr);
}

bool isAllZero(const Model& model)
{
    const Model zero{};
    return std::memcmp(&model, &zero, sizeof(Model)) == 0;
}

// Without a window nothing reaches the GPU (the drawing layer skips the upload),
// so these check the model's make-up, not the buffers.
TEST(MeshModels, WholeListBecomesOneMeshOnOneMaterial)
{
    EXPECT_TRUE(isAllZero(MeshBuilder{}.toModel(false)));

    MeshBuilder builder;
    builder.addQuad(packColor(1, 2, 3), 4, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    Model model = builder.toModel(false);
    ASSERT_EQ(model.meshCount, 1);
    EXPECT_EQ(model.materialCount, 1);
    EXPECT_EQ(model.meshMaterial[0], 0);
    EXPECT_EQ(model.meshes[0].vertexCount, 6);
    EXPECT_EQ(model.meshes[0].texcoords2[0], 4.0f);
    // The transform starts as the identity; a zeroed matrix would collapse the model to a point.
    EXPECT_EQ(model.transform.m0, 1.0f);
    EXPECT_EQ(builder.vertices.size(), 6u);  // the builder keeps its list
    UnloadModel(model);

    Model sheet = buildSheetMetalModel(PartKind::FlatMetalSheet, Finish{}, {1, 0.01, 1});
    ASSERT_EQ(sheet.meshCount, 1);
    EXPECT_EQ(sheet.meshes[0].vertexCount, 36 * 3);
    UnloadModel(sheet);
}

TEST(MeshModels, MeshListJoinsInOrderOnMaterialZero)
{
    EXPECT_TRUE(isAllZero(modelFromMeshList({})));

    std::vector<Mesh> meshes;
    for (const std::size_t count : {3u, 6u, 9u}) {
        // The builder is a temporary, but toMesh copies into arrays of its own, which outlive it.
        meshes.push_back(numberedVertices(count).toMesh(0, count));
    }
    Model model = modelFromMeshList(meshes);
    ASSERT_EQ(model.meshCount, 3);
    EXPECT_EQ(model.materialCount, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.meshMaterial[i], 0);
        EXPECT_EQ(model.meshes[i].vertexCount, 3 * (i + 1));
        EXPECT_EQ(model.meshes[i].vertices, meshes[std::size_t(i)].vertices);  // shared, not copied
    }
    // The entries in meshes still point at these arrays, so releasing them as well would free the
    // memory twice.
    UnloadModel(model);  // now the owner of the arrays
}

}  // namespace
}  // namespace korvale
