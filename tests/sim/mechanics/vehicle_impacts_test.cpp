#include "sim/mechanics/vehicle_impact.h"

#include <limits>

#include <gtest/gtest.h>

#include "world/world.h"

namespace korvale {
namespace {

TEST(RecordVehicleImpact, SumsChangesAndKeepsThePeak)
{
    World world;
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {3.0, 0.0, 4.0}, {}), 5.0f);
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {}, {0.0, 10.0, 0.0}), 6.0f);  // 10 rad/s alone
    EXPECT_FLOAT_EQ(world.recordVehicleImpact(0, {1.0, 0.0, 0.0}, {}), 1.0f);
    ASSERT_EQ(world.vehicleImpacts.size(), 1u);
    const VehicleImpact& jeep = world.vehicleImpacts.at(0);
    EXPECT_EQ(jeep.vehicleId, 0);
    EXPECT_EQ(jeep.linearChange, (Vec3{4.0, 0.0, 4.0}));
    EXPECT_EQ(jeep.angularChange, (Vec3{0.0, 10.0, 0.0}));
    EXPECT_FLOAT_EQ(jeep.peakSpeed, 6.0f);
    EXPECT_EQ(jeep.cooldown, 0.0f);

    world.recordVehicleImpact(7, {0.0, 2.0, 0.0}, {});
    EXPECT_FLOAT_EQ(world.vehicleImpacts.at(7).peakSpeed, 2.0f);
    EXPECT_EQ(world.vehicleImpacts.at(7).vehicleId, 7);
}

TEST(RecordVehicleImpact, IgnoresNegativeIdsTinyAndNonFiniteChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int32_t vehicle;
        Vec3 dv;
        Vec3 dw;
    };
    const Case cases[] = {
        {"negative id", -1, {5.0, 0.0, 0.0}, {}},
        {"below 1e-7", 0, {5e-8, 0.0, 0.0}, {}},
        {"zero", 0, {}, {}},
        {"not a number", 0, {nan, 0.0, 0.0}, {}},
        {"infinite", 2, {}, {0.0, inf, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        const World before = world;
        world.recordVehicleImpact(c.vehicle, c.dv, c.dw);
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale
