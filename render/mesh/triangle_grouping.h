#pragma once
// Reordering of a finished triangle list so that neighbouring triangles sit next to
// each other. A streamed list is cut into chunks in list order; once grouped, each
// chunk covers one compact patch of ground, so a chunk out of a camera's sight can
// be left out whole.

namespace korvale {

struct MeshBuilder;

// Stably sorts whole triangles along a Z-order curve of their centroids' x and z,
// taken on a grid of cell metres (cell > 0): triangles in one cell keep their order,
// and every triangle keeps its three vertices in order. Deterministic; the set of
// triangles drawn is unchanged.
void groupTrianglesByPlace(MeshBuilder& builder, float cell);

}  // namespace korvale
