#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "loose_physics 2" section (one line of motion, rest and cargo fields per loose
// item, in list order) followed by the "loose_builds" section (each build's id and
// falling flag). Positions and item records live in the general loose-item section.
void writeLooseItemSections(std::ostream& out, const World& world);
// The same text, each item's line kept per thread but for its rest timer (the support
// clock a resting item winds every tick), written afresh between the kept pieces.
void writeLooseItemSectionsKept(std::ostream& out, const World& world);

// Called after the word "loose_physics", with the World's loose items and builds
// already read; records are matched by id in any order. Version 1 (no cargo field) is
// taken only from a legacy save. False, World unchanged, on failure: with one sentence,
// or with message empty for a record naming an unknown or repeated id. On success
// the World has passed World::validateLooseItems.
bool readLooseItemSections(std::istream& in, World& world, std::string& message);

}  // namespace korvale
