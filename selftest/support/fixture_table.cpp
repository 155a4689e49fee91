#include "selftest/support/fixture_table.h"

#include "selftest/smoke/vehicle_feedback_check.h"

namespace korvale {

SelfTestTable selfTestFixtures()
{
    return SelfTestTable{
        {"vehicleFeedbackCheck",
         [](const FixtureCall& call) { return runVehicleFeedbackCheck(call.app, *call.report, call.reportDirectory); }},
    };
}

}  // namespace korvale
