#include "app/screens/vehicle_gauges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using servicerig::truck;

// The fuelled truck at 50 m/s with lit headlights, the player in its driver seat, and
// one gauge part per kind given, in that order (ids from 60).
World truckWithGauges(const std::vector<PartKind>& kinds)
{
    World world = fueledTruckWorld();
    world.parts.push_back(test::partOf(40, kindValue(PartKind::DriverSeat), truck, {0.0, 1.0, 1.0}));
    Part bonnet = test::partOf(41, kindValue(PartKind::BusBonnet), truck, {0.0, 1.0, -3.0});
    bonnet.flags = 1u;  // headlights
    world.parts.push_back(bonnet);
    Assembly& build = *world.findAssembly(truck);
    build.speed = 50.0f;
    build.controls.rpm = 3000.0f;
    build.controls.odometer = 12345.0;
    build.controls.tripDistance = 500.0;
    int32_t id = 60;
    for (const PartKind kind : kinds) {
        world.parts.push_back(test::partOf(id++, kindValue(kind), truck, {0.0, 1.5, -1.0}));
    }
    world.inDriverSeat = true;
    world.seatAssemblyId = truck;
    world.seatPartId = 40;
    return world;
}

const std::vector<PartKind> allGauges = {
    PartKind::Speedometer,        PartKind::FuelGauge,         PartKind::Tachometer,
    PartKind::OilTemperatureGauge, PartKind::OilLevelGauge,    PartKind::CoolantLevelGauge,
    PartKind::BatteryChargeGauge, PartKind::Odometer,
};

TEST(VehicleGaugeStrip, OneLinePerFittedKindOfTheOccupiedVehicle)
{
    const VehicleGaugeStrip two = vehicleGaugeStrip(truckWithGauges({PartKind::Speedometer, PartKind::Tachometer}));
    EXPECT_EQ(two.lines, (std::vector<std::string>{"180 km/h", "3000 RPM"}));
    EXPECT_TRUE(two.lit);

    const VehicleGaugeStrip all = vehicleGaugeStrip(truckWithGauges(allGauges));
    ASSERT_EQ(all.lines.size(), 9u);
    EXPECT_EQ(all.lines[1].rfind("Fuel ", 0), 0u);
    EXPECT_EQ(all.lines[7], "ODO 12.35 km");
    EXPECT_EQ(all.lines[8], "Trip 0.50 km");  // the distance since the trip reset

    // Each kind is asked once, for its first part: a dead first fuel gauge hides the second.
    World twoFuel = truckWithGauges({PartKind::FuelGauge, PartKind::FuelGauge});
    EXPECT_EQ(vehicleGaugeStrip(twoFuel).lines.size(), 1u);
    twoFuel.parts[twoFuel.parts.size() - 2].condition = 0.0f;
    EXPECT_TRUE(vehicleGaugeStrip(twoFuel).lines.empty());

    // Another vehicle's gauge never counts, nor do gauges while on foot.
    World other = truckWithGauges({PartKind::Speedometer});
    other.parts.back().assemblyId = servicerig::bus;
    EXPECT_TRUE(vehicleGaugeStrip(other).lines.empty());
    World onFoot = truckWithGauges({PartKind::Speedometer});
    onFoot.inDriverSeat = false;
    EXPECT_TRUE(vehicleGaugeStrip(onFoot).lines.empty());

    // Lights off: unlit.
    World dark = truckWithGauges({PartKind::Speedometer});
    dark.findPart(41)->flags = 0u;
    const VehicleGaugeStrip unlit = vehicleGaugeStrip(dark);
    EXPECT_EQ(unlit.lines.size(), 1u);
    EXPECT_FALSE(unlit.lit);
}

class GaugeWindow : public uitest::UiWindow {
protected:
    // Whether the panel background covers the window pixel (no skin: the plain panel).
    bool panelAt(const uitest::Shot& shot, float x, float y)
    {
        const Color panel = uitest::blended(Color{21, 29, 26, 240}, uiWindowClear);
        return uitest::colourDistance(shot.at(x, y), panel) <= 6;
    }
};

TEST_F(GaugeWindow, ColumnsOfFourAboveTheHotbar)
{
    resize(1920, 1080);
    app->options.dashboardHud = true;
    struct Case {
        std::size_t gauges;  // of allGauges, from the first
        int columns;
        int rows;
    };
    // Five gauges: four in the first row, one in the second; all eight: nine lines, three rows.
    const Case cases[] = {{2, 2, 1}, {5, 4, 2}, {8, 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauges);
        app->world = truckWithGauges(std::vector<PartKind>(allGauges.begin(), allGauges.begin() + c.gauges));
        const uitest::Shot shot(frame([&] { app->drawVehicleGauges(); }));
        const float width = 180.0f * c.columns;
        const float height = 33.0f * c.rows + 20.0f;
        const float left = (1920.0f - width) / 2.0f;
        const float top = 1080.0f - 137.0f - height;
        EXPECT_TRUE(panelAt(shot, left + 4.0f, top + height - 6.0f));
        EXPECT_TRUE(panelAt(shot, left + width - 4.0f, top + height / 2.0f));
        EXPECT_FALSE(panelAt(shot, left - 3.0f, top + height / 2.0f));
        EXPECT_FALSE(panelAt(shot, left + width / 2.0f, top - 3.0f));
        EXPECT_FALSE(panelAt(shot, left + width / 2.0f, top + height + 3.0f));
        // Lit text of the last line's column and row.
        const int last = static_cast<int>(vehicleGaugeStrip(app->world).lines.size()) - 1;
        const float textX = left + (last % c.columns) * 180.0f + 18.0f;
        const float textY = top + (last / c.columns) * 33.0f + 12.0f;
        bool lit = false;
        for (float x = textX; x < textX + 60.0f && !lit; x += 1.0f) {
            for (float y = textY; y < textY + 22.0f && !lit; y += 1.0f) {
                lit = uitest::colourDistance(shot.at(x, y), Color{240, 213, 137, 255}) <= 20;
            }
        }
        EXPECT_TRUE(lit);
    }
}

TEST_F(GaugeWindow, NothingWithTheOptionOffOrOnFoot)
{
    resize(1280, 720);
    app->world = truckWithGauges(allGauges);
    const float s = 720.0f / 1080.0f;
    const float y = 720.0f - 137.0f * s - 10.0f * s;  // inside the bottom row of the panel
    app->options.dashboardHud = true;
    {
        const uitest::Shot shot(frame([&] { app->drawVehicleGauges(); }));
        EXPECT_TRUE(panelAt(shot, 640.0f, y));
    }
    app->options.dashboardHud = false;
    {
        const uitest::Shot shot(frame([&] { app->drawVehicleGauges(); }));
        EXPECT_FALSE(panelAt(shot, 640.0f, y));
    }
    app->options.dashboardHud = true;
    app->world.inDriverSeat = false;
    {
        const uitest::Shot shot(frame([&] { app->drawVehicleGauges(); }));
        EXPECT_FALSE(panelAt(shot, 640.0f, y));
    }
}

}  // namespace
}  // namespace korvale
