#include "render/renderer/renderer_impl.h"

// Without streamed tiles the drawn ground is the height function itself and the
// player is drawn where the World has them.

#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

float Renderer::Impl::renderedTerrainHeight(uint32_t seed, int32_t generation, double x, double z) const
{
    return terrainHeight(seed, generation, x, z);
}

Vec3 Renderer::Impl::playerRenderPosition(const World& world) const
{
    return world.playerPosition;
}

}  // namespace korvale
