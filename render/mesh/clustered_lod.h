#pragma once
// Reduced copies of large models for distance level of detail: every vertex moves
// to the mean of the vertices sharing its grid cell and material kind, and the
// triangles that collapse are dropped.

#include <cstdint>

#include "gfx/types.h"
#include "render/models/model_entry.h"

namespace korvale {

// A vertex's cell: floor(coordinate / cell size) per axis and its material kind
// truncated toward zero. Kinds never share a cell; colour is not part of it.
struct LodCellKey {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t kind = 0;
    bool operator==(const LodCellKey&) const = default;
};

// The key of a model-frame position of the given kind at cellSize metres.
LodCellKey lodCellKey(Vector3 position, float kind, float cellSize);

// A new static model of the source's non-indexed triangle meshes, merged into one
// mesh on cells of cellSize metres (> 0); each kept corner keeps its own normal,
// uv, kind, extra value and colour. The source is only read. An empty source or
// one whose every triangle collapses gives the all-zero entry. The caller owns and
// unloads the result. Main thread only (it uploads).
ModelEntry makeClusteredLod(const Model& source, float cellSize);

}  // namespace korvale
