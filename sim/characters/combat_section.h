#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "combat_state 1" save section: the camp's weapons-crate flag and the acting
// player's combat state, the loaded shells of every shotgun keyed by where it lies
// ("loaded_weapons"), and the practice-target records with their marks
// ("practice_targets"). Combat effects are not saved.
void writeCombatSection(std::ostream& out, const World& world);
// Its three parts in order: the "combat_state" line, the "loaded_weapons" records
// (which read only the items and parts) and the "practice_targets" records.
void writeCombatStateLine(std::ostream& out, const World& world);
void writeLoadedWeapons(std::ostream& out, const World& world);
void writePracticeTargets(std::ostream& out, const World& world);

// Called after the keyword, once parts, pack, hotbar, storages and loose items are in
// the World. False with "Combat, ammunition, or practice-target records are
// malformed." or the sentence of World::validateCombat; the World then keeps what it
// held before.
bool readCombatSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
