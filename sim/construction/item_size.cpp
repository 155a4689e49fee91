/*
 * Gives loose items an extent by building the part they would become and asking partSize, with
 * fixed boxes for items that build none.
 */
#include "sim/construction/item_size.h"

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "world/item_kind.h"

namespace korvale {

Vec3 itemSize(const ItemRecord& item)
{
    const int32_t partKind = partKindForItem(item.kind);
    if (partKind == noPartKind) {
        // The test relies on the clothing kinds lying between these two in ItemKind.
        const bool clothing =
            item.kind >= kindValue(ItemKind::CanvasCap) && item.kind <= kindValue(ItemKind::DesertScarf);
        if (clothing) {
            return {0.3f, 0.08f, 0.4f};
        }
        return {0.16f, 0.1f, 0.45f};
    }
    Part part;
    part.kind = partKind;
    if (isBuildableItemKind(item.kind)) {
        // Item measurements are length, width, thickness; a part's length runs along z.
        const ItemRecord m = itemMeasurements(item);
        part.size = {m.sizeY, m.sizeZ, m.sizeX};
    }
    return partSize(part);
}

}  // namespace korvale
