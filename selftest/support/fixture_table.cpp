/*
 * Maps fixture names to adapters that unpack a call into the App, the report and the report
 * directory, and hand back the fixture's own result.
 */
#include "selftest/support/fixture_table.h"

#include "selftest/smoke/vehicle_feedback_check.h"
#include "selftest/vehicles/driving_gamepad_check.h"
#include "selftest/vehicles/opening_motion_check.h"
#include "selftest/vehicles/midget_check.h"
#include "selftest/vehicles/vehicle_immersion_check.h"

namespace korvale {

SelfTestTable selfTestFixtures()
{
    // The names are lookup keys, so changing one changes what a caller must ask for. The report
    // arrives as a pointer and is dereferenced unchecked: a call must carry a valid one. Building
    // the table runs no fixture.
    return SelfTestTable{
        {"vehicleFeedbackCheck",
         [](const FixtureCall& call) { return runVehicleFeedbackCheck(call.app, *call.report, call.reportDirectory); }},
        {"runDrivingGamepadCheck",
         [](const FixtureCall& call) { return runDrivingGamepadCheck(call.app, *call.report, call.reportDirectory); }},
        {"runOpeningMotionCheck",
         [](const FixtureCall& call) { return runOpeningMotionCheck(call.app, *call.report, call.reportDirectory); }},
        {"runMidgetCheck",
         [](const FixtureCall& call) { return runMidgetCheck(call.app, *call.report, call.reportDirectory); }},
        {"runVehicleImmersionCheck",
         [](const FixtureCall& call) {
             return runVehicleImmersionCheck(call.app, *call.report, call.reportDirectory);
         }},
    };
}

}  // namespace korvale
