#pragma once
// Stretching a model built at its own nominal scale so that its bounding box fills
// a part kind's default size exactly, centred on the origin. The stretch is per
// axis: positions scale about the box centre, normals divide by the scale and are
// renormalised (a zero normal stays zero). An axis of zero extent stays unscaled.

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// What the stretch does: p -> (p - centre) * scale, n -> normalise(n / scale).
struct PartSizeFit {
    Vector3 centre{};
    Vector3 scale{1, 1, 1};
};

// The stretch taking the box [low, high] onto the default size of a part of the
// kind (its stored size zero). Scales are worked in double and kept as floats.
PartSizeFit partSizeFit(int32_t partKind, Vector3 low, Vector3 high);

// Applies the stretch to one position and its normal.
void applyPartSizeFit(const PartSizeFit& fit, Vector3& position, Vector3& normal);

// Fits the whole list in place; an empty list stays empty.
void fitMeshToPartSize(MeshBuilder& builder, int32_t partKind);

// The same model with every mesh's CPU positions and normals fitted by the box of
// all its meshes and both arrays rewritten on the GPU; the model's transform is
// left alone and a model without vertices comes back unchanged. Main thread only.
Model fitToolModelToPartSize(int32_t partKind, Model model);

}  // namespace korvale
