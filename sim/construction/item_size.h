#pragma once

#include "world/item.h"
#include "world/vec.h"

namespace korvale {

// Extents x, y, z in metres of an item set down in the world: the size of the part it
// would become (measured kinds from their measurements); 0.3 x 0.08 x 0.4 for
// clothing and 0.16 x 0.1 x 0.45 for other items that build no part.
Vec3 itemSize(const ItemRecord& item);

}  // namespace korvale
