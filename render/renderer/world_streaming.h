#pragma once
// Pure parts of the terrain streaming step: the world fingerprint that decides a
// reset, the look-ahead of the moving camera and the regions it asks for.

#include <cstdint>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

struct World;

// The start of every renderer fingerprint and its step h = (h ^ value) * prime.
constexpr uint64_t fingerprintBasis = 0x14650FB0739D0383ull;
constexpr uint64_t fingerprintPrime = 0x100000001B3ull;
constexpr uint64_t fingerprintStep(uint64_t h, uint64_t value) { return (h ^ value) * fingerprintPrime; }

// Hash of the camp flag, the content revision and the removed-resource set.
uint64_t streamWorldHash(const World& world);

// Camera speed at which the look-ahead stops growing, metres per second, and how
// far ahead (seconds) the streaming looks.
constexpr float maxLookAheadSpeed = 80.0f;
constexpr double lookAheadSeconds = 2.0;

// The smoothed camera velocity after a step of the clock: dt seconds (already
// limited), the camera's move over it in metres.
Vector3 smoothCameraVelocity(Vector3 smoothed, const Vec3& move, float dt);

// A coarse and a fine region index pair; x = noRegion (in renderer_impl.h) is none.
struct StreamRegions {
    int32_t coarseX = 0, coarseZ = 0;
    int32_t fineX = 0, fineZ = 0;
};

// Regions asked for at look-ahead point (x, z), keeping the current ones while the
// point stays within their hysteresis (36 m past a coarse region's half width,
// 24 m past a fine cell's). hasCoarse and hasFine say whether current ones exist.
StreamRegions desiredStreamRegions(double x, double z, bool hasCoarse, int32_t coarseX, int32_t coarseZ,
                                   bool hasFine, int32_t fineX, int32_t fineZ);

}  // namespace korvale
