#pragma once
// The horizon refresh's pure parts: the fingerprint of the World fields that decide
// which structures exist, and how far the horizon reaches.

#include <cstdint>

namespace korvale {

struct World;

// Hash of the seed, generator version, camp flag, content revision, start position
// (x and z as bit patterns) and the removed-resource set.
uint64_t horizonWorldFingerprint(const World& world);

// Horizon radius in metres: 1800 before generation 4, 8000 from it on.
double horizonRadius(int32_t generation);

// Sectors are requested up to this far beyond the horizon radius (metres from the
// camera to the sector centre) and kept up to keepSectorMargin beyond it.
constexpr double requestSectorMargin = 727.04;
constexpr double keepSectorMargin = 2048.0;

// Edge of the camera cell whose change rebuilds the job queue, metres, and the
// least cosine between the current and last view direction that does not.
constexpr double horizonCameraCell = 256.0;
constexpr float horizonTurnCosine = 0.85f;

}  // namespace korvale
