// The gauge strip. Each gauge kind is asked once, for its first part in list order:
// a second fuel gauge never adds a line, even when the first has no reading.

#include "app/screens/vehicle_gauges.h"

#include <algorithm>
#include <array>

#include "app/core/app.h"
#include "app/screens/hud_atlas.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "world/world.h"

namespace korvale {

namespace {

// One row of the table below: what the strip puts before a value and how many decimals it shows.
// The unit is not kept here, since it comes with each reading.
struct GaugeKind {
    int32_t partKind;
    const char* prefix;
    int decimals;
};

// The position in this table is only the index into the listed flags. Lines appear in the order of
// world.parts, so moving a row here does not move a line on screen.
constexpr std::array<GaugeKind, 8> gaugeKinds{{
    {43, "", 0},          // speedometer
    {44, "Fuel ", 0},     // fuel gauge
    {73, "", 0},          // tachometer
    {74, "Oil ", 0},      // oil temperature
    {75, "Oil ", 0},      // oil level
    {76, "Coolant ", 0},  // coolant level
    {77, "Battery ", 0},  // battery charge
    {78, "ODO ", 2},      // odometer and trip
}};

// Scaled by the strip's own factor in drawVehicleGauges, not by the Ui's layout scale.
constexpr float columnWidth = 180.0f;  // reference units of the 1920 x 1080 screen
constexpr float rowHeight = 33.0f;

}  // namespace

VehicleGaugeStrip vehicleGaugeStrip(const World& world)
{
    VehicleGaugeStrip strip;
    if (!world.isPlayerSeated()) {
        return strip;
    }
    const int32_t vehicle = world.seatAssemblyId;
    std::array<bool, gaugeKinds.size()> listed{};
    for (const Part& part : world.parts) {
        // Seat assembly 0 stands for the jeep. Its parts also have assembly 0, as can parts that
        // are not on it, so onJeep has to be checked as well.
        const bool ours = vehicle != 0 ? part.assemblyId == vehicle : part.onJeep && part.assemblyId == 0;
        if (!ours) {
            continue;
        }
        const auto kind = std::find_if(gaugeKinds.begin(), gaugeKinds.end(),
                                       [&](const GaugeKind& g) { return g.partKind == part.kind; });
        if (kind == gaugeKinds.end()) {
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(kind - gaugeKinds.begin());
        if (listed[index]) {
            continue;
        }
        // Has to stay ahead of the validity check, or a later part of this kind would be asked
        // when the first has no reading.
        listed[index] = true;
        const GaugeReading reading = world.dashboardReadout(part);
        if (!reading.valid) {
            continue;
        }
        strip.lines.push_back(kind->prefix + formatFixed(reading.value, kind->decimals) + " " + reading.unit);
        strip.lit = strip.lit || reading.lit;
        if (part.kind == kindValue(PartKind::Odometer)) {
            // A tripDistance of 2500 gives "Trip 2.50 km". Without controls for the assembly the
            // odometer line stands alone.
            if (const VehicleControls* controls = world.constVehicleControls(part.assemblyId)) {
                // The distance since the trip reset: the odometer is the line above.
                strip.lines.push_back("Trip " + formatFixed(static_cast<float>(controls->tripDistance / 1000.0), 2) +
                                      " km");
            }
        }
    }
    return strip;
}

void App::drawVehicleGauges()
{
    if (!options.dashboardHud) {
        return;
    }
    const VehicleGaugeStrip strip = vehicleGaugeStrip(world);
    // Also keeps the row count below from dividing by zero columns.
    if (strip.lines.empty()) {
        return;
    }
    const float width = static_cast<float>(GetScreenWidth());
    const float height = static_cast<float>(GetScreenHeight());
    // The smaller ratio keeps the strip in proportion: a 2560 x 1080 window gives min(1.33, 1.0) =
    // 1.0, so extra width only adds space at the sides.
    const float s = std::min(width / 1920.0f, height / 1080.0f);
    const int count = static_cast<int>(strip.lines.size());
    const int columns = std::min(count, 4);
    // Rounds up: 5 lines give 4 columns and (5 + 3) / 4 = 2 rows, while 3 lines give 3 columns and
    // one row.
    const int rows = (count + columns - 1) / columns;
    const float panelWidth = static_cast<float>(columns) * columnWidth * s;
    const float panelHeight = (static_cast<float>(rows) * rowHeight + 20.0f) * s;
    const float panelX = (width - panelWidth) / 2.0f;
    // Fixes the bottom edge 137 units above the window's bottom, so more rows grow upwards. At
    // 1080 pixels one row is 53 high and starts at 890, two rows start at 857.
    const float panelTop = height - 137.0f * s - panelHeight;
    const Rectangle panel{panelX, panelTop, panelWidth, panelHeight};
    if (ui.skin.id != 0) {
        const HudAtlasRect& r = hudAtlasRect(HudAtlasEntry::DarkPanel);
        const NPatchInfo patch{Rectangle{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                                         static_cast<float>(r.height)},
                               r.left, r.top, r.right, r.bottom, NPATCH_NINE_PATCH};
        DrawTextureNPatch(ui.skin, patch, panel, Vector2{0.0f, 0.0f}, 0.0f, Color{145, 151, 140, 240});
    } else {
        DrawRectangleRounded(panel, 0.18f, 8, Color{21, 29, 26, 240});
    }
    // One lit instrument changes the colour of the whole strip, not just of its own line.
    const Color colour = strip.lit ? Color{240, 213, 137, 255} : Color{237, 224, 198, 255};
    for (int i = 0; i < count; ++i) {
        const float column = static_cast<float>(i % columns);
        const float row = static_cast<float>(i / columns);
        const Vector2 origin{panelX + (column * columnWidth + 18.0f) * s, panelTop + (row * rowHeight + 12.0f) * s};
        DrawTextEx(ui.font, strip.lines[static_cast<std::size_t>(i)].c_str(), origin, 22.0f * s, 0.5f * s, colour);
    }
}

}  // namespace korvale
