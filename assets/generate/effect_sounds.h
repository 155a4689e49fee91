#pragma once
// The one-shot sound effects, synthesised.

#include <cstdint>
#include <string>
#include <vector>

namespace korvale::assets {

// 16-bit mono samples at soundSampleRate (synth.h) of one of effectSoundNames
// (sound_set.h); empty for an unknown name.
std::vector<std::int16_t> synthesizeEffect(const std::string& name);

}  // namespace korvale::assets
