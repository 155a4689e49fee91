#pragma once

#include <cstdint>

namespace korvale {

// The camp furniture and crate labels are World members (World::installCampFurniture,
// World::arrangeCampCrates, World::fixCampCrates).

// Marked removed in the resource history once the camp furniture stands.
constexpr uint64_t campFurnitureResourceId = 0x2020000100000690ULL;
// Height of the respawn point above the camp position when the new cot is claimed.
constexpr double campCotRespawnHeight = 0.412;

}  // namespace korvale
