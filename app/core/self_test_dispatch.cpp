/*
 * Runs one self-test chosen by the startup settings and turns its result into an exit code.
 * runRequestedSelfTest picks a row from the fixed table, checks that its fixtures can be called,
 * and lets runRow prepare the report and call them one after another. The rows name their fixtures
 * by string, and those strings are the keys into the table handed in. Failures before, during or
 * after the fixtures all end in the same exit code of 1.
 */
#include "app/core/self_test_dispatch.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/core/app.h"
#include "app/core/startup_settings.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// create_directories reports no error for a folder that already exists, so success is judged by
// is_directory afterwards. That call reuses the error variable: it is set when the check itself
// failed and clear when the path is simply something other than a folder, which decides the reason
// printed.
bool makeReportDirectory(const fs::path& directory)
{
    std::error_code error;
    fs::create_directories(directory, error);
    if (error || !fs::is_directory(directory, error)) {
        const std::string reason = error ? error.message() : "not a directory";
        std::fprintf(stderr, "Could not create the report folder %s: %s.\n", directory.c_str(), reason.c_str());
        return false;
    }
    return true;
}

// Expects a row that passed selfTestAvailable: at() throws for a missing name, and calling an
// empty std::function throws as well.
bool runRow(App& app, const StartupSettings& settings, const SelfTestRow& row, const SelfTestTable& fixtures)
{
    if (!makeReportDirectory(settings.reportDirectory)) {
        return false;
    }
    FixtureCall call{app, nullptr, settings.reportDirectory, settings.fixtureWorld, settings.diagnose};
    std::ofstream report;
    const fs::path reportPath = settings.reportDirectory / row.reportFile;
    // With an empty name reportPath is just the folder, so it is neither opened nor closed here
    // and call.report stays null.
    if (!row.reportFile.empty()) {
        report.open(reportPath, std::ios::out | std::ios::trunc);
        if (!report.is_open()) {
            std::fprintf(stderr, "Could not write the report %s.\n", reportPath.c_str());
            return false;
        }
        // Written through line by line, so that a run stopped for taking too long still
        // shows how far it came.
        report << std::unitbuf;
        // Points to a local stream; a fixture must not keep the pointer beyond its call.
        call.report = &report;
    }
    bool passed = true;
    for (const std::string& name : row.fixtures) {
        // The call stands left of && on purpose. With passed first, one failure would
        // short-circuit the rest and the later fixtures of the row would not run.
        passed = fixtures.at(name)(call) && passed;
    }
    if (!row.reportFile.empty()) {
        // Closing flushes what is left and sets the fail state if that goes wrong, so the stream
        // is tested only afterwards. A report that could not be written fails the run even when
        // all its fixtures passed.
        report.close();
        if (report.fail()) {
            std::fprintf(stderr, "Could not finish writing the report %s.\n", reportPath.c_str());
            return false;
        }
    }
    return passed;
}

}  // namespace

const std::vector<SelfTestRow>& selfTestRows()
{
    // Built on the first call and kept until the program ends, so pointers to rows stay valid.
    // Order matters twice: the first requested row wins, and --diagnose must stay last because
    // selectedSelfTestRow falls back to the final row. A fixture may serve several rows, as
    // runBusAttachmentCheck does for --vehicle-check and --patch-check. A name spelled differently
    // from its key in the fixture table makes the whole row unavailable.
    static const std::vector<SelfTestRow> rows{
        {"--vehicle-feedback-check", "vehicle-feedback-report.txt", {"vehicleFeedbackCheck"}, 'B'},
        {"--driving-gamepad-check", "driving-gamepad-report.txt", {"runDrivingGamepadCheck"}, 'B'},
        {"--vehicle-immersion-check", "immersion-report.txt", {"runVehicleImmersionCheck"}, 'B'},
        {"--opening-motion-check", "opening-motion-report.txt", {"runOpeningMotionCheck"}, 'B'},
        {"--prefab-refit-check", "prefab-refit-report.txt", {"runPrefabRefitCheck"}, 'D'},
        {"--midget-check", "midget-report.txt", {"runMidgetCheck"}, 'B'},
        {"--storage-name-check", "storage-names-report.txt", {"runStorageNameCheck"}, 'B'},
        {"--community-check", "community-report.txt", {"runCommunityCheck"}, 'C'},
        {"--performance-check", "performance-report.txt", {"runPerformanceCheck"}, 'C'},
        {"--vehicle-check", "vehicle-report.txt",
         {"runBusVisualHitchCheck", "runRoofModuleCheck", "runFactoryDomeLightCheck", "runBusAttachmentCheck",
          "runPlacementInventoryCheck", "runVehicleEquipmentCheck", "runGardenDestinationCheck"},
         'A'},
        {"--sheet-metal-check", "sheet-metal-report.txt", {"runSheetMetalCheck"}, 'A'},
        {"--atmosphere-check", "atmosphere-report.txt", {"runAtmosphereCheck"}, 'A'},
        {"--poi-cleanup-check", "poi-cleanup-report.txt", {"runPoiCleanupCheck"}, 'A'},
        {"--cargo-ladder-check", "cargo-ladder-report.txt", {"runCargoLadderCheck"}, 'A'},
        {"--drinking-check", "drinking-report.txt", {"runDrinkingCheck"}, 'A'},
        {"--furniture-check", "furniture-report.txt", {"runFurnitureCheck"}, 'A'},
        {"--workstation-check", "workstation-report.txt", {"runWorkstationCheck"}, 'A'},
        {"--building-check", "building-report.txt", {"runBuildingCheck"}, 'A'},
        {"--fuel-line-check", "fuel-line-report.txt", {"runFuelLineCheck"}, 'A'},
        {"--items-check", "items-report.txt", {"runItemCardCheck", "runPalletCheck", "runHeldLightCheck"}, 'A'},
        {"--fluid-check", "fluid-report.txt", {"runFluidPourCheck"}, 'A'},
        {"--removal-check", "removal-report.txt", {"runRemovalCheck"}, 'A'},
        {"--browser-check", "browser-report.txt", {"runBrowserCheck"}, 'A'},
        {"--reference-bus-check", "reference-bus-report.txt", {"runReferenceBusCheck"}, 'A'},
        {"--coyote-check", "coyote-report.txt", {"runCoyoteCheck"}, 'B'},
        {"--camp-stock-check", "camp-stock-report.txt", {"runCampStockCheck"}, 'B'},
        {"--parking-brake-check", "parking-brake-report.txt", {"runParkingBrakeCheck"}, 'B'},
        {"--corrugation-check", "corrugation-report.txt", {"runCorrugationCheck"}, 'B'},
        {"--fuel-filler-check", "fuel-filler-report.txt", {"runFuelFillerCheck"}, 'E'},
        {"--test-bay-check", "test-bay-report.txt", {"runTestBayCheck"}, 'E'},
        {"--seat-variant-check", "seat-variant-report.txt", {"runSeatVariantCheck"}, 'A'},
        {"--vehicle-cleanup-check", "vehicle-cleanup-report.txt", {"runVehicleCleanupCheck"}, 'A'},
        {"--bandit-check", "bandit-report.txt", {"runBanditCheck"}, 'C'},
        {"--combat-check", "combat-report.txt", {"runCombatVisualCheck", "runCombatApplicationCheck"}, 'A'},
        {"--patch-check", "patch-report.txt", {"runPatchCheck", "runPatchAttachmentCheck", "runBusAttachmentCheck"},
         'A'},
        {"--character-check", "character-report.txt",
         {"runCharacterApplicationCheck", "runCharacterCameraCheck", "runRemoteCharacterCheck"}, 'A'},
        {"--road-check", "road-report.txt", {"runRoadCheck"}, 'A'},
        {"--bodywork-check", "bodywork-report.txt", {"runBodyworkGeometryCheck", "runBodyworkTransferCheck"}, 'A'},
        {"--jeep-check", "jeep-report.txt", {"runJeepCheck"}, 'A'},
        {"--hosting-check", "hosting-report.txt", {"runHostingCheck"}, 'A'},
        {"--detail-check", "detail-report.txt", {"runTargetingCheck", "runLanternCheck"}, 'A'},
        {"--daynight-check", "daynight-report.txt", {"runDayNightCheck"}, 'A'},
        {"--menus-check", "menus-report.txt",
         {"runWorldListCheck", "runOptionsCheck", "runCursorCheck", "runInventoryProgressionCheck"}, 'A'},
        {"--ground-check", "", {"runGroundCheck"}, 'F'},
        {"--diagnose", "", {"runPickupPerformanceCheck"}, 'G'},
    };
    return rows;
}

// The table's order decides, not that of the command line: with --jeep-check and --road-check both
// given, the road row is found first and the jeep check does not run.
const SelfTestRow* selectedSelfTestRow(const StartupSettings& settings)
{
    if (!settings.anyCheck) {
        return nullptr;
    }
    const std::vector<SelfTestRow>& rows = selfTestRows();
    for (const SelfTestRow& row : rows) {
        if (settings.checks.count(row.option) != 0) {
            return &row;
        }
    }
    // Only --diagnose or --perf was given.
    return &rows.back();
}

bool selfTestAvailable(const SelfTestRow& row, const SelfTestTable& fixtures)
{
    for (const std::string& name : row.fixtures) {
        auto found = fixtures.find(name);
        // An entry holding an empty function counts as missing, since it could not be called.
        if (found == fixtures.end() || !found->second) {
            return false;
        }
    }
    return true;
}

// The 0 for no requested check looks the same as a pass; the difference is that app.running is
// left as it was.
int runRequestedSelfTest(App& app, const StartupSettings& settings, const SelfTestTable& fixtures)
{
    const SelfTestRow* row = selectedSelfTestRow(settings);
    if (row == nullptr) {
        return 0;
    }
    bool passed = false;
    if (selfTestAvailable(*row, fixtures)) {
        passed = runRow(app, settings, *row, fixtures);
    } else {
        std::fprintf(stderr, "Self-tests are not part of this build: %s.\n", row->option.c_str());
    }
    // Cleared after a refused or failed check too, so the App does not go on into normal play.
    app.running = false;
    return passed ? 0 : 1;
}

}  // namespace korvale
