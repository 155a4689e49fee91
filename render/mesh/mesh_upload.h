#pragma once
// How finished vertex lists leave the builder besides MeshBuilder::toModel: cut
// into bounded CPU meshes for streaming, joined into one model once uploaded, and
// given back when they were never uploaded.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

struct MeshBuilder;

// Largest streamed mesh: 8,192 whole triangles, so no triangle is split.
constexpr std::size_t maxStreamChunkVertices = 24576;

// One CPU-side mesh of a streaming batch. It owns its mesh arrays until the
// uploader hands the mesh to a model, which zeroes this record.
struct StreamMeshChunk {
    int32_t layer = 0;    // stream layer: 0 tiles, 1 rings, 2 scenery, 4 oases
    int32_t tileX = 0;    // tile indices (384 m) of a tile chunk; 0 for every other layer
    int32_t tileZ = 0;
    Mesh mesh{};          // CPU arrays filled; GPU ids 0 until uploaded
    bool uploaded = false;
    Vec3 origin;          // metres; the render origin the positions are relative to
};

// Appends the list as consecutive meshes of at most maxStreamChunkVertices, in
// vertex order, each with the layer, tile indices 0 and the origin; nothing for an
// empty list.
// Runs on the streaming worker: touches CPU memory only.
void addMeshChunks(std::vector<StreamMeshChunk>& chunks, const MeshBuilder& builder, int32_t layer,
                   const Vec3& origin);

// One model of already uploaded meshes, all on one default material, in list
// order; the model shares the meshes' arrays and buffers (unloading it frees
// them), the list itself stays the caller's. An empty list gives the all-zero
// model. Main thread only.
Model modelFromMeshList(const std::vector<Mesh>& meshes);

// Frees the CPU arrays of a never-uploaded mesh and zeroes the record.
void releaseMeshArrays(Mesh& mesh);

}  // namespace korvale
