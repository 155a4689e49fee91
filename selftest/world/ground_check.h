#pragma once

#include <filesystem>

namespace korvale {

class App;
struct AimHit;

// "loose-item support agrees with actual terrain raycast across camera tiles": the
// downward ray met something less than 0.003 m from the drawn ground height (metres).
bool terrainSupportAgrees(const AimHit& hit, float renderedHeight);

// The ground support check on the newest journey in the save root, a copied old world:
// its recovered dome light is picked up once with E, the picked terrain agrees with the
// drawn terrain across tile borders, vises and dropped lamps sit on or above the drawn
// ground, and the world saves and reloads unchanged. Writes directory/ground-report.txt
// itself, every line flushed, plus two pictures and one manual save. False when a check
// failed or the report could not be written whole.
bool runGroundCheck(App& app, const std::filesystem::path& directory);

}  // namespace korvale
