/*
 * Binds the name of each standalone fixture to a small lambda that unpacks one FixtureCall into
 * the arguments that fixture takes. The client's dispatch gets the table from selfTestFixtures; a
 * chosen row then forwards the App and, as its check needs them, the report stream, the report
 * folder, the fixture World or the diagnose flag, and hands back the check's own result. The
 * lambdas capture nothing, so the rows hold no state of their own and all they work on comes in
 * through the call.
 */
#include "selftest/table/fixture_table.h"

#include "selftest/actors/bandit_check.h"
#include "selftest/actors/character_application_check.h"
#include "selftest/actors/character_camera_check.h"
#include "selftest/actors/combat_application_check.h"
#include "selftest/actors/combat_visual_check.h"
#include "selftest/actors/coyote_check.h"
#include "selftest/actors/remote_character_check.h"
#include "selftest/smoke/vehicle_feedback_check.h"
#include "selftest/vehicles/bodywork_geometry_check.h"
#include "selftest/vehicles/bodywork_transfer_check.h"
#include "selftest/vehicles/bus_attachment_check.h"
#include "selftest/vehicles/bus_visual_hitch_check.h"
#include "selftest/vehicles/camp_stock_check.h"
#include "selftest/vehicles/driving_gamepad_check.h"
#include "selftest/vehicles/factory_dome_light_check.h"
#include "selftest/vehicles/fuel_filler_check.h"
#include "selftest/vehicles/fuel_line_check.h"
#include "selftest/vehicles/jeep_check.h"
#include "selftest/vehicles/midget_check.h"
#include "selftest/vehicles/opening_motion_check.h"
#include "selftest/vehicles/parking_brake_check.h"
#include "selftest/vehicles/patch_attachment_check.h"
#include "selftest/vehicles/patch_check.h"
#include "selftest/vehicles/placement_inventory_check.h"
#include "selftest/vehicles/prefab_refit_check.h"
#include "selftest/vehicles/reference_bus_check.h"
#include "selftest/vehicles/removal_check.h"
#include "selftest/vehicles/roof_module_check.h"
#include "selftest/vehicles/seat_variant_check.h"
#include "selftest/vehicles/vehicle_cleanup_check.h"
#include "selftest/vehicles/vehicle_equipment_check.h"
#include "selftest/vehicles/vehicle_immersion_check.h"
#include "selftest/world/atmosphere_check.h"
#include "selftest/world/browser_check.h"
#include "selftest/world/building_check.h"
#include "selftest/world/cargo_ladder_check.h"
#include "selftest/world/community_check.h"
#include "selftest/world/corrugation_check.h"
#include "selftest/world/cursor_check.h"
#include "selftest/world/daynight_check.h"
#include "selftest/world/drinking_check.h"
#include "selftest/world/fluid_pour_check.h"
#include "selftest/world/furniture_check.h"
#include "selftest/world/garden_destination_check.h"
#include "selftest/world/ground_check.h"
#include "selftest/world/held_light_check.h"
#include "selftest/world/hosting_check.h"
#include "selftest/world/inventory_progression_check.h"
#include "selftest/world/item_card_check.h"
#include "selftest/world/lantern_check.h"
#include "selftest/world/options_check.h"
#include "selftest/world/pallet_check.h"
#include "selftest/world/performance_check.h"
#include "selftest/world/pickup_performance_check.h"
#include "selftest/world/poi_cleanup_check.h"
#include "selftest/world/road_check.h"
#include "selftest/world/sheet_metal_check.h"
#include "selftest/world/storage_name_check.h"
#include "selftest/world/targeting_check.h"
#include "selftest/world/test_bay_check.h"
#include "selftest/world/workstation_check.h"
#include "selftest/world/world_list_check.h"

namespace korvale {

// Builds a new table by value at each call, unlike smokeRows, which keeps one static list.
// Building it runs no check, since a row only holds a lambda for later. A new fixture takes two
// edits here, the include of its header and a row; it needs no common signature, because the
// lambda does the adapting. Six checks also stand in smokeRows (world list, options, hosting,
// character application, character camera and remote character), so a change to the parameters of
// one of those has to be carried through both tables.
SelfTestTable selfTestFixtures()
{
    // The key is a plain string that the compiler cannot match against the function beside it. It
    // equals the function's name in every row but the first, where vehicleFeedbackCheck stands for
    // runVehicleFeedbackCheck. Argument order follows each check: the performance, bandit and
    // community checks take the folder before the report, while the others that take both have the
    // report first. The report arrives as a pointer and is dereferenced by every row except the
    // ground check and the pickup performance check, so the caller must set it for all the rest.
    return SelfTestTable{
        {"vehicleFeedbackCheck",
         [](const FixtureCall& call) { return runVehicleFeedbackCheck(call.app, *call.report, call.reportDirectory); }},
        {"runDrivingGamepadCheck",
         [](const FixtureCall& call) { return runDrivingGamepadCheck(call.app, *call.report, call.reportDirectory); }},
        {"runOpeningMotionCheck",
         [](const FixtureCall& call) { return runOpeningMotionCheck(call.app, *call.report, call.reportDirectory); }},
        {"runPrefabRefitCheck",
         [](const FixtureCall& call) {
             // The widest call in the table: App, report, folder and fixture World together. The
             // fixture World goes to just two more checks, the fuel filler and the test bay, which
             // take it straight after the report and get no folder. What a caller puts in
             // fixtureWorld therefore matters to these three rows alone; the other lambdas never
             // read it.
             return runPrefabRefitCheck(call.app, *call.report, call.reportDirectory, call.fixtureWorld);
         }},
        {"runMidgetCheck",
         [](const FixtureCall& call) { return runMidgetCheck(call.app, *call.report, call.reportDirectory); }},
        {"runWorldListCheck", [](const FixtureCall& call) { return runWorldListCheck(call.app, *call.report); }},
        {"runOptionsCheck", [](const FixtureCall& call) { return runOptionsCheck(call.app, *call.report); }},
        {"runCursorCheck", [](const FixtureCall& call) { return runCursorCheck(call.app, *call.report); }},
        {"runInventoryProgressionCheck",
         [](const FixtureCall& call) { return runInventoryProgressionCheck(call.app, *call.report); }},
        {"runStorageNameCheck",
         [](const FixtureCall& call) { return runStorageNameCheck(call.app, *call.report, call.reportDirectory); }},
        {"runBrowserCheck", [](const FixtureCall& call) { return runBrowserCheck(call.app, *call.report); }},
        {"runPerformanceCheck",
         [](const FixtureCall& call) { return runPerformanceCheck(call.app, call.reportDirectory, *call.report); }},
        {"runAtmosphereCheck", [](const FixtureCall& call) { return runAtmosphereCheck(call.app, *call.report); }},
        {"runDayNightCheck", [](const FixtureCall& call) { return runDayNightCheck(call.app, *call.report); }},
        {"runHostingCheck", [](const FixtureCall& call) { return runHostingCheck(call.app, *call.report); }},
        {"runBanditCheck",
         [](const FixtureCall& call) { return runBanditCheck(call.app, call.reportDirectory, *call.report); }},
        {"runCombatVisualCheck", [](const FixtureCall& call) { return runCombatVisualCheck(call.app, *call.report); }},
        {"runPoiCleanupCheck", [](const FixtureCall& call) { return runPoiCleanupCheck(call.app, *call.report); }},
        {"runFuelLineCheck", [](const FixtureCall& call) { return runFuelLineCheck(call.app, *call.report); }},
        {"runFuelFillerCheck",
         [](const FixtureCall& call) { return runFuelFillerCheck(call.app, *call.report, call.fixtureWorld); }},
        {"runFluidPourCheck", [](const FixtureCall& call) { return runFluidPourCheck(call.app, *call.report); }},
        {"runDrinkingCheck", [](const FixtureCall& call) { return runDrinkingCheck(call.app, *call.report); }},
        {"runCargoLadderCheck", [](const FixtureCall& call) { return runCargoLadderCheck(call.app, *call.report); }},
        {"runCommunityCheck",
         [](const FixtureCall& call) { return runCommunityCheck(call.app, call.reportDirectory, *call.report); }},
        {"runSheetMetalCheck", [](const FixtureCall& call) { return runSheetMetalCheck(call.app, *call.report); }},
        {"runCorrugationCheck",
         [](const FixtureCall& call) { return runCorrugationCheck(call.app, *call.report, call.reportDirectory); }},
        {"runBodyworkGeometryCheck",
         [](const FixtureCall& call) { return runBodyworkGeometryCheck(call.app, *call.report); }},
        {"runBodyworkTransferCheck",
         [](const FixtureCall& call) { return runBodyworkTransferCheck(call.app, *call.report); }},
        {"runJeepCheck", [](const FixtureCall& call) { return runJeepCheck(call.app, *call.report); }},
        {"runCampStockCheck",
         [](const FixtureCall& call) { return runCampStockCheck(call.app, *call.report, call.reportDirectory); }},
        {"runParkingBrakeCheck",
         [](const FixtureCall& call) { return runParkingBrakeCheck(call.app, *call.report, call.reportDirectory); }},
        {"runPatchCheck", [](const FixtureCall& call) { return runPatchCheck(call.app, *call.report); }},
        {"runPatchAttachmentCheck",
         [](const FixtureCall& call) { return runPatchAttachmentCheck(call.app, *call.report); }},
        {"runSeatVariantCheck", [](const FixtureCall& call) { return runSeatVariantCheck(call.app, *call.report); }},
        {"runItemCardCheck", [](const FixtureCall& call) { return runItemCardCheck(call.app, *call.report); }},
        {"runPalletCheck", [](const FixtureCall& call) { return runPalletCheck(call.app, *call.report); }},
        {"runHeldLightCheck", [](const FixtureCall& call) { return runHeldLightCheck(call.app, *call.report); }},
        {"runRoofModuleCheck", [](const FixtureCall& call) { return runRoofModuleCheck(call.app, *call.report); }},
        {"runFactoryDomeLightCheck",
         [](const FixtureCall& call) { return runFactoryDomeLightCheck(call.app, *call.report); }},
        {"runBusAttachmentCheck",
         [](const FixtureCall& call) { return runBusAttachmentCheck(call.app, *call.report); }},
        {"runFurnitureCheck", [](const FixtureCall& call) { return runFurnitureCheck(call.app, *call.report); }},
        {"runWorkstationCheck",
         [](const FixtureCall& call) { return runWorkstationCheck(call.app, *call.report); }},
        {"runBuildingCheck", [](const FixtureCall& call) { return runBuildingCheck(call.app, *call.report); }},
        {"runCombatApplicationCheck",
         [](const FixtureCall& call) { return runCombatApplicationCheck(call.app, *call.report); }},
        {"runCharacterApplicationCheck",
         [](const FixtureCall& call) { return runCharacterApplicationCheck(call.app, *call.report); }},
        {"runCharacterCameraCheck",
         [](const FixtureCall& call) { return runCharacterCameraCheck(call.app, *call.report); }},
        {"runRemoteCharacterCheck",
         [](const FixtureCall& call) { return runRemoteCharacterCheck(call.app, *call.report); }},
        {"runBusVisualHitchCheck",
         [](const FixtureCall& call) { return runBusVisualHitchCheck(call.app, *call.report); }},
        {"runTargetingCheck", [](const FixtureCall& call) { return runTargetingCheck(call.app, *call.report); }},
        {"runLanternCheck", [](const FixtureCall& call) { return runLanternCheck(call.app, *call.report); }},
        {"runGroundCheck", [](const FixtureCall& call) { return runGroundCheck(call.app, call.reportDirectory); }},
        {"runPickupPerformanceCheck",
         [](const FixtureCall& call) {
             // The one row that reads the diagnose flag. It passes no report stream, so nothing
             // this check finds reaches call.report through the table; what comes back to the
             // dispatch is the returned value. The ground check is bound the same way, only
             // without the flag.
             return runPickupPerformanceCheck(call.app, call.reportDirectory, call.diagnose);
         }},
        {"runVehicleImmersionCheck",
         [](const FixtureCall& call) {
             // Takes both the stream and the folder but no fixture World. The stream is lent by
             // reference from the call and stays the caller's, so the check writes to it without
             // owning it.
             return runVehicleImmersionCheck(call.app, *call.report, call.reportDirectory);
         }},
        {"runRemovalCheck", [](const FixtureCall& call) { return runRemovalCheck(call.app, *call.report); }},
        {"runReferenceBusCheck", [](const FixtureCall& call) { return runReferenceBusCheck(call.app, *call.report); }},
        {"runVehicleCleanupCheck",
         [](const FixtureCall& call) { return runVehicleCleanupCheck(call.app, *call.report); }},
        {"runTestBayCheck",
         [](const FixtureCall& call) { return runTestBayCheck(call.app, *call.report, call.fixtureWorld); }},
        {"runRoadCheck", [](const FixtureCall& call) { return runRoadCheck(call.app, *call.report); }},
        {"runCoyoteCheck",
         [](const FixtureCall& call) { return runCoyoteCheck(call.app, *call.report, call.reportDirectory); }},
        {"runPlacementInventoryCheck",
         [](const FixtureCall& call) { return runPlacementInventoryCheck(call.app, *call.report); }},
        {"runVehicleEquipmentCheck",
         [](const FixtureCall& call) { return runVehicleEquipmentCheck(call.app, *call.report); }},
        {"runGardenDestinationCheck",
         [](const FixtureCall& call) { return runGardenDestinationCheck(call.app, *call.report); }},
    };
}

}  // namespace korvale
