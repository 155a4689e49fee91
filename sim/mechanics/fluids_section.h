#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "fluids 1" save section: one record per vessel (capacity above 0) in the order
// pack entries, hotbar slots, placed parts, storage entries, loose items, each with
// the stored flag and the four amounts as stored (a factory bottle is written as
// stored 0 with zero amounts). The save writer sets the stream's precision.
void writeFluidsSection(std::ostream& out, const World& world);

// Called after the keyword, once every vessel has been read from earlier sections.
// Every vessel must be named exactly once with amounts that fit it; false with one
// sentence otherwise (vessels already read keep their new contents).
bool readFluidsSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
