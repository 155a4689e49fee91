/*
 * Loads a supplied save into the App, finds a light switch whose build has exactly six troffers,
 * and turns them off and on again through the player's own aim and interaction. Each switching is
 * followed by a tally of every troffer's state and tubes and by a night capture. The scenario
 * moves in a fixed order, since lights must start on, be aimed at, and then be switched. A
 * matching highbay World can also be built here from a table of rows. The App keeps the loaded
 * World afterwards.
 */
#include "selftest/world/test_bay_check.h"

// The switch is found by the build it shares with the troffers, never by id, so any save
// holding such a highbay will do. The supplied file is only ever read: its bytes are
// kept from the start and compared at the end.

#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/interaction/aim_queries.h"
#include "save/save_text_reader.h"
#include "selftest/support/custom_builds.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float aimReach = 5.0f;
constexpr float lightQueryRadius = 30.0f;
constexpr double siteX = 60.0;
constexpr double siteZ = -60.0;

// The roof and floor panels are 0.125 thick. Posts are 3.125 long along z until the quarter turn
// stands them up; centred at 1.62 they span 0.0575 to 3.1825, so they enter the floor, which tops
// out at 0.1225, and the roof, which starts at 3.1375.
constexpr Vec3 bayPanel{4.0, 0.125, 4.0};
constexpr Vec3 bayPost{0.125, 0.125, 3.125};
constexpr Vec3 kindDefault{};

// Four upright posts carry the roof panel; the six troffers hang under it in two rows;
// the switch sits on a post with nothing between it and a player 1.45 m in front of it.
const BuildPartRow highbayRows[] = {
    {kindValue(PartKind::PlywoodPanel), -1, 0.0f, 0.0f, {0.0, 0.06, 0.0}, bayPanel},
    {kindValue(PartKind::PlywoodPanel), -1, 0.0f, 0.0f, {0.0, 3.2, 0.0}, bayPanel},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, quarterTurn, {-1.94, 1.62, -1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, quarterTurn, {-1.94, 1.62, 1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, quarterTurn, {1.94, 1.62, -1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, quarterTurn, {1.94, 1.62, 1.94}, bayPost},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {-1.3, 3.06, -0.9}, kindDefault, 1},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {0.0, 3.06, -0.9}, kindDefault, 1},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {1.3, 3.06, -0.9}, kindDefault, 1},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {-1.3, 3.06, 0.6}, kindDefault, 1},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {0.0, 3.06, 0.6}, kindDefault, 1},
    {kindValue(PartKind::FluorescentTroffer), -1, 0.0f, 0.0f, {1.3, 3.06, 0.6}, kindDefault, 1},
    {kindValue(PartKind::WallLightSwitch), -1, 0.0f, 0.0f, {-1.92, 1.3, 1.8}, kindDefault, 1},
};

bool readBytes(const std::filesystem::path& path, std::string& bytes)
{
    // Emptied first, so a file that cannot be opened leaves no earlier content behind. Binary mode
    // keeps line endings as stored, which the byte comparison relies on.
    bytes.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

void stage(App& app, World&& loaded)
{
    app.cancelHeldAssembly();
    app.cursorMode = App::CursorModeCache{};
    app.placement = PlacementState{};
    resetPlacementDrag(app);
    app.world = std::move(loaded);
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = false;
    app.connectionMode = false;
    app.selectedHotbarSlot = 0;
    // Applied to the loaded World, so it must follow the move. A save may have been made seated or
    // in mid-fall, and either would disturb the placing of the player at the switch.
    app.world.clearPlayerSeat();
    app.world.verticalSpeed = 0.0f;
}

void scenario(App& app, FixtureReport& report, const std::filesystem::path& fixtureWorld,
              const std::string& suppliedBytes, bool suppliedRead, const TestBayCheckHooks& hooks)
{
    World loaded;
    std::string message;
    // Decoding is skipped when the file could not be read, and the decode detail is added only
    // when reading worked but decoding did not.
    const bool read = suppliedRead && deserializeWorld(suppliedBytes, loaded, message);
    require(report, read, "Staged highbay save loads through the production reader",
            suppliedRead && !read ? fixtureWorldDecodeLine(message) : std::string());
    stage(app, std::move(loaded));
    World& world = app.world;
    if (hooks.loaded) {
        hooks.loaded(world);
    }

    // The search compares build ids only, so a switch and six troffers that all carry id 0 would
    // match; requiring a positive build id rejects them.
    const HighbaySwitch bay = findHighbaySwitch(world);
    require(report, bay.partId > 0 && bay.buildId > 0, "One reachable switch shares a build with exactly six troffers");
    const Assembly* build = world.findAssembly(bay.buildId);
    require(report, build != nullptr && !build->simulated && !build->falling && !build->hitched,
            "Highbay is a grounded static construction");
    // The lights must begin on, because the first interaction is expected to turn them off.
    require(report, highbayIntact(tallyTroffers(world, bay.buildId, true)),
            "All six fixtures begin on with twenty-four healthy fitted tubes");

    const Part* switchPart = world.findPart(bay.partId);
    const Vec3 switchPosition = world.partWorldPosition(*switchPart);
    // The switch's own z axis in world space. Its yaw is 0 when the switch faces positive z and a
    // quarter turn when it faces positive x.
    const Vec3 facing = world.partVectorToWorld(*switchPart, Vec3{0.0, 0.0, 1.0});
    const float switchYaw = static_cast<float>(std::atan2(facing.x, facing.z));
    // Run before each aim and before the switch picture, so the player is set in front of the
    // switch again after a capture. The cursor state is reset each time so none carries over from
    // the previous view.
    const auto lookAt = [&] {
        app.cursorMode = App::CursorModeCache{};
        lookFromBay(app, switchYaw, switchPosition, switchPosition);
    };
    const std::filesystem::path folder = app.saveRoot.parent_path();
    const auto nightView = [&](const std::string& fileName) {
        TerrainWaitView view;
        view.camera = testBayCamera(switchPosition, switchYaw);
        view.readinessSentence = "Actual night view waits for terrain and render readiness";
        waitForTerrain(app, report, view);
        captureAfterWait(report, folder, fileName, {});
    };

    lookAt();
    // interact() takes no target, so the aim is confirmed first; otherwise a failed toggle could
    // simply mean that something else was in view.
    require(report, app.aimedLight(aimReach).switchPartId == bay.partId,
            "Normal first-person aim selects the reachable bay switch");
    app.interact();
    require(report, highbayIntact(tallyTroffers(world, bay.buildId, false)),
            "Ordinary E interaction switches all six troffers off");
    nightView("0742-test-bay-night-off.png");

    // The aim is checked again with the lights off, so finding the switch must not depend on its
    // lamps being lit.
    lookAt();
    require(report, app.aimedLight(aimReach).switchPartId == bay.partId,
            "Switch remains reachable after turning the lights off");
    app.interact();
    require(report, highbayIntact(tallyTroffers(world, bay.buildId, true)),
            "Ordinary E interaction switches all six troffers back on");
    nightView("0742-test-bay-night-on.png");

    lookAt();
    captureAfterWait(report, folder, "0742-test-bay-switch.png", {});

    // Light sources are matched by part id, so the build's ids are gathered first. Lamps of other
    // builds within the 30 m query are then left out of the count.
    std::set<int32_t> buildParts;
    for (const Part& part : world.parts) {
        if (part.assemblyId == bay.buildId) {
            buildParts.insert(part.id);
        }
    }
    int fullOutput = 0;
    for (const LightSource& light : world.lightSourcesNear(lightQueryRadius, switchPosition)) {
        // Intensity is compared exactly, so a lamp even slightly dimmed does not count as full
        // output.
        if (buildParts.count(light.partId) != 0 && light.on && light.intensity == 1.0f) {
            ++fullOutput;
        }
    }
    expect(report, fullOutput == 6, "Production fixture queries report six full-output lights");

    std::string after;
    // If the file can no longer be read, the text stays empty and differs from the bytes that were
    // decoded, so the check fails.
    readBytes(fixtureWorld, after);
    expect(report, after == suppliedBytes,
           "Night preview and switch test leave the supplied save bytes unchanged");
}

}  // namespace

HighbaySwitch findHighbaySwitch(const World& world)
{
    // Goes through the switches in part order and counts the troffers of each one's build. The
    // first with exactly six wins; five or seven pass it over, and an empty result means none
    // matched.
    for (const Part& candidate : world.parts) {
        if (candidate.kind != kindValue(PartKind::WallLightSwitch)) {
            continue;
        }
        int troffers = 0;
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::FluorescentTroffer) && part.assemblyId == candidate.assemblyId) {
                ++troffers;
            }
        }
        if (troffers == 6) {
            return HighbaySwitch{candidate.id, candidate.assemblyId};
        }
    }
    return {};
}

TrofferTally tallyTroffers(const World& world, int32_t buildId, bool lit)
{
    TrofferTally tally;
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::FluorescentTroffer) || part.assemblyId != buildId) {
            continue;
        }
        // Bit 0 of the flags is the lit state. The first troffer that disagrees ends the tally, so
        // its counts are partial and only meaningful while agreed holds.
        if (((part.flags & 1u) != 0) != lit) {
            tally.agreed = false;
            return tally;
        }
        ++tally.troffers;
        for (const float tube : part.tubeCondition) {
            // Only a condition of exactly 100 counts as full.
            if (tube == 100.0f) {
                ++tally.fullTubes;
            }
        }
    }
    return tally;
}

bool highbayIntact(const TrofferTally& tally)
{
    // Six troffers with four full tubes each give 24. One tube at 99 leaves 23 and fails, and so
    // does a build without troffers, whose count is 0.
    return tally.agreed && tally.troffers == 6 && tally.fullTubes == 24;
}

World highbaySaveWorld()
{
    World world = campFreeNoonWorld();
    // The generation is set before the ground height is taken, because terrainHeight depends on
    // it. The hour of 22 replaces the noon start for the night views.
    world.generation = 3;
    world.timeOfDay = 22.0f;
    suppressSitesNearOrigin(world);
    const Vec3 site{siteX, terrainHeight(world.seed, world.generation, siteX, siteZ), siteZ};
    const int32_t build = appendBuildRecord(world, site);
    appendBuildRows(world, build, highbayRows, false);
    for (Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
            // All four tubes are set to the exact value tallyTroffers counts as full.
            part.tubeCondition = {100.0f, 100.0f, 100.0f, 100.0f};
        }
    }
    // The player starts at the switch's x offset of -1.92 and 3.3 m from it along z. The 0.125 m
    // lift puts the feet just above the floor panel's top at 0.1225.
    world.playerPosition = Vec3{siteX - 1.92, site.y + 0.125, siteZ - 1.5};
    return world;
}

bool runTestBayCheck(App& app, std::ostream& stream, const std::filesystem::path& fixtureWorld,
                     const TestBayCheckHooks& hooks)
{
    FixtureReport report{stream};
    std::string suppliedBytes;
    // Read once, before the App is touched; the same bytes are decoded and later compared with the
    // file.
    const bool suppliedRead = readBytes(fixtureWorld, suppliedBytes);
    // The scenario runs guarded because its later steps use what the earlier ones established,
    // such as the found switch. The summary and the result are taken from the report after it.
    runGuarded(report, stops::testBay,
               [&] { scenario(app, report, fixtureWorld, suppliedBytes, suppliedRead, hooks); });
    writeSummary(report, SummaryForm::Semicolon, "Test Bay App");
    return report.failures == 0;
}

}  // namespace korvale
