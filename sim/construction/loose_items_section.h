#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;
struct LooseItem;

// The "loose_physics 2" section (one line of motion, rest and cargo fields per loose
// item, in list order) followed by the "loose_builds" section (each build's id and
// falling flag). Positions and item records live in the general loose-item section.
// forPeers: the text a snapshot carries, each resting item's rest timer written as
// peerRestTimer gives (the World keeps its own).
void writeLooseItemSections(std::ostream& out, const World& world, bool forPeers = false);
// The same text, each item's line kept per thread but for its rest timer (the support
// clock a resting item winds every tick), written afresh between the kept pieces.
void writeLooseItemSectionsKept(std::ostream& out, const World& world, bool forPeers = false);
// The rest timer of the item's line in a snapshot. A resting item's timer only clocks
// the server's support re-check, which peers never run: it goes out at the value that
// cycle starts from, so the line of an item lying still stays the same. A moving item's
// timer goes out as it is.
float peerRestTimer(const LooseItem& item);

// Called after the word "loose_physics", with the World's loose items and builds
// already read; records are matched by id in any order. Version 1 (no cargo field) is
// taken only from a legacy save. False, World unchanged, on failure: with one sentence,
// or with message empty for a record naming an unknown or repeated id. On success
// the World has passed World::validateLooseItems.
bool readLooseItemSections(std::istream& in, World& world, std::string& message);

}  // namespace korvale
