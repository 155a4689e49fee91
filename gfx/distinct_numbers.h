#pragma once
// Internal to the drawing layer: open-addressing tables, numbering items by equal keys
// for the mesh uploads' shared corners and the closed-shell search.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvale::detail {

// Slots of an open-addressing table for entries: a power of two, at least twice as many.
inline std::size_t openTableSlots(std::size_t entries)
{
    std::size_t slots = 16;
    while (slots < 2 * entries) {
        slots *= 2;
    }
    return slots;
}

// numberOf[i] is item i's number, equal for items with equal keys, counted from 0 in
// the order keys first appear; firstOf[k] is the first item of number k.
struct DistinctNumbers {
    std::vector<std::uint32_t> numberOf;
    std::vector<int> firstOf;
};

// Numbers items 0 .. count - 1 by the keys hashOf and same define: hashOf(i) is item i's
// hash, same(i, j) whether items i and j have equal keys (equal keys, equal hashes).
template <typename Hash, typename Same>
DistinctNumbers numberDistinct(int count, Hash hashOf, Same same)
{
    DistinctNumbers numbers;
    const std::size_t slots = openTableSlots(static_cast<std::size_t>(count));
    std::vector<int> table(slots, -1);  // numbers, open addressing
    numbers.numberOf.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint64_t hash = hashOf(i);
        std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 29)) & (slots - 1);
        while (table[slot] >= 0 && !same(numbers.firstOf[static_cast<std::size_t>(table[slot])], i)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] < 0) {
            table[slot] = static_cast<int>(numbers.firstOf.size());
            numbers.firstOf.push_back(i);
        }
        numbers.numberOf[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(table[slot]);
    }
    return numbers;
}

}  // namespace korvale::detail
