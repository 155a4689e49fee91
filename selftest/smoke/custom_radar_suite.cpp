/*
 * Takes one radar screen from the hotbar through preview, placement, channel change, save and
 * recovery on the jeep, then stages two free-standing screens in the same World. What a screen
 * hears is steered by changing channels, its own with the App's key action and the beacon's
 * directly, while the beacon stays well within range. Saves are read into separate Worlds, so the
 * live scene carries on unchanged after each of them. The view has to be aimed at a screen before
 * its channel is cycled or the piece is recovered, since both act on what the player looks at.
 */
#include "selftest/smoke/custom_radar_suite.h"

// Every check is counted and the suite goes on; the fixed count of 20 holds because
// only the early stop after the placement skips any check. The mounted screen is aimed
// at from the driver's eye anchor in the jeep's frame: the jeep stands unturned at the
// origin then, so the part's stored position is also where it is in the world.

#include <cmath>
#include <numbers>
#include <string>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "world/item_kind.h"
#include "world/resource_history.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// The ten low bits. With no radar component fitted, hasRadar has to come from the screen that gets
// placed, and must turn false once it is recovered.
constexpr uint32_t jeepWithoutRadar = 0x3ff;  // components 0..9
// Metres, and far more than needed: the first beacon is about 112 m from the jeep and the second
// about 28 m from the screens. Distance therefore never decides a check, only the channel does.
constexpr float beaconRange = 2500.0f;
constexpr int32_t allPromptGroups = -1;

// A working beacon standing on its own, on neither jeep nor build. The fixed id 1 is enough
// because each scene holds a single beacon.
RadioBeacon stagedBeacon(const Vec3& position, int32_t channel)
{
    RadioBeacon beacon;
    beacon.id = 1;
    beacon.position = position;
    beacon.channel = channel;
    beacon.transmitting = true;
    beacon.condition = 100.0f;
    beacon.onJeep = false;
    beacon.assemblyId = 0;
    beacon.onRotatingFace = true;
    return beacon;
}

Part stationaryScreen(int32_t id, const Vec3& position, uint32_t channel)
{
    Part part;
    part.id = id;
    part.kind = kindValue(PartKind::RadarScreen);
    part.position = position;
    // The channel is kept in the part's flags, where radarChannel finds it: a screen staged with 3
    // reads back as 3.
    part.flags = channel;
    return part;
}

// A missing screen counts as hearing nothing. A check that a screen does not hear must therefore
// test on its own that the screen exists, or a lost part would pass it.
bool hearsBeacon(const World& world, const Part* screen)
{
    return screen != nullptr && world.nearestBeaconForScreen(screen, beaconRange) != nullptr;
}

void clearPlacementPreview(App& app)
{
    app.placement = PlacementState{};
}

// Zero ids for build and part mean the seat is the jeep's own and not one on a custom build.
void seatInJeep(World& world, bool seated)
{
    world.inDriverSeat = seated;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
}

bool capture(App& app, FixtureReport& fixture, const std::string& fileName, const std::string& sentence)
{
    AppCaptureSteps steps;
    steps.frames = 2;
    return captureApp(app, fixture, saveRootParent(app), fileName, steps,
                      CaptureRule{CaptureRecording::FixedSentence, sentence});
}

// The player stands 3 m from the jeep on the +z side. Yaw 0 looks towards -z, so the jeep is
// straight ahead when the preview is made.
void stage(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.jeepComponentMask = jeepWithoutRadar;
    world.jeepPosition = Vec3{0.0, 0.0, 0.0};
    world.beacons = {stagedBeacon(Vec3{50.0, 0.0, -100.0}, 1)};
    // Id 1 is taken by the staged beacon, so the next one must start at 2.
    world.nextBeaconId = 2;
    world.hotbar[4] = ItemRecord{};
    world.hotbar[4].kind = kindValue(ItemKind::RadarScreen);
    world.hotbar[4].count = 1;
    app.selectedHotbarSlot = 4;
    world.playerPosition = Vec3{0.0, 0.0, 3.0};
    world.playerYaw = 0.0f;
    world.playerPitch = -0.2f;
    app.screen = App::Screen::Playing;
    seatInJeep(world, false);
    app.buildMode = false;
    resetPlacementDrag(app);
}

}  // namespace

bool runCustomRadarSuite(App& app, std::ostream& stream, const CustomRadarHooks& hooks)
{
    FixtureReport fixture{stream};
    stage(app);
    if (hooks.staged) {
        hooks.staged(app);
    }

    // Build mode is still off here, so merely holding the radar must give neither an active
    // preview nor a jeep slot.
    app.updateBuildPreview();
    expect(fixture, !app.placement.active && app.placement.jeepSlot < 0,
           "Held radar has no fixed mount ghost outside build mode");

    app.buildMode = true;
    app.jeepAttachment = true;
    // Three different turns, none of them zero, go into the preview. The save check later compares
    // yaw, pitch and roll one by one.
    app.placementYaw = 0.2f;
    app.placementPitch = -0.15f;
    app.placementRoll = 0.1f;
    app.distanceOffset = 0.0f;
    app.updateBuildPreview();
    expect(fixture,
           app.placement.valid && app.placement.jeepSlot < 0 &&
               app.placement.previewPart.kind == kindValue(PartKind::RadarScreen),
           "Radar uses ordinary free-placement preview");

    app.confirmPlacement();
    expect(fixture, app.world.parts.size() == 1 && app.world.hotbar[4].count == 0 && app.world.hasRadar(),
           "Free placement consumes one radar and enables receiver");
    // Everything below reads parts[0], so an empty list has to end the run here.
    if (app.world.parts.empty()) {
        return false;
    }

    // Mounted receiver, seated at the jeep's wheel.
    app.world.parts[0].position = Vec3{0.05, 1.7, -0.4};
    // The screen has not been cycled yet and still listens on channel 1, the one the beacon sends
    // on.
    expect(fixture, app.world.nearestBeaconForJeep(beaconRange).beacon != nullptr,
           "Custom receiver receives matching camp");
    seatInJeep(app.world, true);
    app.buildMode = false;
    clearPlacementPreview(app);
    app.seatedChaseDistance = 0.0f;
    const Vec3 eye = app.renderer.driverEyeAnchor(app.world);
    const Vec3 screen = app.world.parts[0].position;
    // Yaw 0 looks along -z, hence eye minus screen: with equal x and the screen ahead this is
    // atan2(0, positive) = 0. Pitch is the height difference over the flat distance, positive when
    // looking up.
    app.world.playerYaw = static_cast<float>(std::atan2(eye.x - screen.x, eye.z - screen.z));
    app.world.playerPitch =
        static_cast<float>(std::atan2(screen.y - eye.y, std::hypot(screen.x - eye.x, screen.z - eye.z)));
    // The screen goes from channel 1 to 2 while the beacon stays on 1, so it must fall silent.
    // Moving the beacon to 2 afterwards brings the signal back.
    app.cycleRadarChannel();
    expect(fixture, app.world.radarChannel(&app.world.parts[0]) == 2 && !hearsBeacon(app.world, &app.world.parts[0]),
           "Hover K cycles this mounted receiver independently");
    app.world.beacons[0].channel = 2;
    expect(fixture, hearsBeacon(app.world, &app.world.parts[0]), "Custom receiver receives newly selected channel");

    // Cockpit captures.
    clearPlacementPreview(app);
    app.hudHidden = true;
    app.noticeTime = 0.0f;
    app.seatedChaseDistance = 0.0f;
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = 0.0f;
    app.world.timeOfDay = 11.0f;
    // The jeep is set on the terrain at (100, 100) for the pictures. The screen's position is in
    // the jeep's frame, so it comes along and only its height is changed between the two captures.
    app.world.jeepPosition = Vec3{100.0, terrainHeight(app.world.seed, 2, 100.0, 100.0), 100.0};
    app.world.parts[0].position.y = 1.7;
    app.world.playerPitch = 0.0f;
    capture(app, fixture, "radar-upper-dash.png", "Custom cockpit screen capture saved");
    app.world.parts[0].position.y = 1.1;
    app.world.playerPitch = -0.55f;
    capture(app, fixture, "radar-lower-dash.png", "Custom cockpit screen capture saved");

    // The part as it stands at the save, with height 1.1 from the second picture. The comparison
    // below is exact, so a save that rounded height or turns would fail.
    const Part remembered = app.world.parts[0];
    expect(fixture, app.saveJourney(false), "Custom radar saves");
    World loaded;
    const bool reloaded = loadNewestSave(app, loaded);
    // The test for an empty list stands before the first parts[0], so a failed load gives a failed
    // check and no bad access.
    expect(fixture,
           reloaded && loaded.hasRadar() && !loaded.parts.empty() &&
               loaded.parts[0].position.y == remembered.position.y && loaded.parts[0].yaw == remembered.yaw &&
               loaded.parts[0].pitch == remembered.pitch && loaded.parts[0].roll == remembered.roll &&
               loaded.radarChannel(&loaded.parts[0]) == 2,
           "Custom position, rotation, channel and operation survive load");

    // Recovery with X, on foot beside the jeep.
    seatInJeep(app.world, false);
    app.world.parts[0].position.y = 1.8;
    const Vec3 mounted = app.world.partWorldPosition(app.world.parts[0]);
    // Places the player 0.75 m from the screen on the +z side with the same x, so yaw 0 faces it
    // and the pitch needs only height and z.
    app.world.playerPosition = Vec3{mounted.x, app.world.jeepPosition.y, mounted.z + 0.75};
    app.world.playerYaw = 0.0f;
    // Read after the player has been moved and turned, because the aim camera goes with them. The
    // pitch computed from an older position would miss the screen.
    const Vec3 aimFrom = app.aimCamera().position;
    app.world.playerPitch = static_cast<float>(std::atan2(mounted.y - aimFrom.y, aimFrom.z - mounted.z));
    app.recoverConstructionPiece(0);
    expect(fixture, app.world.parts.empty(), "Custom receiver can be recovered");
    expect(fixture, !app.world.hasRadar(), "Removing last receiver disables jeep radar");

    // Stationary receivers in the world.
    app.hudHidden = false;
    const double ground = terrainHeight(app.world.seed, 2, 200.0, 200.0);
    // The two ids are taken from the World's counter, which is then moved on by 2. With a counter
    // at 5 the screens get 5 and 6 and the next part 7.
    const int32_t screenA = app.world.nextPartId;
    const int32_t screenB = screenA + 1;
    app.world.parts = {stationaryScreen(screenA, Vec3{200.0, ground + 2.0, 200.0}, 1),
                       stationaryScreen(screenB, Vec3{200.8, ground + 2.0, 200.0}, 3)};
    app.world.nextPartId += 2;
    // The list was replaced directly, so the change has to be announced by hand.
    notePartListChanged(app.world);
    // Channel 2 matches neither screen at first, as they are on 1 and 3. Cycling the first one
    // makes it the only one that hears.
    app.world.beacons = {stagedBeacon(Vec3{220.0, ground, 180.0}, 2)};
    app.world.playerPosition = Vec3{200.0, ground, 201.5};
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = 0.0f;
    app.thirdPersonDistance = 0.0f;
    app.world.hotbar[0] = ItemRecord{};
    app.world.hotbar[0].kind = kindValue(ItemKind::Wrench);
    app.world.hotbar[0].count = 1;
    app.selectedHotbarSlot = 0;
    const Vec3 standing = app.aimCamera().position;
    // Screen A is 1.5 m ahead of the player at equal x and B is 0.8 m to the side, so this pitch
    // puts A alone in the line of sight.
    app.world.playerPitch = static_cast<float>(std::atan2((ground + 2.0) - standing.y, standing.z - 200.0));

    app.draw();
    const int32_t aimed = app.aimedRadarScreen();
    // The prompt is asked for only when A is the target. Otherwise it stays empty and the search
    // for the key text fails.
    const std::string prompt = aimed == screenA ? app.interactionPrompt(allPromptGroups) : std::string();
    expect(fixture, aimed == screenA && prompt.find("K  Radar Channel") != std::string::npos,
           "On-foot hover shows the channel key for stationary radar");
    app.cycleRadarChannel();
    // A screen that is gone has no channel; a null part would name the jeep's.
    const auto channelOf = [&app](int32_t id) {
        const Part* part = app.world.findPart(id);
        return part == nullptr ? 0 : app.world.radarChannel(part);
    };
    expect(fixture, channelOf(screenA) == 2 && channelOf(screenB) == 3, "Hover changes only targeted screen");
    expect(fixture, hearsBeacon(app.world, app.world.findPart(screenA)) &&
                        app.world.findPart(screenB) != nullptr && !hearsBeacon(app.world, app.world.findPart(screenB)),
           "World receivers use separate channels and their own location");
    capture(app, fixture, "radar-world-hover.png", "Stationary receivers and hover command captured");

    // Half a turn puts both screens behind the player. The key is then pressed with no target, and
    // A must keep channel 2.
    app.world.playerYaw = std::numbers::pi_v<float>;
    expect(fixture, app.aimedRadarScreen() == 0, "Looking away clears radar target");
    app.cycleRadarChannel();
    expect(fixture, channelOf(screenA) == 2, "K without target changes nothing");

    expect(fixture, app.saveJourney(false), "Independent world radar settings save");
    World stationary;
    const bool stationaryLoaded = loadNewestSave(app, stationary);
    // The screens are expected back in list order, A first with 2 and B second with 3.
    expect(fixture,
           stationaryLoaded && stationary.parts.size() >= 2 && stationary.radarChannel(&stationary.parts[0]) == 2 &&
               stationary.radarChannel(&stationary.parts[1]) == 3,
           "Each stationary receiver retains its channel on reload");
    writeSummary(fixture, SummaryForm::Semicolon, customRadarTitle);
    return fixture.failures == 0;
}

}  // namespace korvale
