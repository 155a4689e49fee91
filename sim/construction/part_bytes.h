#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "sim/construction/part.h"

namespace korvale {

// A part's record as raw bytes: a key for results that depend on the part alone, kept
// for a part that is byte for byte the same (so -0 and +0, or two NaNs, never share).
static_assert(std::is_trivially_copyable_v<Part>);
using PartBytes = std::array<unsigned char, sizeof(Part)>;

inline PartBytes partBytes(const Part& part)
{
    PartBytes bytes;
    std::memcpy(bytes.data(), &part, sizeof(Part));
    return bytes;
}

inline uint64_t hashPartBytes(const PartBytes& bytes)
{
    uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, std::min(sizeof(uint64_t), bytes.size() - i));
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 29;
    }
    return h;
}

// A byte copy of a whole part list, for results kept while the list stays byte for
// byte the same.
class PartListBytes {
public:
    bool matches(const std::vector<Part>& parts) const
    {
        const std::size_t size = parts.size() * sizeof(Part);
        return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), parts.data(), size) == 0);
    }
    void keep(const std::vector<Part>& parts)
    {
        const auto* first = reinterpret_cast<const unsigned char*>(parts.data());
        bytes.assign(first, first + parts.size() * sizeof(Part));
    }

private:
    std::vector<unsigned char> bytes;
};

}  // namespace korvale
