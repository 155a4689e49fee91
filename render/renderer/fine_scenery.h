#pragma once
// The fine window of a stream build: ground scenery (shrubs and boulders on a 16 m
// jittered grid, and the tufts and plants of the old camp in early worlds), the
// road mask and the oases around the fine region's corner.

#include <cstdint>

namespace korvale {

struct StreamBatch;

// The xorshift32 generator of scenery (shifts 13, 17, 5). A zero state would stay
// zero for ever, putting every draw at fraction 0, so it is replaced by 1.
struct SceneryRandom {
    uint32_t state = 1;

    explicit SceneryRandom(uint32_t seed) : state(seed == 0 ? 1u : seed) {}
    // One step, then the low 24 bits over 16777215: [0, 1].
    float frac()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xffffffu) / 16777215.0f;
    }
};

// Appends the scenery chunks, then the road mask, then the oases chunks for the
// batch's fine region; the World is the batch's own. The thread's render origin is
// the fine origin meanwhile and is put back.
void buildFineWindow(StreamBatch& batch);

}  // namespace korvale
