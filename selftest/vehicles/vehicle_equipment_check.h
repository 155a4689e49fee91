#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Pixels a gauge rim point keeps from the left, top and right edges, and from the
// bottom edge where the HUD strip runs.
constexpr float gaugeSideMargin = 20.0f;
constexpr float gaugeBottomMargin = 40.0f;
// A projected rim point (pixels from the top-left) lies strictly inside the margins of
// a width x height view.
bool gaugeRimPointFits(float x, float y, int width, int height);

// Test hook to break the run on purpose; an empty one does nothing.
struct VehicleEquipmentCheckHooks {
    // Changes the jeep's World once its gauges are fitted and the player is seated.
    std::function<void(World&)> jeepStaged;
};

// The vehicle equipment check: on the factory bus the bonnet and a skirt cubby's lid
// are aimed at and opened with E, the engine becomes pickable, the cubby opens the
// storage screen, the driver sits with the dash instruments and the speedometer reads
// the authoritative speed; on the bus and the built-in jeep both gauge faces fit the
// first-person view. Seven pictures go to "vehicles078" beside the save root. The App's
// World and the settings it changes are put back. False when a check failed; a failed
// required check stops the run.
bool runVehicleEquipmentCheck(App& app, std::ostream& report, const VehicleEquipmentCheckHooks& hooks = {});

}  // namespace korvale
