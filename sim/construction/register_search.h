#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace korvale {

// Searched cash registers: register prop id (a prop id, tag 2 in the top four bits) to
// the id of the container the first search created (> 0, unique among registers).
// Ordered by prop id, which is also the order of the save text.
using SearchedRegisterMap = std::map<uint64_t, int32_t>;

// A saved world carries at most this many searched registers (no more than its containers).
constexpr std::size_t maxSearchedRegisters = 2048;

}  // namespace korvale
