#pragma once

namespace korvale {

struct ItemRecord;

// Kilograms of one item stack: weight per unit times count, scaled by the measured
// volume against the kind's default volume, plus the liquid it holds. Flat and
// corrugated metal sheets weigh by the area of their first two extents, without liquid.
float itemRecordMass(const ItemRecord& item);

}  // namespace korvale
