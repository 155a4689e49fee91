/*
 * Reduces a finish to the few values that shape corroded metal: a hash of its seed, a perforation
 * stage and a repeatable series of draws from a state the caller keeps.
 */
#include "render/models/jeep_corrosion.h"

namespace korvale {

uint32_t jeepWeatherHash(uint32_t seed)
{
    uint32_t h = seed;
    h = (h ^ (h >> 16)) * 2146121005u;
    h ^= h >> 15;
    return h;
}

int jeepPerforationStage(const Finish& finish)
{
    // Written as a negated >= so that a NaN rust level ends up here; a plain < would let it
    // through.
    if (finish.weatherSeed == 0 || !(finish.wearB >= 0.43f)) {
        return 0;
    }
    return finish.wearB >= 0.72f ? 2 : 1;
}

float jeepCorrosionDraw(uint32_t& state)
{
    // A zero state stays zero forever, so the caller must start from a nonzero one.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state & 0xffffffu) / 16777215.0f;
}

}  // namespace korvale
