/*
 * Builds the text cards that describe an item or a built part, adding lines to a TextPanel in a
 * fixed order. describePartForInspection converts the part to an item, reuses the item card and
 * appends only what belongs to the part. hasPartInspectionCard is a separate yes or no by item
 * kind, and the two builders do not consult it.
 */
#include "app/screens/item_inspection.h"

#include <string>

#include "app/state/ui.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr float noLiquid = 0.00001f;  // litres below which a vessel reads as empty

std::string fmt0(float value)
{
    return formatFixed(value, 0);
}

std::string fmt2(float value)
{
    return formatFixed(value, 2);
}

}  // namespace

TextPanel describeItemForInspection(ItemRecord item)
{
    TextPanel panel;
    // Returning before the title is set is what leaves the panel empty.
    if (item.count <= 0 || item.kind == kindValue(ItemKind::Empty)) {
        return panel;
    }
    panel.title = itemDisplayName(item);

    if (itemKindHasCondition(item.kind)) {
        panel.lines.push_back("Condition: " + fmt0(item.condition) + "%");
    }
    if (item.count > 1) {
        panel.lines.push_back("Quantity: " + std::to_string(item.count));
    }

    // Measurements of the item itself come first. Only when all three are zero does a buildable
    // kind fall back on the size of a fresh part of the matching kind.
    const ItemRecord measured = itemMeasurements(item);
    float a = measured.sizeX;
    float b = measured.sizeY;
    float c = measured.sizeZ;
    if (a == 0.0f && b == 0.0f && c == 0.0f && isBuildableItemKind(item.kind)) {
        // A part's length runs along its z axis; cards give length first.
        Part part;
        part.kind = partKindForItem(item.kind);
        const Vec3 size = partSize(part);
        a = static_cast<float>(size.z);
        b = static_cast<float>(size.x);
        c = static_cast<float>(size.y);
    }
    // Kinds with neither measurements nor a part size still have zero here and get no size line.
    if (a > 0.0f) {
        panel.lines.push_back("Size: " + fmt2(a) + " x " + fmt2(b) + " x " + fmt2(c) + " m");
    }

    if (item.kind == kindValue(ItemKind::Battery45Ah) || item.kind == kindValue(ItemKind::Battery100Ah)) {
        panel.lines.push_back("Charge: " + fmt0(item.charge) + "%");
    }
    if (item.kind == kindValue(ItemKind::PumpShotgun)) {
        panel.lines.push_back("Loaded: " + std::to_string(item.loadedShells) + " shells");
    }

    const float capacity = itemLiquidCapacity(item);
    if (capacity > 0.0f) {
        const FluidMixture mixture = itemFluidMixture(item);
        const float total = mixtureVolume(mixture);
        // Fullness is measured against capacity: 0.5 L in a 2 L vessel reads as 25% full.
        panel.lines.push_back("Contents: " + fmt2(total) + " / " + fmt2(capacity) + " L (" +
                              fmt0(total / capacity * 100.0f) + "% full)");
        if (item.count > 1) {
            panel.lines.push_back("Contents shown per container");
        }
        // Besides giving a clear word for an empty vessel, this keeps the shares below from being
        // divided by a total of zero.
        if (total <= noLiquid) {
            panel.lines.push_back("Empty");
        } else {
            for (int32_t fluid = 0; fluid < fluidCount; ++fluid) {
                const float amount = fluidAmount(mixture, fluid);
                if (amount > noLiquid) {
                    // Each share is of the liquid present, not of the capacity: 0.3 L in a total
                    // of 0.5 L shows 60% even in a 2 L vessel. Traces at or under noLiquid get no
                    // line.
                    panel.lines.push_back(std::string(fluidName(fluid)) + ": " + fmt2(amount) + " L (" +
                                          fmt0(amount / total * 100.0f) + "%)");
                }
            }
        }
    }
    return panel;
}

// If the item card comes back empty, the result has no title, though a troffer still gains its
// tube line.
TextPanel describePartForInspection(const Part& part)
{
    TextPanel panel = describeItemForInspection(itemFromPart(part));
    if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
        std::string tubes = "Tubes: ";
        for (std::size_t slot = 0; slot < part.tubeCondition.size(); ++slot) {
            if (slot > 0) {
                tubes += " / ";
            }
            const float condition = part.tubeCondition[slot];
            // A negative condition marks a socket without a tube, while 0 is a worn-out tube that
            // is still fitted. Conditions of 80 and -1 give "Tubes: 80% / empty".
            tubes += condition < 0.0f ? std::string("empty") : fmt0(condition) + "%";
        }
        panel.lines.push_back(tubes);
    }
    return panel;
}

// Lists the exceptions only, so a newly added kind has a card unless it is named here.
bool hasPartInspectionCard(int32_t itemKind)
{
    switch (itemKind) {
    case kindValue(ItemKind::Empty):
    case kindValue(ItemKind::WeatheredPlank):
    case kindValue(ItemKind::CorrugatedMetalSheet):
    case kindValue(ItemKind::DryWood):
    case kindValue(ItemKind::WoodenMbk):
    case kindValue(ItemKind::PlywoodPanel):
    case kindValue(ItemKind::DeadwoodLog):
    case kindValue(ItemKind::Stone):
    case kindValue(ItemKind::FlatMetalSheet):
        return false;
    default:
        return true;
    }
}

}  // namespace korvale
