#include "selftest/smoke/smoke_rows.h"

// One row per line, so that each fixture or suite is bound where it stands in the order.

#include <ostream>
#include <utility>

#include "selftest/actors/character_application_check.h"
#include "selftest/actors/character_camera_check.h"
#include "selftest/actors/remote_character_check.h"
#include "selftest/smoke/dome_interaction_suite.h"
#include "selftest/smoke/vehicle_drop_suites.h"
#include "selftest/world/options_check.h"
#include "selftest/world/world_list_check.h"

namespace korvale {

SmokeCall smokeCheck(std::function<bool(App&, std::ostream&)> check)
{
    return [check = std::move(check)](App& app, std::ostream& report) -> int32_t {
        return check(app, report) ? 1 : 0;
    };
}

SmokeCall smokeSuite(std::function<int32_t(App&, std::ostream&)> suite)
{
    return suite;
}

bool smokeRowPassed(SmokeRule rule, int32_t result)
{
    if (rule == SmokeRule::CountedNoFailure) {
        return result == 0;
    }
    return result != 0;
}

const std::vector<SmokeRow>& smokeRows()
{
    using R = SmokeRule;
    static const std::vector<SmokeRow> rows{
        {"runInteractionSmokeCheck", {}, R::ReturnedTrue},
        {"runWorkshopSmokeCheck", {}, R::ReturnedTrue},
        {"runPlacementSmokeCheck", {}, R::ReturnedTrue},
        {"Vehicle interaction suite", smokeSuite(runVehicleInteractionSuite), R::CountedNoFailure},
        {"Drop interaction suite", smokeSuite(runDropInteractionSuite), R::CountedNoFailure},
        {"Dome interaction suite", smokeCheck([](App& app, std::ostream& report) { return runDomeInteractionSuite(app, report); }), R::ReportedSuccess},
        {"runHudSmokeCheck", {}, R::ReturnedTrue},
        {"runCharacterApplicationCheck",
         smokeCheck([](App& app, std::ostream& report) { return runCharacterApplicationCheck(app, report); }),
         R::ReturnedTrue},
        {"runCharacterCameraCheck",
         smokeCheck([](App& app, std::ostream& report) { return runCharacterCameraCheck(app, report); }),
         R::ReturnedTrue},
        {"Custom radar suite", {}, R::ReportedSuccess},
        {"Beam connection check", {}, R::ReportedSuccess},
        {"Terrain sample check", {}, R::CountedNoFailure},
        {"Chest mounting suite", {}, R::ReportedSuccess},
        {"New start application suite", {}, R::CountedNoFailure},
        {"Custom controls suite", {}, R::ReportedSuccess},
        {"Custom vehicle visual suite", {}, R::CountedNoFailure},
        {"0.5.0 visual suite", {}, R::CountedNoFailure},
        {"runCraftingSmokeCheck", {}, R::ReturnedTrue},
        {"runWorldListCheck", smokeCheck([](App& app, std::ostream& report) { return runWorldListCheck(app, report); }),
         R::ReturnedTrue},
        {"runRemoteCharacterCheck", smokeCheck(runRemoteCharacterCheck), R::ReturnedTrue},
        {"0.6.0 stock application suite", {}, R::CountedNoFailure},
        {"runMultiplayerSmokeCheck", {}, R::ReturnedTrue},
        {"0.6.1 renderer suite", {}, R::CountedNoFailure},
        {"runOptionsCheck", smokeCheck([](App& app, std::ostream& report) { return runOptionsCheck(app, report); }),
         R::ReturnedTrue},
        {"0.6.1 POI prop suite", {}, R::CountedNoFailure},
        {"0.6.1 vehicle overview suite", {}, R::CountedNoFailure},
        {"0.7.0 survival App suite", {}, R::CountedNoFailure},
        {"0.7.0 renderer suite", {}, R::CountedNoFailure},
        {"runHostingCheck", {}, R::ReturnedTrue},
    };
    return rows;
}

}  // namespace korvale
