#pragma once

#include <cstdint>
#include <string>

#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

struct InventoryGrid;
struct World;

// The outcome of holding one vessel over another (World::planPour). Both openings are
// filled whether or not the pour may proceed, so the client can draw them.
struct PourPlan {
    bool ok = false;
    float litresPerSecond = 0.0f;  // flow of the held vessel's kind when ok, else 0
    VesselGeometry source;         // the held vessel's opening, world frame
    VesselGeometry receiver;       // the receiving vessel's opening, world frame
    std::string message;           // one sentence for the player when not ok, else empty
    bool operator==(const PourPlan&) const = default;
};

// Litres per second a remote filler moves either way.
constexpr float fillerLitresPerSecond = 2.0f;
// Longest flow one pour or filler request may carry, seconds. Requests carry the time
// since the last one; the tolerance absorbs the client's rounding of that sum.
constexpr float maxLiquidRequestStep = 0.1f;
constexpr float liquidRequestStepTolerance = 0.00001f;
// A drink takes at most this many litres and gives this many thirst points per litre.
constexpr float maxDrinkLitres = 0.5f;
constexpr float hydrationPerLitre = 70.0f;
// Litres at or below this count as nothing in every liquid operation.
constexpr float negligibleLitres = 0.000001f;

// L/s poured out of a held vessel of the item kind: 0.25 for a water bottle, 2 for a
// jerry can, 5 for every other vessel.
float pourLitresPerSecond(int32_t itemKind);

// One full water bottle of the grid entry becomes an empty one (garden watering): the
// entry must be a water bottle holding at least 0.49999 L of pure water (a factory
// bottle does). False, grid unchanged, otherwise or when the empty bottle finds no room.
bool drainWaterBottle(InventoryGrid& grid, int32_t entryId);

// Every vessel's stored contents fit its capacity and everything else holds nothing.
// Checked group by group (pack, hotbar, storages, loose items, parts); false with the
// first failing group's sentence.
bool validateFluidContents(const World& world, std::string& message);

}  // namespace korvale
