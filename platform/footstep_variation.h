#pragma once

#include <cstdint>

namespace korvale {

// How footstep number `step` sounds: which of the three step effects and a small
// spread of loudness and pitch, from the PCG RXS-M-XS hash of the step number, so that
// a walk never repeats one sample in lockstep yet replays the same way every time.
struct FootstepVariation {
    int32_t variation = 0;  // 0..2: "step0", "step1", "step2"
    float volume = 0.0f;    // 0.93..1.07 times the base loudness
    float pitch = 1.0f;     // 0.96..1.04
};

// baseLoudness: 0.62 running, 0.25 crouching, else 0.4.
FootstepVariation footstepVariation(uint32_t step, float baseLoudness);

}  // namespace korvale
