#pragma once

#include <cstdint>

namespace korvale {

// The deterministic draws every generator takes its numbers from. Each caller
// decides where the world seed, an identity and a salt meet; these only mix.

// SplitMix64 finaliser without its increment.
constexpr uint64_t mix64(uint64_t v)
{
    v ^= v >> 30;
    v *= 0xbf58476d1ce4e5b9ULL;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebULL;
    v ^= v >> 31;
    return v;
}

// A single-precision fraction in [0, 1) from the low 24 bits of mix64.
inline float frac24(uint64_t v)
{
    return static_cast<float>(mix64(v) & 0xFFFFFFULL) * (1.0f / 16777216.0f);
}

// High 32 bits xor low 32 bits, e.g. to turn a draw into a weather seed.
constexpr uint32_t fold32(uint64_t v)
{
    return static_cast<uint32_t>(v >> 32) ^ static_cast<uint32_t>(v);
}

// Packs a grid square into identity bits: ix + 2^20 in bits 33..53, iz + 2^20
// in bits 12..32; bits 0..11 stay free for an index within the square.
constexpr uint64_t gridKey(int32_t ix, int32_t iz)
{
    const uint64_t kx = static_cast<uint32_t>(static_cast<uint32_t>(ix) + (1u << 20));
    const uint64_t kz = static_cast<uint64_t>(static_cast<int64_t>(iz) + (int64_t{1} << 20));
    return (kx << 33) | (kz << 12);
}

}  // namespace korvale
