#pragma once

namespace korvale {

struct World;

// The checks a client runs on the effects it receives: a non-zero next id, at most 24
// effects with rising ids below it, known kinds, ages 0..0.7 s, positions and impacts
// within the world's bounds, every impact within 65.01 m of its effect, 1 to 9 impacts
// with unit normals where something was struck.
bool isValidCombatEffectList(const World& world);

}  // namespace korvale
