#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>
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

// Results that depend on one part alone, kept by the part's bytes; emptied whole once it
// holds limit of them, since the parts asked about are few and change only when edited.
template <typename Result>
class PartResultKeeper {
public:
    explicit PartResultKeeper(std::size_t limit) : limit(limit) {}

    // The result kept for the part, made by make(part) when none is.
    template <typename Make>
    const Result& get(const Part& part, Make make)
    {
        const PartBytes bytes = partBytes(part);
        const uint64_t hash = hashPartBytes(bytes);
        if (const auto found = byHash.find(hash); found != byHash.end()) {
            for (const auto& [kept, result] : found->second) {
                if (kept == bytes) {
                    return result;
                }
            }
        }
        if (count >= limit) {
            byHash.clear();
            count = 0;
        }
        ++count;
        return byHash[hash].emplace_back(bytes, make(part)).second;
    }

private:
    std::unordered_map<uint64_t, std::vector<std::pair<PartBytes, Result>>> byHash;
    std::size_t count = 0;
    std::size_t limit;
};

// Appends the bytes of a plain value to a key compared byte for byte.
template <typename T>
void appendValueBytes(std::vector<unsigned char>& out, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Writes plain values' bytes one after another into room made beforehand, for keys of a
// fixed length.
struct ValueByteWriter {
    unsigned char* at;

    template <typename T>
    void put(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(at, &value, sizeof(T));
        at += sizeof(T);
    }
};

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
