#pragma once
// Ground queries against what is drawn rather than the height function: the
// level-of-detail surface the far terrain rings show. The near-tile queries are
// members of the renderer state (renderer_impl.h).

#include <cstdint>

namespace korvale {

struct World;

// Height (metres) at world (x, z) of the terrain models of coarse region (cx, cz):
// full resolution inside the first ring, then the 19.2, 76.8 and 153.6 m grids
// with the rings' blending. terrainHeight for generation 3 and below.
float lodSurfaceHeight(const World& world, int32_t cx, int32_t cz, double x, double z);

}  // namespace korvale
