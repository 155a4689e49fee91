#pragma once

#include <cstdint>

#include "world/item_kind.h"
#include "world/vec.h"

namespace korvale {

// Crafting a stone fire pit (World::craftFirePit) and hanging the camp's lamp
// (World::addCampLamp).
// Older spellings of ItemKind::Stone and ItemKind::StoneFirePit, still read outside the core.
constexpr int32_t stoneItemKind = kindValue(ItemKind::Stone);
constexpr int32_t firePitItemKind = kindValue(ItemKind::StoneFirePit);
constexpr int32_t stonesPerFirePit = 8;

// Where the camp lamp hangs, from the camp position, world axes, metres.
constexpr Vec3 campLampOffset{0.0, 2.715, 1.5};

}  // namespace korvale
