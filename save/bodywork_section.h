#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace korvale {

struct Finish;
struct World;

// The "bodywork" section holds one "finish" line per finish-bearing target, keyed by
// (category, first id, second id): 0 the jeep body (0, 0); 1 the jeep's slot 7 (7, 0);
// 2 a part (part id, 0); 3 a pack entry (entry id, 0); 4 a hotbar slot (slot, 0);
// 5 a container entry (container id, entry id); 6 a loose item (its id, 0). Parts and
// items count only when their item kind carries a finish (itemKindHasFinish).

// Appends one "finish" line: the key, seed and both wear values, and in section
// revision 2 the four crop values.
void writeFinishLine(std::ostream& out, int32_t category, int32_t firstId, int32_t secondId, const Finish& finish,
                     int32_t sectionRevision);

// The whole section, targets in the order above: revision 2 when any written finish
// has a crop other than (0, 0, 1, 1), else revision 1 without crop values.
void writeBodyworkSection(std::ostream& out, const World& world);

// Called after the word "bodywork", once every target has been read: one valid finish
// for each target, in any order. False with one sentence otherwise; targets read so far
// keep their new finish.
bool readBodywork(std::istream& in, World& world, std::string& failure);

// For saves without the section: every target gets weatheredFinish of a seed derived
// from the world seed and its key, at age 0.65, and the World is marked as migrated.
// Depends on nothing else, so weathering twice gives the same finishes.
void weatherLegacyBodywork(World& world);

}  // namespace korvale
