#include "selftest/world/fluid_pour_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// A tank already full takes nothing, so the timed pour fails while the run goes on.
TEST(FluidPourCheck, FullTankFailsTheTimedPour)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    FluidPourCheckHooks hooks;
    hooks.staged = [](World& world) {
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::FuelTank)) {
                part.contents.gasoline = partLiquidCapacity(part);
            }
        }
    };
    EXPECT_FALSE(runFluidPourCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Holding pour transfers two litres in one second\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0.7.27 fluid application checks=41; failures="), std::string::npos) << text;
}

// A wheel handler that never sees Shift refuses the vessel distance input, so the held
// vessel stays where it was and the Shift-wheel check fails.
TEST(FluidPourCheck, WheelHandlerIgnoringShiftFailsTheDistanceInput)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    FluidPourCheckHooks hooks;
    hooks.wheel = [](App& target, bool, float wheel) { return target.adjustHeldVessel(false, wheel); };
    EXPECT_FALSE(runFluidPourCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Shift-wheel is handled as vessel distance input\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Unmodified wheel remains available for hotbar selection\n"), std::string::npos) << text;
}

// A handler that takes every wheel as Shift-wheel moves the vessel without Shift and
// fails the unmodified wheel check.
TEST(FluidPourCheck, WheelHandlerAlwaysShiftedFailsTheHotbarWheel)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    FluidPourCheckHooks hooks;
    hooks.wheel = [](App& target, bool, float wheel) { return target.adjustHeldVessel(true, wheel); };
    EXPECT_FALSE(runFluidPourCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("PASS: Opposite Shift-wheel restores mouth alignment\n"
                        "FAIL: Unmodified wheel remains available for hotbar selection\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace korvale
