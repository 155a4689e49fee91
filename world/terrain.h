#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "world/vec.h"

namespace korvale {

// The lowbias32 integer hash that drives the terrain noise.
uint32_t hash32(uint32_t v);

// hash32's low 24 bits over 16777215, so both 0 and 1 can occur.
float hashUnit(uint32_t v);

// Smoothed lattice value noise in [0, 1]. The float form serves the legacy
// model and the fixed landmarks, the double form the banded model; both round
// the lattice fraction to float.
float valueNoise(uint32_t seed, float x, float z);
float valueNoise(uint32_t seed, double x, double z);

// Three octaves of value noise: the natural ground of generations 2 and 3.
float legacyBase(uint32_t seed, float x, float z);

// Natural desert height in metres, roads left out; a pure function of its
// arguments, bit-identical on every machine. Generations up to 3 use the legacy
// model on float coordinates (generation 2 flattens the start area and the fixed
// landmarks); generation 4 adds the banded relief. 0 beyond 1e6 m or for
// non-finite coordinates. Thread-safe, allocates nothing, takes no lock.
float terrainHeight(uint32_t seed, int generation, double x, double z);
float terrainHeightLegacy(uint32_t seed, int generation, float x, float z);

// terrainHeight without this thread's kept lattice values: every value drawn
// afresh. The same bits as terrainHeight; for checking that.
float terrainHeightUncached(uint32_t seed, int generation, double x, double z);

// Heights of terrainHeight sampled at (x + dx, z + dz) for every pair of offsets
// (metres): the largest minus the smallest, and the largest. Site placement uses it to
// find flat spots.
struct HeightSpread {
    float range = 0.0f;
    float top = 0.0f;
};
HeightSpread terrainHeightSpread(uint32_t seed, int generation, double x, double z, std::span<const double> dxs,
                                 std::span<const double> dzs);

// terrainHeightSpread for a caller that only wants a spread whose range is below
// limit: sampling starts at the four corners of the offsets and stops once the
// range reaches limit. A range below limit and its top are exact; any other
// range is only known not to be below limit.
HeightSpread terrainHeightSpreadBelow(uint32_t seed, int generation, double x, double z,
                                      std::span<const double> dxs, std::span<const double> dzs, float limit);

// The start point of the first layout (generations 0 to 2).
Vec3 defaultStartPosition();

// One row of the first layout's landmark table; the fuel station is the start
// point itself, which is never flattened or given a height.
struct FixedLandmarkRow {
    int32_t kind = 0;  // a SiteKind
    float x = 0.0f;  // metres
    float z = 0.0f;  // metres
};

// The four landmark rows in their fixed order.
const std::array<FixedLandmarkRow, 4>& fixedLandmarkRows();

}  // namespace korvale
