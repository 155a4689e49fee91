#pragma once
// A model ray test that gives exactly Renderer::Impl::raycastModel's answer while
// testing only the triangles whose neighbourhood the ray passes through.

#include "gfx/types.h"
#include "render/renderer/renderer_impl.h"

namespace korvale {

// best unchanged unless a triangle is met strictly nearer than best.distance; same
// hit, bit for bit, as Renderer::Impl::raycastModel. Main thread only, like the models.
void raycastModelClustered(const Renderer::Impl& r, const Model* model, RayCollision& best, const Matrix& matrix,
                           const Ray& ray);

// When true, aim picking tests models with the plain every-triangle test instead;
// only for checking the two against each other. Main thread only.
inline bool aimPickingPlainRaycast = false;

}  // namespace korvale
