/*
 * Checks where dashboard panels and parking levers are placed, for the jeep and for player builds.
 * Each test edits a small world, calls collectDashboardPanels or collectSeatedParkingLevers, and
 * compares the returned frames with offsets measured in the axes of the part that carries them.
 * The frames also name their owner: vehicle 0 is the jeep, and seat 0 marks a panel that belongs
 * to the vehicle and not to one seat. The order of the returned frames matters, since the tests
 * index into them.
 */
#include "render/models/dashboard_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/records.h"
#include "tests/support/steering_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

// Component 5 in the jeep's mask; clearing it takes the driver seat out.
constexpr uint32_t jeepDriverSeatBit = 1u << 5;

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A control's origin in the part's own axes, from the part's centre.
Vec3 offsetOnPart(const World& world, const Part& part, const ControlFrame& frame)
{
    // Projecting the world offset on each of the part's axes undoes its rotation, so the result
    // can be compared with fixed numbers whatever the yaw or pitch of the part.
    const Vec3 d = frame.origin - world.partWorldPosition(part);
    return {dot(d, world.partVectorToWorld(part, Vec3{1.0, 0.0, 0.0})),
            dot(d, world.partVectorToWorld(part, Vec3{0.0, 1.0, 0.0})),
            dot(d, world.partVectorToWorld(part, Vec3{0.0, 0.0, 1.0}))};
}

// A roadster-style build (id 5) with its dashboard and two seats of its own.
World roadsterWorld()
{
    // The two-seat car stays in this world next to build 5, so the tests see a vehicle with a
    // dashboard and one without. The jeep is removed to keep its own controls out of the lists.
    World world = twoDriverSeatWorld();
    world.jeepPresent = false;
    test::addBuild(world, 5, {-30.0, 0.0, 10.0}).yaw = -0.7f;
    world.parts.push_back(test::partOf(20, kindValue(PartKind::DriverSeat), 5, {-0.3, 0.4, 0.2}));
    world.parts.push_back(test::partOf(21, kindValue(PartKind::RoadsterDashboard), 5, {0.0, 0.8, -0.6}));
    world.parts.push_back(test::partOf(22, kindValue(PartKind::DriverSeat), 5, {0.3, 0.4, 0.2}));
    // Kept above the highest id used here, 22, so that a part added later cannot take an id
    // already in use.
    world.nextPartId = 23;
    return world;
}

TEST(DashboardControls, JeepControlsNeedTheJeepAndItsDriverSeat)
{
    struct Case { const char* name; std::function<void(World&)> change; bool jeep; };
    const Case cases[] = {
        {"whole jeep", [](World&) {}, true},
        {"no jeep", [](World& w) { w.jeepPresent = false; }, false},
        {"no driver seat", [](World& w) { w.jeepComponentMask &= ~jeepDriverSeatBit; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so a removed jeep or seat does not leak into the next one.
        World world = twoDriverSeatWorld();
        c.change(world);
        const std::vector<ControlFrame> panels = collectDashboardPanels(world);
        const std::vector<ControlFrame> levers = collectSeatedParkingLevers(world);
        // The build's two non-standard seats each bring a panel and a lever.
        ASSERT_EQ(panels.size(), c.jeep ? 3u : 2u);
        ASSERT_EQ(levers.size(), c.jeep ? 3u : 2u);
        if (c.jeep) {
            EXPECT_EQ(panels[0].vehicle, 0);
            EXPECT_EQ(panels[0].seat, 0);
            expectNear(panels[0].origin, world.jeepPointToWorld(Vec3{0.24, 1.14, -0.255}));
            expectNear(levers[0].origin, world.jeepPointToWorld(Vec3{-0.83, 0.91, 0.42}));
            // Turned 0.3 rad about the vertical, the lever's x axis is about (0.955, 0, -0.296).
            expectNear(levers[0].xAxis, {std::cos(0.3f), 0.0, -std::sin(0.3f)}, 1e-6);
        }
        for (const ControlFrame& frame : panels) {
            // The two conditions must differ: a jeep panel has seat 0, and a panel on the build,
            // which has no dashboard here, must name its seat.
            EXPECT_NE(frame.vehicle == 0, frame.seat != 0);
        }
    }
}

TEST(DashboardControls, OnePanelPerVehicleWithADashboardElsePerSeat)
{
    const World world = roadsterWorld();
    const std::vector<ControlFrame> panels = collectDashboardPanels(world);
    // The roadster dashboard comes first; then the seats of the other build.
    ASSERT_EQ(panels.size(), 3u);
    // Build 5 has two driver seats, 20 and 22, yet its dashboard gives it a single panel with no
    // seat named.
    EXPECT_EQ(panels[0].vehicle, 5);
    EXPECT_EQ(panels[0].seat, 0);
    const Part& dashboard = *world.findPart(21);
    expectNear(offsetOnPart(world, dashboard, panels[0]), {0.23, -0.09, 0.1});
    expectNear(panels[0].yAxis, world.partVectorToWorld(dashboard, Vec3{0.0, 1.0, 0.0}));
    // The order of the two seats' panels is left open; the check after the loop just makes sure
    // that they are different seats.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(panels[i].vehicle, steerrig::car);
        const Part& seat = *world.findPart(panels[i].seat);
        EXPECT_EQ(seat.kind, kindValue(PartKind::DriverSeat));
        expectNear(offsetOnPart(world, seat, panels[i]), {-0.29, 0.44, -0.55});
        // Pitched by -0.3 rad about the seat's x axis: its z axis rises toward +y.
        expectNear(panels[i].zAxis, world.partVectorToWorld(seat, Vec3{0.0, std::sin(0.3f), std::cos(0.3f)}));
    }
    EXPECT_NE(panels[1].seat, panels[2].seat);

    // A standard driver seat gets no panel of its own.
    World standard = twoDriverSeatWorld();
    standard.jeepPresent = false;
    // This size is what makes the seat a standard one, so the right seat's panel alone remains.
    standard.findPart(steerrig::leftSeat)->size = {0.46, 0.58, 0.59};
    const std::vector<ControlFrame> left = collectDashboardPanels(standard);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].seat, steerrig::rightSeat);
}

TEST(DashboardControls, EveryDriverSeatHasItsOwnLever)
{
    const World world = roadsterWorld();
    const std::vector<ControlFrame> levers = collectSeatedParkingLevers(world);
    ASSERT_EQ(levers.size(), 4u);
    // Unlike panels, levers go by seat: the dashboard on build 5 does not stop seats 20 and 22
    // from each having one.
    const int32_t seats[4] = {steerrig::leftSeat, steerrig::rightSeat, 20, 22};
    const int32_t vehicles[4] = {steerrig::car, steerrig::car, 5, 5};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(levers[i].seat, seats[i]);
        EXPECT_EQ(levers[i].vehicle, vehicles[i]);
    }
}

TEST(DashboardControls, LeverSitsBesideTheSeatWhateverItsSize)
{
    struct Case { const char* name; Vec3 size; Vec3 offset; };
    // The seat's height above 0.810356319 lifts the lever by half the excess: (1.4 - 0.810356319)
    // / 2 is about 0.295, which brings it from -0.23 to about 0.065. The middling seat, 0.9 high,
    // still has its lever at -0.23.
    const double tall = -0.23 + (1.4 - 0.810356319) / 2.0;
    // The standard seat has its lever on the +x side, the others on the -x side. From the narrow
    // to the wide seat half the width grows by 0.55, but the lever moves out by just 0.11.
    const Case cases[] = {
        {"standard", {0.46, 0.58, 0.59}, {0.27, -0.17, 0.07}},
        {"narrow", {0.3, 0.6, 0.5}, {-0.34, -0.23, 0.07}},
        {"middling", {0.6, 0.9, 0.5}, {-0.365, -0.23, 0.07}},
        {"wide", {1.4, 0.6, 0.5}, {-0.45, -0.23, 0.07}},
        {"tall pedestal", {0.6, 1.4, 0.5}, {-0.365, tall, 0.07}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoDriverSeatWorld();
        world.jeepPresent = false;
        Part& seat = *world.findPart(steerrig::leftSeat);
        seat.size = c.size;
        // A pitched seat tells the seat's axes from the world's, so a lever placed along the
        // world's axes would fail.
        seat.pitch = 0.2f;
        const std::vector<ControlFrame> levers = collectSeatedParkingLevers(world);
        ASSERT_FALSE(levers.empty());
        EXPECT_EQ(levers[0].seat, steerrig::leftSeat);
        expectNear(offsetOnPart(world, seat, levers[0]), c.offset);
        expectNear(levers[0].yAxis, world.partVectorToWorld(seat, Vec3{0.0, 1.0, 0.0}));
    }
}

}  // namespace
}  // namespace korvale
