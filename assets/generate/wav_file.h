#pragma once
// Writes 16-bit PCM WAV files (the canonical 44-byte header, little-endian).

#include <cstdint>
#include <string>
#include <vector>

namespace korvale::assets {

// samples interleaved by channel; false when the file could not be written whole.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& samples, int sampleRate, int channels);

}  // namespace korvale::assets
