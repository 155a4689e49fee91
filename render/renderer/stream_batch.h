#pragma once
// One streaming step's CPU meshes with the World copy they were built from. The
// batch owns its chunk meshes until they are published.

#include <cstdint>
#include <vector>

#include "render/mesh/mesh_upload.h"
#include "world/world.h"

namespace korvale {

struct StreamBatch {
    World world;                // moved in
    int32_t coarseX = 0, coarseZ = 0;  // 384 m regions
    int32_t fineX = 0, fineZ = 0;      // 128 m regions
    bool coarseChanged = false;
    bool fineChanged = false;
    double buildMs = 0.0;
    uint64_t uploadedCount = 0;  // leading chunks already uploaded
    std::vector<StreamMeshChunk> chunks;
    float maskOriginX = 0.0f, maskOriginZ = 0.0f;
    std::vector<uint8_t> maskBytes;

    StreamBatch() = default;
    StreamBatch(const StreamBatch&) = delete;
    StreamBatch& operator=(const StreamBatch&) = delete;
    // Releases every chunk mesh still held: uploaded ones on the GPU too (main
    // thread then), never-uploaded ones only in CPU memory.
    ~StreamBatch();
};

}  // namespace korvale
