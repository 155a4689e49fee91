// App::openVesselScreen: the way into the vessels screen from play and from the
// vehicle inspection screen.

#include <algorithm>

#include "app/core/app.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/world.h"

namespace korvale {

void App::openVesselScreen(int32_t vesselPartId)
{
    // Has to be stored before setScreen below, while screen still names the place the player came
    // from.
    vesselReturnScreen = screen;
    vesselListPage = 0;
    selectedVessel = LiquidEndpoint{};
    selectedVesselValid = false;
    const int32_t slot = std::clamp(selectedHotbarSlot, 0, static_cast<int32_t>(hotbarSlotCount) - 1);
    if (itemLiquidCapacity(world.hotbar[static_cast<std::size_t>(slot)]) > 0.0f) {
        selectedVessel = LiquidEndpoint{endpointHotbarSlot, slot, 0, 0};
        selectedVesselValid = true;
    }
    // Comes after the hotbar check so that a given part wins over a held vessel. With 0 and no
    // vessel in hand, nothing is selected.
    if (vesselPartId != 0) {
        selectedVessel = LiquidEndpoint{endpointPlacedPart, vesselPartId, 0, 0};
        selectedVesselValid = true;
    }
    selectionGrid = InventoryGridKind::None;
    moveQuantity = 0;
    setScreen(Screen::Vessels);
}

}  // namespace korvale
