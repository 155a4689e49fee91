#pragma once

#include <bit>
#include <cstdint>

#include "world/vec.h"

namespace korvale::test {

// A 64-bit digest of a sequence of values taken bit for bit (-0 and +0 differ), for
// pinning results computed by a previous version. Its own mixing, so that a change to a
// hash in the code under test cannot hide in the digest.
class BitDigest {
public:
    explicit BitDigest(uint64_t seed) : h(seed) {}

    void add(uint64_t v)
    {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= h >> 31;
        h *= 0xd6e8feb86659fd93ULL;
        h ^= h >> 32;
    }
    void add(int32_t v) { add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
    void add(uint32_t v) { add(static_cast<uint64_t>(v)); }
    void add(bool v) { add(static_cast<uint64_t>(v ? 1 : 0)); }
    void add(float v) { add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
    void add(double v) { add(std::bit_cast<uint64_t>(v)); }
    void add(const Vec3& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }

    uint64_t value() const { return h; }

private:
    uint64_t h;
};

}  // namespace korvale::test
