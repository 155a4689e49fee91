#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "bandits 2" save section: a header with the bandit and used-site counts and the
// bandit clock, one line per bandit, then the used site ids in ascending order. The
// working fields (timers, collider cache, path) are not written.
void writeBanditsSection(std::ostream& out, const World& world);
// The section in two: the header line, which holds the clock, and the lines after it.
void writeBanditsHeader(std::ostream& out, const World& world);
// The header line with clock written as the bandit clock.
void writeBanditsHeader(std::ostream& out, const World& world, float clock);
void writeBanditRecords(std::ostream& out, const World& world);

// Called after the keyword; also reads revision 1, whose bandits carry no lifecycle
// values (a dead one loads as an older corpse that has dropped its loot). On success
// the World's bandits, used sites and clock are replaced; false with one sentence,
// World unchanged, otherwise.
bool readBanditsSection(std::istream& in, World& world, std::string& message);

// Limits and ranges of the bandit population; "Invalid bandit population record" on failure.
bool validateBandits(const World& world, std::string& message);

}  // namespace korvale
