#pragma once
// Internal to the drawing layer: what is known of the positions each uploaded mesh
// holds on the GPU, for the clip-volume tests of mesh.h and model.h.

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/mesh_closure.h"
#include "gfx/types.h"

namespace korvale::detail {

// Triangles per run: a drawn mesh is tested in runs of this many, in draw order.
constexpr int meshRunTriangles = 1024;
// Runs by closed shells kept for a mesh: each is a draw call of its own.
constexpr int maxClosedRuns = 16;

// Every material number: what a mesh's fragments may read when it is not known
// (ShaderDrawPlace in shader_variants.h says what the bits are).
constexpr std::uint64_t anyMaterialValue = ~std::uint64_t{0};

struct UploadedBounds {
    BoundingBox box{};               // every uploaded position
    int triangles = 0;               // triangles a whole draw gives, as uploaded
    std::vector<BoundingBox> runs;   // run k holds triangles from k * meshRunTriangles; empty = not known
    std::uint64_t materialValues = anyMaterialValue;  // of the whole mesh
    std::vector<std::uint64_t> runMaterialValues;     // of each run, beside runs
    bool sharedCorners = false;  // an unindexed list uploaded as its distinct corners and an index list
    std::uint8_t leastAlpha = 0;  // least vertex colour alpha uploaded (255 without colours); 0 once rewritten
    // closedSurfaceRuns of the positions and triangles uploaded; empty for a mesh that
    // may be rewritten, and once positions or indices are.
    std::vector<ClosedRun> closedRuns;
};

// The record of an uploaded mesh by its vertex array id; nullptr when none is kept.
const UploadedBounds* uploadedBoundsOf(unsigned int vaoId);
// The matrix DrawMesh sends as mvp for transform under the current matrices.
Matrix meshDrawMvp(const Matrix& transform);
// Whether every one of points, carried by mvp into clip space, lies beyond one clip
// plane; a point within rounding of a plane never counts as beyond it. False for none.
bool pointsOutsideClip(std::span<const Vector3> points, const Matrix& mvp);
// The same for the eight corners of box.
bool boxOutsideClip(const BoundingBox& box, const Matrix& mvp);
// Whether all eight corners of box, carried by mvp into clip space, lie on the near
// plane's inner side past rounding (z > -w): the eye then sees the box from outside.
bool boxBeyondNearPlane(const BoundingBox& box, const Matrix& mvp);

}  // namespace korvale::detail
