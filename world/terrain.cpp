// Terrain height. Every step rounds in the precision written next to it and the
// order of operations is part of a world's definition: a float value stays a
// float until a line widens it, and -ffp-contract=off keeps products and sums
// apart. The banded model keeps its per-seed angle and offset in a one-entry
// per-thread cache so a warm call does no trigonometry, no allocation and no
// locking.
//
// Neighbouring queries share most lattice values: the corners of the coarse
// octaves, a band's hash, its knots and the knots of its one-dimensional noises.
// Each thread keeps the last ones it drew (keyed by everything they depend on,
// so a kept value is the very float a fresh draw gives) and reuses them; the
// arithmetic on them is unchanged.

#include "world/terrain.h"

#include <algorithm>
#include <cmath>

#include "world/points_of_interest.h"

namespace korvale {

namespace {

constexpr uint32_t K1 = 0x9E3779B9u;
constexpr uint32_t K2 = 0x85EBCA6Bu;

// hash32 after its first xor-shift: the knot draws apply that step once and
// then salt the value before the rest.
inline uint32_t hashTail(uint32_t v)
{
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

inline float unit24(uint32_t h)
{
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

inline float lattice(uint32_t s, int32_t i, int32_t j)
{
    return hashUnit(s ^ (static_cast<uint32_t>(i) * K1) ^ (static_cast<uint32_t>(j) * K2));
}

inline float smooth(float t)
{
    const float a = 3.0f - (t + t);
    const float b = t * t;
    return a * b;
}

inline float clamp01(float t)
{
    if (t < 0.0f) {
        return 0.0f;
    }
    if (t > 1.0f) {
        return 1.0f;
    }
    return t;
}

// std::floor to int32 without the library's rounding dance; the same value
// wherever that one is defined (the floor fits an int32).
inline int32_t floorToInt(double t)
{
    const int32_t i = static_cast<int32_t>(t);
    return t < static_cast<double>(i) ? i - 1 : i;
}

inline int32_t floorToInt(float t)
{
    const int32_t i = static_cast<int32_t>(t);
    return t < static_cast<float>(i) ? i - 1 : i;
}

inline float blend(float a, float b, float c, float d, float tx, float tz)
{
    const float sx = smooth(tx);
    const float top = (c - a) * sx + a;
    const float bottom = (d - b) * sx + b;
    return (top - bottom) * smooth(tz) + bottom;
}

inline float bilinear(uint32_t s, int32_t i, int32_t j, float tx, float tz)
{
    return blend(lattice(s, i, j + 1), lattice(s, i, j), lattice(s, i + 1, j + 1), lattice(s, i + 1, j), tx, tz);
}

// The four lattice values around cell (i, j) of the noise salted s.
struct Corners {
    bool valid = false;
    uint32_t s = 0;
    int32_t i = 0;
    int32_t j = 0;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;  // (i, j+1), (i, j), (i+1, j+1), (i+1, j)
};

inline float cachedBilinear(Corners& k, uint32_t s, int32_t i, int32_t j, float tx, float tz)
{
    if (!k.valid || k.s != s || k.i != i || k.j != j) {
        k = {true, s, i, j, lattice(s, i, j + 1), lattice(s, i, j), lattice(s, i + 1, j + 1), lattice(s, i + 1, j)};
    }
    return blend(k.a, k.b, k.c, k.d, tx, tz);
}

// The noises below take lattice coordinates under 2^24 in magnitude, where a
// cell index is exact as a float: a coordinate minus its floor then lies in
// [0, 1] after rounding (rounding never crosses 0 or 1), so clamping the
// fraction, as valueNoise does for any input, would change nothing.
inline float cachedNoise(Corners& k, uint32_t s, double x, double z)
{
    const int32_t i = floorToInt(x);
    const int32_t j = floorToInt(z);
    const float fx = static_cast<float>(x - static_cast<double>(static_cast<float>(i)));
    const float fz = static_cast<float>(z - static_cast<double>(static_cast<float>(j)));
    return cachedBilinear(k, s, i, j, fx, fz);
}

inline float cachedNoise(Corners& k, uint32_t s, float x, float z)
{
    const int32_t i = floorToInt(x);
    const int32_t j = floorToInt(z);
    const float fx = x - static_cast<float>(i);
    const float fz = z - static_cast<float>(j);
    return cachedBilinear(k, s, i, j, fx, fz);
}

// Lattice cell and smoothed fraction of a double coordinate, shared by the
// one-dimensional noises along a band (they depend on the coordinate alone).
struct Lattice1D {
    int32_t i = 0;
    float s = 0.0f;
};

// As for cachedNoise, the fraction needs no clamp.
inline Lattice1D lattice1D(double t)
{
    const int32_t i = floorToInt(t);
    const float f = static_cast<float>(t - static_cast<double>(static_cast<float>(i)));
    return {i, smooth(f)};
}

// The two lattice values around cell i of the one-dimensional noise salted s.
struct Knots1D {
    bool valid = false;
    uint32_t s = 0;
    int32_t i = 0;
    float h0 = 0.0f, h1 = 0.0f;
};

inline float noise1D(Knots1D& k, uint32_t s, const Lattice1D& l)
{
    if (!k.valid || k.s != s || k.i != l.i) {
        k = {true, s, l.i, lattice(s, l.i, 0), lattice(s, l.i + 1, 0)};
    }
    return (k.h1 - k.h0) * l.s + k.h0;
}

inline float combineBase(float nA, float nB, float nC)
{
    const float r = std::max(0.0f, (nA - 0.43f) / 0.57f);
    const float A = r * r * 24.0f;
    const float B = (nB - 0.5f) + (nB - 0.5f);
    const float C = (nC - 0.5f) * 0.22f;
    return C + (B + A);
}

struct SeedCache {
    uint32_t seed = 0;
    float c = 0.0f;
    float s = 0.0f;
    float offset = 0.0f;
    bool valid = false;
};

// What one band of one seed draws whatever the point: its hash, the knots of its
// seven one-dimensional noises and of its detail noise, and its swelling knots.
struct BandDraws {
    bool valid = false;
    uint32_t seed = 0;
    int32_t b = 0;
    uint32_t M = 0;
    Knots1D noises[7];  // in the order the height reads them
    Corners detail;
    bool swellValid = false;
    int32_t swellCell = 0;  // the 5200 m cell the three knots surround
    float along[3] = {};    // metres along the band, knots swellCell - 1 .. + 1
    float radius[3] = {};   // metres
};

// Everything one thread keeps. Constant-initialised, so the thread-local needs no
// guard on access; uncached answers come from a fresh, empty one.
struct TerrainDraws {
    SeedCache seed;
    Corners base[3];     // the three octaves of the natural ground
    BandDraws bands[4];  // by band index modulo 4: a point reads three consecutive bands
};

thread_local TerrainDraws terrainDraws;

inline float legacyBaseFrom(TerrainDraws& draws, uint32_t seed, float x, float z)
{
    const float nA = cachedNoise(draws.base[0], seed ^ 0x18A3u, x / 150.0f, z / 150.0f);
    const float nB = cachedNoise(draws.base[1], seed ^ 0x67B1u, x / 34.0f, z / 34.0f);
    const float nC = cachedNoise(draws.base[2], seed ^ 0x938Du, x / 9.0f, z / 9.0f);
    return combineBase(nA, nB, nC);
}

inline float legacyBaseDouble(TerrainDraws& draws, uint32_t seed, double x, double z)
{
    const float nA = cachedNoise(draws.base[0], seed ^ 0x18A3u, x / 150.0, z / 150.0);
    const float nB = cachedNoise(draws.base[1], seed ^ 0x67B1u, x / 34.0, z / 34.0);
    const float nC = cachedNoise(draws.base[2], seed ^ 0x938Du, x / 9.0, z / 9.0);
    return combineBase(nA, nB, nC);
}

BandDraws& bandDraws(TerrainDraws& draws, uint32_t seed, int32_t b)
{
    BandDraws& band = draws.bands[static_cast<uint32_t>(b) & 3u];
    if (!band.valid || band.seed != seed || band.b != b) {
        // The noise knots are keyed by their own salt and cell and stay usable.
        band.valid = true;
        band.seed = seed;
        band.b = b;
        band.M = hash32(seed ^ (static_cast<uint32_t>(b) * K1) ^ 0x5A913u);
        band.swellValid = false;
    }
    return band;
}

constexpr std::array<FixedLandmarkRow, 4> landmarkRows{{
    {0, 48.0f, -65.0f},
    {1, -115.0f, -85.0f},
    {2, 150.0f, 100.0f},
    {3, -145.0f, 135.0f},
}};

float bandedHeight(TerrainDraws& draws, uint32_t seed, double x, double z)
{
    const float base = legacyBaseDouble(draws, seed, x, z);

    SeedCache& cache = draws.seed;
    if (!cache.valid || cache.seed != seed) {
        const float theta = hashUnit(seed ^ 0x1B7FD02Au) * 6.2831855f;
        cache.c = std::cos(theta);
        cache.s = std::sin(theta);
        cache.offset = hashUnit(seed ^ 0x81C5B448u) * 7200.0f;
        cache.seed = seed;
        cache.valid = true;
    }
    const double c = cache.c;
    const double s = cache.s;
    const float o = cache.offset;

    const double u = x * c + s * z;
    const double v = c * z - x * s;
    const int32_t k = floorToInt((v - static_cast<double>(o)) / 7200.0);

    const Lattice1D l1050 = lattice1D(u / 1050.0);
    const Lattice1D l2800 = lattice1D(u / 2800.0);
    const Lattice1D l3700 = lattice1D(u / 3700.0);
    const Lattice1D l240 = lattice1D(u / 240.0);
    // Only a band whose centre is near enough reads the rest.
    bool nearBand = false;
    Lattice1D l170, l430, l1750;
    int32_t i5200 = 0;

    float sum = 0.0f;
    for (int32_t b = k - 1; b <= k + 1; ++b) {
        const float cb = static_cast<float>(b) * 7200.0f + o;
        if (std::fabs(v - static_cast<double>(cb)) > 4400.0) {
            continue;
        }

        BandDraws& band = bandDraws(draws, seed, b);
        const uint32_t M = band.M;
        Knots1D* const noises = band.noises;

        const float w1 = (noise1D(noises[0], M, l3700) - 0.5f) * 1900.0f + cb;
        const float w2 = (noise1D(noises[1], M ^ 0x129Bu, l1050) - 0.5f) * 400.0f + w1;
        const float w3 = (noise1D(noises[2], M ^ 0x315Du, l240) - 0.5f) * 130.0f + w2;

        const double e = v - static_cast<double>(w3);
        const float ae = static_cast<float>(std::fabs(e));

        const float hw = noise1D(noises[3], M ^ 0x3E91u, l2800) * 420.0f + 780.0f;
        const float q2 = clamp01(ae / (hw * 2.55f));
        const float cy = 1.0f - smooth(q2);
        if (cy <= 0.0f) {
            continue;
        }
        if (!nearBand) {
            nearBand = true;
            l170 = lattice1D(u / 170.0);
            l430 = lattice1D(u / 430.0);
            l1750 = lattice1D(u / 1750.0);
            i5200 = floorToInt(u / 5200.0);
        }

        // Bands swell and pinch at knots spaced about 5200 m along them.
        if (!band.swellValid || band.swellCell != i5200) {
            for (int32_t m = 0; m < 3; ++m) {
                const int32_t n = i5200 - 1 + m;
                uint32_t w = seed ^ (static_cast<uint32_t>(n) * K1) ^ (static_cast<uint32_t>(b) * K2);
                w ^= w >> 16;
                const float p = unit24(hashTail(w ^ 0xD72Au));
                band.radius[m] = unit24(hashTail(w ^ 0x92E4u)) * 300.0f + 800.0f;
                band.along[m] = (p * 0.6f + (static_cast<float>(n) + 0.2f)) * -5200.0f;
            }
            band.swellValid = true;
            band.swellCell = i5200;
        }
        float best = 1000000000.0f;
        float radius = 900.0f;
        for (int32_t m = 0; m < 3; ++m) {
            const float distance = std::fabs(static_cast<float>(static_cast<double>(band.along[m]) + u));
            if (distance < best) {
                best = distance;
                radius = band.radius[m];
            }
        }
        const float kf = smooth(clamp01(best / radius)) * 0.925f + 0.075f;

        const float q = clamp01(ae / hw);
        const float cU = 1.0f - smooth(q);

        const float dT = noise1D(noises[4], M ^ 0x812Du, l430) * 80.0f +
                         (noise1D(noises[5], M ^ 0x64B3u, l1750) * 300.0f + 310.0f);

        const float tM = cachedNoise(band.detail, M ^ 0x3B97u, u / 310.0, e / 420.0);
        const float ridge = 1.0f - std::fabs(noise1D(noises[6], M ^ 0x71F9u, l170) * 2.0f - 1.0f);

        const float T1 = (cU * 0.8f + cy * 0.2f) * dT;
        const float T2 = ridge * 90.0f * cU * cU + T1;
        const float T3 = (1.0f - cU) * (cy * 32.0f) * tM + T2;
        sum = sum + T3 * kf;
    }
    return base + sum;
}

}  // namespace

uint32_t hash32(uint32_t v)
{
    v ^= v >> 16;
    return hashTail(v);
}

float hashUnit(uint32_t v)
{
    return unit24(hash32(v));
}

float valueNoise(uint32_t seed, float x, float z)
{
    const int32_t i = static_cast<int32_t>(std::floor(x));
    const int32_t j = static_cast<int32_t>(std::floor(z));
    const float fx = x - static_cast<float>(i);
    const float fz = z - static_cast<float>(j);
    return bilinear(seed, i, j, clamp01(fx), clamp01(fz));
}

float valueNoise(uint32_t seed, double x, double z)
{
    const int32_t i = static_cast<int32_t>(std::floor(x));
    const int32_t j = static_cast<int32_t>(std::floor(z));
    const float fx = static_cast<float>(x - static_cast<double>(static_cast<float>(i)));
    const float fz = static_cast<float>(z - static_cast<double>(static_cast<float>(j)));
    return bilinear(seed, i, j, clamp01(fx), clamp01(fz));
}

float legacyBase(uint32_t seed, float x, float z)
{
    const float nA = valueNoise(seed ^ 0x18A3u, x / 150.0f, z / 150.0f);
    const float nB = valueNoise(seed ^ 0x67B1u, x / 34.0f, z / 34.0f);
    const float nC = valueNoise(seed ^ 0x938Du, x / 9.0f, z / 9.0f);
    return combineBase(nA, nB, nC);
}

namespace {

float legacyHeight(TerrainDraws& draws, uint32_t seed, int generation, float x, float z)
{
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(z) > 1000000.0f || std::fabs(x) > 1000000.0f) {
        return 0.0f;
    }
    float h = legacyBaseFrom(draws, seed, x, z);
    if (generation > 2) {
        return h;
    }

    // The first layout keeps the ground around the origin and the start box flat.
    const float a = smooth(clamp01((std::sqrt(x * x + z * z) - 18.0f) / 12.0f));
    const float dx = std::max(0.0f, std::fabs(x - 48.0f) - 14.0f);
    const float w = std::max(z + 65.0f - 18.0f, std::max(0.0f, -20.0f - (z + 65.0f)));
    const float b = smooth(clamp01(std::sqrt(dx * dx + w * w) / 12.0f));
    h = h * (b * a);

    for (const FixedLandmarkRow& row : fixedLandmarkRows()) {
        if (row.kind == kindValue(SiteKind::FuelStation)) {
            continue;
        }
        float hx = 13.0f, hz = 11.0f;
        if (row.kind == kindValue(SiteKind::Diner)) {
            hx = 12.0f;
            hz = 9.0f;
        } else if (row.kind == kindValue(SiteKind::WaterTower)) {
            hx = 8.0f;
            hz = 8.0f;
        }
        const float ox = std::max(0.0f, std::fabs(x - row.x) - hx);
        const float oz = std::max(0.0f, std::fabs(z - row.z) - hz);
        const float d = std::sqrt(ox * ox + oz * oz) / 36.0f;
        const float s = smooth(std::min(1.0f, d));
        if (s < 1.0f) {
            const float m = legacyBase(seed, row.x, row.z);
            h = (h - m) * s + m;
        }
    }
    return h;
}

float heightFrom(TerrainDraws& draws, uint32_t seed, int generation, double x, double z)
{
    if (generation <= 3) {
        return legacyHeight(draws, seed, generation, static_cast<float>(x), static_cast<float>(z));
    }
    if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(z) > 1000000.0 || std::fabs(x) > 1000000.0) {
        return 0.0f;
    }
    return bandedHeight(draws, seed, x, z);
}

}  // namespace

float terrainHeightLegacy(uint32_t seed, int generation, float x, float z)
{
    return legacyHeight(terrainDraws, seed, generation, x, z);
}

float terrainHeight(uint32_t seed, int generation, double x, double z)
{
    return heightFrom(terrainDraws, seed, generation, x, z);
}

float terrainHeightUncached(uint32_t seed, int generation, double x, double z)
{
    TerrainDraws fresh;
    return heightFrom(fresh, seed, generation, x, z);
}

Vec3 defaultStartPosition()
{
    return {48.0, 0.0, -65.0};
}

const std::array<FixedLandmarkRow, 4>& fixedLandmarkRows()
{
    return landmarkRows;
}

HeightSpread terrainHeightSpread(uint32_t seed, int generation, double x, double z, std::span<const double> dxs,
                                 std::span<const double> dzs)
{
    float hi = -1.0e9f;
    float lo = 1.0e9f;
    for (double dx : dxs) {
        for (double dz : dzs) {
            const float h = terrainHeight(seed, generation, x + dx, z + dz);
            hi = std::max(hi, h);
            lo = std::min(lo, h);
        }
    }
    return {hi - lo, hi};
}

HeightSpread terrainHeightSpreadBelow(uint32_t seed, int generation, double x, double z,
                                      std::span<const double> dxs, std::span<const double> dzs, float limit)
{
    // The highest and lowest of a subset bound those of the whole set, and a float
    // difference never shrinks as its operands move apart, so a subset whose range
    // reaches limit settles the answer. The corners, furthest apart, come first.
    float hi = -1.0e9f;
    float lo = 1.0e9f;
    const auto sample = [&](double dx, double dz) {
        const float h = terrainHeight(seed, generation, x + dx, z + dz);
        hi = std::max(hi, h);
        lo = std::min(lo, h);
        return hi - lo >= limit;
    };
    if (dxs.empty() || dzs.empty()) {
        return {hi - lo, hi};
    }
    const std::size_t lastX = dxs.size() - 1;
    const std::size_t lastZ = dzs.size() - 1;
    const std::size_t cornersX[4] = {0, lastX, 0, lastX};
    const std::size_t cornersZ[4] = {0, lastZ, lastZ, 0};
    const auto isCorner = [&](std::size_t i, std::size_t j) {
        return (i == 0 || i == lastX) && (j == 0 || j == lastZ);
    };
    for (std::size_t c = 0; c < 4; ++c) {
        // Repeated corners (one offset on an axis) are sampled once.
        bool seen = false;
        for (std::size_t d = 0; d < c; ++d) {
            seen = seen || (cornersX[d] == cornersX[c] && cornersZ[d] == cornersZ[c]);
        }
        if (!seen && sample(dxs[cornersX[c]], dzs[cornersZ[c]])) {
            return {hi - lo, hi};
        }
    }
    for (std::size_t i = 0; i <= lastX; ++i) {
        for (std::size_t j = 0; j <= lastZ; ++j) {
            if (!isCorner(i, j) && sample(dxs[i], dzs[j])) {
                return {hi - lo, hi};
            }
        }
    }
    return {hi - lo, hi};
}

}  // namespace korvale
