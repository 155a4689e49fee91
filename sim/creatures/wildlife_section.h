#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "sim/creatures/wildlife.h"

namespace korvale {

struct World;

// The "wildlife 2" save section: a header line with the animal count, the region count
// and the discovery clock, one line of 30 values per animal, then the discovered region
// ids in ascending order. Floats go through the caller's stream precision.
void writeWildlife(std::ostream& out, const World& world);
// The same section with clock written as the discovery clock.
void writeWildlife(std::ostream& out, const World& world, float clock);

// Called after the word "wildlife"; reads revisions 1 and 2. On success replaces the
// World's animals, discovered regions and clock; false with one sentence, World
// untouched, otherwise.
bool readWildlife(std::istream& in, World& world, std::string& message);

// Bounds, identities and the ranges of every animal field, stopping at the first failure
// with its sentence.
bool validateWildlife(const std::vector<WildlifeAnimal>& animals, const std::set<uint64_t>& regions, float clock,
                      std::string& message);

}  // namespace korvale
