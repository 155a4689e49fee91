#include "render/renderer/stream_batch.h"

#include "gfx/mesh.h"

namespace korvale {

StreamBatch::~StreamBatch()
{
    for (StreamMeshChunk& chunk : chunks) {
        if (chunk.mesh.vertexCount <= 0 && chunk.mesh.vertices == nullptr) {
            continue;
        }
        if (chunk.uploaded) {
            UnloadMesh(chunk.mesh);
            chunk.mesh = Mesh{};
        } else {
            releaseMeshArrays(chunk.mesh);
        }
    }
}

}  // namespace korvale
