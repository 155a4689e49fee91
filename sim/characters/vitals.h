#pragma once

#include <cstdint>

#include "world/vec.h"

// Hunger, thirst and health of the acting player are World members (world/world.h):
// drainVitals, advanceVitals, eatCarried, drinkFrom and hasOverheadCover.

namespace korvale {

struct World;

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

// Hunger points one item of the kind restores (the food-value column of the item-kind
// facts): canned food 30, tomato 12, jerky 20; 0 for every other kind.
float foodValue(int32_t itemKind);

// Length of a day in seconds for a day-length setting in minutes, clamped to
// 10..96 minutes (anything else, NaN included, below 10 counts as 10).
float dayLengthSeconds(float dayMinutes);

// The unit direction towards the sun that World::hasOverheadCover follows at this hour
// (0..24); false, sun unchanged, while the sun is not above the horizon.
bool overheadSunDirection(float timeOfDay, Vec3& sun);

// World::hasOverheadCover worked out afresh: poses computed anew and every part's boxes
// tried, nothing kept between calls. The member gives the same answer.
bool overheadCoverAfresh(const World& world);

}  // namespace korvale
