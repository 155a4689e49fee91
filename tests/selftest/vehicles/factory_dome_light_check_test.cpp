/*
 * Pins down how the factory dome light is recognised, when it counts as shining, and how the full
 * check stops when the lamp is not in its factory state. One hand-built lamp serves as the
 * reference for two tables: each case changes a fresh copy and asks either whether the pose is
 * still the factory one or whether it is still the same lamp. The last test switches on the lamps
 * of a whole World through the staged hook and expects the App to come back as it was.
 */
#include "selftest/vehicles/factory_dome_light_check.h"

#include <gtest/gtest.h>

#include <numbers>
#include <sstream>
#include <string>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// Builds the lamp that satisfies the pose test: centred on x, at z -0.25, rolled by pi and
// switched off. The ids are arbitrary but not zero, so a case that changes one really differs from
// the reference.
Part factoryLamp()
{
    Part lamp;
    lamp.id = 40;
    lamp.kind = kindValue(PartKind::DomeLight);
    lamp.assemblyId = 3;
    lamp.parentPartId = 12;
    lamp.position = Vec3{0.0, 2.9, -0.25};
    lamp.attachPoint = Vec3{0.0, 2.95, -0.25};
    lamp.roll = static_cast<float>(std::numbers::pi);
    lamp.condition = 85.0f;
    return lamp;
}

TEST(HasFactoryLampPose, HoldsTheCeilingPoseWithinATenthOfAMillimetre)
{
    struct Case {
        const char* name;
        void (*change)(Part&);
        bool factory;
    };
    // The tolerance on x lies between 0.000009, which is accepted, and 0.00001, which is not, so
    // the bound itself is outside. Height is free, as moving y to 1.0 changes nothing, but a set
    // switch bit disqualifies the lamp even in the right place.
    const Case cases[] = {
        {"factory", [](Part&) {}, true},
        {"other height", [](Part& p) { p.position.y = 1.0; }, true},
        {"x just inside", [](Part& p) { p.position.x = 0.000009; }, true},
        {"x off by the tolerance", [](Part& p) { p.position.x = 0.00001; }, false},
        {"z off by the tolerance", [](Part& p) { p.position.z = -0.25 - 0.00001; }, false},
        {"turned from pi", [](Part& p) { p.roll = static_cast<float>(std::numbers::pi - 0.00002); }, false},
        {"upright", [](Part& p) { p.roll = 0.0f; }, false},
        {"switched on", [](Part& p) { p.flags = 1u; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part lamp = factoryLamp();
        c.change(lamp);
        EXPECT_EQ(hasFactoryLampPose(lamp), c.factory);
    }
}

TEST(SameFactoryLamp, AnyChangeButTheSwitchAndTheHeightIsAnotherLamp)
{
    struct Case {
        const char* name;
        void (*change)(Part&);
        bool same;
    };
    // The switch bit is ignored here, unlike in the pose test, so a lamp can be followed while it
    // is turned on and off. Ids, build, parent, mounting, joint, angles and wear all count, and a
    // shift of 0.00002 along z is already too much.
    const Case cases[] = {
        {"unchanged", [](Part&) {}, true},
        {"switched on", [](Part& p) { p.flags = 1u; }, true},
        {"other id", [](Part& p) { p.id = 41; }, false},
        {"other build", [](Part& p) { p.assemblyId = 4; }, false},
        {"other parent", [](Part& p) { p.parentPartId = 0; }, false},
        {"on the jeep", [](Part& p) { p.onJeep = true; }, false},
        {"moved along z", [](Part& p) { p.position.z += 0.00002; }, false},
        {"joint moved along x", [](Part& p) { p.attachPoint.x += 0.00002; }, false},
        {"yawed", [](Part& p) { p.yaw = 0.001f; }, false},
        {"pitched", [](Part& p) { p.pitch = 0.001f; }, false},
        {"rolled", [](Part& p) { p.roll = 0.0f; }, false},
        {"worn", [](Part& p) { p.condition = 84.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part lamp = factoryLamp();
        c.change(lamp);
        EXPECT_EQ(sameFactoryLamp(lamp, factoryLamp()), c.same);
    }
}

TEST(DomeLightThresholds, EmissionAndFloorLightAreStrictBounds)
{
    EXPECT_FALSE(lampEmits(0.0f));
    // The bound itself does not emit. It has to be compared in single precision, because 0.2f
    // widened to double is slightly above 0.2 and would pass.
    EXPECT_FALSE(lampEmits(0.2f));
    EXPECT_TRUE(lampEmits(0.21f));

    struct Case { double on; double off; bool lit; };
    // The gap needed grows with the dark reading. Over a dark floor of 0.0, a reading of 0.5 is
    // not enough and 0.51 is. Over about 92, a gap of 7.88 counts as lit and one of 7.87 does not.
    const Case cases[] = {
        {100.0, 92.12, true},
        {100.0, 92.13, false},
        {100.0, 100.0, false},
        {0.5, 0.0, false},
        {0.51, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        EXPECT_EQ(floorLitByLamp(c.on, c.off), c.lit);
    }
}

TEST(FactoryDomeLightCheck, ALampOnAtTheSpawnStopsAtThePoseCheckAndRestoresTheNotice)
{
    App& app = playingApp(320, 200);
    // The notice, its time and the hotbar slot get recognisable values before the run, so that a
    // reset to defaults would show up in the comparisons at the end.
    app.notice = "Pending notice";
    app.noticeTime = 3.5f;
    app.selectedHotbarSlot = 1;
    const World before = app.world;
    FactoryDomeLightCheckHooks hooks;
    hooks.staged = [](World& world) {
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::DomeLight)) {
                // Only the switch bit is added and the other flags stay. The lamp is therefore
                // still found by the first check and refused by the second, which requires it to
                // be off.
                part.flags |= 1u;
            }
        }
    };
    std::ostringstream report;
    EXPECT_FALSE(runFactoryDomeLightCheck(app, report, hooks));
    EXPECT_EQ(report.str(),
              "PASS Untouched bus prefab includes its factory dome light\n"
              "FAIL Regression uses the original 0.7.6 factory lamp pose and off state\n"
              "FAIL Factory dome validation stopped: Regression uses the original 0.7.6 factory lamp pose and off "
              "state\n"
              "Factory dome checks=2 failures=2\n");
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.notice, "Pending notice");
    EXPECT_EQ(app.noticeTime, 3.5f);
    EXPECT_EQ(app.selectedHotbarSlot, 1);
}

}  // namespace
}  // namespace korvale
