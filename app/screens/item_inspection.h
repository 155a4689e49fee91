#pragma once
// The text of an item card: the display name as title, then condition, quantity, size,
// charge, shells and liquid contents, each line only where it applies.

#include <cstdint>

#include "app/screens/text_panels.h"

namespace korvale {

struct ItemRecord;
struct Part;

// An empty panel (which draws nothing) for a count of 0 or less or the empty kind.
TextPanel describeItemForInspection(ItemRecord item);
// The card of the item the part becomes when taken back; a troffer adds its tubes.
TextPanel describePartForInspection(const Part& part);
// False for the raw stock an aimed built part shows no card for (planks, sheets,
// MBK, plywood, logs, dry wood, stone, flat sheet) and the empty kind.
bool hasPartInspectionCard(int32_t itemKind);

}  // namespace korvale
