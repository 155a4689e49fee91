#pragma once

#include <cstdint>

// Hunger, thirst and health of the acting player are World members (world/world.h):
// drainVitals, advanceVitals, eatCarried, drinkFrom and hasOverheadCover.

namespace korvale {

// Sources of World::eatCarried.
constexpr int32_t eatFromPack = 0;    // id = pack entry id
constexpr int32_t eatFromHotbar = 2;  // id = hotbar slot, only firstFoodSlot..6
// Hotbar slots below this one hold tools and are never eaten from.
constexpr int32_t firstFoodSlot = 4;

// Hunger and thirst at or above these count as full; eating or drinking is refused.
constexpr float fullHunger = 99.99f;
constexpr float fullThirst = 99.99f;

// Farthest a placed or lying vessel may be drunk from (clear line from the eye) and a
// storage's centre from the feet, metres.
constexpr float vesselDrinkReach = 4.5f;
constexpr double storageDrinkReach = 6.0;

// Hunger points one item of the kind restores: canned food 30, tomato 12, jerky 20;
// 0 for every other kind.
float foodValue(int32_t itemKind);

// Length of a day in seconds for a day-length setting in minutes, clamped to
// 10..96 minutes (anything else, NaN included, below 10 counts as 10).
float dayLengthSeconds(float dayMinutes);

}  // namespace korvale
