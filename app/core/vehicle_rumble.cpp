#include "app/core/app.h"

// Rumble is allowed only while the player plays seated in a vehicle with the game in
// front of them; every other frame (pause, inventory, chat, building, wiring, a held
// build, death, focus loss, no journey) silences both motors in that same frame.

#include "sim/mechanics/vehicle_controls.h"

namespace korvale {

bool App::updateRumble(bool windowFocused, float dt)
{
    bool allowed = running && worldOpen && screen == Screen::Playing && world.isPlayerSeated() &&
                   world.health > 0.0f && !chatOpen && heldAssembly == 0 && !buildMode && !connectionMode &&
                   windowFocused;
    const VehicleControls* controls = nullptr;
    if (allowed) {
        controls = world.vehicleControls(world.seatAssemblyId);
        allowed = controls != nullptr;
    }
    const RumbleKey key{allowed, activePad, world.seatAssemblyId, world.seatPartId, world.seatSlot, world.seed};
    const RumbleLevels levels = rumbleRules.update(key, allowed ? controls : nullptr, world.crashEvents, dt);
    return rumble.setMotors(activePad, allowed, levels.strong, levels.weak);
}

}  // namespace korvale
