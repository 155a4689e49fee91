#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "world/vec.h"

namespace korvale {

// Equal as bits: -0 and +0 differ and a NaN matches only its own bits. Kept results are
// keyed this way, so what is reused is what the arithmetic would give again.
inline bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

inline bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

inline bool sameBits(const Vec3& a, const Vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

inline bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b)
{
    static_assert(sizeof(Vec3) == 3 * sizeof(double));
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

}  // namespace korvale
