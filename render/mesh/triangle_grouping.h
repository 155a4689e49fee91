#pragma once
// Reordering of a finished triangle list so that neighbouring triangles sit next to
// each other. A streamed list is cut into chunks in list order; once grouped, each
// chunk covers one compact patch of ground, so a chunk out of a camera's sight can
// be left out whole.

#include <cstdint>
#include <vector>

namespace korvale {

struct MeshBuilder;
struct MeshVertex;
struct StreamMeshChunk;
struct Vec3;

// The chunks addMeshChunks cuts from the list with its whole triangles stably
// sorted along a Z-order curve of their centroids' x and z, taken on a grid of cell
// metres (cell > 0): triangles in one cell keep their order, and every triangle
// keeps its three vertices in order; a trailing partial triangle stays last.
// Deterministic; the set of triangles drawn is unchanged. Gathered chunk by chunk
// in the grouped order, without a grouped copy of the whole list; the builder is
// unchanged.
void addGroupedMeshChunks(std::vector<StreamMeshChunk>& chunks, const MeshBuilder& builder, float cell,
                          int32_t layer, const Vec3& origin);

// The pieces of that grouping, for lists grouped apart (on other threads) and then
// merged. The key of a triangle: its centroid's cell on the curve (cell > 0).
uint64_t trianglePlaceKey(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, float cell);

// Indices into keys in ascending key order, equal keys in index order.
std::vector<uint32_t> stablePlaceOrder(const std::vector<uint64_t>& keys);

// A stretch of consecutive entries of one sorted key list in the merged order.
struct PlaceRun {
    uint32_t list = 0;
    uint32_t first = 0;   // index into that list
    uint32_t count = 0;
    uint32_t merged = 0;  // the first entry's index in the merged order
};

// The order a stable sort of the ascending key lists joined in list order would
// give (on a tie the earlier list first), as runs that cover every entry once.
std::vector<PlaceRun> mergedPlaceOrder(const std::vector<std::vector<uint64_t>>& sortedKeys);

}  // namespace korvale
