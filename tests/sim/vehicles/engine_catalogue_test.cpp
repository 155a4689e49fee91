/*
 * Checks the engine data for each part kind and the pull an engine gives at the wheel. The first
 * test reads models back field by field; the second turns kind, road speed and wheel radius into
 * newtons, covering the torque limit, the power limit and the fade to nothing at high speed. The
 * two lookups treat a kind that is no engine differently: the model falls back to a real engine,
 * while the force is zero.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/engine_catalogue.h"

namespace korvale {
namespace {

TEST(EngineModel, HoldsTheFourEnginesAndFallsBackToTheSmallest)
{
    struct Case { int32_t kind; const char* name; float oil; int fuel; float power; };
    const Case cases[] = {
        {kindValue(PartKind::GasolineEngine1600), "1.6 L inline-four", 3.5f, 1, 80.0f},
        {kindValue(PartKind::DieselEngine5900), "5.9 L inline-six", 14.0f, 2, 190.0f},
        {kindValue(PartKind::DieselEngine7600), "7.6 L reference inline-six", 26.5f, 2, 195.0f},
        {kindValue(PartKind::RoadsterEngine1275), "1275 cc reference inline-four", 3.7f, 1, 65.0f},
        {kindValue(PartKind::Wheel), "1.6 L inline-four", 3.5f, 1, 80.0f},
        {-5, "1.6 L inline-four", 3.5f, 1, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const EngineModel model = engineModel(c.kind);
        EXPECT_EQ(model.name, c.name);
        EXPECT_EQ(model.oilCapacity, c.oil);
        EXPECT_EQ(model.fuelType, c.fuel);
        EXPECT_EQ(model.power, c.power);
    }
    // These two pass raw kind numbers where the rows above go through the enum. 705 is the same
    // torque from which the 7.6 L standstill rows of the next test are multiplied out.
    EXPECT_EQ(engineModel(80).torque, 705.0f);
    EXPECT_EQ(engineModel(93).displacement, 1.275f);
}

TEST(EngineWheelForce, FollowsEachEnginesLimitsAndClampsItsInputs)
{
    struct Case { const char* name; int32_t kind; float speed; float radius; float newtons; };
    // For the 7.6 L engine the smaller of two limits applies. On a 0.5 m wheel the torque limit is
    // about 22,697 N, while at 15 m/s the power limit is about 8,240 N and wins. The small engine
    // and the 5.9 L scale a force given for a 0.592 m wheel: 7200 N there becomes 14,400 N at
    // 0.296 m.
    const Case cases[] = {
        {"small engine on the reference wheel", kindValue(PartKind::GasolineEngine1600), 10.0f, 0.592f, 1100.0f},
        {"small engine ignores speed", kindValue(PartKind::GasolineEngine1600), 60.0f, 0.592f, 1100.0f},
        {"radius below 0.1 m counts as 0.1 m", kindValue(PartKind::GasolineEngine1600), 0.0f, 0.02f,
         1100.0f * 0.592f / 0.1f},
        {"5.9 L diesel", kindValue(PartKind::DieselEngine5900), 5.0f, 0.296f, 7200.0f * 0.592f / 0.296f},
        {"7.6 L at standstill is torque-limited", kindValue(PartKind::DieselEngine7600), 0.0f, 0.5f,
         705.0f * 3.58f * 5.29f * 0.85f / 0.5f},
        {"7.6 L reversing speed counts as standstill", kindValue(PartKind::DieselEngine7600), -4.0f, 0.5f,
         705.0f * 3.58f * 5.29f * 0.85f / 0.5f},
        {"7.6 L at speed is power-limited", kindValue(PartKind::DieselEngine7600), 15.0f, 0.5f,
         195.0f * 745.6999f * 0.85f / 15.0f},
        // The fade ends at 251.32742 * 0.5 / 5.29 = 23.755 m/s and starts 2 m/s before.
        {"7.6 L half faded", kindValue(PartKind::DieselEngine7600), 22.754955f, 0.5f,
         195.0f * 745.6999f * 0.85f / 22.754955f * 0.5f},
        {"7.6 L beyond its revs", kindValue(PartKind::DieselEngine7600), 24.0f, 0.5f, 0.0f},
        {"1275 cc at walking pace is torque-limited", kindValue(PartKind::RoadsterEngine1275), 1.0f, 0.3f,
         1120.5214f / 0.3f},
        {"1275 cc power-limited", kindValue(PartKind::RoadsterEngine1275), 30.0f, 0.3f, 41199.918f / 30.0f},
        {"1275 cc half faded at 41 m/s", kindValue(PartKind::RoadsterEngine1275), 41.0f, 0.3f,
         41199.918f / 41.0f * 0.5f},
        {"1275 cc stops pulling at 43 m/s", kindValue(PartKind::RoadsterEngine1275), 43.0f, 0.3f, 0.0f},
        {"not an engine", kindValue(PartKind::Wheel), 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One part in ten thousand plus a fixed 0.001 N, so the rows that expect zero still have
        // some room.
        EXPECT_NEAR(engineWheelForce(c.kind, c.speed, c.radius), c.newtons, c.newtons * 1e-4f + 1e-3f);
    }
}

}  // namespace
}  // namespace korvale
