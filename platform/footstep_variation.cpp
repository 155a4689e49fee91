/*
 * Hashes the step number with wrapping unsigned arithmetic and keeps no state, so equal arguments
 * give equal results.
 */
#include "platform/footstep_variation.h"

namespace korvale {

FootstepVariation footstepVariation(uint32_t step, float baseLoudness)
{
    const uint32_t s = step * 747796405u + 2891336453u;
    const uint32_t h = ((s >> ((s >> 28u) + 4u)) ^ s) * 277803737u;
    const uint32_t w = (h >> 22u) ^ h;
    FootstepVariation v;
    v.variation = static_cast<int32_t>((h >> 16u) % 3u);
    // A low byte of 0 gives 0.93 and 255 gives 1.07, before scaling.
    v.volume = (static_cast<float>(w & 255u) / 255.0f * 0.14f + 0.93f) * baseLoudness;
    // Uses the next eight bits, not those that set the volume.
    v.pitch = static_cast<float>((w >> 8u) & 255u) * 0.08f / 255.0f + 0.96f;
    return v;
}

}  // namespace korvale
