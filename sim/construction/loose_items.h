#pragma once

#include <cstdint>
#include <vector>

#include "sim/collision/colliders.h"
#include "world/vec.h"

namespace korvale {

struct World;
struct LooseItem;

// Item kinds that are only ever set down as loose items, never built as parts.
bool isLooseOnlyItemKind(int32_t kind);

// The item's box: centre at its position, half its itemSize, its own rotated axes;
// part id 0 and build id -1.
Collider looseItemBox(const LooseItem& item);

// How deep (metres) the box reaches below the ground under its centre and corners;
// negative values are the clearance.
float groundPenetration(const World& world, const OrientedBox& box);

// Separating-axis overlap of box a with collider b. On overlap: depth (metres) of the
// shallowest axis and that unit axis as normal, pointing from b towards a; both
// outputs untouched when they are apart.
bool boxContact(const OrientedBox& a, const Collider& b, Vec3& normal, float& depth);

// World::materializePickupsNear at each centre in turn, with the same results.
void materializePickupsNearEach(World& world, float radius, const std::vector<Vec3>& centres);

}  // namespace korvale
