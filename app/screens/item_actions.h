#pragma once
// What a player does with an item or a storage from the inventory screen and the
// screens beside it; the actions themselves are App members (app/core/app.h).

#include <string>

namespace korvale {

struct Storage;
struct World;

// Metres from the player's feet to the storage's centre, measured horizontally.
double storageDistance(const World& world, const Storage& storage);

// Farthest (exclusive, metres) the open storage may be for labelling it, taking
// clothing from it and keeping it open for the character screen.
constexpr double storageActionReach = 3.5;

// The storage's label, else the default title of the furnishing or register drawer
// that holds it; empty when it has neither.
std::string storageTitle(const World& world, const Storage& storage);

}  // namespace korvale
