/*
 * Works one staged World through head bob, dashboards, headlights, an options screen, chat and
 * audio cues. The sections share that World and build on each other: the dashboard section resets
 * the character, leaves the jeep cranking, spawns the bus and returns its build id, which the
 * headlight and cue sections need. Pictures are taken along the way, and the renderer's headlight
 * count is read after a drawn frame. Audio comes last because it depends on a device; without one
 * its checks are skipped and the result rests on the others.
 */
#include "selftest/vehicles/patch_check.h"

// The World is staged directly; the dashboards are then worked through the player's aim
// and click, the screens and chat through the App's own calls. The cue steps move the
// World between single audio updates, the listener at the jeep, and count what the
// App's audio really played.

#include <cmath>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/models/dashboard_controls.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/parking_lever_check.h"
#include "selftest/support/scene_captures.h"
#include "sim/construction/part_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

Vec3 dashboardButtonPoint(const ControlFrame& panel, int32_t button)
{
    // Button 2 is the centre of the row. The number is not clamped, so a 4 would land 0.17 along
    // the axis, beyond the third button.
    const double offset = 0.085 * static_cast<double>(button - 2);
    return panel.origin + panel.xAxis * offset + panel.zAxis * 0.035;
}

bool headBobStill(const Vec3& e1, const Vec3& e0)
{
    return length(e1 - e0) < 1e-4;
}

bool gentleBobMatches(const Vec3& e0, const Vec3& ef, const Vec3& eg)
{
    // When full bob moves the eye 0.02 m from e0, the gentle eye must lie 0.003 m from e0 in the
    // same direction. Comparing whole vectors also catches a shift of the right size along a wrong
    // axis.
    return length(eg - (e0 + 0.15 * (ef - e0))) < 1e-4;
}

namespace {

// Lives in the flags of the bus's bonnet part, whereas the jeep has a field of its own for its
// lights.
constexpr uint32_t headlightBit = 1u;
// This and effectsVolume are indices into the options' audioCategories.
constexpr std::size_t vehicleVolume = 0;
constexpr std::size_t effectsVolume = 2;
// checkHeadBob casts 0 to 6 to Posture, so this has to stay in step with that enum.
constexpr int32_t postureCount = 7;

World stagedWorld()
{
    World world;
    world.campEnabled = false;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.jeepComponentMask = maxJeepComponentMask;
    // Seed and generation keep the defaults of a new World; the later sections ask for terrain
    // heights with the same two values.
    world.jeepPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 0.0) + 1.0, 0.0};
    // A new world's jeep: a full tank on a fuel line, oil and a charged battery, without
    // which its ignition cannot crank and its headlights stay dark.
    world.ensureVehicleFuelTank(0, true);
    world.ensureVehicleServiceParts(0);
    world.playerPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 4.0), 4.0};
    world.timeOfDay = 11.0f;
    // Gives the head bob section a walking speed. checkDashboards clears it with the rest of the
    // character state.
    world.character.groundSpeed = 2.0f;
    return world;
}

// Turns the view from the view camera through point.
void aimAt(App& app, const Vec3& point)
{
    // The angles start from where the view camera is now, so the player has to be seated before
    // this is called.
    const ViewAngles view = viewAnglesToward(app.viewCamera().position, point, false);
    app.world.playerYaw = view.yaw;
    app.world.playerPitch = view.pitch;
}

// The jeep is vehicle 0 with seat part 0; a bus needs its build id and the id of its seat part.
// Yaw and pitch go back to 0, so a view aimed in the last vehicle does not carry over.
void seatAsDriver(World& world, int32_t vehicle, int32_t seatPart)
{
    world.inDriverSeat = true;
    world.seatAssemblyId = vehicle;
    world.seatPartId = seatPart;
    world.playerYaw = 0.0f;
    world.playerPitch = 0.0f;
}

void capture(App& app, FixtureReport& report, const std::filesystem::path& folder, const std::string& fileName)
{
    AppCaptureSteps steps;
    steps.frames = 1;
    captureApp(app, report, folder, fileName, steps,
               CaptureRule{CaptureRecording::FixedSentence, "Patch visual checkpoint exports"});
}

void checkHeadBob(App& app, FixtureReport& report)
{
    World& world = app.world;
    // Reads the World and options at each call, so every call sees the values assigned just before
    // it.
    const auto eye = [&app] { return app.renderer.characterEyePoint(app.world, app.options.headBob); };
    for (int32_t posture = 0; posture < postureCount; ++posture) {
        world.character.posture = static_cast<Posture>(posture);
        app.options.headBob = 0.0f;
        world.character.stridePhase = 0.3f;
        world.elapsedSeconds = 11.0f;
        const Vec3 e1 = eye();
        // Both stride and clock move on from the first reading, 0.3 to 2.1 and 11 to 12 seconds.
        // With bob at 0 neither may shift the eye.
        world.character.stridePhase = 2.1f;
        world.elapsedSeconds = 12.0f;
        const Vec3 e0 = eye();
        expect(report, headBobStill(e1, e0), "Head bob Off removes time and gait motion in each posture");
        // Stride and clock stay as they were for e0, so the three eyes e0, ef and eg differ in the
        // bob factor alone. The option is left at 0.15 for the sections that follow.
        app.options.headBob = 1.0f;
        const Vec3 ef = eye();
        app.options.headBob = 0.15f;
        const Vec3 eg = eye();
        expect(report, gentleBobMatches(e0, ef, eg), "Gentle camera is fifteen percent of full rig motion");
    }
}

// The buttons of a panel answer by their own number when aimed at.
void checkButtons(App& app, FixtureReport& report, const ControlFrame& panel, const std::string& sentence)
{
    for (int32_t button = 1; button <= 3; ++button) {
        aimAt(app, dashboardButtonPoint(panel, button));
        expect(report, app.aimedDashboardControl() == button, sentence);
    }
}

// Returns the compact bus's build id.
int32_t checkDashboards(App& app, FixtureReport& report, const std::filesystem::path& views)
{
    World& world = app.world;
    // The posture loop ended on its last value; the seat views need a fresh character.
    world.character = CharacterState{};
    seatAsDriver(world, 0, 0);
    // Collected before the bus is spawned, so the first panel is the jeep's.
    const std::vector<ControlFrame> panels = collectDashboardPanels(world);
    if (expect(report, !panels.empty(), "Jeep exposes a physical dashboard")) {
        checkButtons(app, report, panels.front(), "Each physical dashboard button is reachable by first-person aiming");
        // checkButtons ended on button 3, so the ignition has to be aimed at again before the
        // click.
        aimAt(app, dashboardButtonPoint(panels.front(), 1));
        dispatchDashboardClick(app, app.aimedDashboardControl());
        expect(report, world.jeepControls.engineState == EngineState::Cranking,
               "Clicking the ignition starts its authoritative crank state");
        capture(app, report, views, "01-jeep-dashboard.png");
    }

    const double h8 = terrainHeight(world.seed, world.generation, 8.0, 0.0);
    const int32_t bus = world.spawnCompactBus(0.0f, 100.0f, Vec3{8.0, h8 + 1.0, 0.0});
    int32_t seat = 0;
    // Runs through all parts, so the last driver seat found would win; with none the id stays 0.
    for (const Part& part : world.parts) {
        if (part.assemblyId == bus && part.kind == kindValue(PartKind::DriverSeat)) {
            seat = part.id;
        }
    }
    seatAsDriver(world, bus, seat);
    std::optional<ControlFrame> busPanel;
    // Both vehicles now have panels, so the bus's is picked by its build id and not by position in
    // the list.
    for (const ControlFrame& panel : collectDashboardPanels(world)) {
        if (panel.vehicle == bus) {
            busPanel = panel;
            break;
        }
    }
    if (expect(report, busPanel.has_value(), "Bus has its own physical dashboard")) {
        checkButtons(app, report, *busPanel, "Bus dashboard controls use the bus seat frame");
        capture(app, report, views, "02-bus-dashboard.png");
    }
    return bus;
}

void checkHeadlightsAndScreens(App& app, FixtureReport& report, const std::filesystem::path& views, int32_t bus)
{
    World& world = app.world;
    world.jeepHeadlights = true;
    for (Part& part : world.parts) {
        if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusBonnet)) {
            // Lights the bus by writing the flag directly, as no click is under test here.
            part.flags |= headlightBit;
        }
    }
    world.timeOfDay = 23.0f;
    // Out of the seat, the view is taken from the player's place on the ground: x = 4, halfway
    // between the jeep at 0 and the spot at 8 where the bus was spawned.
    world.inDriverSeat = false;
    world.playerPosition = Vec3{4.0, terrainHeight(world.seed, world.generation, 4.0, -18.0), -18.0};
    world.playerYaw = 3.1415927f;
    world.playerPitch = -0.12f;
    capture(app, report, views, "03-two-vehicles-headlights.png");
    // Counts one per lit vehicle and not per lamp: 2 with both on, 1 with the bus alone.
    expect(report, app.renderer.activeHeadlightCount() == 2, "Jeep and bus beams illuminate together");
    world.jeepHeadlights = false;
    // The count belongs to a drawn frame, so the switched-off jeep shows up only after another
    // draw.
    app.draw();
    expect(report, app.renderer.activeHeadlightCount() == 1, "Switching off jeep preserves the lit bus pair");
    world.jeepHeadlights = true;

    app.setScreen(App::Screen::AudioComfort);
    capture(app, report, views, "04-audio-camera-options.png");
    app.setScreen(App::Screen::Playing);
}

void checkChat(App& app, FixtureReport& report, const std::filesystem::path& views)
{
    app.online = true;
    app.chatOpen = true;
    app.chatDraft = "Hello from the desert";
    app.chatLog.clear();
    app.chatLog.push_back(App::ChatEntry{"Wanderer", "The jeep and bus both have lights now.", GetTime()});
    app.chatLog.push_back(App::ChatEntry{"Roadrunner", "Horn works too. Ready to roll?", GetTime()});
    capture(app, report, views, "05-multiplayer-chat.png");
    // A draft of spaces alone is not empty, so closing it takes more than a test for an empty
    // string.
    app.chatDraft = "   ";
    app.sendChat(true);
    expect(report, !app.chatOpen && app.chatDraft.empty(),
           "Enter closes a spaces-only chat draft without trying to send it");
    app.online = false;
}

void checkCues(App& app, FixtureReport& report, int32_t bus)
{
    World& world = app.world;
    bool footsteps = false;
    // One audio step of 0.02 seconds. footsteps is captured by reference, so setting it later in
    // this function changes the following updates.
    const auto update = [&app, &footsteps] {
        app.audio.update(app.world, app.options, true, footsteps, 0.0f, 0.02f, app.world.jeepPosition);
    };
    // The total keeps growing, so the checks below compare it with a value read earlier.
    const auto played = [&app] { return app.audio.effectStats().effectsPlayed; };

    // Low but not zero, since the last cue check shows that a master volume of 0 stops cues from
    // counting.
    app.options.volume = 0.01f;
    // Set directly, because the dashboard click left the engine cranking.
    world.jeepControls.engineState = EngineState::Running;
    world.jeepControls.rpm = 900.0f;
    world.playerPosition = world.jeepPosition;
    update();
    expect(report, app.audio.effectStats().activeEngineVoices == 1, "Audio streams one nearby running engine");

    const uint64_t p = played();
    ++world.jeepControls.hornCount;
    update();
    expect(report, played() == p + 1, "Replicated horn serial emits one positional cue");
    // hornCount has not changed since the last update, so no second cue may play; only a rise of
    // the count is news.
    update();
    expect(report, played() == p + 1, "Repeated snapshot cannot replay the same horn");
    app.options.audioCategories[vehicleVolume] = 0.0f;
    ++world.jeepControls.hornCount;
    update();
    expect(report, played() == p + 1, "Vehicle volume mute suppresses horn independently");

    world.inDriverSeat = false;
    world.inPassengerSeat = false;
    world.character = CharacterState{};
    // Puts the player on the bus as a standing rider: out of both seats, on its platform, at
    // height and vertical speed 0.
    world.platformOwner = bus;
    world.heightAboveGround = 0.0f;
    world.verticalSpeed = 0.0f;
    world.platformLocalPosition = Vec3{};
    // Footsteps get full effects volume while the vehicle category is still muted, so horn cues
    // cannot blur the counts below.
    app.options.audioCategories[effectsVolume] = 1.0f;
    footsteps = true;
    // Lets the audio take in the new rider state and position before q is read, so the jump to the
    // bus is not counted as a step.
    update();
    const uint64_t q = played();
    // Moves the world position but not the place on the platform, as a ride does.
    world.playerPosition.x += 1.0;
    update();
    expect(report, played() == q, "A standing rider does not produce footsteps when a bus moves");
    world.character.groundSpeed = 1.0f;
    world.playerPosition.x += 1.0;
    update();
    expect(report, played() == q, "Platform travel cannot advance walking cadence even during gait decay");
    // Now the place on the platform changes by 1 m, and this alone must add exactly one step.
    world.platformLocalPosition.x += 1.0;
    update();
    expect(report, played() == q + 1, "Walking across the bus deck produces a footstep");

    const uint64_t r = played();
    world.character.posture = Posture::Prone;
    world.platformLocalPosition.x += 1.0;
    update();
    expect(report, played() == r, "Prone movement does not play standing footsteps");
    // Standing again, so only the height of 1 m can hold the footstep back.
    world.character.posture = Posture::Standing;
    world.heightAboveGround = 1.0f;
    world.platformLocalPosition.x += 1.0;
    update();
    expect(report, played() == r, "The apex of a jump does not play grounded footsteps");
    app.options.volume = 0.0f;
    update();
    app.audio.playEffect(SoundEffect::Pickup, 1.0f);
    expect(report, played() == r, "Master volume mutes interaction cues");

    // The third argument is false here, unlike in the lambda, and the engine voice must be
    // released although the World still has a running engine.
    app.audio.update(app.world, app.options, false, false, 0.0f, 0.02f, Vec3{});
    expect(report, app.audio.effectStats().activeEngineVoices == 0, "Leaving world releases engine voices");
}

}  // namespace

bool runPatchCheck(App& app, std::ostream& stream, const PatchCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    const World keptWorld = app.world;
    const Options keptOptions = app.options;
    const App::Screen keptScreen = app.screen;
    const bool keptHudHidden = app.hudHidden;
    const bool keptOnline = app.online;
    const std::deque<App::ChatEntry> keptChatLog = app.chatLog;
    const std::filesystem::path views = captureFolder(app, "patch-0714-views");

    app.world = stagedWorld();
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    // Both camera distances are 0, so dashboards are aimed at from the driver's eye, in the jeep
    // and in the bus.
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;

    checkHeadBob(app, report);
    const int32_t bus = checkDashboards(app, report, views);
    checkHeadlightsAndScreens(app, report, views, bus);
    checkChat(app, report, views);

    // Opened only after the visual sections. A device that is not ready is written to the stream
    // but does not count as a failure.
    app.audio.init(app.assetsDirectory);
    const bool ready = app.audio.effectStats().ready;
    stream << "Audio device ready=" << (ready ? 1 : 0) << "\n";
    if (ready) {
        checkCues(app, report, bus);
        app.audio.shutdown();
    }

    app.world = keptWorld;
    app.options = keptOptions;
    app.screen = keptScreen;
    app.hudHidden = keptHudHidden;
    app.online = keptOnline;
    app.chatLog = keptChatLog;
    writeSummary(report, SummaryForm::Blank, "0.7.14 application");
    return report.failures == 0;
}

}  // namespace korvale
