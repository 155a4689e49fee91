#pragma once
// Scene mesh uploads' records and the pure steps of resolving touching stock parts:
// where a face of one plank, board or sheet lies in the plane of a face of an
// earlier part of its group, the shared area is cut out of the later part's mesh.

#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

using HubSide = int32_t;  // 0 or 1

// One stock part of a resolution, built per resolution and dropped at its end.
struct StockMeshEntry {
    int32_t partId = 0;
    int32_t group = 0;               // see stockGroup
    Matrix local{};                  // pose within the holder, extents scale included
    Vector3 boxMin{}, boxMax{};      // its vertices' bounds under local
    std::vector<MeshVertex> vertices;  // model space, three per triangle
};

// Squared camera distance below which a stock part is resolved (400 m).
constexpr float stockResolveRangeSquared = 160000.0f;

// The kinds that are resolved: planks, corrugated sheets, MBK, plywood, flat sheets.
bool isStockPartKind(int32_t partKind);

// A model's meshes as one triangle list (through the index array when present);
// opaque white without colours, zero for missing texture coordinates.
std::vector<MeshVertex> modelTriangles(const Model& model);

// The side of the plane through point with normal that is wanted (positive, or the
// negated distances when keepPositive is false) of a convex polygon; crossing edges
// get interpolated vertices.
std::vector<MeshVertex> clipPolygonByPlane(const std::vector<MeshVertex>& polygon, bool keepPositive, Vector3 point,
                                           Vector3 normal);

// Twice the polygon's area, from its fan triangles; 0 below three vertices.
float polygonAreaMeasure(const std::vector<MeshVertex>& polygon);

// The triangles with every area that lies in the plane of a neighbour triangle and
// inside it cut away; zero-area triangles dropped. Neighbours are in the same frame.
std::vector<MeshVertex> cutCoplanarFaces(const std::vector<MeshVertex>& triangles,
                                         const std::vector<MeshVertex>& neighbours);

}  // namespace korvale
