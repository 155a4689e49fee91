#pragma once

#include <cstddef>

namespace korvale {

// The camp chests are World members (World::addOutfitChest, World::addStarterCrate,
// World::repairStarterCrate, World::placeWeaponsCrate): six plywood panels on a build
// of their own with a stocked storage region inside.

// The weapons crate only comes to worlds with at most this many storage regions.
constexpr std::size_t weaponsCrateStorageLimit = 31;

}  // namespace korvale
