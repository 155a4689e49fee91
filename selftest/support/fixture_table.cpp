#include "selftest/support/fixture_table.h"

#include "selftest/smoke/vehicle_feedback_check.h"
#include "selftest/vehicles/midget_check.h"

namespace korvale {

SelfTestTable selfTestFixtures()
{
    return SelfTestTable{
        {"vehicleFeedbackCheck",
         [](const FixtureCall& call) { return runVehicleFeedbackCheck(call.app, *call.report, call.reportDirectory); }},
        {"runMidgetCheck",
         [](const FixtureCall& call) { return runMidgetCheck(call.app, *call.report, call.reportDirectory); }},
    };
}

}  // namespace korvale
