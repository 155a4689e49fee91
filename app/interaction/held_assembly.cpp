#include "app/core/app.h"

namespace korvale {

// Offline the World goes back to the copy taken when the assembly was grabbed; the
// App is never online before the network session exists.
void App::cancelHeldAssembly()
{
    if (heldAssembly == 0) {
        return;
    }
    if (!online && heldRestoreWorld) {
        world = std::move(*heldRestoreWorld);
    }
    heldRestoreWorld.reset();
    heldAssembly = 0;
    placementAttachTarget = 0;
    stockDrag = StockDrag{};
}

}  // namespace korvale
