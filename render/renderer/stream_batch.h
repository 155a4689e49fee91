#pragma once
// One streaming build: the CPU meshes of the terrain tiles and rings of a coarse
// region and of the scenery, oases and road mask of a fine region, with the World
// copy they were built from. Built on the stream task's thread (or once directly
// after a reset); the batch owns its chunk meshes until they are published.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "render/mesh/mesh_upload.h"
#include "world/world.h"

namespace korvale {

struct MeshBuilder;

// Which stream model a chunk goes to.
enum class StreamLayer : int32_t { Tiles = 0, Rings = 1, Scenery = 2, Oases = 4 };

using StreamChunk = StreamMeshChunk;

// Terrain grid spacing in metres; grid point (i, j) lies at (4.8 i, 4.8 j).
constexpr double terrainGridSpacing = 4.8;
constexpr int32_t tileCells = 80;          // cells per tile edge
constexpr int32_t tileVertexRow = 81;      // vertices per tile row
constexpr double tileSize = 384.0;         // metres; also the coarse region step
constexpr double fineRegionSize = 128.0;   // metres
constexpr int32_t roadMaskEdge = 2048;     // texels per road-mask edge

struct StreamBatch {
    World world;                       // the copy the batch was built from
    int32_t coarseX = 0, coarseZ = 0;  // coarse region, 384 m steps
    int32_t fineX = 0, fineZ = 0;      // fine region, 128 m steps
    bool coarseChanged = false;        // tiles and rings were built
    bool fineChanged = false;          // scenery, oases and road mask were built
    double buildMs = 0.0;
    uint64_t uploadedCount = 0;        // leading chunks already uploaded
    std::vector<StreamChunk> chunks;   // in build order
    float maskOriginX = 0.0f;          // world metres of the mask's first texel corner
    float maskOriginZ = 0.0f;
    std::vector<uint8_t> maskBytes;    // roadMaskEdge squared texels when fineChanged
    uint64_t maskCellsEvaluated = 0;   // the road mask's own counters, kept as built
    uint64_t maskPiecesDrawn = 0;

    StreamBatch() = default;
    StreamBatch(const StreamBatch&) = delete;
    StreamBatch& operator=(const StreamBatch&) = delete;
    // Releases every chunk mesh still held: uploaded ones on the GPU too (main
    // thread then), never-uploaded ones only in CPU memory.
    ~StreamBatch();

    // Cuts the builder's list into chunks of at most maxStreamChunkVertices with
    // this layer, tile indices 0 and the origin. CPU memory only.
    void addMeshChunks(const MeshBuilder& builder, StreamLayer layer, const Vec3& origin);
};

// Tile indices (x, z) of a 384 m tile.
using TileIndex = std::pair<int32_t, int32_t>;

// Builds what changed for coarse region (cx, cz) and fine region (fx, fz): the
// tiles of the 4 x 4 window missing from presentTiles and the rings when
// coarseChanged, the scenery, road mask and oases when fineChanged. Touches only
// its own World and batch, and the calling thread's render origin, which it puts
// back. Safe on any thread.
std::unique_ptr<StreamBatch> buildStreamBatch(World world, int32_t cx, int32_t cz, int32_t fx, int32_t fz,
                                              bool coarseChanged, bool fineChanged,
                                              const std::vector<TileIndex>& presentTiles);

// Ground colour factor, each channel 0..1: one of four palette colours per 18 km
// cell, blended evenly on the border between two cells.
struct TerrainTint {
    double r = 1.0, g = 1.0, b = 1.0;
};
TerrainTint terrainTint(uint32_t seed, double x, double z);

// Height at (x, z) of the triangulated grid of that spacing (metres), split along
// the same diagonal as the terrain meshes.
float gridTriangleHeight(const World& world, double x, double z, double spacing);

// The coarse region a ring vertex is blended for, in grid points.
struct RingFrame {
    uint32_t seed = 0;
    int32_t generation = 0;
    int64_t x0 = 0, z0 = 0;                // region centre
    int64_t windowMinX = 0, windowMaxX = 0;  // generation 4's 16-step window
    int64_t windowMinZ = 0, windowMaxZ = 0;
    int64_t outerMinX = 0, outerMaxX = 0;    // generation 4's outer bounds
    int64_t outerMinZ = 0, outerMaxZ = 0;
};
RingFrame ringFrame(uint32_t seed, int32_t generation, int32_t cx, int32_t cz);

// Height the generation-4 rings of the frame draw at grid point (i, j): the
// terrain height blended towards the next coarser ring's surface near each ring's
// outer edge.
float lodVertexHeight(const RingFrame& frame, int64_t i, int64_t j);

}  // namespace korvale
