#pragma once

#include <cstdint>

namespace korvale {

// One row of the fixed item-kind table: the program's item vocabulary.
struct ItemKindInfo {
    const char* name = "";   // display name
    int32_t gridWidth = 0;   // cells across in an inventory grid, unrotated
    int32_t gridHeight = 0;  // cells down, unrotated
    int32_t stackLimit = 0;  // most units one stack may hold
    float weightKg = 0.0f;   // mass of one unit
    bool isTool = false;     // decides which hotbar slots the item may use
};

// Item kinds are 0..116; kind 0 is the empty slot.
constexpr int32_t itemKindCount = 117;

// The tools that actions ask the player to carry.
constexpr int32_t wrenchItemKind = 4;
constexpr int32_t scrapAxeItemKind = 13;
constexpr int32_t handSawItemKind = 17;
constexpr int32_t assemblyToolItemKind = 18;

// The kind's row; any kind outside 0..116 (negative included) reads row 0, "Empty".
const ItemKindInfo& itemKindInfo(int32_t kind);

// False for the kinds whose items carry no wear (their condition stays 100); true for
// every other value, unknown kinds included.
bool itemKindHasCondition(int32_t kind);

// True when an item of the kind builds a part; food and water never do.
bool isBuildableItemKind(int32_t kind);

}  // namespace korvale
