/*
 * Lists the smoke run's checks and suites in order and wraps the run as two callbacks for the
 * client. smokeRows ties each label to a lambda and to the rule by which its outcome is judged.
 * smokeHook gives out a frameSteps callback, which builds a SmokeRun from the output directory,
 * the tour and those rows, and a verdict callback, which asks that same SmokeRun for its result.
 * The two share the run through one heap slot, so frameSteps has to be called before verdict can
 * speak of a run.
 */
#include "selftest/table/smoke_table.h"

// One row per line, so that each fixture or suite is bound where it stands in the order.

#include <filesystem>
#include <memory>
#include <ostream>

#include "selftest/actors/character_application_check.h"
#include "selftest/actors/character_camera_check.h"
#include "selftest/actors/remote_character_check.h"
#include "selftest/smoke/beam_connection_check.h"
#include "selftest/smoke/chest_mounting_suite.h"
#include "selftest/smoke/crafting_check.h"
#include "selftest/smoke/custom_controls_suite.h"
#include "selftest/smoke/custom_radar_suite.h"
#include "selftest/smoke/custom_vehicle_visuals.h"
#include "selftest/smoke/dome_interaction_suite.h"
#include "selftest/smoke/hud_section.h"
#include "selftest/smoke/interaction_section.h"
#include "selftest/smoke/multiplayer_check.h"
#include "selftest/smoke/new_start_suite.h"
#include "selftest/smoke/placement_smoke_check.h"
#include "selftest/smoke/poi_prop_suite.h"
#include "selftest/smoke/renderer_suite_061.h"
#include "selftest/smoke/renderer_suite_070.h"
#include "selftest/smoke/smoke_run.h"
#include "selftest/smoke/stock_application_suite.h"
#include "selftest/smoke/survival_suite.h"
#include "selftest/smoke/terrain_sample_check.h"
#include "selftest/smoke/vehicle_drop_suites.h"
#include "selftest/smoke/vehicle_overview_suite.h"
#include "selftest/smoke/visual_050_suite.h"
#include "selftest/smoke/workshop_smoke_check.h"
#include "selftest/world/hosting_check.h"
#include "selftest/world/options_check.h"
#include "selftest/world/world_list_check.h"

namespace korvale {

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid for whoever holds it during the run. It is const and shared: a row cannot be added
// or dropped for one run alone.
const std::vector<SmokeRow>& smokeRows()
{
    using R = SmokeRule;
    // The wrapper and the rule go together: each smokeSuite row is judged by CountedNoFailure,
    // while a smokeCheck row takes ReturnedTrue or ReportedSuccess. The label does not tell which
    // applies. The dome, radar, chest mounting and custom controls suites are smokeCheck rows
    // judged by ReportedSuccess, as is the beam connection check, and the terrain sample check is
    // a smokeSuite row.
    static const std::vector<SmokeRow> rows{
        {"runInteractionSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runInteractionSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"runWorkshopSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runWorkshopSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"runPlacementSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runPlacementSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"Vehicle interaction suite", smokeSuite([](App& app, std::ostream& report) { return runVehicleInteractionSuite(app, report); }),
         R::CountedNoFailure},
        {"Drop interaction suite", smokeSuite([](App& app, std::ostream& report) { return runDropInteractionSuite(app, report); }),
         R::CountedNoFailure},
        {"Dome interaction suite", smokeCheck([](App& app, std::ostream& report) { return runDomeInteractionSuite(app, report); }),
         R::ReportedSuccess},
        {"runHudSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runHudSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"runCharacterApplicationCheck", smokeCheck([](App& app, std::ostream& report) { return runCharacterApplicationCheck(app, report); }),
         R::ReturnedTrue},
        {"runCharacterCameraCheck", smokeCheck([](App& app, std::ostream& report) { return runCharacterCameraCheck(app, report); }),
         R::ReturnedTrue},
        {"Custom radar suite", smokeCheck([](App& app, std::ostream& report) { return runCustomRadarSuite(app, report); }),
         R::ReportedSuccess},
        {"Beam connection check", smokeCheck([](App& app, std::ostream& report) { return runBeamConnectionCheck(app, report); }),
         R::ReportedSuccess},
        {"Terrain sample check", smokeSuite([](App& app, std::ostream& report) { return runTerrainSampleCheck(app, report); }),
         R::CountedNoFailure},
        {"Chest mounting suite", smokeCheck([](App& app, std::ostream& report) { return runChestMountingSuite(app, report); }),
         R::ReportedSuccess},
        {"New start application suite", smokeSuite([](App& app, std::ostream& report) { return runNewStartSuite(app, report); }),
         R::CountedNoFailure},
        {"Custom controls suite", smokeCheck([](App& app, std::ostream& report) { return runCustomControlsSuite(app, report); }),
         R::ReportedSuccess},
        {"Custom vehicle visual suite", smokeSuite([](App& app, std::ostream& report) { return runCustomVehicleVisualSuite(app, report); }),
         R::CountedNoFailure},
        {"0.5.0 visual suite", smokeSuite([](App& app, std::ostream& report) { return runVisual050Suite(app, report); }),
         R::CountedNoFailure},
        {"runCraftingSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runCraftingSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"runWorldListCheck", smokeCheck([](App& app, std::ostream& report) { return runWorldListCheck(app, report); }),
         R::ReturnedTrue},
        {"runRemoteCharacterCheck", smokeCheck([](App& app, std::ostream& report) { return runRemoteCharacterCheck(app, report); }),
         R::ReturnedTrue},
        {"0.6.0 stock application suite", smokeSuite([](App& app, std::ostream& report) { return runStockApplicationSuite(app, report); }),
         R::CountedNoFailure},
        {"runMultiplayerSmokeCheck", smokeCheck([](App& app, std::ostream& report) { return runMultiplayerSmokeCheck(app, report); }),
         R::ReturnedTrue},
        {"0.6.1 renderer suite", smokeSuite([](App& app, std::ostream& report) { return runRenderer061Suite(app, report); }),
         R::CountedNoFailure},
        {"runOptionsCheck", smokeCheck([](App& app, std::ostream& report) { return runOptionsCheck(app, report); }),
         R::ReturnedTrue},
        {"0.6.1 POI prop suite", smokeSuite([](App& app, std::ostream& report) { return runPoiPropSuite(app, report); }),
         R::CountedNoFailure},
        {"0.6.1 vehicle overview suite", smokeSuite([](App& app, std::ostream& report) { return runVehicleOverviewSuite(app, report); }),
         R::CountedNoFailure},
        {"0.7.0 survival App suite", smokeSuite([](App& app, std::ostream& report) { return runSurvival070Suite(app, report); }),
         R::CountedNoFailure},
        {"0.7.0 renderer suite", smokeSuite([](App& app, std::ostream& report) { return runRenderer070Suite(app, report); }),
         R::CountedNoFailure},
        {"runHostingCheck", smokeCheck([](App& app, std::ostream& report) { return runHostingCheck(app, report); }),
         R::ReturnedTrue},
    };
    return rows;
}

// Nothing runs and no SmokeRun exists until frameSteps is called. The hook can outlive this
// function because both lambdas hold the slot by shared pointer, not by reference to a local.
SmokeHook smokeHook()
{
    // The shared pointer owns a slot, not a run. The slot starts empty, and both lambdas copy the
    // pointer, so what frameSteps puts in, verdict sees. A unique pointer captured directly could
    // belong to only one of them.
    auto run = std::make_shared<std::unique_ptr<SmokeRun>>();
    SmokeHook hook;
    // The run goes into the slot and not into a local, since it has to outlast this call for the
    // verdict. A second call destroys the former SmokeRun, and the verdict then speaks of the new
    // one only.
    hook.frameSteps = [run](const std::filesystem::path& directory) {
        *run = std::make_unique<SmokeRun>(directory, smokeTour(), smokeRows());
        return (*run)->frameSteps();
    };
    // Asked before any frameSteps call, the slot is empty and the answer is 1, without
    // dereferencing a null pointer.
    hook.verdict = [run]() { return *run ? (*run)->verdict() : 1; };
    return hook;
}

}  // namespace korvale
