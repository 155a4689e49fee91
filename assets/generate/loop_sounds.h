#pragma once
// The seamless loops (engine voices, wind, night), synthesised.

#include <cstdint>
#include <string>
#include <vector>

namespace korvale::assets {

// 16-bit mono samples at soundSampleRate (synth.h) of one of loopSoundNames
// (sound_set.h), the last sample leading into the first; empty for an unknown name.
std::vector<std::int16_t> synthesizeLoop(const std::string& name);

}  // namespace korvale::assets
