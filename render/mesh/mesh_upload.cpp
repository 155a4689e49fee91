/*
 * Carries vertex lists out of the builder, either as uploaded models or as CPU-only chunks cut for
 * streaming. Both ways go through toMesh, which allocates the arrays. Chunks hold meshes not yet
 * uploaded, while modelFromMeshList expects meshes that already are and only gathers their records
 * into one model.
 */
#include "render/mesh/mesh_upload.h"

#include <cstring>

#include "gfx/log.h"
#include "gfx/mesh.h"
#include "gfx/model.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

Model MeshBuilder::toModel(bool dynamic) const
{
    Mesh mesh = toMesh(0, vertices.size());
    if (mesh.vertexCount == 0) {
        return Model{};
    }
    UploadMesh(&mesh, dynamic);
    return LoadModelFromMesh(mesh);
}

Model modelFromMeshList(const std::vector<Mesh>& meshes)
{
    if (meshes.empty()) {
        return Model{};
    }
    // Both tables are allocated before the model exists, so a failure leaves no model to undo.
    auto* table = static_cast<Mesh*>(MemAlloc(static_cast<unsigned int>(meshes.size() * sizeof(Mesh))));
    auto* materialOfMesh = static_cast<int*>(MemAlloc(static_cast<unsigned int>(meshes.size() * sizeof(int))));
    if (table == nullptr || materialOfMesh == nullptr) {
        MemFree(table);
        MemFree(materialOfMesh);
        return Model{};
    }
    // Loading the first mesh supplies the default material; its one-mesh tables are then freed and
    // replaced by the full ones.
    Model model = LoadModelFromMesh(meshes.front());
    MemFree(model.meshes);
    MemFree(model.meshMaterial);
    std::memcpy(table, meshes.data(), meshes.size() * sizeof(Mesh));
    model.meshCount = static_cast<int>(meshes.size());
    model.meshes = table;
    model.meshMaterial = materialOfMesh;  // zero-filled: every mesh on material 0
    return model;
}

void addMeshChunks(std::vector<StreamMeshChunk>& chunks, const MeshBuilder& builder, int32_t layer,
                   const Vec3& origin)
{
    const std::size_t count = builder.vertices.size();
    // toMesh clamps the last range: 30,000 vertices give chunks of 24,576 and 5,424.
    for (std::size_t first = 0; first < count; first += maxStreamChunkVertices) {
        StreamMeshChunk chunk;
        chunk.layer = layer;
        chunk.mesh = builder.toMesh(first, first + maxStreamChunkVertices);
        chunk.origin = origin;
        chunks.push_back(chunk);
    }
}

void releaseMeshArrays(Mesh& mesh)
{
    MemFree(mesh.vertices);
    MemFree(mesh.normals);
    MemFree(mesh.texcoords);
    MemFree(mesh.texcoords2);
    MemFree(mesh.colors);
    MemFree(mesh.indices);
    mesh = Mesh{};
}

}  // namespace korvale
