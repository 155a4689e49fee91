/*
 * Stages three raiders before the player in a quiet World, draws them through a fixed series of
 * poses and checks what the renderer reports about their rigs. Poses go in through the World's
 * fields, and results come back from the renderer's enemy rig report. The order of steps matters,
 * because staging happens once and each stage inherits what the last one left: the stride is
 * followed by lethal damage, the collapsed bodies serve the rig and validation checks, and the
 * same raiders are finally reset and saved as a playable encounter.
 */
#include "selftest/actors/bandit_check.h"

// Every check only counts its failure; no check stops the run. The raiders are posed by
// setting their state fields directly and moving the World's clock, so each picture shows
// exactly the pose it is named after.

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_statistics.h"
#include "save/save_store.h"
#include "save/world_validator.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t firstBanditId = 100;
constexpr uint64_t raiderSite = 42;
constexpr float pi = 3.14159265358979f;

// Keeps x at 200, the middle raider's column, so only the distance varies. The raiders stand at z
// 194, so z 197 views them from three units and 198.5 from four and a half.
void standPlayerAt(World& world, double z, float pitch)
{
    world.playerPosition = Vec3{200.0, world.groundHeight(200.0, z), z};
    world.playerPitch = pitch;
}

// Replaces the App's whole World and overwrites its screen, camera and option fields without
// restoring them, so a caller must not expect its earlier state back.
void stageWorld(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.timeOfDay = 10.0f;
    world.elapsedSeconds = 10.0f;
    world.playerPosition = Vec3{200.0, world.groundHeight(200.0, 200.0), 200.0};
    world.playerYaw = 0.0f;
    world.playerPitch = 0.0f;
    world.hotbar = Hotbar{};
    ItemRecord machete;
    machete.kind = kindValue(ItemKind::Machete);
    machete.count = 1;
    world.hotbar[1] = machete;
    ItemRecord shotgun;
    shotgun.kind = kindValue(ItemKind::PumpShotgun);
    shotgun.count = 1;
    shotgun.loadedShells = 5;
    world.hotbar[2] = shotgun;
    ItemRecord shells;
    shells.kind = kindValue(ItemKind::BuckshotShells);
    shells.count = 30;
    world.pack.addItems(shells);

    // No site nearby spawns raiders of its own while the staged ones are shown.
    for (const PointOfInterest& site : world.pointsOfInterestNear(600.0f, world.playerPosition)) {
        if (site.id != 0) {
            world.suppressedSites.insert(site.id);
        }
        world.banditSpawnRecord.insert(site.id);
    }
    // Recorded separately because the staged raiders name this site as home, whether or not the
    // loop above came across it.
    world.banditSpawnRecord.insert(raiderSite);

    for (int i = 0; i < 3; ++i) {
        Bandit bandit;
        bandit.id = firstBanditId + static_cast<uint64_t>(i);
        bandit.homeSiteId = raiderSite;
        // Gives x of 198.3, 200.0 and 201.7, a row centred on the player's x.
        const float x = 198.3f + 1.7f * static_cast<float>(i);
        bandit.position = Vec3{x, world.groundHeight(x, 194.0), 194.0};
        bandit.home = bandit.position;
        bandit.goal = bandit.position;
        bandit.lastSeen = bandit.position;
        bandit.heading = pi;
        bandit.health = 80.0f;
        bandit.state = BanditState::Idle;
        bandit.actionTimer = 4.0f;
        bandit.outfitVariant = i;
        world.bandits.push_back(bandit);
    }

    app.worldOpen = true;
    app.screen = App::Screen::Playing;
    app.hudHidden = true;
    app.buildMode = false;
    app.placement = PlacementState{};
    app.thirdPersonDistance = 0.0f;
    app.options.shadows = 2;
    app.options.headBob = 0.0f;
    app.remoteCharacters.clear();
}

// The pointer refers into world.bandits, so it holds only until that vector changes. Null when no
// raider has the id.
Bandit* banditWithId(World& world, uint64_t id)
{
    for (Bandit& bandit : world.bandits) {
        if (bandit.id == id) {
            return &bandit;
        }
    }
    return nullptr;
}

}  // namespace

// The check samples eight poses, so up to two may repeat another before the stride counts as
// frozen.
bool strideAnimates(std::size_t distinctPoses) { return distinctPoses >= 6; }

// Requiring exactly three settled rigs beforehand keeps an unchanged rebuild count from passing
// when fewer bodies were at rest.
bool settledBodiesQuiet(const EnemyRigReport& before, const EnemyRigReport& after)
{
    return before.settledRigs == 3 && after.rebuilds == before.rebuilds;
}

// A non-empty afterStaging runs once, after the World is staged and before the first capture, so
// its changes carry into the pictures.
bool runBanditCheck(App& app, const fs::path& directory, std::ostream& stream,
                    const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    stageWorld(app);
    if (afterStaging) {
        afterStaging(app);
    }
    World& world = app.world;
    const auto capture = [&](const std::string& name) { banditCapture(app, report, directory, name); };

    capture("01-raider-lineup.png");
    standPlayerAt(world, 197.0, 0.0f);
    capture("02-raider-details.png");

    if (Bandit* middle = banditWithId(world, firstBanditId + 1)) {
        middle->state = BanditState::Windup;
        middle->actionTimer = 0.18f;
    }
    world.elapsedSeconds += 1.0f;
    capture("03-raider-windup.png");
    if (Bandit* middle = banditWithId(world, firstBanditId + 1)) {
        middle->state = BanditState::Recover;
        middle->actionTimer = 0.65f;
    }
    world.elapsedSeconds += 1.0f;
    capture("04-raider-swing.png");

    std::map<uint64_t, std::set<uint64_t>> strideHashes;
    for (int f = 0; f < 8; ++f) {
        for (Bandit& bandit : world.bandits) {
            bandit.state = BanditState::Chase;
            bandit.speed = 4.6f;
            // Eight steps of pi/4 cover one full turn without repeating its start. The outfit
            // offset keeps the raiders out of step: variant 2 at f = 3 gets 0.36 + 2.36 = 2.72.
            bandit.gaitPhase = static_cast<float>(bandit.outfitVariant) * 0.18f + static_cast<float>(f) * pi / 4.0f;
        }
        world.elapsedSeconds += 0.12f;
        capture("run-" + std::to_string(f) + ".png");
        for (const auto& [id, hash] : app.renderer.enemyRigReport().hashes) {
            strideHashes[id].insert(hash);
        }
    }
    for (const auto& [id, hashes] : strideHashes) {
        stream << "Run pose samples " << id << " = " << hashes.size() << "\n";
        expect(report, strideAnimates(hashes.size()), "Every outfit animates through the running stride");
    }

    standPlayerAt(world, 198.5, -0.15f);
    // Ids are copied first so that no iterator into world.bandits is live while damageBandit works
    // on the World.
    std::vector<uint64_t> ids;
    for (const Bandit& bandit : world.bandits) {
        ids.push_back(bandit.id);
    }
    for (uint64_t id : ids) {
        // Exceeds the 80 health given at staging.
        world.damageBandit(id, 100.0f);
    }
    const float collapse[8] = {0.0f, 0.14f, 0.28f, 0.45f, 0.65f, 0.85f, 1.05f, 1.4f};
    for (int c = 0; c < 8; ++c) {
        for (Bandit& bandit : world.bandits) {
            bandit.corpseAge = collapse[c];
        }
        world.elapsedSeconds += 0.15f;
        capture("collapse-" + std::to_string(c) + ".png");
    }
    capture("05-raider-defeated.png");
    world.timeOfDay = 19.0f;
    capture("06-raider-night.png");

    // Nothing in the World is changed between this report and the next, so a higher rebuild count
    // comes from redrawing bodies already at rest.
    const EnemyRigReport before = app.renderer.enemyRigReport();
    WaitTime(0.04);
    app.draw();
    expect(report, settledBodiesQuiet(before, app.renderer.enemyRigReport()),
           "Settled bodies stop skinning and uploading mesh buffers");

    // The copy lets the list be emptied for one draw, then put back for the validation and the
    // save.
    const std::vector<Bandit> kept = world.bandits;
    world.bandits.clear();
    app.draw();
    expect(report, app.renderer.enemyRigReport().rigs == 0, "Removed corpses release renderer rig storage");
    world.bandits = kept;

    std::string message;
    expect(report, isValidWorld(world, message), "Rendered enemy fixture validates for saving");

    world.timeOfDay = 9.0f;
    standPlayerAt(world, 225.0, 0.0f);
    // The list and its id counter are reset together, so ids restarting at 1 cannot clash with
    // items still lying there.
    world.looseItems.clear();
    world.nextLooseItemId = 1;
    for (Bandit& bandit : world.bandits) {
        bandit.state = BanditState::Idle;
        bandit.health = 80.0f;
        bandit.actionTimer = 4.0f;
        bandit.speed = 0.0f;
        bandit.corpseAge = 0.0f;
        bandit.speedAtDeath = 0.0f;
        bandit.lootDropped = false;
    }
    const SaveStore store{directory / "test-saves"};
    std::string failure;
    const std::string id = store.createWorld("Raider encounter test", failure);
    // An empty id means creation failed, and the short circuit then skips the save.
    const bool saved = !id.empty() && store.save(id, world, false, failure);
    expect(report, saved, "Ready-to-play encounter saves in isolated test folder");

    stream << "Bandit visual failures=" << report.failures << "\n";
    return report.failures == 0;
}

}  // namespace korvale
