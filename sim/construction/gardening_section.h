#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "gardening 2" save section: a header with the garden and searched-register
// counts and the claimed and sleeping bed ids, one line per garden entry in part id
// order, then one line per searched register in prop id order.
void writeGardeningSection(std::ostream& out, const World& world);

// Called after the keyword, once the parts and storages are read; also reads version 1,
// whose header has no bed ids (no claimed and no sleeping bed). Ends with
// World::validateFurniture. False with one sentence otherwise; the garden map, the
// searched registers and both bed ids are then left as they were.
bool readGardeningSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
