#pragma once
// Pictures of items for the HUD and inventory screens, and the distance test the
// attachment-face check measures models with.

#include "gfx/types.h"
#include "render/models/model_entry.h"

namespace korvale {

// The item picture pass: a new 128 x 128 render texture, cleared transparent, with
// the model (may be null) drawn unlit from the +x, +z diagonal at the given scale.
// thumbnail true keeps the view at least 0.05 m high and scales the model's
// transform; the model's transform and shaders are unchanged afterwards. Main thread.
RenderTexture2D drawItemPicture(const Model* model, Vector3 scale, Color tint, bool thumbnail);

// Distance in metres from the point to the nearest triangle of the model's meshes,
// in the meshes' own coordinates; +infinity for a model without triangles.
float pointModelDistance(const ModelEntry& entry, float x, float y, float z);

}  // namespace korvale
