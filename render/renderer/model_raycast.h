#pragma once
// Model matrices shared by drawing and picking, so that a ray meets an object exactly
// where it is drawn. Relative to the calling thread's render origin.

#include "gfx/types.h"

namespace korvale {

struct Part;
struct World;
struct WorldProp;

// The prop turned by its angles and scaled along its own axes by its size over its
// model's size (kinds 3, 4, 5, 7 and 8; unit scale for the rest).
Matrix propRenderTransform(const WorldProp& prop);
// partRenderTransform with its axes scaled by the part's render extents.
Matrix partModelTransform(const World& world, const Part& part);

}  // namespace korvale
