/*
 * Checks how a World reads its dashboard gauges, fits them to the jeep or a bus, and sizes certain
 * parts. The readout tests start from a working truck or jeep, change one condition, and compare
 * the GaugeReading or DashboardReadings that results. A reading that does not apply must equal a
 * default-constructed one in full, not just carry a false flag. The fitting tests compare whole
 * World copies from before and after a call, so a refused or repeated fit must leave the part list
 * and the id counter alone too.
 */
#include "sim/vehicles/dashboard_gauges.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using servicerig::truck;

// The fuelled truck with a driver seat, lit headlights, 50 m/s on the clock, and one
// gauge of the kind (returned as the last part).
World truckWithGauge(int32_t kind)
{
    // Ids 40 and 41 are reached through findPart in the tests below, as the driver seat and the
    // part whose flags hold the headlights, so the gauge takes 42.
    World world = runningTruckWorld();
    world.findAssembly(truck)->controls.oilTemperature = 75.0f;
    world.parts.push_back(test::partOf(42, kind, truck, {0.0, 1.5, -1.0}));
    return world;
}

TEST(DashboardReadout, ReadsEachKind)
{
    const World probe = fueledTruckWorld();
    // The expected fuel percentage is worked out from the tank's own capacity, so the row holds
    // for a tank of another size as long as it contains 40 units of fuel.
    const float tankCapacity = partLiquidCapacity(*probe.findPart(servicerig::truckTank));
    struct Case {
        PartKind kind;
        float value;
        // How far the needle has swung, from 0 to 1. 3000 RPM at 0.5 implies a dial ending at
        // 6000, and 75 C at 0.5 one ending at 150. The odometer has a value but no swing, hence
        // its 0.
        float fraction;
        const char* unit;
    };
    const Case cases[] = {
        {PartKind::Speedometer, 180.0f, 1.0f, "km/h"},  // 50 m/s, the needle at its stop
        {PartKind::FuelGauge, 100.0f * 40.0f / tankCapacity, 40.0f / tankCapacity, "%"},
        {PartKind::Tachometer, 3000.0f, 0.5f, "RPM"},
        {PartKind::OilTemperatureGauge, 75.0f, 0.5f, "C"},
        {PartKind::OilLevelGauge, 100.0f, 1.0f, "%"},
        {PartKind::CoolantLevelGauge, 100.0f, 1.0f, "%"},
        {PartKind::BatteryChargeGauge, 50.0f, 0.5f, "%"},
        {PartKind::Odometer, 12.345f, 0.0f, "km"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindValue(c.kind));
        const World world = truckWithGauge(kindValue(c.kind));
        const GaugeReading reading = world.dashboardReadout(world.parts.back());
        EXPECT_TRUE(reading.valid);
        EXPECT_TRUE(reading.lit);
        EXPECT_FLOAT_EQ(reading.value, c.value);
        EXPECT_FLOAT_EQ(reading.fraction, c.fraction);
        EXPECT_EQ(reading.unit, c.unit);
    }
}

// Whatever makes a gauge unusable, the result must be the default reading, so no stale value,
// fraction or unit comes along with valid being false.
TEST(DashboardReadout, NotValidWithoutAWorkingGaugeOrUsableVehicle)
{
    struct Case {
        const char* name;
        // Gets both the world and the gauge, because some rows break the gauge and others break
        // the vehicle around it.
        void (*spoil)(World&, Part&);
    };
    const Case cases[] = {
        {"condition 0", [](World&, Part& g) { g.condition = 0.0f; }},
        {"not a gauge", [](World&, Part& g) { g.kind = kindValue(PartKind::Wheel); }},
        {"build without a driver seat",
         [](World& w, Part&) { w.findPart(40)->kind = kindValue(PartKind::PassengerSeat); }},
        {"missing build", [](World&, Part& g) { g.assemblyId = 77; }},
        {"loose, not on the jeep", [](World&, Part& g) { g.assemblyId = 0; }},
        {"on the jeep without a jeep",
         [](World& w, Part& g) {
             // Assembly id 0 alone means a loose part. Together with onJeep it means the jeep, so
             // this row gets past the loose check and fails on the absent jeep instead.
             g.assemblyId = 0;
             g.onJeep = true;
             w.jeepPresent = false;
         }},
    };
    for (int32_t kind : {kindValue(PartKind::Speedometer), kindValue(PartKind::Tachometer)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            World world = truckWithGauge(kind);
            // A copy, so changes to the gauge do not reach the world's own part 42: the readout
            // has to judge the part it is handed.
            Part gauge = world.parts.back();
            c.spoil(world, gauge);
            EXPECT_EQ(world.dashboardReadout(gauge), GaugeReading{});
        }
    }
}

// Being lit is separate from being valid: with the headlights off the gauge still gives a reading,
// it just does not glow.
TEST(DashboardReadout, LitNeedsHeadlightsAndPower)
{
    World dark = truckWithGauge(kindValue(PartKind::Speedometer));
    dark.findPart(41)->flags = 2u;  // bonnet open, headlights off
    EXPECT_TRUE(dark.dashboardReadout(dark.parts.back()).valid);
    EXPECT_FALSE(dark.dashboardReadout(dark.parts.back()).lit);

    World flat = truckWithGauge(kindValue(PartKind::Speedometer));
    // The headlights stay switched on here, so the empty battery alone puts the gauge out.
    flat.findPart(servicerig::truckBattery)->batteryCharge = 0.0f;
    EXPECT_FALSE(flat.dashboardReadout(flat.parts.back()).lit);

    World jeep;
    jeep.jeepHeadlights = true;
    jeep.jeepControls.engineState = EngineState::Running;
    // The gauge is passed in without being added to the world's parts, and the jeep has neither a
    // battery part nor a build. Its light follows from the jeep's own headlight and engine state.
    Part onJeep = test::partOf(1, kindValue(PartKind::Tachometer), 0, {});
    onJeep.onJeep = true;
    EXPECT_TRUE(jeep.dashboardReadout(onJeep).lit);
}

TEST(DashboardGaugeReadings, SummarisesTheVehiclesGauges)
{
    World world;
    EXPECT_EQ(world.dashboardGaugeReadings(0), DashboardReadings{});

    world.fitDashboardGauges(0, 0);
    // The velocity is 10 m/s long (6-8-10 triangle), which gives 36 km/h.
    world.jeepVelocity = {6.0, 0.0, 8.0};
    world.jeepMotionValid = true;
    const DashboardReadings jeep = world.dashboardGaugeReadings(-1);
    EXPECT_TRUE(jeep.hasSpeedometer);
    EXPECT_TRUE(jeep.hasFuelGauge);
    EXPECT_FALSE(jeep.lit);
    EXPECT_FLOAT_EQ(jeep.speed, 36.0f);
    EXPECT_FLOAT_EQ(jeep.fuel, 0.0f);  // no tank

    // Of two speedometers the last working one counts; a broken one is skipped.
    World truckWorld = truckWithGauge(kindValue(PartKind::Speedometer));
    // Placed after the working speedometer, so a rule that simply took the last one would pick the
    // broken gauge.
    Part broken = truckWorld.parts.back();
    broken.id = 43;
    broken.condition = 0.0f;
    truckWorld.parts.push_back(broken);
    // Reversing at 5 m/s must show 18 km/h: the reading drops the sign.
    truckWorld.findAssembly(truck)->speed = -5.0f;
    const DashboardReadings build = truckWorld.dashboardGaugeReadings(truck);
    EXPECT_TRUE(build.hasSpeedometer);
    EXPECT_FALSE(build.hasFuelGauge);
    EXPECT_TRUE(build.lit);
    EXPECT_FLOAT_EQ(build.speed, 18.0f);
    // The fuel figure is filled in although hasFuelGauge is false, so the number by itself does
    // not tell that a gauge is fitted.
    EXPECT_FLOAT_EQ(build.fuel, 100.0f);
}

// Ids come from nextPartId in order: 7 for the speedometer, 8 for the fuel gauge, leaving the
// counter at 9.
TEST(FitDashboardGauges, FitsTheJeepOnce)
{
    World world;
    world.nextPartId = 7;
    world.fitDashboardGauges(0, 0);
    ASSERT_EQ(world.parts.size(), 2u);
    EXPECT_EQ(world.nextPartId, 9);
    const Part& speedometer = world.parts[0];
    EXPECT_EQ(speedometer.id, 7);
    EXPECT_EQ(speedometer.kind, kindValue(PartKind::Speedometer));
    EXPECT_TRUE(speedometer.onJeep);
    EXPECT_EQ(speedometer.assemblyId, 0);
    EXPECT_EQ(speedometer.parentPartId, 0);
    EXPECT_EQ(speedometer.position, (Vec3{-0.3, 1.5, -0.53}));
    EXPECT_EQ(speedometer.attachPoint, speedometer.position);
    EXPECT_EQ(speedometer.pitch, -0.3f);
    EXPECT_EQ(world.parts[1].kind, kindValue(PartKind::FuelGauge));
    EXPECT_EQ(world.parts[1].position, (Vec3{0.02, 1.48, -0.53}));

    // Comparing the whole world also catches a second call that adds no part but still uses up
    // ids.
    const World fitted = world;
    world.fitDashboardGauges(0, 0);
    EXPECT_TRUE(world == fitted);

    World noJeep;
    noJeep.jeepPresent = false;
    const World before = noJeep;
    noJeep.fitDashboardGauges(0, 0);
    EXPECT_TRUE(noJeep == before);
}

TEST(FitDashboardGauges, FitsOnlyTheBusDashboard)
{
    World world;
    Assembly bus;
    bus.id = 3;
    world.assemblies.push_back(bus);
    Part dash = test::partOf(5, kindValue(PartKind::BusWindshield), 3, {1.0, 2.0, -4.0});
    // A turned dashboard shows whether the gauge offset is rotated with it. Unrotated, the
    // speedometer would land at (0.18, 1.73, -3.95).
    dash.yaw = 0.5f;
    Part plank = test::partOf(6, kindValue(PartKind::WeatheredPlank), 3, {});
    world.parts = {dash, plank};
    world.nextPartId = 10;

    // The three refused calls run before the valid one, while there are no gauges yet, so an
    // unchanged world cannot be put down to gauges already being fitted.
    const World before = world;
    world.fitDashboardGauges(3, 6);   // not a dashboard
    world.fitDashboardGauges(3, 99);  // no such part
    world.fitDashboardGauges(4, 5);   // no such build
    EXPECT_TRUE(world == before);

    world.fitDashboardGauges(3, 5);
    ASSERT_EQ(world.parts.size(), 4u);
    // New gauges are appended, so the dashboard and the plank keep indices 0 and 1.
    const Part& speedometer = world.parts[2];
    EXPECT_EQ(speedometer.assemblyId, 3);
    EXPECT_FALSE(speedometer.onJeep);
    EXPECT_EQ(speedometer.parentPartId, 5);
    test::expectNear(speedometer.position,
                     dash.position + rotateYawPitchRoll(0.5f, 0.0f, 0.0f, {-0.82, -0.27, 0.05}), 1e-12);
    EXPECT_NEAR(speedometer.yaw, 0.5, 1e-6);
    EXPECT_NEAR(speedometer.pitch, -0.4, 1e-6);
    EXPECT_NEAR(speedometer.roll, 0.0, 1e-6);
    EXPECT_EQ(world.parts[3].kind, kindValue(PartKind::FuelGauge));

    const World fitted = world;
    world.fitDashboardGauges(3, 5);
    EXPECT_TRUE(world == fitted);
}

// Fitting may stop halfway: with one slot left the first gauge goes in and the second is dropped,
// with no rollback.
TEST(FitDashboardGauges, StopsAtTheLimits)
{
    struct Case {
        const char* name;
        std::size_t parts;
        int32_t nextPartId;
        std::size_t added;
    };
    const Case cases[] = {
        {"room for both", maxParts - 2, 5000, 2},
        {"room for one", maxParts - 1, 5000, 1},
        {"full list", maxParts, 5000, 0},
        {"spent counter", 0, maxRecordId + 1, 0},
        {"broken counter", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        for (std::size_t i = 0; i < c.parts; ++i) {
            // Loose planks fill the list without counting as gauges, so the jeep still lacks both.
            world.parts.push_back(
                test::partOf(static_cast<int32_t>(i) + 1, kindValue(PartKind::WeatheredPlank), 0, {0.0, 0.1, 0.0}));
        }
        world.nextPartId = c.nextPartId;
        world.fitDashboardGauges(0, 0);
        EXPECT_EQ(world.parts.size(), c.parts + c.added);
        EXPECT_LE(world.parts.size(), maxParts);
        // Ids are used up just for parts really added: 5000 becomes 5002, 5001 or 5000, and a
        // counter out of range stays as it was.
        EXPECT_EQ(world.nextPartId, c.nextPartId + static_cast<int32_t>(c.added));
    }
}

// Kinds outside the fixed set answer with a zero vector. Being an engine is not enough to belong:
// the 7600 diesel has a fixed size and the 1600 gasoline engine has none.
TEST(FixedComponentSize, OnlyTheFixedKinds)
{
    EXPECT_EQ(fixedComponentSize(kindValue(PartKind::Speedometer)),
              partKindDefaultSize(kindValue(PartKind::Speedometer)));
    EXPECT_EQ(fixedComponentSize(kindValue(PartKind::DieselEngine7600)),
              partKindDefaultSize(kindValue(PartKind::DieselEngine7600)));
    EXPECT_EQ(fixedComponentSize(kindValue(PartKind::Battery45Ah)),
              partKindDefaultSize(kindValue(PartKind::Battery45Ah)));
    EXPECT_EQ(fixedComponentSize(kindValue(PartKind::GasolineEngine1600)), Vec3{});
    EXPECT_EQ(fixedComponentSize(kindValue(PartKind::Wheel)), Vec3{});
}

}  // namespace
}  // namespace korvale
