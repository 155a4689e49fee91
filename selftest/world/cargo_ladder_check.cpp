/*
 * Puts the App through two scenarios, a climb up and partly down a station ladder and an engine
 * dropped into a bus, with captures along the way. The ladder scenario works on the App's World in
 * place, while the cargo scenario simulates a World of its own and copies it into the App only for
 * the last view and the save. Expectations are recorded without stopping, so later steps run after
 * a failure and the result comes from the failure count.
 */
#include "selftest/world/cargo_ladder_check.h"

// Both scenarios drive the movement and cargo code play uses: walking steps of 1/60 s on
// the ladder, and a held item dropped and left to the loose-item physics. The ladder of
// the fixed gas station is only there from the first layout's landmarks; without it the
// climb check fails rather than passing on a ladder that does not exist.

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "sim/characters/ladders.h"
#include "sim/characters/player_input.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float stepSeconds = 1.0f / 60.0f;
constexpr int32_t heldSource = 2;
constexpr int32_t engineSlot = 4;

ItemRecord oneItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

// Switches off camp, jeep and needs so that they do not disturb a scenario, and moves the camp
// position far from both sites as well.
void clearStart(World& world)
{
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.timeOfDay = 10.0f;
}

// Holds one forward input for a number of fixed steps; negative goes backwards and 0 stands still,
// so 30 steps are half a second.
void walk(World& world, float forward, int steps)
{
    PlayerInput input;
    input.forward = forward;
    for (int i = 0; i < steps; ++i) {
        world.stepWalking(input, stepSeconds);
    }
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Climbs until the player is over the ladder's exit, then backs down part of the way and lets go.
void ladderScenario(App& app, FixtureReport& report, const std::function<void(const std::string&)>& capture)
{
    World& world = app.world;
    Vec3 landmark;
    uint64_t landmarkId = 0;
    for (const PointOfInterest& site : fixedLandmarks(world.seed, world.generation)) {
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            landmark = Vec3{site.x, site.y, site.z};
            landmarkId = site.id;
            break;
        }
    }
    std::optional<Ladder> ladder;
    // The radius can take in ladders of other places, so only one carrying the station's own id is
    // accepted.
    for (const Ladder& each : world.laddersNear(24.0f, landmark)) {
        if (each.siteId == landmarkId) {
            ladder = each;
        }
    }
    // A default ladder lets the steps and captures go on when none was found. The expectation
    // therefore tests has_value as well, since a default foot and exit could lie close enough to
    // pass.
    const Ladder used = ladder.value_or(Ladder{});
    world.playerPosition = used.foot;
    world.playerYaw = static_cast<float>(std::atan2(used.facing.x, used.facing.z));
    world.playerPitch = 0.42f;
    capture("0734-station-ladder.png");

    PlayerInput up;
    up.forward = 1.0f;
    // Stops within 5 cm of the exit, measured horizontally, or after 400 steps, about 6.7 s, so a
    // blocked climb cannot loop forever.
    for (int step = 0; step < 400 && horizontalDistance(world.playerPosition, used.exit) > 0.05; ++step) {
        world.stepWalking(up, stepSeconds);
    }
    expect(report, ladder.has_value() && horizontalDistance(world.playerPosition, used.exit) < 0.05,
           "Production ladder movement reaches the gas-station roof");

    world.playerYaw = 3.1415927f;
    world.playerPitch = -0.2f;
    capture("0734-station-roof-access.png");

    // Backs off for 50 steps, about 0.83 s, then gives no input for half a second. The height may
    // change by less than 1 cm in that time, so sliding down the ladder fails.
    walk(world, -1.0f, 50);
    const float held = static_cast<float>(world.playerPosition.y);
    walk(world, 0.0f, 30);
    expect(report, std::abs(world.playerPosition.y - static_cast<double>(held)) < 0.01,
           "Production ladder movement holds safely after descent");
}

void cargoScenario(App& app, FixtureReport& report, const std::function<void(const std::string&)>& capture)
{
    World cargo;
    clearStart(cargo);
    const double h = terrainHeight(1977, 2, 400.0, 400.0) + 4.0;
    cargo.playerPosition = Vec3{400.0, h, 400.0};
    const int32_t bus = cargo.spawnCompactBus(0.0f, 85.0f, cargo.playerPosition);
    // Stays 0 when no frame is found. The settling check rejects 0 explicitly, so an engine
    // without a carrier cannot match a missing frame.
    int32_t frameId = 0;
    Vec3 frameCentre;
    for (const Part& part : cargo.parts) {
        if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusFrame)) {
            frameId = part.id;
            frameCentre = cargo.partWorldPosition(part);
        }
    }
    // Two metres above the frame's centre, so that the engine released from here comes down on the
    // bus.
    cargo.playerPosition = frameCentre + Vec3{0.0, 2.0, 0.0};

    cargo.hotbar[engineSlot] = oneItem(kindValue(ItemKind::GasolineEngine1600));
    std::string message;
    const bool dropped =
        cargo.dropItem(heldSource, engineSlot, 0, 1, message, 0.0f, 0.0f, 0.0f, cargo.playerPosition, true);
    expect(report, dropped, "Engine uses the real deliberate-drop transaction");

    // Ten seconds of simulated time for the engine to fall, come to rest and be taken up by its
    // carrier.
    for (int step = 0; step < 600; ++step) {
        cargo.stepLooseItems(stepSeconds);
    }
    const bool settled = !cargo.looseItems.empty() && cargo.looseItems.front().carrierPartId == frameId &&
                         frameId != 0;
    expect(report, settled, "Dropped engine settles and fixes to the bus floor");

    // Starts false so that a missing engine fails. The bus is shifted 3 m and turned, and the
    // offset must then be exactly equal, not merely close, because any recalculation from world
    // positions could add a little drift at each update.
    bool offsetKept = false;
    if (!cargo.looseItems.empty()) {
        const Vec3 noted = cargo.looseItems.front().carrierOffset;
        if (Assembly* carrier = cargo.findAssembly(bus)) {
            carrier->position.x += 3.0;
            carrier->yaw = 0.3f;
        }
        cargo.updateCargoItems();
        const Vec3 now = cargo.looseItems.front().carrierOffset;
        offsetKept = now.x == noted.x && now.y == noted.y && now.z == noted.z;
    }
    expect(report, offsetKept, "Carrier movement preserves the engine's exact local placement");

    app.world = cargo;
    if (!app.world.looseItems.empty()) {
        // The yaw below is built from the same 0.65 and 2.0, about 0.314 rad, so the two have to
        // change together to keep the engine in view.
        app.world.playerPosition = app.world.looseItems.front().position + Vec3{0.65, 0.2, 2.0};
    }
    app.world.playerYaw = static_cast<float>(std::atan2(0.65, 2.0));
    app.world.playerPitch = -0.22f;
    capture("0734-settled-engine-cargo.png");

    const std::string text = serializeWorld(app.world, message);
    World reloaded;
    // Empty text counts as a failed save and is tested first, so the reload is not tried on it.
    expect(report, !text.empty() && deserializeWorld(text, reloaded, message),
           "Cargo application scene saves and reloads");
}

}  // namespace

bool runCargoLadderCheck(App& app, std::ostream& stream, const CargoLadderCheckHooks& hooks)
{
    FixtureReport report{stream};
    const std::filesystem::path views = captureFolder(app, "cargo-ladder-views");
    const auto capture = [&](const std::string& fileName) {
        AppCaptureSteps steps;
        steps.hideNotice = true;
        captureApp(app, report, views, fileName, steps, CaptureRule{});
    };

    app.newWorldName = "Cargo and ladders validation";
    app.newSeedText = "1977";
    app.startNewJourney();

    app.cancelHeldAssembly();
    // Replaces the World the new journey made, so the scenarios start from default values and the
    // few settings below. The hook runs after these, which lets it override them.
    app.world = World{};
    clearStart(app.world);
    app.world.hotbar = Hotbar{};
    app.world.hotbar[0] = oneItem(kindValue(ItemKind::Wrench));
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    app.connectionMode = false;
    app.buildMode = false;
    app.selectedHotbarSlot = 0;

    ladderScenario(app, report, capture);
    cargoScenario(app, report, capture);

    writeSummary(report, SummaryForm::Blank, "0.7.34 cargo/ladder application");
    return report.failures == 0;
}

}  // namespace korvale
